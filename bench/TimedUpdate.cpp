/*
 * Puts a probe between the dialog logic and the emulator, so that an update started through the
 * dialog's own handlers can be counted and timed. Construction brings the dialog to the chosen
 * route, and each update then runs to its end before its figures are collected.
 */
#include "bench/TimedUpdate.h"

#include <chrono>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"

TimedUpdate::TimedUpdate(Scenario scenario, Route route) : emulator_(std::move(scenario)), probe_(emulator_)
{
    logic_ = std::make_unique<CUpdateDlg>(ui_, probe_);
    logic_->OnInitDialog();
    if (route == Route::Wireless) {
        ui_.CheckRadio(IDC_WIRELESS);
        logic_->OnWirelessRoute();
    }
}

TimedUpdate::~TimedUpdate()
{
    if (logic_->Poll().HasThread()) logic_->OnWiredRoute();  // stops the poll
    logic_.reset();
}

UpdateTiming TimedUpdate::Update(const std::string& firmwarePath)
{
    using Clock = std::chrono::steady_clock;
    ui_.ChooseFile(firmwarePath);
    // Clears what setup, the poll or an earlier update left in the probe, so that repeated updates
    // are measured separately.
    probe_.Reset();
    const auto start = Clock::now();
    logic_->StartUpdate();
    // The outcome and the probe's figures are read only after this wait, when they are final.
    logic_->WaitForUpdate();
    UpdateTiming timing;
    timing.wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.succeeded = logic_->Outcome() == UpdateOutcome::Succeeded;
    timing.exchanges = probe_.FramedExchanges();
    timing.drains = probe_.Drains();
    timing.phaseSeconds = probe_.PhaseSeconds();
    return timing;
}
