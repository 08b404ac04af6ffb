// The worker thread's side of the dialog: it takes what the update request
// handed over, runs the update procedure, and gives the dialog back.
#include <mutex>

#include "engine/UpdateProcedure.h"
#include "protocol/Products.h"
#include "system/SleepInhibitor.h"
#include "ui/CUpdateDlg.h"
#include "ui/WindowUpdateSurface.h"

void CUpdateDlg::RunUpdate(const UpdateJob& job)
{
    if (job.device == kNoDevice) {  // the request never starts the worker so
        EndUpdate();
        return;
    }
    WindowUpdateSurface surface(m_ui, this, IDC_PROGRESS);
    UpdateProcedure procedure(m_hid, surface);
    const UpdateResult result = procedure.Run(job);
    if (result.outcome == UpdateOutcome::Succeeded || result.outcome == UpdateOutcome::VersionMismatch)
        m_reportedVersion = result.reportedVersion;
    EndUpdate();
    SetOutcome(result.outcome);  // last: whoever sees it change finds the dialog handed back
}

void CUpdateDlg::ReleaseSleepHold()
{
    if (m_sleepInhibitor != nullptr) m_sleepInhibitor->Release();
}

// Gives the dialog back to the user; in the wireless route, and only if it
// is still selected, has the dongle probed once and the poll started again.
void CUpdateDlg::EndUpdate()
{
    ReleaseSleepHold();  // when the update ended without a result box
    m_ui.SetControlText(IDC_STATUS, "");  // its last stage is over
    m_ui.EnableControl(IDC_UPDATE, 1);
    m_ui.EnableControl(IDC_WIRED, 1);
    m_ui.EnableControl(IDC_WIRELESS, 1);
    m_update.updating = false;
    if (m_ui.RadioState(IDC_WIRELESS) == 0) return;
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;
    // The radios are back: a route click may come at any moment. The link
    // query runs on the poll thread, which a click can stop at once, and
    // the lock is held for no device read.
    std::lock_guard pollControl(m_poll.Control());
    if (m_ui.RadioState(IDC_WIRELESS) == 0) {  // the wired route was chosen meanwhile
        m_hid.CloseHandle(dongle);
        return;
    }
    StartPolling(dongle);
}
