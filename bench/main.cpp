// corvane-bench: the tool's costs against what the link allows, measured
// in one run and printed as one table. See BENCHMARKS.md.
//
// usage: corvane-bench [--poll-seconds N] [--many-keyboards]
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

#include "bench/BenchFirmware.h"
#include "bench/BenchTable.h"
#include "bench/ChildMemory.h"
#include "bench/ClickDuringProbe.h"
#include "bench/FileChoiceHold.h"
#include "bench/OfferCheckHold.h"
#include "bench/HostOverhead.h"
#include "bench/ManyKeyboards.h"
#include "bench/PollLoad.h"
#include "bench/SignatureCheckCost.h"
#include "bench/TimedUpdate.h"
#include "protocol/Products.h"

namespace {

// These two are in microseconds, the unit of the scenario's latency fields and of the limits
// worked out below.
constexpr std::uint32_t FrameUs = 1000;     // a full-speed USB frame per report
constexpr std::uint32_t RadioHopUs = 2000;  // each way between dongle and keyboard
constexpr std::uint32_t WiredImage = 256 * 1024;
constexpr std::uint32_t WirelessImage = 64 * 1024;
constexpr std::uint32_t LargeImage = 4 * 1024 * 1024;

// Wired rows pass a hop of 0. The emulator gets the same figures that the link limits are computed
// from, so both must change together.
Scenario LinkScenario(std::uint32_t radioHopUs)
{
    Scenario scenario;
    scenario.latencyUsPerReport = FrameUs;
    scenario.radioHopUs = radioHopUs;
    return scenario;
}

// Shows how much of an exchange's time on the link the tool's own code uses. Nothing sleeps for a
// link here, so the difference between two figures is host time.
void HostOverheadRows(BenchTable& table)
{
    const ExchangeCosts costs = MeasureExchangeCosts(20000);
    // The emulator's own time is taken off first, and the rest set against the two frames an
    // exchange needs. A chunk of 15 us over a bare 5 us gives 10 / 2000, or 0.5 %; the limit of 1
    // % is reached at 20 us.
    const double share = (costs.chunkUs - costs.bareUs) / (2.0 * FrameUs);
    table.Section("Host time per exchange, the emulator answering at once");
    table.Row("the emulator alone (bare write and read)", Fmt("%.1f us", costs.bareUs));
    table.Row("SendCommand exchange (drain, write, read, checks)", Fmt("%.1f us", costs.sendCommandUs));
    table.Row("writeFirmware chunk, the file opened for each (before)", Fmt("%.1f us", costs.chunkFromFileUs));
    table.Row("writeFirmware chunk, from the image in memory", Fmt("%.1f us", costs.chunkUs));
    table.Row("the tool's part of a 2-frame exchange", Fmt("%.2f %%", 100 * share), "< 1 %", share < 0.01);
}

// The update's exchanges against the link's limit for the same exchanges,
// and against what the emulator itself reaches for them with no tool code
// in between (its sleeps wake up late, as every sleep does).
void LinkRows(BenchTable& table, const UpdateTiming& timing, double usPerExchange, const char* limitLabel,
              double bareUs)
{
    // Microseconds to seconds. A wired 256 KiB image has 5,699 chunks of 46 bytes, and at 2,000 us
    // each they need about 11.4 s, to which the few other exchanges add a little.
    const double limit = timing.exchanges * usPerExchange / 1e6;
    const double ratio = timing.phaseSeconds / limit;
    // A failed update still prints its rows, marked here, so the figures below it cover only the
    // exchanges it got to.
    table.Row("framed exchanges (all accepted at once)", Fmt("%d%s", timing.exchanges, timing.succeeded ? "" : " FAILED"));
    table.Row("exchange phase, begin to the restart's reply", Fmt("%.3f s", timing.phaseSeconds));
    table.Row(limitLabel, Fmt("%.3f s", limit));
    // The ratio leaves the tool and the late sleeps together 1 %, about 0.11 s of an 11.4 s phase.
    table.Row("ratio", Fmt("%.4f", ratio), "<= 1.01", ratio <= 1.01);
    table.Row("the emulator's own floor: bare write and read", Fmt("%.0f us (%.4f)", bareUs, bareUs / usPerExchange));
    // The divisor is the time the same number of bare exchanges would take, in seconds. This takes
    // the late wake-ups out of the ratio, which the row against the link limit cannot do.
    table.Row("ratio to that floor (the tool's part)", Fmt("%.4f", timing.phaseSeconds / (timing.exchanges * bareUs / 1e6)));
    table.Row("click to result (with the restart and the waits)", Fmt("%.2f s", timing.wholeSeconds));
}

// Updates one emulated device twice with the same file: the first run is held against the link
// limit, the second against the first.
void WiredRows(BenchTable& table)
{
    // The floor drifts with the machine's load: take it before and after.
    const double bareBefore = MeasureBareExchangeUs(LinkScenario(0), Route::Wired, 1000);
    BenchFirmware firmware(105, KeyboardPid, WiredImage);
    // Both updates must go through this one object, because it owns the emulator. A new one would
    // start with a fresh device, and the second update would no longer find the image there.
    TimedUpdate timed(LinkScenario(0), Route::Wired);
    const UpdateTiming first = timed.Update(firmware.Path());
    const double bareUs = (bareBefore + MeasureBareExchangeUs(LinkScenario(0), Route::Wired, 1000)) / 2;
    table.Section("Wired 256 KiB update, 1 ms USB frame per report");
    LinkRows(table, first, 2.0 * FrameUs, "link limit: 2 frames per exchange", bareUs);

    const UpdateTiming again = timed.Update(firmware.Path());
    // Shares of the first run, not absolute times: after a first phase of 11.4 s the second must
    // stay under about 0.34 s.
    const double phaseShare = again.phaseSeconds / first.phaseSeconds;
    const double wholeShare = again.wholeSeconds / first.wholeSeconds;
    table.Section("The same image again, already on the device");
    table.Row("framed exchanges", Fmt("%d (%.1f %% of the first)", again.exchanges,
                                      100.0 * again.exchanges / first.exchanges));
    table.Row("exchange phase", Fmt("%.3f s (%.1f %%)", again.phaseSeconds, 100 * phaseShare), "< 3 %",
              phaseShare < 0.03);
    table.Row("click to result", Fmt("%.2f s (%.1f %%)", again.wholeSeconds, 100 * wholeShare), "< 3 %",
              wholeShare < 0.03);
}

void WirelessRows(BenchTable& table)
{
    BenchFirmware firmware(105, KeyboardPid, WirelessImage);
    Scenario scenario = LinkScenario(RadioHopUs);
    // This has to be set before the scenario is handed on, so that the bare exchanges and the
    // update run against the same devices.
    scenario.keyboard.onCable = false;
    const double bareBefore = MeasureBareExchangeUs(scenario, Route::Wireless, 300);
    TimedUpdate timed(scenario, Route::Wireless);
    const UpdateTiming timing = timed.Update(firmware.Path());
    const double bareUs = (bareBefore + MeasureBareExchangeUs(scenario, Route::Wireless, 300)) / 2;
    table.Section("Wireless 64 KiB update, 1 ms frame and a 2 ms radio hop each way");
    // Two frames of 1,000 us and two hops of 2,000 us make 6,000 us per exchange. The 1,425 chunks
    // of a 64 KiB image therefore need at least 8.55 s.
    LinkRows(table, timing, 2.0 * FrameUs + 2.0 * RadioHopUs, "link limit: 2 frames and 2 hops per exchange",
             bareUs);
}

// A 16 MiB image, the largest the tool takes, against the least its update
// can take: every one of its 46-byte chunks is an exchange of two frames.
void SignatureRows(BenchTable& table)
{
    constexpr std::uint32_t Image = 16u * 1024 * 1024;
    const SignatureCheckCost cost = MeasureSignatureCheck(Image);
    // Integer division after adding 45 rounds up, so a last partial chunk counts as a whole one:
    // 16,777,216 bytes give 364,723 chunks.
    const double chunks = (Image + 45) / 46;
    // In milliseconds, like the measured check: 364,723 chunks at 2 ms are about 729 s, so the 2 %
    // limit below allows the check some 14.6 s.
    const double updateMs = chunks * 2.0 * FrameUs / 1000;
    const double share = cost.prehashedMs / updateMs;
    table.Section("Signature check of a 16 MiB image (minisign's signature, libgcrypt)");
    table.Row("its update at the link limit (2 frames a chunk)", Fmt("%.0f s", updateMs / 1000));
    table.Row("prehashed (BLAKE2b-512, then Ed25519), median of 5", Fmt("%.1f ms", cost.prehashedMs));
    // The test for 0 or more is needed because a check that could not be measured is -1, and its
    // negative share would otherwise pass as below 2 %.
    table.Row("its share of the update", Fmt("%.4f %%", 100 * share), "< 2 %",
              cost.prehashedMs >= 0 && share < 0.02);
}

// Takes `seconds` of real time, since the load is measured with real sleeps. A longer run averages
// over more polls.
void PollRows(BenchTable& table, double seconds)
{
    const PollLoad load = MeasurePollLoad(LinkScenario(RadioHopUs), seconds);
    table.Section(Fmt("Dongle poll in the wireless route, %.0f s", seconds));
    table.Row("link queries the dongle answered", Fmt("%u", load.queries));
    table.Row("CPU of the whole process, share of one core", Fmt("%.3f %%", load.cpuPercent), "< 0.5 %",
              load.cpuPercent < 0.5);
}

// Each group below measures how long the UI thread is held by one kind of work, against the same
// limit of 100 ms.
void ClickRows(BenchTable& table)
{
    const ClickBlocks blocks = MeasureClicksDuringSilentProbe();
    const double longest = blocks.Longest();
    table.Section("Radio clicks while a silent dongle is probed: the UI thread held");
    table.Row("wired radio, during the poll's probe", Fmt("%.1f ms", blocks.wiredDuringPoll));
    table.Row("wireless radio, during the poll's probe", Fmt("%.1f ms", blocks.wirelessDuringPoll));
    table.Row("wired radio, during the probe at an update's end", Fmt("%.1f ms", blocks.wiredAtUpdateEnd));
    table.Row("wireless radio, during the probe at an update's end", Fmt("%.1f ms", blocks.wirelessAtUpdateEnd));
    // A negative figure must not pass as a short hold, hence the lower bound here and in the
    // update click's row.
    table.Row("the longest of them", Fmt("%.1f ms", longest), "< 100 ms", longest >= 0 && longest < 100);
    const double updateClick = MeasureUpdateClickWithSilentDongle();
    table.Section("Update click with a silent dongle: the UI thread held, click to box");
    table.Row("the longest hold", Fmt("%.1f ms", updateClick), "< 100 ms", updateClick >= 0 && updateClick < 100);
    // Before, the file was read and checked on the UI thread, and a held
    // file was tried again there for up to 2 s.
    const FileChoiceHold file = MeasureFileChoiceHold(16u * 1024 * 1024);
    const FileChoiceHold held = MeasureFileChoiceHold(16u * 1024 * 1024, true);
    table.Section("File chosen, 16 MiB image: the UI thread held, choice to confirmation");
    table.Row("the file's read and check (all on the UI thread before)", Fmt("%.1f ms", file.readMs));
    // Without the confirmation box the hold does not cover the whole way from choice to answer, so
    // a short one counts only when the box came.
    table.Row("the longest hold", Fmt("%.1f ms%s", file.longestMs, file.answered ? "" : " (no box)"), "< 100 ms",
              file.answered && file.longestMs < 100);
    table.Row("the same, the file held by another program (2 s before)",
              Fmt("%.1f ms%s", held.longestMs, held.answered ? "" : " (no box)"), "< 100 ms",
              held.answered && held.longestMs < 100);
    const OfferCheckHold offer = MeasureOfferCheckHold();
    table.Section("Newer firmware looked for, the catalogue's server answering in 5 s: the UI thread held");
    table.Row("the look, start to end", Fmt("%.0f ms%s", offer.checkMs, offer.ended ? "" : " (did not end)"));
    // A look that did not end fails the row even if the thread was hardly held.
    table.Row("the longest hold", Fmt("%.1f ms", offer.longestMs), "< 100 ms",
              offer.ended && offer.longestMs >= 0 && offer.longestMs < 100);
}

// One `corvane-fw update` of an image of `imageSize` random bytes on the
// emulator, its record kept in a folder of its own: the peak memory and the
// size of the record it left.
struct UpdateMemory {
    ChildRun run;
    std::uintmax_t recordBytes = 0;
    // Tells a run that left no record from one whose record is empty, which recordBytes alone
    // cannot.
    bool recordKept = false;
};

// Runs the command-line tool as a child process, so that its peak memory is its own and not mixed
// with that of the benchmarks. The scenario and the state folder lie beside the firmware file and
// are removed before returning.
UpdateMemory MeasureUpdate(const std::string& cli, std::uint32_t imageSize, bool record = true)
{
    BenchFirmware firmware(105, KeyboardPid, imageSize);
    const std::string scenario = firmware.Path() + ".scn";
    const std::string state = firmware.Path() + ".state";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the child opens it. Only memory counts here, so the latencies are 0. The flash is at
    // least 256 KiB and grows with the image: 4,194,304 bytes for the 4 MiB one.
    std::ofstream(scenario) << "keyboard.cable = yes\ndongle.cable = yes\nlatency.report_us = 0\n"
                               "radio.hop_us = 0\ntime.scale = 0.01\nflash.size = "
                            << std::max<std::uint32_t>(imageSize, 262144) << "\n";
    UpdateMemory measured;
    std::vector<std::string> argv{cli, "--emulate=" + scenario, "update", firmware.Path(), "--yes"};
    if (!record) argv.push_back("--no-record");
    // The state folder of its own keeps the record apart from the user's, and makes sure that a
    // record found below comes from this run.
    measured.run = RunChild(argv, {"XDG_STATE_HOME=" + state});
    std::error_code code;
    // With an error code passed in, a folder that does not exist gives an empty range instead of
    // an exception, as can happen with --no-record.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state, code))
        if (entry.path().extension() == ".record") {
            measured.recordBytes = entry.file_size(code);
            measured.recordKept = true;
        }
    std::filesystem::remove_all(state, code);
    std::remove(scenario.c_str());
    return measured;
}

void MemoryRows(BenchTable& table)
{
    table.Section("Peak resident memory (child processes on the emulator)");
    // A child's peak cannot read lower than this, so a row close to it says little about the child
    // itself.
    table.Row("floor: this program's own peak when it starts them", Fmt("%.1f MiB", OwnPeakMiB()));
    const std::string folder = OwnFolder();
    const std::string cli = folder + "/corvane-fw";
    // The tool is looked for in this program's own folder; without it the section still prints,
    // with a row saying so.
    if (access(cli.c_str(), X_OK) == 0) {
        const UpdateMemory wired = MeasureUpdate(cli, WiredImage);
        table.Row(Fmt("corvane-fw update, 256 KiB (exit %d)", wired.run.exitStatus),
                  Fmt("%.1f MiB", wired.run.maxRssMiB), "< 10 MiB",
                  wired.run.started && wired.run.exitStatus == 0 && wired.run.maxRssMiB < 10);
        // The emulated devices' flash is in the same process: the same
        // update without a record shows what the record itself costs.
        const UpdateMemory large = MeasureUpdate(cli, LargeImage);
        const UpdateMemory bare = MeasureUpdate(cli, LargeImage, false);
        // The limit is relative: with 14.0 MiB for the run without a record, this one must stay
        // below 15.0 MiB.
        table.Row(Fmt("corvane-fw update, 4 MiB (exit %d)", large.run.exitStatus),
                  Fmt("%.1f MiB", large.run.maxRssMiB), "< 1 MiB over --no-record",
                  large.run.started && large.run.exitStatus == 0 && large.run.maxRssMiB < bare.run.maxRssMiB + 1);
        table.Row(Fmt("the same with --no-record (exit %d)", bare.run.exitStatus), Fmt("%.1f MiB", bare.run.maxRssMiB));
        // A 16 MiB image's record is about four times this one: the store keeps 32 MiB.
        const double recordMiB = static_cast<double>(large.recordBytes) / (1024.0 * 1024.0);
        // The 4.0 is LargeImage in MiB and must change with it: a record of 6 MiB is 1.50 times
        // the image. The limit of 8 MiB is a quarter of what the store keeps, matching an image a
        // quarter of the largest size.
        table.Row("its record, random image bytes (the store keeps 32 MiB)",
                  large.recordKept ? Fmt("%.2f MiB (%.2f x the image)", recordMiB, recordMiB / 4.0) : "none kept",
                  "< 8 MiB", large.recordKept && recordMiB < 8);
    } else {
        table.Row("corvane-fw update: not built yet", "-");
    }
    const std::string dialog = folder + "/corvane-update";
    if (access(dialog.c_str(), X_OK) == 0) {
        // The offscreen platform lets Qt start without a display. The row has no limit, it is
        // there for comparison.
        const ChildRun run = RunChild({dialog}, {"CORVANE_HID=emulator", "QT_QPA_PLATFORM=offscreen"}, 3.0);
        table.Row("corvane-update dialog, offscreen, closed after 3 s", Fmt("%.1f MiB", run.maxRssMiB));
    } else {
        table.Row("corvane-update dialog: not built yet", "-");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Linux may by default delay a sleep by 50 us so as to group wake-ups, which would count as
    // link time in each exchange. New threads inherit the 1 ns set here from the thread that makes
    // them, so this comes before any work.
    prctl(PR_SET_TIMERSLACK, 1UL);
    double pollSeconds = 10;
    // Stopping one short of argc keeps argv[i + 1] a real argument; a --poll-seconds at the very
    // end is ignored and the 10 s stay.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--poll-seconds") == 0) pollSeconds = std::atof(argv[i + 1]);
    // The children first: a child's peak is read from the rusage of its
    // exec, which also counts the peak of this process at that moment.
    BenchTable memory;
    // Measured first but printed last: the rows wait in a table of their own until they are
    // appended below.
    MemoryRows(memory);
    BenchTable many;
    ManyKeyboardRows(many, {2, 4, 8});
    // --many-keyboards: that section alone.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--many-keyboards") == 0) {
            many.Print(std::cout);
            return 0;
        }
    BenchTable table;
    HostOverheadRows(table);
    WiredRows(table);
    WirelessRows(table);
    SignatureRows(table);
    PollRows(table, pollSeconds);
    ClickRows(table);
    table.Append(many);
    table.Append(memory);
    std::cout << "Corvane Keyboard Update benchmarks\n\n";
    table.Print(std::cout);
    // A row that misses its limit shows only in the table; the exit status does not tell of it.
    return 0;
}
