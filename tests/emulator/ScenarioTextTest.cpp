// Scenario files: keys, value forms and errors with their line numbers.
#include <gtest/gtest.h>

#include <functional>

#include "emulator/ScenarioText.h"

TEST(ScenarioText, ValuesLandInTheirFields)
{
    struct Case {
        const char* text;
        std::function<void(const Scenario&)> check;
    };
    // A version is read as hundredths with the beta number in the upper 16 bits: 1.04 gives 1 *
    // 100 + 4 = 104 (0x68), and beta 3 adds 3 << 16, which makes 0x00030068. One decimal counts as
    // tenths, so 2.5 is 250, not 205.
    const Case cases[] = {
        {"keyboard.version = 1.04", [](const Scenario& s) { EXPECT_EQ(s.keyboard.version, 104u); }},
        {"keyboard.version = 1.04 beta 3", [](const Scenario& s) { EXPECT_EQ(s.keyboard.version, 0x00030068u); }},
        {"dongle.version = 0x00030068", [](const Scenario& s) { EXPECT_EQ(s.dongle.version, 0x00030068u); }},
        {"dongle.version = 2.5", [](const Scenario& s) { EXPECT_EQ(s.dongle.version, 250u); }},
        {"dongle.version_after_restart = 1.06",
         [](const Scenario& s) { EXPECT_EQ(s.dongle.versionAfterRestart, std::optional<std::uint32_t>{106}); }},
        {"keyboard.cable = no\nkeyboard.linked = no\ndongle.cable = yes",
         [](const Scenario& s) {
             EXPECT_FALSE(s.keyboard.onCable);
             EXPECT_FALSE(s.keyboardLinked);
             EXPECT_TRUE(s.dongle.onCable);
         }},
        {"# comment\n\n  seed = 42  # trailing comment\ntime.scale = 0.01\nflash.size = 4096\n"
         "restart.delay_ms=10\nreplug.delay_ms=20\nlate.delay_ms=30\nlatency.report_us=1000\nradio.hop_us=2000",
         [](const Scenario& s) {
             // This text also covers the layout rules: a comment line, a blank line, leading
             // spaces, a comment after a value and keys without spaces around the equals sign.
             EXPECT_EQ(s.seed, 42u);
             EXPECT_DOUBLE_EQ(s.timeScale, 0.01);
             EXPECT_EQ(s.flashSize, 4096u);
             EXPECT_EQ(s.restartDelayMs, 10u);
             EXPECT_EQ(s.replugDelayMs, 20u);
             EXPECT_EQ(s.lateDelayMs, 30u);
             EXPECT_EQ(s.latencyUsPerReport, 1000u);
             EXPECT_EQ(s.radioHopUs, 2000u);
         }},
        {"fault = refuse_chunk device=keyboard at=12 count=3\nfault = drop_reply p=0.02 code=0xC3",
         [](const Scenario& s) {
             ASSERT_EQ(s.faults.size(), 2u);
             EXPECT_EQ(s.faults[0].kind, FaultKind::RefuseChunk);
             EXPECT_EQ(s.faults[0].device, DeviceSelector::Keyboard);
             EXPECT_EQ(s.faults[0].atRequest, 12u);
             EXPECT_EQ(s.faults[0].count, 3u);
             EXPECT_EQ(s.faults[1].kind, FaultKind::DropReply);
             EXPECT_EQ(s.faults[1].device, DeviceSelector::Any);
             EXPECT_DOUBLE_EQ(s.faults[1].probability, 0.02);
             EXPECT_EQ(s.faults[1].onlyCode, 0xC3);
         }},
        {"unrelated = 0x1234:0x5678\nunrelated = 0x4b3d:0x1111:1",
         [](const Scenario& s) {
             ASSERT_EQ(s.unrelatedDevices.size(), 2u);
             // The path is built from the ids in four lower-case hex digits and the interface in
             // two; without a third part the interface is 2.
             EXPECT_EQ(s.unrelatedDevices[0].path, "emu/1234-5678/mi_02");
             EXPECT_EQ(s.unrelatedDevices[0].vendorId, 0x1234);
             EXPECT_EQ(s.unrelatedDevices[0].productId, 0x5678);
             EXPECT_EQ(s.unrelatedDevices[0].interfaceNumber, 2);
             EXPECT_EQ(s.unrelatedDevices[1].path, "emu/4b3d-1111/mi_01");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Scenario s;
        std::string error;
        // Stops the whole test at the first text that does not parse, since a check on an unparsed
        // scenario says nothing.
        ASSERT_TRUE(ParseScenarioText(c.text, s, error)) << error;
        c.check(s);
    }
}

TEST(ScenarioText, ErrorsNameTheirLineAndLeaveTheScenarioAlone)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"seed = 1\nbogus = 3", "line 2: unknown key 'bogus'"},
        {"seed", "line 1: expected key = value"},
        {"keyboard.cable = maybe", "line 1: expected yes or no, got 'maybe'"},
        {"\n\nkeyboard.version = 1.045", "line 3: bad version number '1.045'"},
        {"keyboard.version = 1.04 alpha 2", "line 1: bad version '1.04 alpha 2'"},
        {"flash.size = 0x100000000", "line 1: bad number '0x100000000'"},
        {"time.scale = 0", "line 1: time.scale must be above 0"},
        {"fault = drop_reply", "line 1: fault needs either at=N or p=P"},
        {"fault = drop_reply at=2 p=0.5", "line 1: fault needs either at=N or p=P"},
        {"fault = melt at=1", "line 1: unknown fault kind 'melt'"},
        {"fault = drop_reply p=1.5", "line 1: p must lie between 0 and 1"},
        {"fault = drop_reply at=0", "line 1: at must be at least 1"},
        {"fault = drop_reply at=1 device=mouse", "line 1: unknown device 'mouse'"},
        {"unrelated = 0x1234", "line 1: expected VID:PID or VID:PID:INTERFACE, got '0x1234'"},
        {"link = 2", "line 1: link takes one value: next"},
        {"link = next\nkeyboard.port = 1 2", "line 2: a port is one word, such as 1-4.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Scenario s;
        s.seed = 7;
        std::string error;
        EXPECT_FALSE(ParseScenarioText(c.text, s, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(s.seed, 7u);
    }
}

TEST(ScenarioText, DefaultScenarioFileLoads)
{
    Scenario s;
    // Set against the expected value, so that the check for true below shows that loading changed
    // it.
    s.keyboardLinked = false;
    std::string error;
    ASSERT_TRUE(LoadScenarioFile(CORVANE_SOURCE_DIR "/emulator/scenarios/default.scn", s, error)) << error;
    EXPECT_TRUE(s.keyboard.onCable);
    EXPECT_TRUE(s.dongle.onCable);
    EXPECT_TRUE(s.keyboardLinked);
    EXPECT_EQ(s.keyboard.version, 100u);
    EXPECT_EQ(s.dongle.version, 100u);
    EXPECT_TRUE(s.faults.empty());

    // A file that cannot be opened has no line to name, so the message carries the path alone.
    EXPECT_FALSE(LoadScenarioFile("/nonexistent/x.scn", s, error));
    EXPECT_EQ(error, "cannot open /nonexistent/x.scn");
}

// Further links start from the first one's settings so far, without what is
// the first one's alone; the keys after a link line set that link up.
TEST(ScenarioText, FurtherLinks)
{
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenarioText("keyboard.version = 1.04\nkeyboard.serial = KB-1\nkeyboard.port = 2-1\n"
                                  "fault = drop_reply at=3\nlink = next\ndongle.cable = no\nkeyboard.serial = KB-2\n"
                                  "link = next\nkeyboard.version = 1.07\n",
                                  s, error))
        << error;
    // Keys after a link line do not reach back: KB-2 and dongle.cable = no belong to links[0]
    // alone.
    EXPECT_EQ(s.keyboard.serial, "KB-1");
    EXPECT_EQ(s.keyboard.port, "2-1");
    EXPECT_TRUE(s.dongle.onCable);
    EXPECT_EQ(s.faults.size(), 1u);
    ASSERT_EQ(s.links.size(), 2u);
    EXPECT_EQ(s.links[0].keyboard.version, 0x0068u);  // the first's, from before the line
    EXPECT_EQ(s.links[0].keyboard.serial, "KB-2");
    EXPECT_EQ(s.links[0].keyboard.port, "");           // its own default port
    EXPECT_FALSE(s.links[0].dongle.onCable);
    EXPECT_TRUE(s.links[0].faults.empty());
    // The second further link copies the first link again, not links[0]: its dongle is on the
    // cable and its serial is empty, where links[0] has no dongle cable and KB-2. Its version is
    // 1.07, which is 107 or 0x6B.
    EXPECT_EQ(s.links[1].keyboard.version, 0x006Bu);
    EXPECT_EQ(s.links[1].keyboard.serial, "");
    EXPECT_TRUE(s.links[1].dongle.onCable);
    std::string many;
    for (std::size_t i = 0; i <= MaxFurtherLinks; ++i) many += "link = next\n";
    Scenario t;
    EXPECT_FALSE(ParseScenarioText(many, t, error));
    EXPECT_EQ(error, "line 64: at most 63 further links");
    // The 63 links that were within the limit are dropped too.
    EXPECT_TRUE(t.links.empty());
}
