// The worker thread's side of the dialog: it takes what the update request
// handed over, runs the update procedure, and gives the dialog back.
#include <mutex>

#include "engine/UpdateProcedure.h"
#include "protocol/Products.h"
#include "system/SleepInhibitor.h"
#include "ui/CUpdateDlg.h"
#include "ui/WindowUpdateSurface.h"

void UpdateWorker()
{
    CUpdateDlg* dlg = g_dlg.load();
    const FirmwareHeader header = dlg->Header();
    const DeviceHandle device = g_updateDevice.load();
    dlg->RunUpdate(device, header);
}

void CUpdateDlg::RunUpdate(DeviceHandle device, FirmwareHeader header)
{
    if (device == kNoDevice) {  // the request never starts the worker so
        EndUpdate();
        return;
    }
    UpdateJob job;
    job.device = device;
    job.header = header;
    job.wireless = m_ui.RadioState(g_radioWireless) != 0;
    // The route byte of every command follows g_viaDongle, which the
    // request set before the worker started.
    job.route = [] { return g_viaDongle.load() != 0 ? CommandRoute::Relayed : CommandRoute::Cable; };
    job.image = &m_image;
    job.chunkRetryLimit = m_chunkRetryLimit.load();
    WindowUpdateSurface surface(m_ui, this, g_progress);
    UpdateProcedure procedure(m_hid, surface);
    const UpdateResult result = procedure.Run(job);
    if (result.outcome == UpdateOutcome::Succeeded || result.outcome == UpdateOutcome::VersionMismatch)
        m_reportedVersion = result.reportedVersion;
    EndUpdate();
    SetOutcome(result.outcome);  // last: whoever sees it change finds the dialog handed back
}

// Gives the dialog back to the user; in the wireless route, and only if it
// is still selected, has the dongle probed once and the poll started again.
void CUpdateDlg::EndUpdate()
{
    if (m_sleepInhibitor != nullptr) m_sleepInhibitor->Release();
    m_ui.EnableControl(g_btnUpdate, 1);
    m_ui.EnableControl(g_radioWired, 1);
    m_ui.EnableControl(g_radioWireless, 1);
    g_updating = 0;
    if (m_ui.RadioState(g_radioWireless) == 0) return;
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;
    // The radios are back: a route click may come at any moment. The link
    // query runs on the poll thread, which a click can stop at once, and
    // the lock is held for no device read.
    std::lock_guard pollControl(m_pollControl);
    if (m_ui.RadioState(g_radioWireless) == 0) {  // the wired route was chosen meanwhile
        m_hid.CloseHandle(dongle);
        return;
    }
    StartPolling(dongle);
}
