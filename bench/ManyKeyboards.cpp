/*
 * Measures how updating several emulated keyboards in one run compares with updating one, and adds
 * the figures to a table. For each count, UpdateAll writes a scenario file, runs the command-line
 * tool on it as a child process and removes the file again. The run with one keyboard comes first,
 * because the time ratio and the extra memory of the later runs are worked out against it.
 */
#include "bench/ManyKeyboards.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/BenchFirmware.h"
#include "bench/ChildMemory.h"
#include "protocol/Products.h"

namespace {

constexpr std::uint32_t Image = 256 * 1024;

// N keyboards, no dongle, each pair of devices on a link of its own.
std::string ScenarioText(int keyboards)
{
    std::string text = "time.scale = 1\nlatency.report_us = 1000\nradio.hop_us = 0\ndongle.cable = no\n";
    // Counts from 1 because the first keyboard needs no line of its own: N = 3 adds two.
    for (int i = 1; i < keyboards; ++i) text += "link = next\n";
    return text;
}

ChildRun UpdateAll(const std::string& cli, const BenchFirmware& firmware, int keyboards)
{
    const std::string scenario = firmware.Path() + "." + std::to_string(keyboards) + ".scn";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the child opens it.
    std::ofstream(scenario) << ScenarioText(keyboards);
    std::vector<std::string> argv{cli, "--emulate=" + scenario, "update", firmware.Path(), "--yes", "--no-record"};
    // One keyboard the way it has always been updated; several with --all.
    if (keyboards > 1) argv.push_back("--all");
    const ChildRun run = RunChild(argv, {});
    std::remove(scenario.c_str());
    return run;
}

}  // namespace

void ManyKeyboardRows(BenchTable& table, const std::vector<int>& counts)
{
    table.Section("Several keyboards at once: 256 KiB each, links of their own, 1 ms frames");
    const std::string cli = OwnFolder() + "/corvane-fw";
    if (access(cli.c_str(), X_OK) != 0) {
        table.Row("corvane-fw is not beside corvane-bench", "-");
        return;
    }
    BenchFirmware firmware(105, KeyboardPid, Image);
    const ChildRun one = UpdateAll(cli, firmware, 1);
    table.Row(Fmt("N = 1: click to result (exit %d)", one.exitStatus), Fmt("%.2f s", one.wallSeconds));
    table.Row("  host CPU per device", Fmt("%.2f s (%.1f %%)", one.cpuSeconds, 100 * one.cpuSeconds / one.wallSeconds));
    table.Row("  peak memory", Fmt("%.1f MiB", one.maxRssMiB));
    for (const int n : counts) {
        // N = 1 already has its rows, and the memory figure below divides by n - 1.
        if (n <= 1) continue;
        const ChildRun all = UpdateAll(cli, firmware, n);
        const double ratio = all.wallSeconds / one.wallSeconds;
        // A run that never started keeps exitStatus -1, so a failure of either run misses the
        // target whatever the ratio says.
        const bool ok = all.started && all.exitStatus == 0 && one.exitStatus == 0;
        table.Row(Fmt("N = %d: all of them over one (exit %d)", n, all.exitStatus),
                  Fmt("%.2f s (%.3f)", all.wallSeconds, ratio), "<= 1.05", ok && ratio <= 1.05);
        table.Row("  host CPU per device", Fmt("%.2f s (%.1f %%)", all.cpuSeconds / n,
                                                100 * all.cpuSeconds / n / all.wallSeconds));
        // The first keyboard's share is taken out: 10 MiB for one and 24 MiB for eight give 14 / 7
        // = 2 MiB, which just meets the target. Only n = 8 is held against it.
        const double perDevice = (all.maxRssMiB - one.maxRssMiB) / (n - 1);
        table.Row(Fmt("  peak memory (%.1f MiB), more per further device", all.maxRssMiB),
                  Fmt("%.2f MiB", perDevice), n == 8 ? "<= 2 MiB" : "", n == 8 ? std::optional<bool>(ok && perDevice <= 2.0) : std::nullopt);
    }
}
