/*
 * Plays one drawn schedule through the dialog logic and copies what can be checked afterwards into
 * a RunRecord. The emulator and the scripted services are built before the dialog logic, so they
 * outlive it. The watchdog covers everything from the dialog's start to the joining of its
 * threads. The record is filled before the route is switched back, so that this cleanup cannot
 * change the control states or events it holds.
 */
#include "tests/faults/CampaignRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "emulator/EmulatorBackend.h"
#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "tests/faults/Watchdog.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/ScriptedServices.h"
#include "ui/CUpdateDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

// Leaves through _Exit, which runs no destructors or exit handlers: those could wait for the
// worker that hangs. For the same reason stderr is flushed by hand.
[[noreturn]] void ReportHang(const FaultSchedule& schedule, ScriptedServices& ui, double emulatedSeconds)
{
    std::fprintf(stderr, "\nfault campaign: seed %llu did not end within %.0f emulated seconds\n%s",
                 static_cast<unsigned long long>(schedule.seed), emulatedSeconds, Describe(schedule).c_str());
    for (const std::string& text : ui.BoxTexts()) std::fprintf(stderr, "  box: %s\n", text.c_str());
    std::fprintf(stderr, "replay: CORVANE_FAULT_SEED=%llu\n", static_cast<unsigned long long>(schedule.seed));
    std::fflush(stderr);
    std::_Exit(3);
}

// On the wireless route the dongle relays, so the keyboard is still the product whose flash and
// version count.
EmulatedProduct UpdatedProduct(const FaultSchedule& schedule)
{
    return schedule.route == CampaignRoute::WiredDongle ? EmulatedProduct::Dongle : EmulatedProduct::Keyboard;
}

// The click, the confirmation, and the worker's end.
void ClickUpdate(CUpdateDlg& logic, ScriptedServices& ui, const std::string& path)
{
    // The answers are queued before the click, since StartUpdate is what asks for them.
    ui.AnswerFileDialog(path);
    ui.AnswerBoxes({IDOK});
    logic.StartUpdate();
    logic.WaitForUpdate();
}

void RecordEnd(const FaultSchedule& schedule, const std::vector<std::uint8_t>& image, CUpdateDlg& logic,
               ScriptedServices& ui, EmulatorBackend& emulator, RunRecord& record)
{
    record.outcome = logic.Outcome();
    record.boxes = ui.BoxTexts();
    record.events = ui.Events();
    auto flash = emulator.Flash(UpdatedProduct(schedule));
    // The flash is cut to the image's length, so bytes behind the image do not count. With an
    // empty image both sides are empty and compare equal.
    flash.resize(image.size());
    record.flashEqualsImage = flash == image;
    record.deviceVersion = emulator.Version(UpdatedProduct(schedule));
    record.reportedVersion = logic.ReportedVersion();
    record.updateButtonEnabled = ui.Enabled(IDC_UPDATE);
    record.wiredRadioEnabled = ui.Enabled(IDC_WIRED);
    record.wirelessRadioEnabled = ui.Enabled(IDC_WIRELESS);
    record.updating = (logic.Phase() == DialogPhase::Updating);
}

}  // namespace

RunRecord RunSchedule(const FaultSchedule& schedule, double timeScale, double watchdogEmulatedSeconds)
{
    const std::vector<std::uint8_t> image = ScheduleImage(schedule);
    TempFirmwareFile file(schedule.fileVersion, schedule.fileBeta, schedule.FilePid(), image);
    EmulatorBackend emulator(ScheduleScenario(schedule, image, timeScale));
    ScriptedServices ui;
    ui.SetSleepScale(timeScale);
    RunRecord record;
    {
        CUpdateDlg logic(ui, emulator);
        logic.SetChunkRetryLimit(20);
        // The limit is turned into real time: 3600 emulated seconds at a scale of 0.005 are 18
        // real seconds.
        const auto limit = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(watchdogEmulatedSeconds * timeScale));
        Watchdog watchdog(limit, [&] { ReportHang(schedule, ui, watchdogEmulatedSeconds); });
        logic.OnInitDialog();
        if (schedule.Wireless()) {
            ui.CheckRadio(IDC_WIRELESS);
            logic.OnWirelessRoute();
        }
        // Started after the dialog's setup, so that its polling does not count. Dividing by the
        // scale gives emulated time: 0.1 real seconds at 0.005 are 20.
        const auto started = Clock::now();
        ClickUpdate(logic, ui, file.Path());
        record.emulatedSeconds = std::chrono::duration<double>(Clock::now() - started).count() / timeScale;
        record.workerStarted = logic.Worker() != kNoThread;
        RecordEnd(schedule, image, logic, ui, emulator, record);
        // The wireless route polls the dongle again after an update.
        if (logic.Poll().HasThread()) logic.OnWiredRoute();
        // The threads must have ended before the dialog logic goes out of scope.
        ui.JoinAll();
    }
    return record;
}
