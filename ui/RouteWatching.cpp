// The update button follows what there is to update: wired devices as they
// come and go, or in the wireless route the keyboard's link to the dongle,
// which a poll thread asks the dongle for every 500 ms.
#include "hid/HidBackend.h"
#include "protocol/Queries.h"
#include "ui/CUpdateDlg.h"
#include "ui/StoppableBackend.h"
#include "texts/TextTable.h"
#include "protocol/Products.h"

void CUpdateDlg::CheckWiredDevice()
{
    if (m_ui.RadioState(IDC_WIRELESS)) return;
    if (m_update.updating || m_requesting) return;  // the button stays disabled until the update ends
    for (std::uint16_t pid : WiredPids) {
        DeviceHandle device;
        m_hid.FindDevice(device, VendorId, pid);
        if (device != kNoDevice) {
            m_ui.EnableControl(IDC_UPDATE, 1);
            m_hid.CloseHandle(device);
            return;
        }
        m_ui.EnableControl(IDC_UPDATE, 0);
    }
}

void CUpdateDlg::OnWiredRoute()
{
    m_ui.SetControlText(IDC_STEPS, LoadText(TextWiredSteps));
    std::lock_guard pollControl(m_poll.Control());
    StopPolling();
    CheckWiredDevice();
}

void CUpdateDlg::OnWirelessRoute()
{
    m_ui.SetControlText(IDC_STEPS, LoadText(TextWirelessSteps));
    // The click's probe of the dongle: found here, asked by the poll thread,
    // so that a dongle slow to answer never holds the window.
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);  // a missing dongle leaves the button as it is
    std::lock_guard pollControl(m_poll.Control());
    StopPolling();  // the radio was clicked while already checked
    StartPolling(dongle);
}

int CUpdateDlg::OnDeviceChange(std::uint32_t eventCode, std::uintptr_t)
{
    const std::uint32_t code = eventCode & 0xFFFF;
    if (code == kDeviceNodesChanged || code == kDeviceArrival || code == kDeviceRemoveComplete)
        CheckWiredDevice();
    return 1;
}

// Callers hold the poll's control lock.
void CUpdateDlg::StartPolling(DeviceHandle dongle)
{
    if (m_poll.HasThread()) {
        if (m_poll.StillPolling()) {  // the update's end after a route click, or the reverse
            m_hid.CloseHandle(dongle);
            return;
        }
        StopPolling();  // it ended on its own: release it before its successor comes
    }
    // Without a poll thread the button keeps its state; a route click tries again.
    if (!m_poll.Start(m_ui, [this, dongle] { PollDongle(dongle); })) m_hid.CloseHandle(dongle);
}

// Callers hold the poll's control lock.
void CUpdateDlg::StopPolling() { m_poll.Stop(m_ui); }

void CUpdateDlg::PollDongle(DeviceHandle dongle)
{
    // Every read of the poll gives way to StopPolling within one slice, so
    // that the UI thread, which waits for this thread, never waits for the dongle.
    StoppableBackend stoppable(m_hid.Backend(), [this] { return !m_poll.Running(); });
    CHid hid(stoppable);
    if (!m_poll.MayGoOn(m_update.updating)) {
        hid.CloseHandle(dongle);
        return;
    }
    if (dongle != kNoDevice) ShowKeyboardLink(hid, dongle);
    while (m_poll.MayGoOn(m_update.updating)) {
        ProbeDongleOnce(hid);
        PausePoll();
    }
}

void CUpdateDlg::ProbeDongleOnce(CHid& hid)
{
    DeviceHandle dongle;
    hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;  // a missing dongle leaves the button as it is
    ShowKeyboardLink(hid, dongle);
}

// A query cut short by a stop says nothing about the link: the button stays.
void CUpdateDlg::ShowKeyboardLink(CHid& hid, DeviceHandle dongle)
{
    const bool linked = QueryKeyboardLink(hid, dongle) != 0;
    {
        // An update request holds the button until it has its answer.
        std::lock_guard life(m_poll.Life());
        if (m_poll.Running() && !m_requesting) m_ui.EnableControl(IDC_UPDATE, linked ? 1 : 0);
    }
    hid.CloseHandle(dongle);
}

// The pause is cut into slices so that a stop request ends the thread within
// one slice rather than a whole pause.
void CUpdateDlg::PausePoll()
{
    constexpr std::uint32_t slices = 10;
    for (std::uint32_t slice = 0; slice < slices && m_poll.Running(); ++slice) m_ui.Sleep(PollPauseMs / slices);
}
