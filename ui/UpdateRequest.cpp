// The update button: choose a file, find the device for the route, show the
// file's version beside the device's, and on OK hand the device to a worker.
#include <memory>
#include <mutex>

#include "engine/MemoryImageSource.h"
#include "engine/VersionTexts.h"
#include "image/FirmwareFile.h"
#include "protocol/Queries.h"
#include "system/SleepInhibitor.h"
#include "ui/CUpdateDlg.h"
#include "ui/Utf16Units.h"
#include "ui/StatusTexts.h"
#include "texts/TextTable.h"
#include "protocol/Products.h"

namespace {

constexpr std::size_t CurrentDirectoryBuffer = 256;  // characters, terminator included

// The same in both languages, like the request's other checks.
constexpr const char* FileTooLargeText =
    "The firmware file is too large: its header announces an image of %u bytes, more than any keyboard's "
    "firmware (%u bytes at most).\n";

}  // namespace

void CUpdateDlg::StartUpdate()
{
    if (m_requesting) return;  // a click that slipped through while the device is asked
    m_ui.HideControl(IDC_RESULT);
    if (!ChooseFile()) return;
    HoldControlsForRequest();  // also under the box that refuses a file
    if (!ReadChosenHeader() || !CheckChosenSignature()) {
        GiveControlsBackAfterRequest();
        return;
    }
    const bool wireless = m_ui.RadioState(IDC_WIRELESS) != 0;
    if (!RouteAllowed(wireless)) {
        GiveControlsBackAfterRequest();
        return;
    }
    const std::uint32_t filePid = m_header.filePid();
    const ThreadHandle previous = m_requestThread.exchange(kNoThread);
    if (previous != kNoThread) m_ui.ReleaseThread(previous);
    // Nothing changes the chosen file's path, header or image until the
    // request ends: the controls are held and a click is ignored meanwhile.
    const auto ask = [this, wireless, filePid] {
        if (m_observer != nullptr) m_observer->RequestStarts(m_path, m_header, m_image, wireless);
        return AskDevice(wireless, filePid);
    };
    // A silent device holds the asking thread for seconds: never the window.
    const ThreadHandle request = m_ui.StartThread([this, ask] {
        const DeviceAnswer answer = ask();
        if (m_closed) {  // nobody to answer: the window is gone
            m_hid.CloseHandle(answer.device);
            return;
        }
        m_ui.PostToUiThread([this, answer] { AnswerRequest(answer); });
    });
    if (request == kNoThread) {  // no thread to spare: asked here, as a last resort
        AnswerRequest(ask());
        return;
    }
    m_requestThread = request;
}

void CUpdateDlg::WaitForUpdate()
{
    const ThreadHandle request = m_requestThread.exchange(kNoThread);
    if (request != kNoThread) {
        m_ui.WaitForThread(request);
        m_ui.ReleaseThread(request);
    }
    const ThreadHandle worker = m_update.worker.load();
    if (worker != kNoThread) m_ui.WaitForThread(worker);
}

// The button and both radios, in that order. The poll and the device
// watching look at m_requesting under the same lock before they enable.
void CUpdateDlg::HoldControlsForRequest()
{
    {
        std::lock_guard life(m_poll.Life());
        m_requesting = true;
    }
    m_ui.EnableControl(IDC_UPDATE, 0);
    m_ui.EnableControl(IDC_WIRED, 0);
    m_ui.EnableControl(IDC_WIRELESS, 0);
}

// The request stopped before an update began: the dialog as the click found it.
void CUpdateDlg::GiveControlsBackAfterRequest()
{
    m_ui.EnableControl(IDC_UPDATE, 1);
    m_ui.EnableControl(IDC_WIRED, 1);
    m_ui.EnableControl(IDC_WIRELESS, 1);
    std::lock_guard life(m_poll.Life());
    m_requesting = false;
}

void CUpdateDlg::AnswerRequest(const DeviceAnswer& answer)
{
    if (m_closed) {  // the window is gone: nobody to ask
        m_hid.CloseHandle(answer.device);
        m_requesting = false;
        return;
    }
    if (m_observer != nullptr) m_observer->RequestAnswered();
    if (answer.device == kNoDevice) {
        ShowText(answer.refusal);
        SetOutcome(answer.outcome);
        GiveControlsBackAfterRequest();
        return;
    }
    m_deviceVersion = answer.version;
    const int reply = m_ui.MessageBox(this, ConfirmationText() + SignerLine(), LoadText(TextTitle),
                                      MsgButtons::OkCancel, MessageKind::Question);
    if (reply != IDOK) {
        m_ui.DebugOutput("MessageBox == IDCANCEL\n");
        SetOutcome(UpdateOutcome::Cancelled);
        m_hid.CloseHandle(answer.device);
        GiveControlsBackAfterRequest();
        return;
    }
    LaunchWorker(answer.device);
}

bool CUpdateDlg::ChooseFile()
{
    const std::string fileType = LoadText(TextFileType) + "(*.dat)";
    std::string directory = m_ui.CurrentDirectory();
    // A longer directory does not fit; the file dialog then opens at its own
    // place. The buffer holds characters (UTF-16 units), not UTF-8 bytes.
    if (Utf16Units(directory) >= CurrentDirectoryBuffer) directory.clear();
    std::string chosen;
    if (!m_ui.OpenFileDialog(this, fileType, "*.dat", "*.*", directory, chosen)) {
        SetOutcome(UpdateOutcome::FileDialogCancelled);
        return false;
    }
    m_path = chosen;
    return true;
}

// Reads the chosen file whole, header and image, in one open, and closes it:
// the update programs this copy, whatever happens to the file later.
// Refuses, before any device is touched, a file that cannot hold the image
// it announces or holds one too large for any keyboard: nothing is ever
// written to a device from such a file.
bool CUpdateDlg::ReadChosenHeader()
{
    m_fileProblem.clear();
    std::uint64_t length = 0;
    std::string lockFallback;  // the filesystem gave no exclusive lock (NFS): say how the file is read
    FirmwareImage firmware{m_header, {}, {}};
    const ImageReadResult read = ReadFirmwareImage(m_path, firmware, &length, &lockFallback);
    if (!lockFallback.empty()) m_ui.DebugOutput(lockFallback);
    m_header = firmware.header;
    m_image = std::move(firmware.image);
    switch (read) {
    case ImageReadResult::Ok:
        return true;
    case ImageReadResult::HeldByAnother:
        m_fileProblem = firmware.openError;
        ShowText(LoadText(TextFileHeld));
        SetOutcome(UpdateOutcome::FileUnreadable);
        return false;
    case ImageReadResult::CannotOpen:
    case ImageReadResult::ReadFailed:
        // Said, where the dialog used to stop in silence: the user picked a
        // file and must learn why nothing happens.
        m_fileProblem = read == ImageReadResult::ReadFailed ? "its bytes could not be read" : firmware.openError;
        ShowText(Format(LoadText(TextFileOpenFailed).c_str(), m_fileProblem.c_str()));
        SetOutcome(UpdateOutcome::FileUnreadable);
        return false;
    // What the user needs first, then the detail: a random file announces
    // any number of bytes.
    case ImageReadResult::TooShortForHeader:
        ShowText(LoadText(TextNotAFirmwareFile) + LoadText(TextFileTooShortForHeader));
        break;
    case ImageReadResult::TooShortForImage:
        ShowText(LoadText(TextNotAFirmwareFile) + Format(LoadText(TextFileTooShortForImage).c_str(),
                                                         m_header.imageSize(), static_cast<unsigned long long>(length)));
        break;
    case ImageReadResult::TooLarge:
        ShowText(LoadText(TextNotAFirmwareFile) + Format(FileTooLargeText, m_header.imageSize(), MaxFirmwareImage));
        break;
    }
    SetOutcome(UpdateOutcome::FileDamaged);
    return false;
}

CUpdateDlg::DeviceAnswer CUpdateDlg::AskDevice(bool wireless, std::uint32_t filePid)
{
    return wireless ? OpenWirelessDevice() : OpenWiredDevice(filePid);
}

CUpdateDlg::DeviceAnswer CUpdateDlg::OpenWirelessDevice()
{
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);  // a missing dongle answers the query with 0
    if (QueryKeyboardLink(m_hid, dongle) == 0) {
        m_hid.CloseHandle(dongle);
        return {kNoDevice, 0, "键盘未连接", UpdateOutcome::KeyboardNotConnected};
    }
    return {dongle, QueryKeyboardVersion(m_hid, dongle), {}, UpdateOutcome::None};
}

CUpdateDlg::DeviceAnswer CUpdateDlg::OpenWiredDevice(std::uint32_t filePid)
{
    DeviceHandle device;
    m_hid.FindDevice(device, VendorId, filePid & 0xFFFF);
    if (device == kNoDevice) {
        std::vector<std::uint16_t> attached;
        for (std::uint16_t pid : WiredPids) {
            DeviceHandle probe;
            m_hid.FindDevice(probe, VendorId, pid);
            if (probe == kNoDevice) continue;
            m_hid.CloseHandle(probe);
            attached.push_back(pid);
        }
        return {kNoDevice, 0, NotSupportedText(filePid, attached), UpdateOutcome::NotSupported};
    }
    return {device, QueryDeviceVersion(m_hid, device), {}, UpdateOutcome::None};
}

std::string CUpdateDlg::ConfirmationText()
{
    // The versions first, then what will be written and how.
    const UpdateTarget target = TargetOf(m_ui.RadioState(IDC_WIRELESS) != 0, m_header.filePid());
    return ::ConfirmationText(LoadText(TextFirmwareVersion), m_header.versionWord(), LoadText(TextCurrentIs),
                              m_deviceVersion) +
           TargetLine(m_ui.UserUiLanguage(), target);
}

// The user confirmed: the poll ends, the device and the route go to the
// worker, the controls are taken from the user, and the worker starts.
void CUpdateDlg::LaunchWorker(DeviceHandle device)
{
    {
        std::lock_guard pollControl(m_poll.Control());
        StopPolling();
    }
    const bool wireless = HandControlsToWorker();
    if (m_sleepInhibitor != nullptr) m_sleepInhibitor->Acquire();  // without logind the update goes on
    m_ui.Sleep(WorkerStartPauseMs);
    StartWorker(device, wireless);
}

// In this order: the button, the route, both radios, the running flag, the
// progress bar. The route is read while the radios still show it, and
// returned: true for wireless. It goes to the worker with the job.
bool CUpdateDlg::HandControlsToWorker()
{
    m_ui.EnableControl(IDC_UPDATE, 0);
    const bool wireless = m_ui.RadioState(IDC_WIRELESS) != 0;
    m_ui.EnableControl(IDC_WIRED, 0);
    m_ui.EnableControl(IDC_WIRELESS, 0);
    {
        std::lock_guard life(m_poll.Life());
        m_update.updating = true;
        m_requesting = false;  // from here the update holds the controls
    }
    m_ui.SetProgressPos(IDC_PROGRESS, 0);
    return wireless;
}

void CUpdateDlg::StartWorker(DeviceHandle device, bool wireless)
{
    SetOutcome(UpdateOutcome::Running);
    const ThreadHandle previous = m_update.worker.exchange(kNoThread);
    if (previous != kNoThread) m_ui.ReleaseThread(previous);
    // Everything the update works on goes with the worker: the device, a
    // copy of the header, the route as confirmed, and the image read when
    // the file was chosen.
    const Route route = wireless ? Route::Wireless : Route::Wired;
    auto image = std::make_shared<MemoryImageSource>(m_image);
    UpdateJob job;
    job.device = device;
    job.header = m_header;
    job.wireless = wireless;
    job.route = [route] { return route; };
    job.image = image.get();
    job.chunkRetryLimit = m_chunkRetryLimit.load();
    job.beforeResult = [this] { ReleaseSleepHold(); };
    const ThreadHandle worker = m_ui.StartThread([this, job, image] { RunUpdate(job); });
    m_update.worker = worker;
    if (worker != kNoThread) return;
    // Nothing runs the update: give the dialog back to the user.
    m_hid.CloseHandle(device);
    ShowText(LoadText(TextStartFailed));
    SetOutcome(UpdateOutcome::StartFailed);
    EndUpdate();
}
