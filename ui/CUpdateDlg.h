#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/CHid.h"
#include "image/FirmwareHeader.h"
#include "engine/UpdateOutcome.h"
#include "engine/UpdateProcedure.h"
#include "ui/DonglePoll.h"
#include "ui/UpdateObserver.h"
#include "ui/UpdateRun.h"
#include "ui/WindowServices.h"
#include "trust/FirmwareTrust.h"

class HidBackend;
class SleepInhibitor;

// The main dialog's logic, free of any toolkit: the Qt window and the command
// line both drive it through WindowServices, so they cannot drift apart.
// The worker and the poll thread get what they work on from it when they
// start (a job value, a captured dialog), never through process-wide state.
class CUpdateDlg {
public:
    CUpdateDlg(WindowServices& ui, HidBackend& backend);
    ~CUpdateDlg();

    // --- dialog set-up and closing ---
    // Texts, route, progress, then the wired check.
    // Returns TRUE (1).
    int OnInitDialog();
    // Releases the worker's thread handle; the worker itself goes on.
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
    // On the UI thread: the file dialog and the file's read; then the
    // controls are held while a thread of its own finds and asks the
    // device, and the confirmation (or the message that stops the request)
    // comes back to the UI thread through PostToUiThread.
    void StartUpdate();
    // Waits until the request's device work is done and, when the user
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
    // Callers hold the poll lock (route handlers, the update's start and end).
    // StartPolling starts the poll thread unless one is still polling; a
    // poll thread that has ended on its own is stopped and released first.
    // `dongle`, an open handle of the dongle or kNoDevice, is handed over:
    // the new thread probes it first (the caller's own probe, moved off the
    // caller's thread) and closes it; without a new thread it is closed here.
    void StartPolling(DeviceHandle dongle = kNoDevice);
    // Asks the poll thread to end and waits for it, then releases its
    // handle. A probe under way gives way within a read slice.
    void StopPolling();
    // The poll thread's routine: the handed-over probe, then a probe every
    // PollPauseMs until stopped or an update runs.
    void PollDongle(DeviceHandle dongle);

    // --- the update procedure (worker thread) ---
    // Runs `job`, whose image is the copy read when the file was chosen.
    void RunUpdate(const UpdateJob& job);

    // The text of `index` in the user's language.
    std::string LoadText(int index);

    // --- for front ends and tests ---
    CHid& Hid() { return m_hid; }
    WindowServices& Services() { return m_ui; }
    const FirmwareHeader& Header() const { return m_header; }
    const std::string& ChosenPath() const { return m_path; }
    std::uint32_t DeviceVersion() const { return m_deviceVersion; }
    // Why the chosen file could not be opened or read; empty when it was.
    const std::string& FileProblem() const { return m_fileProblem; }
    // Set last of all when an update ends, after the controls are given back.
    UpdateOutcome Outcome() const { return m_outcome.load(); }
    // Version the device reported after the update (0 when it did not answer).
    std::uint32_t ReportedVersion() const { return m_reportedVersion.load(); }
    // Bounds one refused chunk's repetitions (0 = without end, the dialog's way).
    void SetChunkRetryLimit(std::uint32_t limit) { m_chunkRetryLimit = limit; }
    // Held from the confirmation until the update ends, whatever its end:
    // let go before the box that tells the end.
    void SetSleepInhibitor(SleepInhibitor* inhibitor) { m_sleepInhibitor = inhibitor; }
    // Told of each request and its end; set before the dialog runs.
    void SetUpdateObserver(UpdateObserver* observer) { m_observer = observer; }
    // The update under way and the dongle poll, for front ends and tests
    // that wait for, or stand in for, their threads.
    UpdateRun& CurrentUpdate() { return m_update; }
    const DonglePoll& Poll() const { return m_poll; }

    // --- signatures and the administrator's policy (ui/UpdateTrust.cpp) ---
    // The keys and policy the request checks with; read from the system's
    // places at the first request unless a front end set them first.
    void SetFirmwareTrust(std::shared_ptr<const FirmwareTrust> trust) { m_trust = std::move(trust); }
    const FirmwareTrust& Trust();
    // A signature file apart from the firmware file (empty: NAME.dat.minisig).
    void SetSignaturePath(std::string path) { m_signaturePath = std::move(path); }
    // What the last request's signature check found.
    const SignatureVerdict& Signature() const { return m_signature; }

    // Pauses of the dialog's own.
    static constexpr std::uint32_t PollPauseMs = 500;
    static constexpr std::uint32_t WorkerStartPauseMs = 100;

private:
    void ShowText(const std::string& text);
    // The outcome is stored last: whoever sees it change (a test, a front
    // end that then lets the dialog go) finds the observer told and the
    // worker done with the dialog.
    void SetOutcome(UpdateOutcome outcome)
    {
        if (m_observer != nullptr) m_observer->OutcomeSet(outcome, m_deviceVersion, m_reportedVersion.load());
        m_outcome = outcome;
    }

    // What the request's thread learned from the device: the open device
    // and its version, or the message that stops the request.
    struct DeviceAnswer {
        DeviceHandle device = kNoDevice;
        std::uint32_t version = 0;
        std::string refusal;  // shown when there is no device
        UpdateOutcome outcome = UpdateOutcome::None;
    };

    // Steps of the update request.
    bool ChooseFile();
    bool ReadChosenHeader();
    void HoldControlsForRequest();
    void GiveControlsBackAfterRequest();
    // On the request's thread: finds and asks the device for the route.
    DeviceAnswer AskDevice(bool wireless, std::uint32_t filePid);
    DeviceAnswer OpenWirelessDevice();
    DeviceAnswer OpenWiredDevice(std::uint32_t filePid);
    // Back on the UI thread: the confirmation, or the message, and the start.
    void AnswerRequest(const DeviceAnswer& answer);
    std::string ConfirmationText();
    void LaunchWorker(DeviceHandle device);
    bool HandControlsToWorker();
    void StartWorker(DeviceHandle device, bool wireless);
    // Refuse, before any device is asked, a file whose signature is bad or
    // missing where the policy requires one, and a route the policy forbids.
    bool CheckChosenSignature();
    bool RouteAllowed(bool wireless);
    std::string SignerLine();

    // The end of an update, on the worker: the dialog back to the user.
    void EndUpdate();
    // Lets system sleep come again: before the update's result box, so
    // that the hold does not last while the box waits for the user.
    void ReleaseSleepHold();

    // Steps of the dongle poll (poll thread).
    void ProbeDongleOnce(CHid& hid);
    void ShowKeyboardLink(CHid& hid, DeviceHandle dongle);
    void PausePoll();

    CHid m_hid;
    WindowServices& m_ui;
    FirmwareHeader m_header{};
    std::string m_path;
    // The chosen file's image, read with its header in one open: the
    // confirmation describes these bytes, and the update programs them.
    std::vector<std::uint8_t> m_image;
    std::string m_fileProblem;
    std::uint32_t m_deviceVersion = 0;

    std::atomic<UpdateOutcome> m_outcome{UpdateOutcome::None};
    std::atomic<std::uint32_t> m_reportedVersion{0};
    std::atomic<std::uint32_t> m_chunkRetryLimit{0};
    SleepInhibitor* m_sleepInhibitor = nullptr;
    UpdateObserver* m_observer = nullptr;
    // Set from the click until the confirmation's answer: the device is
    // being asked, the controls are held, and neither the device watching
    // nor the poll gives the button back meanwhile. Changed under the poll's
    // life lock.
    std::atomic<bool> m_requesting{false};
    std::atomic<ThreadHandle> m_requestThread{kNoThread};
    // The dialog was closed: an answer that comes after is dropped.
    std::atomic<bool> m_closed{false};
    UpdateRun m_update;
    DonglePoll m_poll;
    // Signatures and policy: set before the dialog runs, or on the first request.
    std::shared_ptr<const FirmwareTrust> m_trust;
    std::string m_signaturePath;
    SignatureVerdict m_signature;
};
