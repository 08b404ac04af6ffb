/*
 * Sets up a dialog over a probed emulator, on the wireless route if asked, and runs one blocking
 * update per call. The probe supplies the exchange figures, while the outcome comes from the
 * dialog.
 */
#include "bench/UpdateRig.h"

#include <chrono>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"

UpdateRig::UpdateRig(Scenario scenario, bool wireless) : emulator_(std::move(scenario)), probe_(emulator_)
{
    dlg_ = std::make_unique<CUpdateDlg>(ui_, probe_);
    dlg_->OnInitDialog();
    if (wireless) {
        ui_.CheckRadio(IDC_WIRELESS);
        dlg_->OnWirelessRoute();
    }
}

UpdateRig::~UpdateRig()
{
    // Switching to the wired route ends the poll thread while the dialog, the probe and the
    // emulator still exist.
    if (dlg_->Poll().HasThread()) dlg_->OnWiredRoute();  // stops the poll
    dlg_.reset();
}

UpdateTiming UpdateRig::Update(const std::string& firmwarePath)
{
    using Clock = std::chrono::steady_clock;
    ui_.ChooseFile(firmwarePath);
    probe_.Reset();
    // The clock starts after the file is chosen and the probe is cleared, so neither is part of
    // wholeSeconds.
    const auto start = Clock::now();
    dlg_->StartUpdate();
    dlg_->WaitForUpdate();
    UpdateTiming timing;
    timing.wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.succeeded = dlg_->Outcome() == UpdateOutcome::Succeeded;
    timing.exchanges = probe_.FramedExchanges();
    timing.drains = probe_.Drains();
    timing.phaseSeconds = probe_.PhaseSeconds();
    return timing;
}
