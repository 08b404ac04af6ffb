#include "records/RecordText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "system/Utf8Path.h"

namespace {

constexpr std::string_view Magic = "corvane-keyboard-update record 1";
constexpr char Digits[] = "0123456789abcdef";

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
    std::size_t length = report.size();
    while (length > 1 && report[length - 1] == 0) --length;
    std::string hex;
    AppendHex(hex, report.data(), length);
    return hex;
}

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

void AppendEvent(std::ostringstream& out, const RecordEvent& event)
{
    out << event.timeUs << ' ';
    const std::string handle = "h" + std::to_string(event.handle);
    switch (event.kind) {
    case RecordEventKind::List:
        out << "list";
        for (const RecordedInterface& device : event.interfaces) out << ' ' << InterfaceText(device);
        break;
    case RecordEventKind::Open:
        out << "open " << handle << ' ' << InterfaceText(event.device);
        break;
    case RecordEventKind::Find:
        out << "find " << handle << ' ' << InterfaceText(event.device);
        break;
    case RecordEventKind::Write:
        out << "write " << handle << (event.ok ? " ok " : " failed ") << ReportHex(event.report);
        break;
    case RecordEventKind::Read:
        out << "read " << handle << ' ' << event.waitMs;
        if (event.ok) out << " ok " << ReportHex(event.report);
        else out << " timeout";
        break;
    case RecordEventKind::Message:
        out << "message " << (event.answeredOk ? "ok " : "cancel ") << Escape(event.text);
        break;
    }
    out << '\n';
}

}  // namespace

std::string RecordText(const UpdateRecord& record)
{
    std::ostringstream out;
    out << Magic << '\n';
    out << "tool " << record.toolVersion << ' ' << record.system << '\n';
    out << "started " << record.started << '\n';
    out << "language " << Hex(record.uiLanguage, 4) << '\n';
    out << "route " << (record.wireless ? "wireless" : "wired") << '\n';
    out << "chunk-retry-limit " << record.chunkRetryLimit << '\n';
    out << "file " << Escape(record.fileName) << '\n';
    std::string header;
    AppendHex(header, record.header.bytes.data(), record.header.bytes.size());
    out << "header " << header << '\n';
    out << "image-crc " << Hex(record.imageCrc, 4) << '\n';
    if (!record.signature.empty() && record.signature != "unsigned")
        out << "signature " << record.signature << ' ' << (record.signatureKeyId.empty() ? "-" : record.signatureKeyId)
            << '\n';
    for (const std::uint16_t crc : record.blockCrcs) out << "block-crc " << Hex(crc, 4) << '\n';
    for (const RecordedInterface& device : record.devices) out << "device " << InterfaceText(device) << '\n';
    out << "version-before " << Hex(record.versionBefore, 8) << '\n';
    out << "events\n";
    for (const RecordEvent& event : record.events) AppendEvent(out, event);
    out << "outcome " << OutcomeName(record.outcome) << ' ' << Hex(record.reportedVersion, 8) << '\n';
    out << "end\n";
    return out.str();
}

// ---------------------------------------------------------------- reading

namespace {

// Splits the text into lines and hands them out with their numbers.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // The next line without its line end; false at the end of the text.
    bool Next(std::string_view& line, std::string& error)
    {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a copy that went through a Windows editor
        if (line.size() > MaxRecordLine) {
            error = "line is too long";
            return false;
        }
        return true;
    }
    std::size_t Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t number_ = 0;
};

// Words of a line, one at a time.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}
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

template <typename T>
bool ParseDecimal(std::string_view text, T& value)
{
    if (text.empty() || text.size() > 20) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

bool Unescape(std::string_view text, std::string& out)
{
    if (text.size() > MaxRecordText * 3) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (static_cast<unsigned char>(text[i]) < 0x20) return false;
            out += text[i];
            continue;
        }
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
    if (text.size() < 11 || text[4] != ':' || text[9] != '/') return false;
    if (!ParseHexValue(text.substr(0, 4), 4, vendor) || !ParseHexValue(text.substr(5, 4), 4, product)) return false;
    int number = 0;
    const std::string_view numberText = text.substr(10);
    if (numberText == "-1") number = -1;
    else if (numberText.size() > 3 || !ParseDecimal(numberText, number)) return false;
    device = {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product), number};
    return true;
}

bool ParseHandle(std::string_view text, int& handle)
{
    if (text.size() < 2 || text[0] != 'h') return false;
    return ParseDecimal(text.substr(1), handle) && handle >= 0 && handle <= 1000000;
}

bool ParseReport(std::string_view hex, Report& report)
{
    report.fill(0);
    return ParseHexBytes(hex, report.data(), 1, report.size());
}

bool ParseEvent(std::string_view line, RecordEvent& event)
{
    Words words(line);
    std::string_view word, kind;
    if (!words.Next(word) || !ParseDecimal(word, event.timeUs) || !words.Next(kind)) return false;
    if (kind == "message") {
        event.kind = RecordEventKind::Message;
        if (!words.Next(word) || (word != "ok" && word != "cancel")) return false;
        event.answeredOk = word == "ok";
        return Unescape(words.Rest(), event.text);
    }
    if (kind == "list") {
        event.kind = RecordEventKind::List;
        while (words.Next(word)) {
            RecordedInterface device;
            if (event.interfaces.size() >= MaxRecordInterfaces || !ParseInterface(word, device)) return false;
            event.interfaces.push_back(device);
        }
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
        if (!words.Next(word) || (word != "ok" && word != "failed")) return false;
        event.ok = word == "ok";
        return words.Next(word) && ParseReport(word, event.report) && words.AtEnd();
    }
    if (kind == "read") {
        event.kind = RecordEventKind::Read;
        if (!words.Next(word) || !ParseDecimal(word, event.waitMs) || event.waitMs < 0 || event.waitMs > 600000)
            return false;
        if (!words.Next(word) || (word != "ok" && word != "timeout")) return false;
        event.ok = word == "ok";
        if (!event.ok) return words.AtEnd();
        return words.Next(word) && ParseReport(word, event.report) && words.AtEnd();
    }
    return false;
}

// Reads the facts before "events"; `line` ends on that line.
class HeadReader {
public:
    HeadReader(LineReader& lines, UpdateRecord& record, std::string& error)
        : lines_(lines), record_(record), error_(error)
    {
    }

    bool Read()
    {
        std::string_view line;
        if (!Take(line) || line != Magic) return Fail("not a record of this tool (its first line is not \"" +
                                                      std::string(Magic) + "\")");
        if (!Field("tool", line)) return false;
        Words tool(line);
        std::string_view version, system;
        if (!tool.Next(version) || !tool.Next(system) || !tool.AtEnd()) return Fail("bad tool line");
        record_.toolVersion = version;
        record_.system = system;
        if (!Field("started", line)) return false;
        record_.started = line;
        std::uint32_t value = 0;
        if (!Field("language", line)) return false;
        if (!ParseHexValue(line, 4, value)) return Fail("bad language");
        record_.uiLanguage = static_cast<std::uint16_t>(value);
        if (!Field("route", line)) return false;
        if (line != "wired" && line != "wireless") return Fail("bad route");
        record_.wireless = line == "wireless";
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
        return ReadLists();
    }

private:
    // "STATE KEYID": a state word and 16 hex digits (or "-").
    bool ReadSignature(std::string_view text)
    {
        Words words(text);
        std::string_view state, keyId;
        if (!words.Next(state) || !words.Next(keyId) || !words.AtEnd()) return false;
        if (state != "valid" && state != "untrusted-key" && state != "invalid" && state != "damaged") return false;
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
        const std::size_t blocks = BlockCount(record_.header.imageSize());
        if (blocks > MaxRecordBlocks) return Fail("the image is larger than a record holds");
        std::string_view line;
        std::uint32_t value = 0;
        bool first = true;
        for (;;) {
            if (!Take(line)) return Fail("cut off before its events");
            if (first && line.rfind("signature ", 0) == 0) {  // only a signed file's record has it
                if (!ReadSignature(line.substr(10))) return Fail("bad signature");
                if (!Take(line)) return Fail("cut off before its events");
            }
            first = false;
            if (line.rfind("block-crc ", 0) != 0) break;
            if (record_.blockCrcs.size() >= blocks || !ParseHexValue(line.substr(10), 4, value))
                return Fail("bad block CRC");
            record_.blockCrcs.push_back(static_cast<std::uint16_t>(value));
        }
        if (!record_.blockCrcs.empty() && record_.blockCrcs.size() != blocks) return Fail("block CRCs missing");
        for (; line.rfind("device ", 0) == 0;) {
            RecordedInterface device;
            if (record_.devices.size() >= MaxRecordInterfaces || !ParseInterface(line.substr(7), device))
                return Fail("bad device");
            record_.devices.push_back(device);
            if (!Take(line)) return Fail("cut off before its events");
        }
        if (line.rfind("version-before ", 0) != 0 || !ParseHexValue(line.substr(15), 8, record_.versionBefore))
            return Fail("bad or missing version-before");
        if (!Take(line) || line != "events") return Fail("\"events\" expected");
        return true;
    }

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
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
            return Fail("\"" + name + "\" expected");
        line.remove_prefix(name.size() + 1);
        return true;
    }

    bool Fail(const std::string& reason)
    {
        if (error_.empty()) error_ = "line " + std::to_string(lines_.Number()) + ": " + reason;
        return false;
    }

    LineReader& lines_;
    UpdateRecord& record_;
    std::string& error_;
};

bool ReadOutcome(std::string_view line, UpdateRecord& record)
{
    Words words(line.substr(8));
    std::string_view name, version;
    if (!words.Next(name) || !words.Next(version) || !words.AtEnd()) return false;
    return OutcomeFromName(std::string(name), record.outcome) &&
           ParseHexValue(version, 8, record.reportedVersion);
}

}  // namespace

bool ParseRecordText(std::string_view text, UpdateRecord& record, std::string& error)
{
    error.clear();
    if (text.size() > MaxRecordBytes) {
        error = "larger than a record can be";
        return false;
    }
    if (!text.empty() && text.back() != '\n') {
        const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        error = "cut off in the middle of line " + std::to_string(line);
        return false;
    }
    UpdateRecord parsed;
    LineReader lines(text);
    if (!HeadReader(lines, parsed, error).Read()) return false;
    std::string_view line;
    const auto fail = [&](const std::string& reason) {
        if (error.empty()) error = "line " + std::to_string(lines.Number()) + ": " + reason;
        return false;
    };
    for (;;) {
        if (!lines.Next(line, error)) return fail("cut off: no outcome");
        if (line.rfind("outcome ", 0) == 0) break;
        RecordEvent event;
        if (parsed.events.size() >= MaxRecordEvents) return fail("too many events");
        if (!ParseEvent(line, event)) return fail("bad event");
        parsed.events.push_back(std::move(event));
    }
    if (!ReadOutcome(line, parsed)) return fail("bad outcome");
    if (!lines.Next(line, error) || line != "end") return fail("cut off: no \"end\"");
    if (lines.Next(line, error) || !error.empty()) return fail("text after \"end\"");
    record = std::move(parsed);
    return true;
}

bool LoadRecordFile(const std::string& path, UpdateRecord& record, std::string& error)
{
    const std::filesystem::path file = PathFromUtf8(path);
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        error = code || !std::filesystem::exists(file, code) ? "no such file" : "not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, code);
    if (code || size > MaxRecordBytes) {
        error = code ? code.message() : "larger than a record can be";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseRecordText(text, record, error);
}
