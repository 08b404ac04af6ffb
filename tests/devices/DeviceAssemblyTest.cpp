/*
 * Checks how the choices made in environment variables become a set of opened devices. The tests
 * set or unset CORVANE_HID, CORVANE_SCENARIO and CORVANE_TRACE, let DeviceChoiceFromEnvironment
 * read them, and pass the result to LoadScenario or to DeviceAssembly::Open. Once open, reports go
 * through Top(), plugging is driven through Emulator(), and notices come back through
 * DeviceChanges(). The variables belong to the whole process and keep their values after a test,
 * so each test must settle the ones it depends on before reading the choice.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "tests/support/TempFolder.h"
#include "devices/DeviceAssembly.h"
#include "hid/DeviceChangeSource.h"
#include "hid/TracingBackend.h"

namespace {

// Writes `text` to `name` in `folder`; returns its path.
std::filesystem::path TempFile(const TempFolder& folder, const std::string& name, const std::string& text = "")
{
    const std::filesystem::path path = folder.Path(name);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed to a reader.
    std::ofstream(path) << text;
    return path;
}

TEST(DeviceAssembly, WithoutAScenarioFileTheEmulatorTakesDefaultScn)
{
    unsetenv("CORVANE_SCENARIO");
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(LoadScenario(DeviceChoiceFromEnvironment().scenarioPath, scenario, error)) << error;
    // default.scn models a USB frame per report and a radio hop, unlike a
    // bare Scenario.
    EXPECT_EQ(scenario.latencyUsPerReport, 1000u);
    EXPECT_EQ(scenario.radioHopUs, 2000u);
    EXPECT_TRUE(scenario.keyboard.onCable);
    EXPECT_TRUE(scenario.keyboardLinked);
}

TEST(DeviceAssembly, AScenarioFileIsReadAsTheCommandLineReadsIt)
{
    const TempFolder folder;
    // setenv copies the value, so the temporary string behind c_str() may go away after the call.
    setenv("CORVANE_SCENARIO",
           TempFile(folder, "unlinked.scn", "keyboard.linked = no\ntime.scale = 0.5\n").string().c_str(), 1);
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(LoadScenario(DeviceChoiceFromEnvironment().scenarioPath, scenario, error)) << error;
    EXPECT_FALSE(scenario.keyboardLinked);
    EXPECT_DOUBLE_EQ(scenario.timeScale, 0.5);
    // A key the file does not name keeps the default of a bare Scenario, not the 1000 us of
    // default.scn.
    EXPECT_EQ(scenario.latencyUsPerReport, Scenario{}.latencyUsPerReport);
}

TEST(DeviceAssembly, AnUnusableScenarioOrTraceFileIsReportedWithItsName)
{
    const TempFolder folder;
    const std::string bad = TempFile(folder, "bad.scn", "no such key = 1\n").string();
    // `named` is the path the error message must contain.
    struct Case {
        std::string scenario, trace;
        std::string named;
    };
    // One file that exists but holds an unknown key, one scenario that cannot be read, and one
    // trace file that cannot be created because its folder is missing.
    for (const Case& c : {Case{bad, "", bad}, Case{"/nonexistent/corvane.scn", "", "/nonexistent/corvane.scn"},
                          Case{"", "/nonexistent/trace.txt", "/nonexistent/trace.txt"}}) {
        setenv("CORVANE_HID", "emulator", 1);
        setenv("CORVANE_SCENARIO", c.scenario.c_str(), 1);
        setenv("CORVANE_TRACE", c.trace.c_str(), 1);
        DeviceAssembly devices;
        std::string error;
        EXPECT_FALSE(devices.Open(DeviceChoiceFromEnvironment(), error)) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(DeviceAssembly, ATraceFileGetsTheReportsTheDialogExchanges)
{
    const TempFolder folder;
    const auto trace = TempFile(folder, "trace.txt");
    setenv("CORVANE_HID", "emulator", 1);
    unsetenv("CORVANE_SCENARIO");
    setenv("CORVANE_TRACE", trace.string().c_str(), 1);
    DeviceAssembly devices;
    std::string error;
    ASSERT_TRUE(devices.Open(DeviceChoiceFromEnvironment(), error)) << error;
    ASSERT_NE(devices.Emulator(), nullptr);
    // The tracer has to be the outermost backend, or reports sent through Top() would pass it by.
    ASSERT_NE(dynamic_cast<TracingBackend*>(&devices.Top()), nullptr);

    const DeviceHandle dongle = devices.Top().Open("emu/4b3d-7a17/mi_02");
    ASSERT_NE(dongle, kNoDevice);
    std::uint8_t report[64] = {0x81, 5, 0, 0x21, 1};
    // The result is 1 although 64 bytes were passed, so it must not be read as a byte count.
    EXPECT_EQ(devices.Top().Write(dongle, report, sizeof report, 1000), 1);
    devices.Top().Close(dongle);
    std::stringstream text;
    // The assembly is still alive here, so the report must have reached the file without waiting
    // for the tracer to be destroyed.
    text << std::ifstream(trace).rdbuf();
    EXPECT_NE(text.str().find(" write 8105002101"), std::string::npos) << text.str();
}

// The window listens to the assembly's source, not to the backend on top:
// when emulating, the emulator's removals and arrivals must come through it,
// with a trace over the devices too.
TEST(DeviceAssembly, EmulatedDevicesTellOfTheirComingsAndGoingsThroughTheChangeSource)
{
    const TempFolder folder;
    setenv("CORVANE_HID", "emulator", 1);
    unsetenv("CORVANE_SCENARIO");
    setenv("CORVANE_TRACE", TempFile(folder, "trace.txt").string().c_str(), 1);
    DeviceAssembly devices;
    std::string error;
    ASSERT_TRUE(devices.Open(DeviceChoiceFromEnvironment(), error)) << error;
    std::mutex mutex;
    std::vector<std::uint32_t> notices;
    // The listener holds references to `mutex` and `notices`. The lock is there because notices
    // may come from another thread.
    devices.DeviceChanges().SetDeviceChangeListener([&](std::uint32_t code) {
        std::lock_guard lock(mutex);
        notices.push_back(code);
    });
    devices.Emulator()->SetOnCable(EmulatedProduct::Keyboard, false);
    devices.Emulator()->SetOnCable(EmulatedProduct::Keyboard, true);
    // Both locals are destroyed before `devices`, so the listener has to be removed while they
    // still exist. The next line then shows that removal takes effect.
    devices.DeviceChanges().SetDeviceChangeListener({});
    devices.Emulator()->SetOnCable(EmulatedProduct::Keyboard, false);  // no longer heard
    std::lock_guard lock(mutex);
    // There is no waiting before this check, so SetOnCable must have delivered both notices by the
    // time it returned, the removal first.
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
}

}  // namespace
