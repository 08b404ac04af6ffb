#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/UpdateOutcome.h"
#include "engine/UpdateProcedure.h"
#include "hid/CHid.h"
#include "hid/HidBackend.h"
#include "image/FirmwareHeader.h"
#include "trust/FirmwareTrust.h"
#include "ui/DeviceChannels.h"
#include "ui/DialogPhase.h"
#include "ui/DonglePoll.h"
#include "ui/OfferWatch.h"
#include "ui/UpdateObserver.h"
#include "ui/UpdateRequest.h"
#include "ui/WindowServices.h"

class DeviceLock;
class HidBackend;
class SleepInhibitor;

// The main dialog's logic, free of any toolkit: the Qt window, the Win32
// window and the command line all drive it through WindowServices, so they
// cannot drift apart. Its life is one phase (DialogLife): idle, asking the
// device, updating, closing; the request, the worker and the poll each get
// what they work on when they start, never through process-wide state.
class CUpdateDlg {
public:
    CUpdateDlg(WindowServices& ui, HidBackend& backend);
    ~CUpdateDlg();

    // --- dialog set-up and closing ---
    // Texts, route, progress, then the wired check.
    // Returns TRUE (1).
    int OnInitDialog();
    // The window is going: a request still asking the device ends without
    // a box. Releases the worker's thread handle; the worker itself goes on.
    void OnClose();
    // Stops the dongle poll, for a front end that is done with the dialog.
    void OnDestroy();
    // While an update writes, Enter and Esc do nothing: a stray key must not
    // abandon a half-written device.
    bool TakesDialogKeys() const;
    // For the close box: true when no update runs; during one, asks whether
    // to stop it (the default answer keeps it going) and says what the user chose.
    bool MayClose();

    // --- the update request (the update button) ---
    // On the UI thread only the file dialog and the radios are read; the
    // controls are then held while the request's own thread reads the file
    // and asks the device, and its answer (the confirmation, or the message
    // that stops the request) comes back to the UI thread through
    // PostToUiThread.
    void StartUpdate();
    // The second button ("Update to 1.07"): the same request with the
    // release the catalogue offers, downloaded and verified already.
    void StartOfferedUpdate();
    // Waits until the request's thread is done and, when the user
    // confirmed, the update's worker has ended. For front ends that drive
    // the dialog without a message loop (the command line, tests), whose
    // services run posted work at once.
    void WaitForUpdate();

    // --- routes and device watching ---
    void CheckWiredDevice();
    void OnWiredRoute();
    void OnWirelessRoute();
    // Acts on arrivals, removals and "nodes changed"; always answers TRUE.
    int OnDeviceChange(std::uint32_t eventCode, std::uintptr_t data);

    // --- the update procedure (worker thread) ---
    // Runs `job`, whose image is the copy the request read.
    void RunUpdate(const UpdateJob& job);

    // The text of `index` in the user's language.
    std::string LoadText(int index);

    // --- set before the dialog runs ---
    // The request's and the update's own device calls go through `devices`
    // (a layer that records one update, say) and their messages through
    // `services`; the device watching and the poll use the dialog's own.
    void SetUpdateChannels(HidBackend& devices, WindowServices& services);
    // When several devices are updated at once, each one but the request's
    // makes its device calls and shows its messages through channels of
    // its own (a record of its own, say), made here; unset, the dialog's
    // own devices and services, with nobody told.
    void SetMoreDeviceChannels(DeviceChannelsMaker maker) { moreChannels_ = std::move(maker); }
    // While several are updated at once, the request's device's update
    // should meet no other device of its product on the update's devices
    // (their record would list them, where a replay cannot tell them from
    // it): `focus` is called with its product and address as they start,
    // and with product 0 when they are over. Unset: nothing is narrowed.
    void SetUpdateFocus(std::function<void(std::uint16_t productId, const std::string& address)> focus)
    {
        updateFocus_ = std::move(focus);
    }
    // Bounds one refused chunk's repetitions (0 = without end, the dialog's way).
    void SetChunkRetryLimit(std::uint32_t limit) { chunkRetryLimit_ = limit; }
    // Held from the confirmation until the update ends, whatever its end:
    // let go before the box that tells the end.
    void SetSleepInhibitor(SleepInhibitor* inhibitor) { sleepInhibitor_ = inhibitor; }
    // Called on the worker once per update, as soon as its device work is
    // over: before the box that tells its end (which may wait long for the
    // user), or when it ends without one.
    void SetDeviceWorkDone(std::function<void()> done) { deviceWorkDone_ = std::move(done); }
    // Names each device's update lock by its address (DeviceLockKey); the
    // dialog then holds the lock of every device it writes into from the
    // confirmation until that device's update ends, and leaves out (with a
    // box) a device another update holds. Unset, or an empty key: no lock
    // (a front end that takes the locks itself, as the command line does).
    void SetDeviceLockKey(std::function<std::string(const std::string&)> lockKey) { lockKey_ = std::move(lockKey); }
    // Told of each request and its end.
    void SetUpdateObserver(UpdateObserver* observer) { observer_ = observer; }
    // The keys and policy the request checks with; read from the system's
    // places at the first request unless a front end set them first.
    void SetFirmwareTrust(std::shared_ptr<const FirmwareTrust> trust) { trust_ = std::move(trust); }
    // A signature file apart from the firmware file (empty: NAME.dat.minisig).
    void SetSignaturePath(std::string path) { signaturePath_ = std::move(path); }
    // A line shown last in the confirmation (a downloaded release's notes'
    // first line); empty for none.
    void SetConfirmationNote(std::string note) { confirmationNote_ = std::move(note); }
    // Where the dialog looks for newer firmware (at start, after a route
    // change, when a device arrives); without one it never looks.
    void SetOfferFinder(OfferWatch::Finder finder) { offers_.SetFinder(std::move(finder)); }
    // The release offered beside the update button; none while it is hidden.
    const std::optional<OfferedRelease>& Offer() const { return offer_; }

    // --- for front ends and tests ---
    CHid& Hid() { return hid_; }
    WindowServices& Services() { return ui_; }
    DialogLife& Life() { return life_; }
    DialogPhase Phase() const { return life_.Phase(); }
    const DonglePoll& Poll() const { return poll_; }
    // The last request's file, as read; empty before the first.
    const FirmwareHeader& Header() const;
    const std::string& ChosenPath() const { return chosenPath_; }
    const std::string& FileProblem() const;
    const SignatureVerdict& Signature() const;
    std::uint32_t DeviceVersion() const { return deviceVersion_; }
    // Set last of all when an update ends, after the controls are given back.
    UpdateOutcome Outcome() const { return outcome_.load(); }
    // Version the device reported after the update (0 when it did not answer).
    std::uint32_t ReportedVersion() const { return reportedVersion_.load(); }
    // The update's worker thread, kNoThread before the first.
    ThreadHandle Worker() const { return worker_.load(); }
    const FirmwareTrust& Trust();

    // Pauses of the dialog's own.
    static constexpr std::uint32_t PollPauseMs = DonglePoll::PauseMs;
    static constexpr std::uint32_t WorkerStartPauseMs = 100;

private:
    // Steps of the request, on the UI thread.
    bool ChooseFile();
    // The request for chosenPath_, with its signature file and confirmation note.
    void StartRequest(const std::string& signaturePath, const std::string& note);
    // The catalogue's offer: looked for, shown beside the update button, hidden.
    void LookForOffer();
    void OfferProbeDone();
    void ShowOffer(const std::optional<OfferedRelease>& offer);
    void HideOffer();
    void HoldControlsForRequest();
    void GiveControlsBackAfterRequest();
    void AnswerRequest(const std::shared_ptr<UpdateRequest>& request, const RequestAnswer& answer);
    // The versions line names `version`, the device's.
    std::string ConfirmationText(const UpdateRequest& request, std::uint32_t version);
    // The whole confirmation: what is written, who signed it, the note.
    std::string ConfirmationBox(const UpdateRequest& request, std::uint32_t version);
    std::string SignerLine(const UpdateRequest& request);
    // The user confirmed: the poll ends, the controls go to the worker, and
    // the worker starts with the request's device, route and image.
    void LaunchWorker(const UpdateRequest& request, DeviceHandle device);
    void HandControlsToWorker();
    void StartWorker(const UpdateRequest& request, DeviceHandle device);
    // Several devices the file is for on the route (keyboards on their
    // cables, or dongles): the others than the one the request opened, by
    // their ports, into moreDevices_. None on a system that tells no ports.
    void FindMoreDevices(const UpdateRequest& request, DeviceHandle device);
    // Takes the lock of the request's device and of moreDevices_, leaving
    // out (with a box each) the others another update holds; false, with
    // its box, when the request's device is held.
    bool LockDevices(const UpdateRequest& request);
    // All of them at once, each on a thread and a handle of its own; the
    // request's device on the worker, through the update's channel, and
    // its result in `first`. Returns the dialog's outcome: the first that
    // did not end well, else the request's device's.
    UpdateOutcome RunSeveral(const UpdateJob& job, UpdateResult& first);
    // One further device, on its own thread and `channels`: asked as the
    // request asked the first, then updated with `job`'s file and route.
    UpdateResult RunAnother(DeviceChannels& channels, UpdateJob job, UpdateSurface& surface,
                            const std::string& address);

    // The end of an update, on the worker: the dialog back to the user.
    void EndUpdate();
    // Lets system sleep come again and tells that the devices are done
    // with (once per update): before the update's result box, so that
    // neither waits for the user.
    void DeviceWorkOver();

    void ShowText(WindowServices& services, const std::string& text);
    // The observer first, the outcome stored last: whoever sees it change
    // (a test, a front end that then lets the dialog go) finds the observer
    // told and the worker done with the dialog.
    void SetOutcome(UpdateOutcome outcome) { SetOutcome(outcome, outcome); }
    // The dialog's outcome `shown`; the observer is told `own`, the
    // request's device's (another when several were updated at once).
    void SetOutcome(UpdateOutcome shown, UpdateOutcome own);

    WindowServices& ui_;
    CHid hid_;
    HidBackend* updateDevices_;
    WindowServices* updateServices_;
    DialogLife life_;
    DonglePoll poll_;

    std::string chosenPath_;
    // The request under way or the last one; changed on the UI thread only.
    std::shared_ptr<UpdateRequest> request_;
    std::atomic<ThreadHandle> requestThread_{kNoThread};
    std::uint32_t deviceVersion_ = 0;
    // Set on the UI thread when a request is answered, read by its worker.
    std::string firstAddress_;                  // the request's device's port
    std::vector<HidInterfaceInfo> moreDevices_;  // empty: the one device, as always
    std::shared_ptr<const UpdateRequest> confirmed_;  // the request the worker updates for
    DeviceChannelsMaker moreChannels_;
    std::function<void(std::uint16_t, const std::string&)> updateFocus_;
    std::function<std::string(const std::string&)> lockKey_;
    // The request's device's lock, then moreDevices_'s, in that order (null:
    // none); each let go as its device's update ends.
    std::vector<std::unique_ptr<DeviceLock>> locks_;
    std::atomic<ThreadHandle> worker_{kNoThread};
    std::atomic<UpdateOutcome> outcome_{UpdateOutcome::None};
    std::atomic<std::uint32_t> reportedVersion_{0};

    std::uint32_t chunkRetryLimit_ = 0;
    SleepInhibitor* sleepInhibitor_ = nullptr;
    std::function<void()> deviceWorkDone_;
    std::atomic<bool> deviceWorkTold_{true};  // false from a worker's start until DeviceWorkOver
    UpdateObserver* observer_ = nullptr;
    std::shared_ptr<const FirmwareTrust> trust_;
    std::string signaturePath_;
    std::string confirmationNote_;
    std::string requestNote_;  // the note of the request under way

    // UI thread only. A click or a route change that came while the watch
    // asked the devices: done when it is done.
    std::optional<OfferedRelease> offer_;
    enum class HeldClick { None, Update, Offered } heldClick_ = HeldClick::None;
    bool heldWirelessRoute_ = false;
    OfferWatch offers_;  // last: its thread ends before the rest goes
};
