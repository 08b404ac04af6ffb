/*
 * Turns an update record into lines of text and reads such text back strictly. The writing side is
 * split into head, single events and tail, so a caller can put events out one by one as they
 * happen; RecordText joins the three for a record held in memory. Reading goes the same way:
 * HeadReader takes the lines up to "events" in a fixed order, ParseEvent takes each event line,
 * then come the facts after the events, the outcome and "end". Both sides share word order, digit
 * counts and escaping, so a change to one needs the same change in the other. A parsed record
 * reaches the caller's object only once its text is accepted.
 */
#include "records/RecordText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "records/RecordLines.h"
#include "system/Utf8Path.h"

namespace {

// Format 2 writes version-before after the events, so that a record is
// written while the update runs; format 1 (before it) is still read.
constexpr std::string_view Magic = "corvane-keyboard-update record 2";
constexpr std::string_view MagicVersion1 = "corvane-keyboard-update record 1";
constexpr char Digits[] = "0123456789abcdef";

// Two digits per byte, high half first, so 0x5A becomes "5a". The digits must stay lower case,
// since HexDigit refuses upper case.
void AppendHex(std::string& out, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0x0F];
    }
}

// A report without its trailing zero bytes (most replies are nearly empty);
// at least one byte stays.
std::string ReportHex(const Report& report)
{
    // A report of 05 00 12 followed by zeros becomes "050012": zeros in the middle stay, and
    // ParseReport puts the trailing ones back. A report of nothing but zeros becomes "00", because
    // ParseReport needs at least one byte.
    std::size_t length = report.size();
    while (length > 1 && report[length - 1] == 0) --length;
    std::string hex;
    AppendHex(hex, report.data(), length);
    return hex;
}

// Fills the text from its last digit backwards, so it has exactly `digits` digits: Hex(0x1a2, 4)
// gives "01a2". Higher bits that do not fit are dropped. ParseHexValue relies on the fixed width.
std::string Hex(std::uint32_t value, int digits)
{
    std::string hex(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = Digits[value & 0x0F];
    return hex;
}

// Control characters and '%' as %XX: a text stays on its line.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' itself is escaped so that Unescape can tell an escape from plain text: "50%" and a
        // line feed become "50%25%0a". Spaces stay as they are, so in a line split at spaces an
        // escaped text has to come last. Bytes from 0x80 up pass unchanged, which keeps UTF-8
        // readable; the unsigned cast keeps them from comparing as negative and being taken for
        // control characters.
        if (byte < 0x20 || byte == 0x7F || byte == '%') {
            out += '%';
            out += Digits[byte >> 4];
            out += Digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string InterfaceText(const RecordedInterface& device)
{
    return Hex(device.vendorId, 4) + ":" + Hex(device.productId, 4) + "/" + std::to_string(device.interfaceNumber);
}

}  // namespace

// Gives one event as a whole line with its line feed: the time, the kind, then what that kind
// needs. ParseEvent reads the words back in this order.
std::string RecordEventText(const RecordEvent& event)
{
    std::string out = std::to_string(event.timeUs) + ' ';
    const std::string handle = "h" + std::to_string(event.handle);
    switch (event.kind) {
    case RecordEventKind::List:
        out += "list";
        for (const RecordedInterface& device : event.interfaces) out += ' ' + InterfaceText(device);
        break;
    case RecordEventKind::Open:
        out += "open " + handle + ' ' + InterfaceText(event.device);
        break;
    case RecordEventKind::Find:
        out += "find " + handle + ' ' + InterfaceText(event.device);
        break;
    case RecordEventKind::Write:
        // The report is written whether or not the write succeeded, so the record shows what was
        // to be sent. `ok` wins over `gone`, and what is neither counts as failed.
        out += "write " + handle + (event.ok ? " ok " : event.gone ? " gone " : " failed ") + ReportHex(event.report);
        // The reason goes last because it may hold spaces. An empty one is left out altogether, as
        // ParseEvent takes the end of the line to mean that no reason is known.
        if (!event.ok && !event.failure.empty()) out += ' ' + Escape(event.failure);
        break;
    // A read that is neither ok nor gone is told apart by its reason alone: with one it is
    // "failed", without one "timeout". A 250 ms wait on handle 1 that brought nothing ends in
    // "read h1 250 timeout".
    case RecordEventKind::Read:
        out += "read " + handle + ' ' + std::to_string(event.waitMs);
        if (event.ok) out += " ok " + ReportHex(event.report);
        else if (event.gone) out += event.failure.empty() ? " gone" : " gone " + Escape(event.failure);
        else if (event.failure.empty()) out += " timeout";
        else out += " failed " + Escape(event.failure);
        break;
    case RecordEventKind::Message:
        out += std::string("message ") + (event.answeredOk ? "ok " : "cancel ") + Escape(event.text);
        break;
    }
    out += '\n';
    return out;
}

// The order of these lines is part of the format: HeadReader asks for each by name in just this
// order. A line added or moved here must be added or moved there too.
std::string RecordHeadText(const UpdateRecord& record)
{
    std::ostringstream out;
    out << Magic << '\n';
    // Neither text is escaped here, and the reader splits the line at spaces and wants exactly two
    // words, so the tool version and the system must each be one word without spaces.
    out << "tool " << record.toolVersion << ' ' << record.system << '\n';
    out << "system " << Escape(record.systemVersion) << '\n';
    out << "devices " << (record.emulated ? "emulator" : "hardware") << '\n';
    out << "time-unit us\n";  // of every event's time, counted from the request's start
    out << "started " << record.started << '\n';
    out << "language " << Hex(record.uiLanguage, 4) << '\n';
    out << "route " << RouteWord(record.route) << '\n';
    out << "chunk-retry-limit " << record.chunkRetryLimit << '\n';
    out << "file " << Escape(record.fileName) << '\n';
    std::string header;
    AppendHex(header, record.header.bytes.data(), record.header.bytes.size());
    out << "header " << header << '\n';
    out << "image-crc " << Hex(record.imageCrc, 4) << '\n';
    // The signature has to come directly before the block CRCs, the one place where ReadLists
    // looks for it. A missing key id is written as "-", because an empty word would be refused on
    // reading.
    if (!record.signature.empty() && record.signature != "unsigned")
        out << "signature " << record.signature << ' ' << (record.signatureKeyId.empty() ? "-" : record.signatureKeyId)
            << '\n';
    for (const std::uint16_t crc : record.blockCrcs) out << "block-crc " << Hex(crc, 4) << '\n';
    for (const RecordedInterface& device : record.devices) out << "device " << InterfaceText(device) << '\n';
    out << "events\n";
    return out.str();
}

// Can be written only when the update is over, since it holds the results. The closing "end" line
// is what tells a complete record from one cut off after its outcome.
std::string RecordTailText(const UpdateRecord& record)
{
    std::ostringstream out;
    // Must be the first line after the events: it has no time in front, and the reader takes it as
    // the sign that the events are over.
    out << "version-before " << Hex(record.versionBefore, 8) << '\n';
    out << "ended " << (record.ended.empty() ? "-" : record.ended) << '\n';
    if (!record.address.empty()) out << "address " << Escape(record.address) << '\n';
    const RecordSummary& sum = record.summary;
    out << "summary compared " << sum.blocksCompared << " erased " << sum.blocksErased << " written "
        << sum.blocksWritten << " retries " << sum.retries << " timeouts " << sum.timeouts << '\n';
    out << "outcome " << OutcomeName(record.outcome) << ' ' << Hex(record.reportedVersion, 8) << '\n';
    out << "end\n";
    return out.str();
}

std::string RecordText(const UpdateRecord& record)
{
    std::string text = RecordHeadText(record);
    for (const RecordEvent& event : record.events) text += RecordEventText(event);
    return text + RecordTailText(record);
}

// ---------------------------------------------------------------- reading

namespace {

// Words of a line, one at a time.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}
    // Splits at single spaces and moves on past the space. False means either that nothing is left
    // or that the word was empty, as between two spaces in a row; callers that need to know which
    // ask AtEnd().
    bool Next(std::string_view& word)
    {
        if (rest_.empty()) return false;
        const std::size_t space = rest_.find(' ');
        word = rest_.substr(0, space);
        rest_ = space == std::string_view::npos ? std::string_view() : rest_.substr(space + 1);
        return !word.empty();
    }
    std::string_view Rest() const { return rest_; }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes whole bytes only, between minBytes and maxBytes of them; `out` must have room for
// maxBytes. Bytes past the given ones are left alone, and after a bad digit the earlier ones are
// already stored.
bool ParseHexBytes(std::string_view hex, std::uint8_t* out, std::size_t minBytes, std::size_t maxBytes)
{
    if (hex.size() % 2 != 0 || hex.size() / 2 < minBytes || hex.size() / 2 > maxBytes) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

// The length must match exactly, so "1a2" is refused where four digits are due. `digits` may be at
// most 8, or the first ones would be shifted out of the 32 bits.
bool ParseHexValue(std::string_view hex, std::size_t digits, std::uint32_t& value)
{
    if (hex.size() != digits) return false;
    value = 0;
    for (const char c : hex) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" fails the comparison with the end, and a value too large for T is an error. With a signed
// T a minus sign is accepted, so callers with a lower bound check it themselves. Twenty characters
// are enough for the largest 64-bit value.
template <typename T>
bool ParseDecimal(std::string_view text, T& value)
{
    if (text.empty() || text.size() > 20) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

bool Unescape(std::string_view text, std::string& out)
{
    // An escaped byte takes three characters, so a longer text cannot come from one within the
    // limit. This turns it away before any decoding; the decoded length is checked again at the
    // end.
    if (text.size() > MaxRecordText * 3) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (static_cast<unsigned char>(text[i]) < 0x20) return false;
            out += text[i];
            continue;
        }
        // Both digits must still be there: for "%25" the size is 3 and the test passes, while "%2"
        // with size 2 is refused instead of being read past its end.
        if (i + 2 >= text.size()) return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out.size() <= MaxRecordText;
}

// "4b3d:7a11/2"
bool ParseInterface(std::string_view text, RecordedInterface& device)
{
    std::uint32_t vendor = 0, product = 0;
    // Eleven characters is the shortest form, 4 + 1 + 4 + 1 + 1 for a one-digit interface number.
    // The length has to be tested first, as the two index checks after it rely on it.
    if (text.size() < 11 || text[4] != ':' || text[9] != '/') return false;
    if (!ParseHexValue(text.substr(0, 4), 4, vendor) || !ParseHexValue(text.substr(5, 4), 4, product)) return false;
    int number = 0;
    const std::string_view numberText = text.substr(10);
    if (numberText == "-1") number = -1;
    else if (numberText.size() > 3 || !ParseDecimal(numberText, number)) return false;
    device = {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product), number};
    return true;
}

// Takes "h0" up to "h1000000". Zero is allowed for "open" and "find" lines; ParseEvent refuses it
// for reads and writes.
bool ParseHandle(std::string_view text, int& handle)
{
    if (text.size() < 2 || text[0] != 'h') return false;
    return ParseDecimal(text.substr(1), handle) && handle >= 0 && handle <= 1000000;
}

bool ParseReport(std::string_view hex, Report& report)
{
    // Clearing first restores the zeros that ReportHex left off: "050012" gives 05 00 12 and zeros
    // to the end.
    report.fill(0);
    return ParseHexBytes(hex, report.data(), 1, report.size());
}

// Undoes RecordEventText. `event` must be a fresh one, since interfaces are appended to it and
// fields that its kind does not use are not reset. "message" and "list" are handled first because
// they carry no handle; the other kinds have it as their third word.
bool ParseEvent(std::string_view line, RecordEvent& event)
{
    Words words(line);
    std::string_view word, kind;
    if (!words.Next(word) || !ParseDecimal(word, event.timeUs) || !words.Next(kind)) return false;
    if (kind == "message") {
        event.kind = RecordEventKind::Message;
        if (!words.Next(word) || (word != "ok" && word != "cancel")) return false;
        event.answeredOk = word == "ok";
        // The rest of the line is taken as one text, so the spaces in a message survive. An empty
        // message is accepted.
        return Unescape(words.Rest(), event.text);
    }
    if (kind == "list") {
        event.kind = RecordEventKind::List;
        while (words.Next(word)) {
            RecordedInterface device;
            if (event.interfaces.size() >= MaxRecordInterfaces || !ParseInterface(word, device)) return false;
            event.interfaces.push_back(device);
        }
        // Next also stops at an empty word, so a doubled space between two interfaces leaves
        // something over here and the line is refused.
        return words.AtEnd();
    }
    if (!words.Next(word) || !ParseHandle(word, event.handle)) return false;
    if (kind == "open" || kind == "find") {
        event.kind = kind == "open" ? RecordEventKind::Open : RecordEventKind::Find;
        return words.Next(word) && ParseInterface(word, event.device) && words.AtEnd();
    }
    if (event.handle == 0) return false;  // only an opened handle carries reports
    if (kind == "write") {
        event.kind = RecordEventKind::Write;
        if (!words.Next(word) || (word != "ok" && word != "failed" && word != "gone")) return false;
        event.ok = word == "ok";
        event.gone = word == "gone";
        if (!words.Next(word) || !ParseReport(word, event.report)) return false;
        if (words.AtEnd()) return true;
        return !event.ok && Unescape(words.Rest(), event.failure) && !event.failure.empty();  // why it failed
    }
    if (kind == "read") {
        event.kind = RecordEventKind::Read;
        if (!words.Next(word) || !ParseDecimal(word, event.waitMs) || event.waitMs < 0 || event.waitMs > 600000)
            return false;
        if (!words.Next(word) || (word != "ok" && word != "timeout" && word != "failed" && word != "gone"))
            return false;
        event.ok = word == "ok";
        event.gone = word == "gone";
        // "timeout" must end the line, while "gone" may end it or go on with a reason. "failed"
        // needs a reason, since a read without one is written as "timeout".
        if (word == "timeout" || (word == "gone" && words.AtEnd())) return words.AtEnd();
        if (word == "gone") return Unescape(words.Rest(), event.failure);
        if (word == "failed") return Unescape(words.Rest(), event.failure) && !event.failure.empty();
        return words.Next(word) && ParseReport(word, event.report) && words.AtEnd();
    }
    return false;
}

bool ReadVersionBefore(std::string_view line, UpdateRecord& record)
{
    // rfind with position 0 can match only at the start of the line, so it is a plain prefix test;
    // the same form is used for the other prefixes. The prefix has 15 characters, hence
    // substr(15).
    return line.rfind("version-before ", 0) == 0 && ParseHexValue(line.substr(15), 8, record.versionBefore);
}

// Reads the facts before "events"; `line` ends on that line.
class HeadReader {
public:
    HeadReader(RecordLines& lines, UpdateRecord& record, std::string& error)
        : lines_(lines), record_(record), error_(error)
    {
    }

    // Each step reads exactly one line, so the order of the calls is the order of the format.
    // Every failure leaves a reason in error_.
    bool Read()
    {
        std::string_view line;
        if (!Take(line) || (line != Magic && line != MagicVersion1))
            return Fail("not a record of this tool (its first line is not \"" + std::string(Magic) + "\")");
        version1_ = line == MagicVersion1;
        if (!Field("tool", line)) return false;
        Words tool(line);
        std::string_view version, system;
        if (!tool.Next(version) || !tool.Next(system) || !tool.AtEnd()) return Fail("bad tool line");
        record_.toolVersion = version;
        record_.system = system;
        // Format 1 has none of these three lines; for such a record the fields keep their
        // defaults.
        if (!version1_) {
            if (!Field("system", line)) return false;
            if (!Unescape(line, record_.systemVersion)) return Fail("bad system");
            if (!Field("devices", line)) return false;
            if (line != "emulator" && line != "hardware") return Fail("bad devices");
            record_.emulated = line == "emulator";
            if (!Field("time-unit", line)) return false;
            if (line != "us") return Fail("bad time unit");
        }
        if (!Field("started", line)) return false;
        record_.started = line;
        std::uint32_t value = 0;
        if (!Field("language", line)) return false;
        if (!ParseHexValue(line, 4, value)) return Fail("bad language");
        record_.uiLanguage = static_cast<std::uint16_t>(value);
        if (!Field("route", line)) return false;
        if (line != "wired" && line != "wireless") return Fail("bad route");
        record_.route = line == "wireless" ? Route::Wireless : Route::Wired;
        if (!Field("chunk-retry-limit", line)) return false;
        if (!ParseDecimal(line, record_.chunkRetryLimit)) return Fail("bad chunk retry limit");
        if (!Field("file", line)) return false;
        if (!Unescape(line, record_.fileName)) return Fail("bad file name");
        if (!Field("header", line)) return false;
        if (!ParseHexBytes(line, record_.header.bytes.data(), FirmwareHeader::Size, FirmwareHeader::Size))
            return Fail("bad header");
        if (!Field("image-crc", line)) return false;
        if (!ParseHexValue(line, 4, value)) return Fail("bad image CRC");
        record_.imageCrc = static_cast<std::uint16_t>(value);
        // Has to come after the header, because the number of block CRCs to expect is worked out
        // from the image size in it.
        return ReadLists();
    }

private:
    // "STATE KEYID": a state word and 16 hex digits (or "-").
    bool ReadSignature(std::string_view text)
    {
        Words words(text);
        std::string_view state, keyId;
        if (!words.Next(state) || !words.Next(keyId) || !words.AtEnd()) return false;
        if (state != "valid" && state != "untrusted-key" && state != "invalid" && state != "damaged" &&
            state != "legacy-too-large")
            return false;
        // Key ids are in upper case, unlike the other hex in a record, so HexDigit cannot be used
        // to check them.
        if (keyId != "-" && (keyId.size() != 16 || keyId.find_first_not_of("0123456789ABCDEF") != std::string_view::npos))
            return false;
        record_.signature = state;
        record_.signatureKeyId = keyId == "-" ? "" : std::string(keyId);
        return true;
    }

    // Block CRCs (one per block, or none when the file could not be read
    // whole), devices, the version before, up to "events".
    bool ReadLists()
    {
        // The count comes from the file being read, so it is held to the limit before it serves as
        // the bound for the CRC list.
        const std::size_t blocks = BlockCount(record_.header.imageSize());
        if (blocks > MaxRecordBlocks) return Fail("the image is larger than a record holds");
        std::string_view line;
        std::uint32_t value = 0;
        bool first = true;
        for (;;) {
            if (!Take(line)) return Fail("cut off before its events");
            // Tested on the first line only; a signature line after a block CRC is refused further
            // down. Once it is read, the next line takes its place in `line` and goes through the
            // same checks as if there had been no signature.
            if (first && line.rfind("signature ", 0) == 0) {  // only a signed file's record has it
                if (!ReadSignature(line.substr(10))) return Fail("bad signature");
                if (!Take(line)) return Fail("cut off before its events");
            }
            first = false;
            // The line that ends this loop is not lost: it stays in `line` and may be the first
            // device, the version before or "events".
            if (line.rfind("block-crc ", 0) != 0) break;
            if (record_.blockCrcs.size() >= blocks || !ParseHexValue(line.substr(10), 4, value))
                return Fail("bad block CRC");
            record_.blockCrcs.push_back(static_cast<std::uint16_t>(value));
        }
        // With 40 blocks, either 0 or 40 CRCs are accepted; a 41st is refused in the loop and 39
        // are refused here.
        if (!record_.blockCrcs.empty() && record_.blockCrcs.size() != blocks) return Fail("block CRCs missing");
        for (; line.rfind("device ", 0) == 0;) {
            RecordedInterface device;
            if (record_.devices.size() >= MaxRecordInterfaces || !ParseInterface(line.substr(7), device))
                return Fail("bad device");
            record_.devices.push_back(device);
            if (!Take(line)) return Fail("cut off before its events");
        }
        if (version1_) {
            if (!ReadVersionBefore(line, record_)) return Fail("bad or missing version-before");
            if (!Take(line)) return Fail("cut off before its events");
        }
        if (line != "events") return Fail("\"events\" expected");
        return true;
    }

public:
    bool Version1() const { return version1_; }

private:

    // False has two meanings: with error_ set the line could not be read, with error_ still empty
    // the text simply ended. Callers add their own reason for the second case through Fail.
    bool Take(std::string_view& line)
    {
        std::string reason;
        if (lines_.Next(line, reason)) return true;
        if (!reason.empty()) error_ = "line " + std::to_string(lines_.Number()) + ": " + reason;
        return false;
    }

    // The line "<name> <value>"; `line` receives the value.
    bool Field(const std::string& name, std::string_view& line)
    {
        if (!Take(line)) return error_.empty() ? Fail("cut off before \"" + name + "\"") : false;
        // The line must be longer than the name before the character after it can be looked at. An
        // empty value passes, as in "file " with nothing behind the space; each caller decides
        // whether it will do.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
            return Fail("\"" + name + "\" expected");
        line.remove_prefix(name.size() + 1);
        return true;
    }

    bool Fail(const std::string& reason)
    {
        // The first reason stays, so a general one such as "cut off before its events" does not
        // replace what the line reader reported.
        if (error_.empty()) error_ = "line " + std::to_string(lines_.Number()) + ": " + reason;
        return false;
    }

    RecordLines& lines_;
    UpdateRecord& record_;
    std::string& error_;
    bool version1_ = false;
};

// Wants the five names in the order RecordTailText writes them, each followed by its count, and
// nothing after the last.
bool ReadSummary(std::string_view text, RecordSummary& summary)
{
    Words words(text);
    std::string_view word;
    const std::pair<const char*, std::uint32_t*> counts[] = {
        {"compared", &summary.blocksCompared}, {"erased", &summary.blocksErased}, {"written", &summary.blocksWritten},
        {"retries", &summary.retries},         {"timeouts", &summary.timeouts},
    };
    for (const auto& [name, count] : counts)
        if (!words.Next(word) || word != name || !words.Next(word) || !ParseDecimal(word, *count)) return false;
    return words.AtEnd();
}

// The facts after the events and before the outcome: one row each. A
// record holds each at most once, in any order.
struct TailFact {
    std::string_view name;
    bool (*read)(std::string_view value, UpdateRecord& record);
};

// A new fact needs one row here and one line in RecordTailText. The functions are plain pointers,
// so the lambdas cannot capture anything. They may store a value before refusing it, because a
// refused record is thrown away whole.
constexpr TailFact TailFacts[] = {
    {"ended", [](std::string_view value, UpdateRecord& record) {
         record.ended = value == "-" ? std::string_view() : value;  // "-": not known
         return !value.empty() && value.size() <= 32;
     }},
    {"summary", [](std::string_view value, UpdateRecord& record) { return ReadSummary(value, record.summary); }},
    {"address", [](std::string_view value, UpdateRecord& record) {
         return Unescape(value, record.address) && !record.address.empty() && record.address.size() <= 1024;
     }},
};

// A name without a row is refused rather than skipped, so a record with a fact this table does not
// know cannot be read.
bool ReadTailFact(std::string_view line, UpdateRecord& record)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    for (const TailFact& fact : TailFacts)
        if (line.substr(0, space) == fact.name) return fact.read(line.substr(space + 1), record);
    return false;
}

// The line must already be known to start with "outcome ", whose 8 characters are cut off without
// a look; both loops of ParseRecordLines that lead here stop only at that prefix.
bool ReadOutcome(std::string_view line, UpdateRecord& record)
{
    Words words(line.substr(8));
    std::string_view name, version;
    if (!words.Next(name) || !words.Next(version) || !words.AtEnd()) return false;
    return OutcomeFromName(std::string(name), record.outcome) &&
           ParseHexValue(version, 8, record.reportedVersion);
}

}  // namespace

bool ParseRecordLines(RecordLines& lines, UpdateRecord& record, const RecordEventHandler& onEvent,
                      std::string& error, CutOffRecords cutOff)
{
    error.clear();
    // Everything is collected here and moved to `record` at the end, so on failure the caller's
    // record is unchanged. Events given to a handler are not held back like this: it may have seen
    // many before a later line makes the whole record fail.
    UpdateRecord parsed;
    HeadReader head(lines, parsed, error);
    if (!head.Read()) return false;
    std::string_view line;
    const auto fail = [&](const std::string& reason) {
        if (error.empty()) error = "line " + std::to_string(lines.Number()) + ": " + reason;
        return false;
    };
    // Past "events", a text that ends (at a line's end, or cut in one) is
    // an update that was interrupted, when such records are read.
    const auto endsHere = [&] {
        // An empty error means that the text stopped after a whole line, CutOff() that it stopped
        // within one; any other reading error stays an error. The outcome is set back to None
        // because its line may have been read already when only "end" is missing.
        if (cutOff != CutOffRecords::Accept || !(error.empty() || lines.CutOff())) return false;
        error.clear();
        parsed.interrupted = true;
        parsed.outcome = UpdateOutcome::None;
        record = std::move(parsed);
        return true;
    };
    // Format 1 ends its events with the outcome, format 2 with the version before.
    const std::string_view after = head.Version1() ? "outcome " : "version-before ";
    std::size_t events = 0;
    for (;;) {
        if (!lines.Next(line, error))
            return endsHere() || fail(head.Version1() ? "cut off: no outcome" : "cut off: no version-before");
        if (line.rfind(after, 0) == 0) break;
        RecordEvent event;
        // Counted apart from parsed.events, which stays empty when a handler takes the events, so
        // the limit holds in both cases.
        if (++events > MaxRecordEvents) return fail("too many events");
        if (!ParseEvent(line, event)) return fail("bad event");
        if (!onEvent) parsed.events.push_back(std::move(event));
        else if (!onEvent(std::move(event))) return fail("stopped");
    }
    // In format 1 the event loop stopped at the outcome line itself, so `line` is ready for
    // ReadOutcome and this part is passed over.
    if (!head.Version1()) {
        if (!ReadVersionBefore(line, parsed)) return fail("bad version-before");
        for (;;) {
            if (!lines.Next(line, error)) return endsHere() || fail("cut off: no outcome");
            if (line.rfind("outcome ", 0) == 0) break;
            if (!ReadTailFact(line, parsed)) return fail("bad or unknown line before the outcome");
        }
    }
    if (!ReadOutcome(line, parsed)) return fail("bad outcome");
    if (!lines.Next(line, error) || line != "end") return endsHere() || fail("cut off: no \"end\"");
    // Next must fail with no error, which means the text is really over. A further line is
    // refused, and so is a reading error at this point.
    if (lines.Next(line, error) || !error.empty()) return fail("text after \"end\"");
    record = std::move(parsed);
    return true;
}

// For a text already in memory. The size is checked before any line is read, and without a handler
// the events are collected in the record.
bool ParseRecordText(std::string_view text, UpdateRecord& record, std::string& error)
{
    error.clear();
    if (text.size() > MaxRecordTextBytes) {
        error = "larger than a record can be";
        return false;
    }
    TextLines lines(text);
    return ParseRecordLines(lines, record, nullptr, error);
}

// Parses while reading line by line; with a handler the events are passed on instead of being
// kept, so a long record need not be held in memory as a list of events.
bool ReadRecordFile(const std::string& path, UpdateRecord& record, const RecordEventHandler& onEvent,
                    std::string& error, CutOffRecords cutOff)
{
    FileLines lines;
    if (!lines.Open(path, error)) return false;
    return ParseRecordLines(lines, record, onEvent, error, cutOff);
}

// The same with no handler: the events end up in record.events.
bool LoadRecordFile(const std::string& path, UpdateRecord& record, std::string& error, CutOffRecords cutOff)
{
    return ReadRecordFile(path, record, nullptr, error, cutOff);
}
