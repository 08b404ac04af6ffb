// A write or read that failed keeps why in the record, on its own event; a
// read that only waited stays a plain timeout.
#include <gtest/gtest.h>

#include <string>

#include "emulator/EmulatorBackend.h"
#include "records/RecordText.h"
#include "records/RecordingBackend.h"
#include "records/UpdateRecorder.h"
#include "tests/support/FastScenario.h"

namespace {

// The record's text as the recorder hands it over, kept in memory.
class TextSink : public RecordSink {
public:
    void Begin() override { text.clear(); }
    void Append(std::string_view part) override { text += part; }
    void End(bool keep) override { kept = keep; }
    std::string text;
    bool kept = false;
};

}  // namespace

TEST(FailureReason, GoesWithTheFailedCallIntoTheRecord)
{
    EmulatorBackend emulator(FastScenario());
    TextSink made;
    UpdateRecorder recorder({"test", "linux", "Debian"}, [] { return std::uint16_t{0x0409}; }, made);
    RecordingBackend recording(emulator, recorder);
    recorder.RequestStarts("firmware.dat", FirmwareHeader{}, {}, Route::Wired);

    const DeviceHandle h = recording.Open("emu/4b3d-7a11/mi_02");
    std::uint8_t report[64] = {0x81, 0x05, 0x00, 0x21, 0x01};
    EXPECT_EQ(recording.Read(h, report, sizeof report, 0), -1);  // nothing waiting yet
    emulator.SetOnCable(EmulatedProduct::Keyboard, false);
    EXPECT_EQ(recording.Write(h, report, sizeof report, 10), -1);
    EXPECT_EQ(recording.Read(h, report, sizeof report, 1000), -1);
    recording.Close(h);
    recorder.OutcomeSet(UpdateOutcome::BeginRefused, 0, 0);

    ASSERT_TRUE(made.kept);
    const std::string& text = made.text;
    EXPECT_NE(text.find(" read h1 0 timeout\n"), std::string::npos) << text;
    // A device that left the bus is written "gone", not "failed".
    EXPECT_NE(text.find(" write h1 gone 8105002101 the device was removed\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" read h1 1000 gone the device was removed\n"), std::string::npos) << text;
    UpdateRecord read;
    std::string error;
    ASSERT_TRUE(ParseRecordText(text, read, error)) << error;
    EXPECT_EQ(read.events.back().failure, "the device was removed");
    EXPECT_TRUE(read.events.back().gone);
    EXPECT_TRUE(read.events[read.events.size() - 2].gone);
    EXPECT_FALSE(read.events[read.events.size() - 3].gone);  // the read that only found nothing waiting
    EXPECT_EQ(read.summary.timeouts, 0u);                     // a gone device is no timeout
}
