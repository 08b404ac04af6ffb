/*
 * Checks that an update's record survives being written as text and parsed back, and that damaged
 * text is refused with a fitting reason. One sample record feeds all the tests: they write it with
 * RecordText, then either parse the text and compare, or spoil one piece of it first. The expected
 * lines and the pieces to spoil are literals taken from the sample's text, so a changed value in
 * the sample needs the same change in the tests that search for it.
 */
#include <gtest/gtest.h>

#include "records/RecordText.h"

namespace {

// Sets only what the sample's events have in common. The other fields keep their defaults; ok is
// true unless a caller clears it, which is why the first write appears as "ok 8106c1" in the text.
RecordEvent Event(RecordEventKind kind, std::uint64_t timeUs, int handle)
{
    RecordEvent event;
    event.kind = kind;
    event.timeUs = timeUs;
    event.handle = handle;
    return event;
}

// Brings together the forms that are hard to write as lines: reads and writes that went or failed,
// with and without a reason, and texts with line breaks, percent signs and outer spaces.
UpdateRecord SampleRecord()
{
    UpdateRecord record;
    record.toolVersion = "1.0.0";
    record.system = "linux";
    record.systemVersion = "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64";
    record.emulated = true;
    record.started = "2026-12-16T17:19:10Z";
    record.ended = "2026-12-16T17:19:40Z";
    // These counts are set by hand, not added up from the events below. The 3 is the "retries 3"
    // that a refusal case spoils.
    record.summary = {2, 1, 2, 3, 4};
    record.uiLanguage = 0x0804;
    record.route = Route::Wireless;
    record.chunkRetryLimit = 20;
    record.fileName = "固件 100%\nnew.dat";  // a name that must stay on its line
    // Bytes 8 to 11 hold the image size, low byte first: 88 13 00 00 is 0x1388, or 5000 bytes. The
    // "huge image" case turns them into 00 00 00 40, which is 0x40000000.
    record.header.bytes = {0x69, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0x11, 0x7a};
    record.imageCrc = 0x9cea;
    // Two CRCs go with this image size. With just one of them the parser reports missing block
    // CRCs.
    record.blockCrcs = {0xebc1, 0x22fc};
    record.devices = {{0x4b3d, 0x7a17, 2}};
    record.versionBefore = 0x64;
    RecordEvent list = Event(RecordEventKind::List, 4, 0);
    list.interfaces = {{0x4b3d, 0x7a17, 0}, {0x4b3d, 0x7a17, 2}};
    RecordEvent open = Event(RecordEventKind::Open, 6, 1);
    open.device = {0x4b3d, 0x7a17, 2};
    RecordEvent write = Event(RecordEventKind::Write, 247, 1);
    write.report = {0x81, 0x06, 0xc1, 0, 0, 0, 0, 0, 0xff, 0xff};
    RecordEvent reply = Event(RecordEventKind::Read, 248, 1);
    reply.waitMs = 1000;
    // Assigning the short list leaves the rest of the report zero. Zeros at the end are left out
    // of the text, but the byte set at index 63 forces all 64 bytes to be written.
    reply.report = {0x02, 0x06, 0, 0, 0xc1};
    reply.report[63] = 0x7f;  // the last byte counts too
    RecordEvent silent = Event(RecordEventKind::Read, 1300, 1);
    silent.waitMs = 1000;
    // A read that is not ok and has no failure text is written as "timeout".
    silent.ok = false;
    RecordEvent refused = Event(RecordEventKind::Write, 1400, 1);
    // A write without a failure text is still "failed", with its report and nothing after it;
    // unlike a read, it needs no reason.
    refused.ok = false;
    refused.report = {0x81, 0x06, 0x04};
    RecordEvent stalled = Event(RecordEventKind::Write, 1410, 1);
    stalled.ok = false;
    stalled.report = {0x81, 0x06, 0x03};
    stalled.failure = "timed out: the write did not end within 10 ms";
    RecordEvent gone = Event(RecordEventKind::Read, 1420, 1);
    gone.waitMs = 1000;
    gone.ok = false;
    // The line break becomes %0a and the percent sign %25 in the text. The event's gone flag is
    // not set, so the line says "failed" rather than "gone", whatever the words say.
    gone.failure = "the device was removed\n(errno 19, 100%)";  // the system's words, on one line
    RecordEvent message = Event(RecordEventKind::Message, 1500, 0);
    // The outer spaces and the CR LF belong to the message and must come back unchanged. The
    // answer below makes the line start with "message cancel", which the long-line case looks for.
    message.text = " 更新成功 \r\n";
    message.answeredOk = false;
    record.events = {list, open, write, reply, silent, refused, stalled, gone, message};
    record.outcome = UpdateOutcome::VersionMismatch;
    // 0x10069 is 65641, more than 16 bits hold, so a version cut to 16 bits would come back as
    // 0x69.
    record.reportedVersion = 0x10069;
    return record;
}

// Compares field by field, so that a mismatch names the field that differs.
void ExpectSameEvent(const RecordEvent& a, const RecordEvent& b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.timeUs, b.timeUs);
    EXPECT_EQ(a.handle, b.handle);
    EXPECT_EQ(a.interfaces, b.interfaces);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.report, b.report);
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.waitMs, b.waitMs);
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.answeredOk, b.answeredOk);
}

TEST(RecordText, ReadsBackEveryFactAndEvent)
{
    const UpdateRecord written = SampleRecord();
    const std::string text = RecordText(written);
    UpdateRecord read;
    std::string error;
    ASSERT_TRUE(ParseRecordText(text, read, error)) << error;
    EXPECT_EQ(read.toolVersion, "1.0.0");
    EXPECT_EQ(read.system, "linux");
    EXPECT_EQ(read.systemVersion, written.systemVersion);
    EXPECT_TRUE(read.emulated);
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.ended, written.ended);
    EXPECT_EQ(read.summary, written.summary);
    EXPECT_EQ(read.uiLanguage, 0x0804);
    EXPECT_EQ(read.route, Route::Wireless);
    EXPECT_EQ(read.chunkRetryLimit, 20u);
    EXPECT_EQ(read.fileName, written.fileName);
    EXPECT_EQ(read.header.bytes, written.header.bytes);
    EXPECT_EQ(read.imageCrc, 0x9cea);
    EXPECT_EQ(read.blockCrcs, written.blockCrcs);
    EXPECT_EQ(read.devices, written.devices);
    EXPECT_EQ(read.versionBefore, 0x64u);
    // Has to stop the test on a difference, since the loop below uses one index for both lists.
    ASSERT_EQ(read.events.size(), written.events.size());
    for (std::size_t i = 0; i < read.events.size(); ++i) ExpectSameEvent(read.events[i], written.events[i]);
    EXPECT_EQ(read.outcome, UpdateOutcome::VersionMismatch);
    EXPECT_EQ(read.reportedVersion, 0x10069u);
    // Texts stay on their lines: no raw line break or carriage return inside a field.
    EXPECT_NE(text.find("file 固件 100%25%0anew.dat\n"), std::string::npos);
    // A failure keeps why; a read that only waited stays "timeout".
    EXPECT_NE(text.find("1300 read h1 1000 timeout\n"), std::string::npos);
    EXPECT_NE(text.find("1400 write h1 failed 810604\n"), std::string::npos);
    // The reason follows the report's hex digits after a space and runs to the end of the line, so
    // it may hold spaces and colons itself.
    EXPECT_NE(text.find("1410 write h1 failed 810603 timed out: the write did not end within 10 ms\n"),
              std::string::npos);
    EXPECT_NE(text.find("1420 read h1 1000 failed the device was removed%0a(errno 19, 100%25)\n"),
              std::string::npos);
    // Writing the parsed record again must give the same bytes, which also covers facts in the
    // text that have no check of their own above.
    EXPECT_EQ(RecordText(read), text);
}

// Whatever is wrong, the parser refuses with a reason and never reads past
// the text (the fuzz target drives it further).
TEST(RecordText, RefusesWhatIsNotAWholeRecord)
{
    const std::string whole = RecordText(SampleRecord());
    // Changes the first match in a copy, so each case differs from the whole record in one place.
    // A piece that is not found is reported and then ends the test, because std::string::replace
    // throws std::out_of_range for that position.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each reason is a part of the expected error, so a case passes only when the text is refused
    // for the intended fault. In "bad escape", for instance, 100%25%0a becomes 100%2%0a, and "%2%"
    // is no pair of hex digits. In "report too long", 128 more digits add 64 bytes to a report
    // that holds 64 in all.
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a record of this tool"},
        {"foreign", "PK\x03\x04 a zip file\n", "not a record of this tool"},
        {"another version", replaced("record 2", "record 3"), "not a record of this tool"},
        {"cut mid-line", whole.substr(0, whole.size() / 2), "cut off in the middle of line"},
        {"cut at a line", whole.substr(0, whole.find("outcome")), "cut off: no outcome"},
        {"no end", replaced("end\n", ""), "no \"end\""},
        {"after end", whole + "more\n", "text after \"end\""},
        {"bad hex", replaced("ok 8106c1", "ok 8106g1"), "bad event"},
        {"odd hex", replaced("ok 8106c1", "ok 8106c"), "bad event"},
        {"report too long", replaced("ok 8106c1", "ok 8106c1" + std::string(128, '0')), "bad event"},
        {"report on no handle", replaced("write h1 ok 8106c1", "write h0 ok 8106c1"), "bad event"},
        {"unknown event", replaced("read h1 1000 timeout", "erase h1"), "bad event"},
        {"a read failed for no reason", replaced("read h1 1000 timeout", "read h1 1000 failed"), "bad event"},
        {"a reason after a timeout", replaced("read h1 1000 timeout", "read h1 1000 timeout why"), "bad event"},
        {"a reason for a write that went", replaced("write h1 ok 8106c1", "write h1 ok 8106c1 why"), "bad event"},
        {"unknown outcome", replaced("version-mismatch", "exploded"), "bad outcome"},
        {"bad escape", replaced("100%25", "100%2"), "bad file name"},
        {"huge image", replaced("88130000", "00000040"), "larger than a record holds"},
        {"block CRC missing", replaced("block-crc 22fc\n", ""), "block CRCs missing"},
        {"long line", replaced("message cancel ", "message cancel " + std::string(20000, 'x')), "too long"},
        {"fields out of order", replaced("route wireless\n", ""), "\"route\" expected"},
        {"no time unit", replaced("time-unit us\n", ""), "\"time-unit\" expected"},
        {"another time unit", replaced("time-unit us\n", "time-unit ms\n"), "bad time unit"},
        {"unknown fact at the end", replaced("ended ", "signed "), "unknown line before the outcome"},
        {"bad summary", replaced("retries 3", "retries x"), "unknown line before the outcome"},
    };
    for (const auto& c : cases) {
        // A new record and error for each case, so that a reason left from the case before cannot
        // satisfy this one.
        UpdateRecord record;
        std::string error;
        EXPECT_FALSE(ParseRecordText(c.text, record, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// No block CRCs at all is a valid record, while one missing out of two is refused in the cases
// above.
TEST(RecordText, RecordWithoutBlockCrcsStillReads)
{
    UpdateRecord record = SampleRecord();
    record.blockCrcs.clear();  // the file could not be read whole when the request began
    UpdateRecord read;
    std::string error;
    ASSERT_TRUE(ParseRecordText(RecordText(record), read, error)) << error;
    EXPECT_TRUE(read.blockCrcs.empty());
}

}  // namespace

// A signed file's record keeps the signature's state and key id (never a
// key or a path) and reads them back; a record without them reads as before.
TEST(RecordText, SignatureStateAndKeyIdRoundTrip)
{
    UpdateRecord record = SampleRecord();
    record.signature = "valid";
    record.signatureKeyId = "D6B36E3853FD3334";
    const std::string text = RecordText(record);
    // The signature has a fixed place, after the image's CRC and before the first block CRC.
    EXPECT_NE(text.find("\nimage-crc 9cea\nsignature valid D6B36E3853FD3334\nblock-crc "), std::string::npos) << text;
    UpdateRecord read;
    std::string error;
    ASSERT_TRUE(ParseRecordText(text, read, error)) << error;
    EXPECT_EQ(read.signature, "valid");
    EXPECT_EQ(read.signatureKeyId, "D6B36E3853FD3334");
    // The signature line must also survive the second writing, in the same place and form.
    EXPECT_EQ(RecordText(read), text);
    // A legacy signature too large to check keeps its own word, not another state's.
    record.signature = "legacy-too-large";
    // Parsed into a record of its own, so the "valid" read before cannot show through.
    UpdateRecord legacy;
    ASSERT_TRUE(ParseRecordText(RecordText(record), legacy, error)) << error;
    EXPECT_EQ(legacy.signature, "legacy-too-large");
    std::string bad = text;
    // The path is 16 characters long, just like the key id, so its length cannot be what gets it
    // refused: the characters themselves must be checked.
    bad.replace(bad.find("D6B36E3853FD3334"), 16, "/home/me/key.pub");
    EXPECT_FALSE(ParseRecordText(bad, read, error));
}
