// The update button follows what there is to update: wired devices as they
// come and go, or in the wireless route the keyboard's link to the dongle,
// which a poll thread asks the dongle for every 500 ms.
#include "hid/HidBackend.h"
#include "protocol/Queries.h"
#include "ui/CUpdateDlg.h"
#include "ui/TextTable.h"

void CUpdateDlg::CheckWiredDevice()
{
    if (m_ui.RadioState(g_radioWireless)) return;
    if (g_updating != 0) return;  // the button stays disabled until the update ends
    for (std::uint16_t pid : WiredPids) {
        DeviceHandle device;
        m_hid.FindDevice(device, VendorId, pid);
        if (device != kNoDevice) {
            m_ui.EnableControl(g_btnUpdate, 1);
            m_hid.CloseHandle(device);
            return;
        }
        m_ui.EnableControl(g_btnUpdate, 0);
    }
}

void CUpdateDlg::OnWiredRoute()
{
    m_ui.SetControlText(g_txtSteps, LoadText(TextWiredSteps));
    std::lock_guard pollControl(m_pollControl);
    StopPolling();
    CheckWiredDevice();
}

void CUpdateDlg::ProbeDongleOnce()
{
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;  // a missing dongle leaves the button as it is
    m_ui.EnableControl(g_btnUpdate, QueryKeyboardLink(m_hid, dongle) != 0 ? 1 : 0);
    m_hid.CloseHandle(dongle);
}

void CUpdateDlg::OnWirelessRoute()
{
    m_ui.SetControlText(g_txtSteps, LoadText(TextWirelessSteps));
    ProbeDongleOnce();
    std::lock_guard pollControl(m_pollControl);
    StopPolling();  // the radio was clicked while already checked
    StartPolling();
}

int CUpdateDlg::OnDeviceChange(std::uint32_t eventCode, std::uintptr_t)
{
    const std::uint32_t code = eventCode & 0xFFFF;
    if (code == kDeviceNodesChanged || code == kDeviceArrival || code == kDeviceRemoveComplete)
        CheckWiredDevice();
    return 1;
}

// Callers hold m_pollControl.
void CUpdateDlg::StartPolling()
{
    g_pollRunning = 1;
    const ThreadHandle thread = m_ui.StartThread([this] { PollDongle(); });
    // Without a poll thread the button keeps its state; a route click tries again.
    if (thread == kNoThread) g_pollRunning = 0;
    g_pollThread = thread;
}

// Callers hold m_pollControl.
void CUpdateDlg::StopPolling()
{
    const ThreadHandle thread = g_pollThread.load();
    if (thread == kNoThread) return;
    g_pollRunning = 0;
    m_ui.WaitForThread(thread);
    m_ui.ReleaseThread(thread);
    g_pollThread = kNoThread;
}

void CUpdateDlg::PollDongle()
{
    constexpr std::uint32_t slices = 10;
    for (;;) {
        if (g_updating != 0) return;
        ProbeDongleOnce();
        // The pause is cut into slices so that a stop request ends the
        // thread within one slice rather than a whole pause.
        for (std::uint32_t slice = 0; slice < slices && g_pollRunning != 0; ++slice)
            m_ui.Sleep(PollPauseMs / slices);
        if (g_pollRunning == 0) return;
    }
}
