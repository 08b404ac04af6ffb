// The records an update leaves, as a user reaches them: `history` lists and
// exports them, `replay` runs one again.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <unistd.h>

#include "tests/cli/CliRunner.h"

namespace {

// 8092 bytes, a hundred short of two 4096-byte blocks: the image needs a second block, numbered 1,
// and leaves it partly filled. The test that alters the second block CRC query depends on there
// being two.
constexpr std::size_t TwoBlocks = 2 * 4096 - 100;

// Every test gets its own temporary folder, with the record store, the firmware and the exported
// files under it. Record numbers therefore start afresh in each test, and number 1 is the newest
// update that test has made.
class RecordCommands : public ::testing::Test {
protected:
    // Runs corvane-fw with the records in this test's own state folder.
    CliResult Run(std::vector<std::string> args, const std::string& stateHome = "")
    {
        return RunCli(args, {{"XDG_STATE_HOME", stateHome.empty() ? dir.Path("state") : stateHome}});
    }

    // The extra arguments go after --yes, so they are read as options of `update`. The scenario
    // file is written anew on each call, so two updates in one test get the same scenario text.
    CliResult Update(const std::vector<std::string>& extra = {}, const std::string& stateHome = "")
    {
        std::vector<std::string> args{"--emulate=" + dir.Write("test.scn", FastScenarioText()), "update",
                                      dir.Path("private-folder/fw.dat"), "--yes"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args, stateHome);
    }

    // The firmware sits in a folder with a telling name so that a test can search the exported
    // record for that name and show that only fw.dat was kept.
    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path("private-folder"));
        dir.Write("private-folder/fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(TwoBlocks)));
    }

    // The newest record's text (the store keeps it compressed).
    std::string Exported()
    {
        // With no number given, export takes the newest record. It also refuses a target that
        // exists, so calling this twice in one test would fail on the second export.
        const CliResult run = Run({"history", "--export", dir.Path("exported.record")});
        EXPECT_EQ(run.status, 0) << run.err;
        return RecordFileText(dir.Path("exported.record"));
    }

    TempDir dir;
};

TEST_F(RecordCommands, UpdateIsListedExportedAndReplaysToItsEnd)
{
    ASSERT_EQ(Update().status, 0);
    const CliResult history = Run({"history"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find(" 1  "), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("keyboard 4b3d:7a11  wired  1.00 -> 1.05  succeeded  (fw.dat 1.05)"),
              std::string::npos)
        << history.out;
    const CliResult json = Run({"history", "--json"});
    EXPECT_NE(json.out.find("\"versionBefore\": \"1.00\", \"versionAfter\": \"1.05\", \"outcome\": \"succeeded\""),
              std::string::npos)
        << json.out;

    const std::string record = Exported();
    EXPECT_NE(record.find("\nfile fw.dat\n"), std::string::npos);
    EXPECT_EQ(record.find("private-folder"), std::string::npos) << "a record names no folder of the user's";
    EXPECT_NE(record.find("message ok Firmware Version:  1.05 and current is 1.00 %0a"), std::string::npos);
    // The command line's one bound on a refused chunk's repetitions reaches
    // the dialog and its record alike.
    EXPECT_NE(record.find("\nchunk-retry-limit 20\n"), std::string::npos) << record;

    // The exported file goes to replay as it was written, still compressed. The edited records in
    // other tests are plain text, so replay has to accept both forms.
    const CliResult replay = Run({"replay", dir.Path("exported.record")});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    EXPECT_NE(replay.out.find("the same "), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find(" exchanges and the same outcome (succeeded)"), std::string::npos) << replay.out;
}

// Export keeps what is there unless told, and leaves nothing half-written;
// replay takes the number `history` shows; "exchanges" counts the same in both.
TEST_F(RecordCommands, ExportRefusesAnExistingFileAndReplayTakesANumber)
{
    ASSERT_EQ(Update().status, 0);
    const std::string target = dir.Write("mine.txt", "my notes\n");
    const CliResult refused = Run({"history", "--export", target});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("exists; pass --force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadText(target), "my notes\n");
    const CliResult forced = Run({"history", "--export", target, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // 1f 8b is the gzip magic number, so these two bytes are enough to tell that the notes were
    // replaced by a compressed record.
    EXPECT_EQ(ReadText(target).substr(0, 2), "\x1f\x8b");  // the kept record, copied as it is

    const CliResult nowhere = Run({"history", "--export", dir.Path("no-such-folder/out.record")});
    EXPECT_EQ(nowhere.status, 4) << nowhere.err;
    EXPECT_NE(nowhere.err.find("cannot"), std::string::npos) << nowhere.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no-such-folder")));
    // A failed export must not leave its temporary file behind. This looks at the direct entries
    // of the test's folder only, which is where the exports to mine.txt would have left one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();

    const CliResult history = Run({"history"});
    EXPECT_NE(history.out.find("(kept in " + dir.Path("state") + "/corvane-keyboard-update)"), std::string::npos)
        << history.out;
    const CliResult json = Run({"history", "--json"});
    const CliResult replay = Run({"replay", "1"});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
    const std::size_t same = replay.out.find("the same ");
    ASSERT_NE(same, std::string::npos) << replay.out;
    // "the same " is nine characters long, so the count starts at same + 9 and runs to the next
    // blank: "the same 240 exchanges" would give "240". The comma added in the check below keeps
    // 24 from matching 240.
    const std::string count = replay.out.substr(same + 9, replay.out.find(' ', same + 9) - same - 9);
    EXPECT_NE(json.out.find("\"exchanges\": " + count + ","), std::string::npos) << json.out << count;
    // Only one update ran, so there is no second record. As a replay has already run by now, this
    // also shows that replaying does not add a record of its own.
    EXPECT_EQ(Run({"replay", "2"}).status, 4);
}

// A tool that sends other bytes than the recorded one is caught at the
// first such report, named with its command and block.
TEST_F(RecordCommands, ReplayNamesTheFirstExchangeThatDiffers)
{
    ASSERT_EQ(Update().status, 0);
    std::string record = Exported();
    // The record's second block CRC query asks for another range.
    const std::string query = "ok 8105c30000000c00";
    const std::size_t first = record.find(query);
    // Starting one past the first match finds the next query, which is the one for block 1.
    const std::size_t second = record.find(query, first + 1);
    ASSERT_NE(second, std::string::npos);
    // The query text covers bytes 0 to 7 of the report, two digits each. The next two digits are
    // byte 8, so offset 3 after the query is the low digit of byte 9, the byte the last check
    // expects to see named.
    record[second + query.size() + 3] ^= 1;  // a bit of the payload's CRC
    const CliResult replay = Run({"replay", dir.Write("changed.record", record)});
    // Status 6 means the record was readable but the run went differently. A record that cannot be
    // used at all gives 4, as the tests below show.
    EXPECT_EQ(replay.status, 6) << replay.out << replay.err;
    EXPECT_NE(replay.out.find("the tool sends block CRC (0xc3), block 1"), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find("\n  expected: 8105c3"), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find("\n  actual:   8105c3"), std::string::npos) << replay.out;
    // Two 128-digit strings are hard to compare by eye: the byte is named.
    EXPECT_NE(replay.out.find("\n  first different byte: 9, from 0 ("), std::string::npos) << replay.out;
}

// The record with its first block CRC changed in one digit.
std::string OtherFirstBlockCrc(std::string record)
{
    // The leading newline ties the match to the start of a line. The searched text is eleven
    // characters long, so at + 11 is the first character after it.
    const std::size_t at = record.find("\nblock-crc ");
    EXPECT_NE(at, std::string::npos);
    // EXPECT_NE records the failure but does not leave the function, so without this return the
    // index below would be computed from npos and wrap round to an unrelated character.
    if (at == std::string::npos) return record;
    char& digit = record[at + 11];
    // Zero becomes one and anything else becomes zero, so the character always changes and is
    // still a valid hex digit.
    digit = digit == '0' ? '1' : '0';
    return record;
}

// What a record says about its end and its image is held to as well.
TEST_F(RecordCommands, ReplayHoldsToTheOutcomesVersionAndTheBlockCrcs)
{
    ASSERT_EQ(Update().status, 0);
    const std::string record = Exported();
    // Replaces the first occurrence in a copy, so each case starts from the unchanged record. When
    // the text is not found the test is marked as failed and the copy is returned as it was.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = record;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The versions are hexadecimal: 69 is 105, or 1.05, and 68 is 104. The first case can only be
    // noticed once the replayed update has ended, hence 6; the second makes the record contradict
    // its own bytes, hence 4.
    const struct {
        const char* name;
        std::string text;
        int status;
        const char* said;
    } cases[] = {
        {"another version at the end", changed("outcome succeeded 00000069", "outcome succeeded 00000068"), 6,
         "the update ended with version 00000069 where the record has 00000068"},
        {"a block CRC the bytes do not make", OtherFirstBlockCrc(record), 4, "block-crc 0 is"},
    };
    for (const auto& c : cases) {
        const CliResult replay = Run({"replay", dir.Write(std::string("changed.record"), c.text)});
        EXPECT_EQ(replay.status, c.status) << c.name << ": " << replay.out << replay.err;
        EXPECT_NE((replay.out + replay.err).find(c.said), std::string::npos) << c.name << ": " << replay.out
                                                                              << replay.err;
    }
}

TEST_F(RecordCommands, ReplayRefusesWhatIsNotARecord)
{
    ASSERT_EQ(Update().status, 0);
    const std::string record = Exported();
    const std::string compressed = ReadText(dir.Path("exported.record"));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut before its events", record.substr(0, record.find("\nevents\n"))},
        {"compressed, cut in its head", compressed.substr(0, 12)},
        {"compressed, damaged", std::string(compressed).replace(compressed.size() / 2, 4, "\xff\x00\xff\x00")},
        {"compressed, more after it", compressed + compressed},
        {"corrupted", std::string(record).replace(record.find("outcome "), 8, "outcome\t")},
        {"foreign", "\x7f" "ELF\x02\x01\x01 not a record at all"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const CliResult replay = Run({"replay", dir.Write(std::string(c.name) + ".record", c.text)});
        EXPECT_EQ(replay.status, 4) << c.name << ": " << replay.out << replay.err;
        EXPECT_NE(replay.err.find("not a record that can be replayed"), std::string::npos) << c.name << replay.err;
    }
    EXPECT_EQ(Run({"replay", dir.Path("missing.record")}).status, 4);
}

// A record that ends after its events began is an interrupted update's:
// replayed up to its end, where the tool finds the device gone and ends.
TEST_F(RecordCommands, ReplayTakesARecordThatEndsEarlyAsAnInterruptedUpdate)
{
    ASSERT_EQ(Update().status, 0);
    const std::string record = Exported();
    const std::string compressed = ReadText(dir.Path("exported.record"));
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut at a line", record.substr(0, record.rfind('\n', record.size() * 2 / 3) + 1)},
        {"cut mid-line", record.substr(0, record.size() * 2 / 3)},
        {"compressed, cut", compressed.substr(0, compressed.size() * 2 / 3)},
        {"cut before its outcome", record.substr(0, record.find("outcome "))},
    };
    for (const auto& c : cases) {
        const CliResult replay = Run({"replay", dir.Write(std::string(c.name) + ".record", c.text)});
        EXPECT_EQ(replay.status, 0) << c.name << ": " << replay.out << replay.err;
        EXPECT_NE(replay.out.find(" exchanges up to where the record ends: the update it records was interrupted"),
                  std::string::npos)
            << c.name << ": " << replay.out;
    }
}

// An update ended mid-way (the tool killed while it writes) leaves the
// record of what it did up to there: listed as interrupted, kept past a
// day, exported and replayed.
TEST_F(RecordCommands, AnInterruptedUpdateIsListedKeptExportedAndReplayed)
{
    dir.Write("private-folder/big.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(16 * 4096)));
    const CliResult killed = RunCliSignalling(
        {"--emulate=" + dir.Write("slow.scn", FastScenarioText("latency.report_us = 4000\n")), "update",
         dir.Path("private-folder/big.dat"), "--yes"},
        {{"XDG_STATE_HOME", dir.Path("state")}}, "progress 6%", {SIGKILL});
    ASSERT_EQ(killed.signal, SIGKILL) << killed.err;

    const auto listed = [&] { return Run({"history"}); };
    CliResult history = listed();
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find(" 1  "), std::string::npos) << history.out;
    // The version before is among the facts of the record's end: not known.
    EXPECT_NE(history.out.find("wired  - -> -  interrupted  (big.dat 1.05)"), std::string::npos) << history.out;
    EXPECT_NE(Run({"history", "--json"}).out.find("\"outcome\": \"interrupted\""), std::string::npos);

    const CliResult exported = Run({"history", "--export", dir.Path("interrupted.record")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(RecordFileText(dir.Path("interrupted.record")).find(" write h1 ok 8105c1"), std::string::npos)
        << "the begin of the update is in it";
    for (const std::string& which : {dir.Path("interrupted.record"), std::string("1")}) {
        const CliResult replay = Run({"replay", which});
        EXPECT_EQ(replay.status, 0) << which << ": " << replay.out << replay.err;
        EXPECT_NE(replay.out.find("was interrupted there"), std::string::npos) << replay.out;
    }

    // Two days later, and after another update, it is still there.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("state/corvane-keyboard-update")))
        std::filesystem::last_write_time(entry.path(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    ASSERT_EQ(Update().status, 0);
    history = listed();
    EXPECT_NE(history.out.find(" 1  "), std::string::npos);
    EXPECT_NE(history.out.find("succeeded  (fw.dat 1.05)"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find(" 2  "), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("interrupted  (big.dat 1.05)"), std::string::npos) << history.out;
}

// With $XDG_STATE_HOME in a folder another account owns, that account could
// delete or rename the records: none is kept there, the update goes on and
// the user is told why. Needs root, to give the folder away.
TEST_F(RecordCommands, AStateFolderAnotherAccountOwnsKeepsNoRecordAndTheUpdateGoesOn)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another account";
    const std::string shared = dir.Path("shared");
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    const CliResult run = Update({}, shared);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Update succeeded."), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("the update's record was not kept: no record is kept in " + shared +
                           "/corvane-keyboard-update: " + shared +
                           " belongs to another account (user ID 65534), which could delete or rename the records in it"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(shared + "/corvane-keyboard-update")) << "nothing made in it";
}

// The run with --no-record comes first because its check needs a state folder that no update has
// created yet. Its output then serves as the reference for the second run.
TEST_F(RecordCommands, NoRecordAndAnUnwritableFolderLeaveTheUpdateAsItIs)
{
    const CliResult quiet = Update({"--no-record"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("state")));

    dir.Write("not-a-folder", std::string("file"));
    // The state home is a regular file here, so no record folder can be created under it.
    const CliResult blocked = Update({}, dir.Path("not-a-folder"));
    EXPECT_EQ(blocked.status, 0) << blocked.err;
    // The failure to keep a record may show on the error stream only; the normal output must match
    // the run that never tried.
    EXPECT_EQ(blocked.out, quiet.out);
    const std::string said = "the update's record was not kept";
    const std::size_t at = blocked.err.find(said);
    EXPECT_NE(at, std::string::npos) << blocked.err;
    EXPECT_EQ(blocked.err.find(said, at + 1), std::string::npos) << "said once";
}

TEST_F(RecordCommands, HistorySaysWhatItCannotRead)
{
    ASSERT_EQ(Update().status, 0);
    // The garbage file is written after the update, so with its natural time it would be listed
    // first and take number 1. The older time set below makes it number 2, whatever date its name
    // carries.
    const std::string garbage = "state/corvane-keyboard-update/update-20000101-000000-00.record";
    dir.Write(garbage, std::string("garbage\n"));
    // Made before the update: records are listed by the time they were made.
    std::filesystem::last_write_time(dir.Path(garbage),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    const CliResult history = Run({"history"});
    // The status reports the unreadable entry even though the listing itself was printed.
    EXPECT_EQ(history.status, 4);
    EXPECT_NE(history.out.find(" 1  "), std::string::npos) << history.out;  // the readable one still listed
    EXPECT_NE(history.out.find(" 2  update-20000101-000000-00.record  not a readable record"), std::string::npos)
        << history.out;
    // Number 2 is the unreadable file and 3 is past the end, both status 4; a word that is no
    // number is wrong usage, status 2. An existing target also gives 2, so these checks rely on
    // out.record not being created by the calls before.
    EXPECT_EQ(Run({"history", "--export", dir.Path("out.record"), "2"}).status, 4);
    EXPECT_EQ(Run({"history", "--export", dir.Path("out.record"), "3"}).status, 4);
    EXPECT_EQ(Run({"history", "--export", dir.Path("out.record"), "zero"}).status, 2);
}

}  // namespace

// How often the tool looks at a restarted device before it has left depends
// on when it left: a record that holds more such looks than this run makes
// (the device left later then) still replays.
TEST_F(RecordCommands, ARecordWithMoreLooksAtTheLeavingDeviceReplays)
{
    ASSERT_EQ(Update().status, 0);
    std::string record = Exported();
    // The old handle's last look finds it gone; before it, 150 more that found it still there.
    const std::size_t gone = record.find(" read h1 0 gone ");
    ASSERT_NE(gone, std::string::npos) << record;
    const std::size_t line = record.rfind('\n', gone) + 1;
    const std::string stamp = record.substr(line, gone - line);
    std::string looks;
    for (int i = 0; i < 150; ++i) looks += stamp + " read h1 0 timeout\n";
    record.insert(line, looks);
    const CliResult replay = Run({"replay", dir.Write("later.record", record)});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
}
