#include "ui/CUpdateDlg.h"

#include <utility>

#include "engine/MemoryImageSource.h"
#include "engine/VersionTexts.h"
#include "hid/HidBackend.h"
#include "protocol/Products.h"
#include "system/DeviceLock.h"
#include "system/SleepInhibitor.h"
#include "texts/TextTable.h"
#include "ui/StatusTexts.h"
#include "ui/Utf16Units.h"
#include "ui/SeveralDevicesSurface.h"
#include "ui/WindowUpdateSurface.h"

#include <thread>

namespace {

constexpr std::size_t CurrentDirectoryBuffer = 256;  // characters, terminator included

}  // namespace

CUpdateDlg::CUpdateDlg(WindowServices& ui, HidBackend& backend)
    : ui_(ui),
      hid_(backend),
      updateDevices_(&backend),
      updateServices_(&ui),
      poll_(ui, backend, life_, [this](bool linked) { ui_.EnableControl(IDC_UPDATE, linked ? 1 : 0); }),
      offers_(ui, backend)
{
}

// A request still asking the device uses this object until it ends: it is
// waited for here, after the window is gone (its answer is dropped).
CUpdateDlg::~CUpdateDlg()
{
    life_.Apply(DialogEvent::WindowClosed);
    const ThreadHandle request = requestThread_.exchange(kNoThread);
    if (request == kNoThread) return;
    ui_.WaitForThread(request);
    ui_.ReleaseThread(request);
}

void CUpdateDlg::SetUpdateChannels(HidBackend& devices, WindowServices& services)
{
    updateDevices_ = &devices;
    updateServices_ = &services;
}

// --- set-up and closing ---

int CUpdateDlg::OnInitDialog()
{
    ui_.SetControlText(kDialogItself, "s");  // the template's caption, replaced below
    ui_.HideControl(IDC_RESULT);
    ui_.SetControlText(IDC_RESULT, LoadText(TextUpgraded));
    ui_.SetControlText(IDC_STEPS, LoadText(TextWiredSteps));
    ui_.SetProgressRange(IDC_PROGRESS, 0, 100);
    ui_.SetProgressPos(IDC_PROGRESS, 0);
    ui_.CheckRadio(IDC_WIRED);
    if (ui_.UserUiLanguage() != kLangChineseSimplified) {
        ui_.SetControlText(IDC_WIRED, WiredRadioEnglish);
        ui_.SetControlText(IDC_WIRELESS, WirelessRadioEnglish);
    }
    ui_.SetControlText(IDC_UPDATE, LoadText(TextUpdateButton));
    ui_.SetControlText(kDialogItself, LoadText(TextTitle));
    CheckWiredDevice();
    LookForOffer();
    return 1;
}

void CUpdateDlg::OnClose()
{
    life_.Apply(DialogEvent::WindowClosed);  // a request still asking the device ends without a box
    const ThreadHandle worker = worker_.exchange(kNoThread);
    if (worker != kNoThread) ui_.ReleaseThread(worker);
}

void CUpdateDlg::OnDestroy() { poll_.Stop(); }

// What a stray key or the close box does while an update writes: a device
// left half-written may not start, so nothing ends an update by accident.
bool CUpdateDlg::TakesDialogKeys() const { return life_.Phase() != DialogPhase::Updating; }

bool CUpdateDlg::MayClose()
{
    if (life_.Phase() != DialogPhase::Updating) return true;
    const int answer = ui_.MessageBox(this, LoadText(TextStopUpdateQuestion), LoadText(TextTitle),
                                      MsgButtons::OkCancelDefaultCancel, MessageKind::Question);
    return answer == IDOK;
}

std::string CUpdateDlg::LoadText(int index) { return ::LoadText(ui_.UserUiLanguage(), index); }

void CUpdateDlg::ShowText(WindowServices& services, const std::string& text)
{
    services.MessageBox(this, text, std::nullopt, MsgButtons::Ok, MessageKind::Warning);
}

void CUpdateDlg::SetOutcome(UpdateOutcome shown, UpdateOutcome own)
{
    if (observer_ != nullptr) observer_->OutcomeSet(own, deviceVersion_, reportedVersion_.load());
    outcome_ = shown;
}

const FirmwareTrust& CUpdateDlg::Trust()
{
    if (!trust_) {
        trust_ = std::make_shared<const FirmwareTrust>(LoadFirmwareTrust(SystemTrustLocations()));
        for (const std::string& warning : trust_->warnings) ui_.DebugOutput("trust: " + warning + "\n");
    }
    return *trust_;
}

const FirmwareHeader& CUpdateDlg::Header() const
{
    static const FirmwareHeader none{};
    return request_ ? request_->Header() : none;
}

const std::string& CUpdateDlg::FileProblem() const
{
    static const std::string none;
    return request_ ? request_->FileProblem() : none;
}

const SignatureVerdict& CUpdateDlg::Signature() const
{
    static const SignatureVerdict none{};
    return request_ ? request_->Signature() : none;
}

// --- routes and device watching ---
// The update button follows what there is to update: wired devices as they
// come and go, or in the wireless route the keyboard's link to the dongle,
// which the poll asks the dongle for.

void CUpdateDlg::CheckWiredDevice()
{
    if (ui_.RadioState(IDC_WIRELESS)) return;
    if (life_.Phase() != DialogPhase::Idle) return;  // the request or the update holds the button
    for (std::uint16_t pid : WiredPids) {
        DeviceHandle device;
        hid_.FindDevice(device, VendorId, pid);
        if (device != kNoDevice) {
            ui_.EnableControl(IDC_UPDATE, 1);
            hid_.CloseHandle(device);
            return;
        }
        ui_.EnableControl(IDC_UPDATE, 0);
    }
}

void CUpdateDlg::OnWiredRoute()
{
    ui_.SetControlText(IDC_STEPS, LoadText(TextWiredSteps));
    heldWirelessRoute_ = false;
    poll_.Stop();
    CheckWiredDevice();
    LookForOffer();
}

void CUpdateDlg::OnWirelessRoute()
{
    ui_.SetControlText(IDC_STEPS, LoadText(TextWirelessSteps));
    HideOffer();  // offered for a device on the cable
    if (offers_.Probing()) {  // the watch is asking the devices: the poll's turn comes after it
        heldWirelessRoute_ = true;
        return;
    }
    // The click's probe of the dongle: found here, asked by the poll thread,
    // so that a dongle slow to answer never holds the window.
    DeviceHandle dongle;
    hid_.FindDevice(dongle, VendorId, DonglePid);  // a missing dongle leaves the button as it is
    poll_.Restart(dongle);
}

int CUpdateDlg::OnDeviceChange(std::uint32_t eventCode, std::uintptr_t)
{
    const std::uint32_t code = eventCode & 0xFFFF;
    if (code == kDeviceNodesChanged || code == kDeviceArrival || code == kDeviceRemoveComplete) {
        CheckWiredDevice();
        LookForOffer();
    }
    return 1;
}

// --- the catalogue's offer ---

namespace {

// "1.07", or "1.07 beta:2": a version word as the confirmation shows its numbers.
std::string OfferedVersionText(std::uint32_t versionWord)
{
    std::string text = FormatVersionNumber(static_cast<std::uint16_t>(versionWord & 0xFFFF));
    if ((versionWord >> 16) != 0) text += " beta:" + std::to_string(versionWord >> 16);
    return text;
}

}  // namespace
// Only on the wired route, only while idle; a look that finds nothing (or
// cannot go online) changes nothing on the window.

void CUpdateDlg::LookForOffer()
{
    if (!offers_.HasFinder() || life_.Phase() != DialogPhase::Idle || ui_.RadioState(IDC_WIRELESS)) return;
    offers_.Look([this] { OfferProbeDone(); }, [this](const std::optional<OfferedRelease>& offer) { ShowOffer(offer); });
}

void CUpdateDlg::OfferProbeDone()
{
    if (heldWirelessRoute_) {
        heldWirelessRoute_ = false;
        if (ui_.RadioState(IDC_WIRELESS)) OnWirelessRoute();
    }
    const HeldClick click = std::exchange(heldClick_, HeldClick::None);
    if (click == HeldClick::Update) StartUpdate();
    if (click == HeldClick::Offered) StartOfferedUpdate();
}

void CUpdateDlg::ShowOffer(const std::optional<OfferedRelease>& offer)
{
    if (!offer || life_.Phase() != DialogPhase::Idle || ui_.RadioState(IDC_WIRELESS)) {
        HideOffer();
        return;
    }
    offer_ = offer;
    const std::string version = OfferedVersionText(offer->version);
    const int line = offer->product == DonglePid ? TextDongleFirmwareOffered : TextKeyboardFirmwareOffered;
    ui_.SetControlText(IDC_STATUS, Format(LoadText(line).c_str(), version.c_str(),
                                          OfferedVersionText(offer->deviceVersion).c_str()));
    ui_.SetControlText(IDC_UPDATE_OFFERED, Format(LoadText(TextUpdateToOffered).c_str(), version.c_str()));
    ui_.EnableControl(IDC_UPDATE_OFFERED, 1);
}

void CUpdateDlg::HideOffer()
{
    if (!offer_) return;  // nothing shown: the window stays as it is
    offer_.reset();
    ui_.SetControlText(IDC_UPDATE_OFFERED, "");
    ui_.SetControlText(IDC_STATUS, "");
}

// --- the update request ---

void CUpdateDlg::StartUpdate()
{
    if (life_.Phase() != DialogPhase::Idle) return;  // a click that slipped through while the device is asked
    if (offers_.Probing()) {  // the watch is asking the devices: this click's turn comes after it
        heldClick_ = HeldClick::Update;
        return;
    }
    ui_.HideControl(IDC_RESULT);
    if (!ChooseFile()) return;
    StartRequest(signaturePath_, confirmationNote_);
}

void CUpdateDlg::StartOfferedUpdate()
{
    if (life_.Phase() != DialogPhase::Idle || !offer_) return;
    if (offers_.Probing()) {
        heldClick_ = HeldClick::Offered;
        return;
    }
    ui_.HideControl(IDC_RESULT);
    chosenPath_ = offer_->firmwarePath;
    const OfferedRelease offer = *offer_;
    StartRequest(offer.signaturePath, offer.notesLine);
}

void CUpdateDlg::StartRequest(const std::string& signaturePath, const std::string& note)
{
    HideOffer();  // the device that comes back is looked at again
    requestNote_ = note;
    UpdateRequest::Settings settings;
    settings.path = chosenPath_;
    settings.route = ui_.RadioState(IDC_WIRELESS) != 0 ? Route::Wireless : Route::Wired;  // read once
    Trust();  // read from the system's places at the first request
    settings.trust = trust_;
    settings.signaturePath = signaturePath;
    settings.uiLanguage = ui_.UserUiLanguage();
    HoldControlsForRequest();  // also under the box that refuses a file
    const ThreadHandle previous = requestThread_.exchange(kNoThread);
    if (previous != kNoThread) ui_.ReleaseThread(previous);
    auto request = std::make_shared<UpdateRequest>(std::move(settings), *updateDevices_, ui_, observer_);
    request_ = request;
    // Neither a large file nor a silent device holds the window: the
    // request reads and asks on a thread of its own.
    const ThreadHandle thread = ui_.StartThread([this, request] {
        const RequestAnswer answer = request->Run();
        if (life_.Phase() == DialogPhase::Closing) {  // nobody to answer: the window is gone
            CHid(*updateDevices_).CloseHandle(answer.device);
            return;
        }
        ui_.PostToUiThread([this, request, answer] { AnswerRequest(request, answer); });
    });
    if (thread == kNoThread) {  // no thread to spare: done here, as a last resort
        AnswerRequest(request, request->Run());
        return;
    }
    requestThread_ = thread;
}

void CUpdateDlg::WaitForUpdate()
{
    const ThreadHandle request = requestThread_.exchange(kNoThread);
    if (request != kNoThread) {
        ui_.WaitForThread(request);
        ui_.ReleaseThread(request);
    }
    const ThreadHandle worker = worker_.load();
    if (worker != kNoThread) ui_.WaitForThread(worker);
}

bool CUpdateDlg::ChooseFile()
{
    const std::string fileType = LoadText(TextFileType) + "(*.dat)";
    std::string directory = ui_.CurrentDirectory();
    // A longer directory does not fit; the file dialog then opens at its own
    // place. The buffer holds characters (UTF-16 units), not UTF-8 bytes.
    if (Utf16Units(directory) >= CurrentDirectoryBuffer) directory.clear();
    std::string chosen;
    if (!ui_.OpenFileDialog(this, fileType, "*.dat", "*.*", directory, chosen)) {
        SetOutcome(UpdateOutcome::FileDialogCancelled);
        return false;
    }
    chosenPath_ = chosen;
    return true;
}

// The button and both radios, in that order. The poll and the device
// watching enable the button only while the dialog is idle.
void CUpdateDlg::HoldControlsForRequest()
{
    life_.Apply(DialogEvent::UpdateClicked);
    ui_.EnableControl(IDC_UPDATE, 0);
    ui_.EnableControl(IDC_WIRED, 0);
    ui_.EnableControl(IDC_WIRELESS, 0);
}

// The request stopped before an update began: the dialog as the click found it.
void CUpdateDlg::GiveControlsBackAfterRequest()
{
    ui_.EnableControl(IDC_UPDATE, 1);
    ui_.EnableControl(IDC_WIRED, 1);
    ui_.EnableControl(IDC_WIRELESS, 1);
    life_.Apply(DialogEvent::RequestStopped);
}

void CUpdateDlg::AnswerRequest(const std::shared_ptr<UpdateRequest>& request, const RequestAnswer& answer)
{
    if (life_.Phase() == DialogPhase::Closing) {  // the window is gone: nobody to ask
        CHid(*updateDevices_).CloseHandle(answer.device);
        return;
    }
    if (answer.device == kNoDevice) {
        ShowText(*updateServices_, answer.refusal);
        SetOutcome(answer.outcome);
        GiveControlsBackAfterRequest();
        return;
    }
    deviceVersion_ = answer.version;
    FindMoreDevices(*request, answer.device);
    if (!LockDevices(*request)) {
        SetOutcome(UpdateOutcome::DeviceBusy);
        CHid(*updateDevices_).CloseHandle(answer.device);
        GiveControlsBackAfterRequest();
        return;
    }
    const int reply = updateServices_->MessageBox(this, ConfirmationBox(*request, deviceVersion_), LoadText(TextTitle),
                                                  MsgButtons::OkCancel, MessageKind::Question);
    if (reply != IDOK) {
        ui_.DebugOutput("MessageBox == IDCANCEL\n");
        SetOutcome(UpdateOutcome::Cancelled);
        locks_.clear();
        CHid(*updateDevices_).CloseHandle(answer.device);
        GiveControlsBackAfterRequest();
        return;
    }
    LaunchWorker(*request, answer.device);
}

std::string CUpdateDlg::ConfirmationBox(const UpdateRequest& request, std::uint32_t version)
{
    return ConfirmationText(request, version) + SignerLine(request) + (requestNote_.empty() ? "" : requestNote_ + "\n");
}

std::string CUpdateDlg::ConfirmationText(const UpdateRequest& request, std::uint32_t version)
{
    // The versions first, then what will be written and how.
    const UpdateTarget target = TargetOf(request.ChosenRoute(), request.Header().filePid());
    const std::string versions = ::ConfirmationText(LoadText(TextFirmwareVersion), request.Header().versionWord(),
                                                    LoadText(TextCurrentIs), version);
    if (moreDevices_.empty()) return versions + TargetLine(ui_.UserUiLanguage(), target);
    std::vector<std::string> addresses{firstAddress_};
    for (const HidInterfaceInfo& info : moreDevices_) addresses.push_back(info.port);
    return versions + SeveralTargetsLine(ui_.UserUiLanguage(), target, addresses);
}

void CUpdateDlg::FindMoreDevices(const UpdateRequest& request, DeviceHandle device)
{
    moreDevices_.clear();
    firstAddress_ = CHid(*updateDevices_).PortOf(device);
    if (firstAddress_.empty()) return;  // nothing tells one device from another
    const std::uint16_t cable = request.ChosenRoute() == Route::Wireless
                                    ? DonglePid
                                    : static_cast<std::uint16_t>(request.Header().filePid() & 0xFFFF);
    for (const HidInterfaceInfo& info : hid_.ListDevices(VendorId, cable))
        if (!info.port.empty() && info.port != firstAddress_) moreDevices_.push_back(info);
}

bool CUpdateDlg::LockDevices(const UpdateRequest& request)
{
    locks_.clear();
    if (!lockKey_) return true;
    const UpdateTarget target = TargetOf(request.ChosenRoute(), request.Header().filePid());
    // Taken, or refused with the words the command line uses for it.
    const auto take = [this, target](const std::string& address, std::unique_ptr<DeviceLock>& lock) {
        const std::string key = lockKey_(address);
        if (key.empty() || TakeDeviceLock(key, lock) == DeviceLockResult::Taken) return true;
        ShowText(*updateServices_, AnotherUpdateWritingText(ui_.UserUiLanguage(), target, address) + "\n");
        return false;
    };
    locks_.emplace_back();
    if (!take(firstAddress_, locks_.front())) {
        locks_.clear();
        return false;
    }
    std::vector<HidInterfaceInfo> free;
    for (const HidInterfaceInfo& info : moreDevices_) {
        std::unique_ptr<DeviceLock> lock;
        if (!take(info.port, lock)) continue;  // left out: the confirmation no longer names it
        free.push_back(info);
        locks_.push_back(std::move(lock));
    }
    moreDevices_ = std::move(free);
    return true;
}

// Under the confirmation: who signed the file, from its trusted comment.
std::string CUpdateDlg::SignerLine(const UpdateRequest& request)
{
    if (request.Signature().state != SignatureState::Valid) return {};
    return Format(LoadText(TextSignedBy).c_str(), request.Signature().signer.c_str());
}

void CUpdateDlg::LaunchWorker(const UpdateRequest& request, DeviceHandle device)
{
    poll_.Stop();
    HandControlsToWorker();
    if (sleepInhibitor_ != nullptr) sleepInhibitor_->Acquire();  // without logind the update goes on
    ui_.Sleep(WorkerStartPauseMs);
    StartWorker(request, device);
}

// In this order: the button, both radios, the phase, the progress bar.
void CUpdateDlg::HandControlsToWorker()
{
    ui_.EnableControl(IDC_UPDATE, 0);
    ui_.EnableControl(IDC_WIRED, 0);
    ui_.EnableControl(IDC_WIRELESS, 0);
    life_.Apply(DialogEvent::UserConfirmed);  // from here the update holds the controls
    ui_.SetProgressPos(IDC_PROGRESS, 0);
}

void CUpdateDlg::StartWorker(const UpdateRequest& request, DeviceHandle device)
{
    SetOutcome(UpdateOutcome::Running);
    const ThreadHandle previous = worker_.exchange(kNoThread);
    if (previous != kNoThread) ui_.ReleaseThread(previous);
    // Everything the update works on goes with the worker: the device, a
    // copy of the header, the route as confirmed, and the image the
    // request read.
    auto image = std::make_shared<MemoryImageSource>(request.Image());
    UpdateJob job;
    job.device = device;
    job.header = request.Header();
    job.route = request.ChosenRoute();
    job.image = image.get();
    job.chunkRetryLimit = chunkRetryLimit_;
    job.beforeResult = [this] { DeviceWorkOver(); };
    confirmed_ = request_;
    deviceWorkTold_ = false;
    const ThreadHandle worker = ui_.StartThread([this, job, image] { RunUpdate(job); });
    worker_ = worker;
    if (worker != kNoThread) return;
    // Nothing runs the update: give the dialog back to the user.
    CHid(*updateDevices_).CloseHandle(device);
    ShowText(*updateServices_, LoadText(TextStartFailed));
    SetOutcome(UpdateOutcome::StartFailed);
    EndUpdate();
}

// --- the worker ---

void CUpdateDlg::RunUpdate(const UpdateJob& job)
{
    if (job.device == kNoDevice) {  // the request never starts the worker so
        EndUpdate();
        return;
    }
    UpdateResult result;  // the request's device's
    UpdateOutcome shown = UpdateOutcome::Running;
    if (moreDevices_.empty()) {
        WindowUpdateSurface surface(*updateServices_, this, IDC_PROGRESS);
        CHid hid(*updateDevices_);
        UpdateProcedure procedure(hid, surface);
        result = procedure.Run(job);
        shown = result.outcome;
    } else {
        shown = RunSeveral(job, result);
    }
    if (result.outcome == UpdateOutcome::Succeeded || result.outcome == UpdateOutcome::VersionMismatch)
        reportedVersion_ = result.reportedVersion;
    EndUpdate();
    SetOutcome(shown, result.outcome);  // last: whoever sees it change finds the dialog handed back
}

UpdateOutcome CUpdateDlg::RunSeveral(const UpdateJob& job, UpdateResult& first)
{
    std::vector<std::string> addresses{firstAddress_};
    for (const HidInterfaceInfo& info : moreDevices_) addresses.push_back(info.port);
    DevicesOnOneBar bar(*updateServices_, this, IDC_PROGRESS, addresses);
    // Each further device's calls and messages through channels of its own:
    // none of them lands in the request's device's record.
    std::vector<std::unique_ptr<DeviceChannels>> channels;
    for (const HidInterfaceInfo& info : moreDevices_) {
        channels.push_back(moreChannels_ ? moreChannels_(info) : PlainDeviceChannels(hid_.Backend(), ui_, info));
        bar.ShowMessagesThrough(channels.size(), channels.back()->Services());
    }
    bar.ShowStatus();
    if (observer_ != nullptr) observer_->DeviceAddressed(firstAddress_);
    std::vector<UpdateResult> results(addresses.size());
    UpdateJob each = job;
    each.beforeResult = nullptr;  // the sleep hold lasts until the last one ends
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        others.emplace_back([this, &bar, &results, &channels, &addresses, each, i] {
            results[i] = RunAnother(*channels[i - 1], each, bar.Surface(i), addresses[i]);
            if (i < locks_.size()) locks_[i].reset();  // this one's update is over
            bar.Done(i);
        });
    }
    if (updateFocus_) updateFocus_(moreDevices_.front().productId, firstAddress_);
    CHid hid(*updateDevices_);
    UpdateProcedure procedure(hid, bar.Surface(0));
    results[0] = procedure.Run(each);
    if (updateFocus_) updateFocus_(0, {});
    if (!locks_.empty()) locks_.front().reset();
    bar.Done(0);
    for (std::thread& other : others) other.join();
    first = results[0];
    for (const UpdateResult& result : results)
        if (result.outcome != UpdateOutcome::Succeeded) return result.outcome;
    return first.outcome;
}

UpdateResult CUpdateDlg::RunAnother(DeviceChannels& channels, UpdateJob job, UpdateSurface& surface,
                                    const std::string& address)
{
    UpdateObserver* observer = channels.Observer();
    const RequestAnswer answer = confirmed_->AskAnother(channels.Devices(), observer);
    if (observer != nullptr) observer->DeviceAddressed(address);
    if (answer.device == kNoDevice) {  // gone since the request, or its keyboard unlinked: said as for one device
        surface.ShowMessage(answer.refusal, MessageKind::Warning);
        if (observer != nullptr) observer->OutcomeSet(answer.outcome, 0, 0);
        return {answer.outcome, 0};
    }
    if (observer != nullptr) {
        observer->ConfirmedTogether(ConfirmationBox(*confirmed_, answer.version));
        observer->OutcomeSet(UpdateOutcome::Running, answer.version, 0);
    }
    job.device = answer.device;
    CHid hid(channels.Devices());
    UpdateProcedure procedure(hid, surface);
    const UpdateResult result = procedure.Run(job);
    const bool answered =
        result.outcome == UpdateOutcome::Succeeded || result.outcome == UpdateOutcome::VersionMismatch;
    if (observer != nullptr) observer->OutcomeSet(result.outcome, answer.version, answered ? result.reportedVersion : 0);
    return result;
}

void CUpdateDlg::DeviceWorkOver()
{
    locks_.clear();  // the devices are done with: another update may write into them
    if (sleepInhibitor_ != nullptr) sleepInhibitor_->Release();
    if (!deviceWorkTold_.exchange(true) && deviceWorkDone_) deviceWorkDone_();
}

// Gives the dialog back to the user; in the wireless route, and only if it
// is still selected, has the dongle probed once and the poll started again.
void CUpdateDlg::EndUpdate()
{
    DeviceWorkOver();  // when the update ended without a result box
    ui_.SetControlText(IDC_STATUS, "");  // its last stage is over
    ui_.EnableControl(IDC_UPDATE, 1);
    ui_.EnableControl(IDC_WIRED, 1);
    ui_.EnableControl(IDC_WIRELESS, 1);
    life_.Apply(DialogEvent::UpdateEnded);
    if (life_.Phase() == DialogPhase::Closing) return;  // the window is going: no poll after it
    if (ui_.RadioState(IDC_WIRELESS) == 0) return;
    CHid hid(*updateDevices_);
    DeviceHandle dongle;
    hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;
    // The radios are back: a route click may come at any moment. The link
    // query runs on the poll thread, which a click can stop at once.
    poll_.Start(dongle, [this] { return ui_.RadioState(IDC_WIRELESS) != 0; });
}
