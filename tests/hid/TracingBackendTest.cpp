// The trace tells why a call failed, and only then: a read that waited in
// vain writes nothing, as before.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "hid/TracingBackend.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> LinesAfterTheTime(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    // Cuts each line behind its first space, where the time ends. A line without a space is kept
    // whole, since npos + 1 wraps to 0.
    for (std::string line; std::getline(file, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

}  // namespace

TEST(TracingBackend, AddsWhyAWriteOrReadFailed)
{
    TempFolder folder;
    Scenario scenario;
    scenario.timeScale = 0.001;
    EmulatorBackend emulator(scenario);
    const std::string path = folder.Path("trace.txt");
    {
        // The inner scope destroys the tracing backend before the trace file is read back.
        TracingBackend tracing(emulator, path);
        ASSERT_TRUE(tracing.Opened());
        const DeviceHandle h = tracing.Open("emu/4b3d-7a11/mi_02");
        std::uint8_t report[64] = {0x81, 0x05, 0x00, 0x21, 0x01};
        std::uint8_t reply[64] = {};
        EXPECT_EQ(tracing.Read(h, reply, sizeof reply, 0), -1);  // nothing waiting: no line
        // The keyboard is unplugged while its handle stays open, so the next two calls fail for a
        // cause the trace can name.
        emulator.SetOnCable(EmulatedProduct::Keyboard, false);
        EXPECT_EQ(tracing.Write(h, report, sizeof report, 10), -1);
        EXPECT_EQ(tracing.Read(h, reply, sizeof reply, 1000), -1);
    }
    const std::vector<std::string> lines = LinesAfterTheTime(path);
    // The failed write leaves two lines, its data and its reason; the failed read leaves only the
    // reason.
    ASSERT_EQ(lines.size(), 3u);
    // Sixteen characters cover "write " and the first five bytes in hex.
    EXPECT_EQ(lines[0].substr(0, 16), "write 8105002101");
    EXPECT_EQ(lines[1], "error write failed: the device was removed");
    EXPECT_EQ(lines[2], "error read failed: the device was removed");
}
