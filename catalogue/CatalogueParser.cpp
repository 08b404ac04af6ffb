/*
 * Turns the catalogue's JSON text into a Catalogue, strictly, and writes one back as text.
 * ParseCatalogue checks the size, then the syntax and repeated names, and only then lets
 * ReadCatalogue and ReadRelease walk the tree. The small readers below them check one member each
 * and leave through Fail at the first fault; ParseCatalogue catches that and returns its text as
 * the error. The `where` passed down the calls names the place in that message.
 */
#include "catalogue/CatalogueParser.h"

#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "catalogue/CatalogueUrl.h"

namespace {

using Json = nlohmann::json;

// Thrown inside this file only, to leave the parse at the first fault.
struct Fault {
    std::string what;
};

[[noreturn]] void Fail(const std::string& what)
{
    throw Fault{what};
}

// Checks both ways, for names too many and names missing. The readers rely on it: after this call,
// at() finds each listed member.
void OnlyMembers(const Json& object, const std::set<std::string>& names, const std::string& where)
{
    if (!object.is_object()) Fail(where + " is not an object");
    for (const auto& item : object.items())
        if (names.count(item.key()) == 0) Fail(where + " has an unknown member \"" + item.key() + "\"");
    for (const std::string& name : names)
        if (!object.contains(name)) Fail(where + " has no \"" + name + "\"");
}

std::uint64_t Number(const Json& object, const char* name, std::uint64_t min, std::uint64_t max,
                     const std::string& where)
{
    const Json& value = object.at(name);
    // The JSON library stores a whole number without a sign as unsigned. So -1 and 1.0 are refused
    // here, as is a number too large for 64 bits, which it stores as floating point.
    if (!value.is_number_unsigned()) Fail(where + "." + name + " is not a whole number of 0 or more");
    const auto number = value.get<std::uint64_t>();
    if (number < min || number > max)
        Fail(where + "." + name + " is " + std::to_string(number) + ", outside " + std::to_string(min) + " to " +
             std::to_string(max));
    return number;
}

bool PlainText(const std::string& text, bool lineBreaks)
{
    for (const char c : text) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would all count
        // as below 0x20 without this cast.
        const auto u = static_cast<unsigned char>(c);
        // Only the line feed is let through; tabs and carriage returns are refused even in the
        // notes.
        if (u == '\n' && lineBreaks) continue;
        if (u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string Text(const Json& object, const char* name, std::size_t maxBytes, const std::string& where,
                 bool lineBreaks = false)
{
    const Json& value = object.at(name);
    if (!value.is_string()) Fail(where + "." + name + " is not a text");
    const auto text = value.get<std::string>();
    // The limit counts bytes, not characters: a Chinese character mostly takes 3 bytes in UTF-8,
    // so 2,000 bytes hold about 666.
    if (text.size() > maxBytes) Fail(where + "." + name + " is longer than " + std::to_string(maxBytes) + " bytes");
    if (!PlainText(text, lineBreaks)) Fail(where + "." + name + " holds a control character");
    return text;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // Must come before the conversions below, as std::stoi throws on text without digits and would
    // accept a sign or leading blanks.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)),
              day = std::stoi(text.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 2000 || month < 1 || month > 12 || day < 1) return false;
    // February gets its 29th day only in leap years: 2024-02-29 passes, while 2100-02-29 does not,
    // as 2100 divides by 100 but not by 400.
    return day <= days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

std::string Date(const Json& object, const char* name, const std::string& where)
{
    const std::string text = Text(object, name, 10, where);
    if (!IsDate(text)) Fail(where + "." + name + " is not a date of the form YYYY-MM-DD");
    return text;
}

std::string FileUrl(const Json& object, const char* name, const std::string& where)
{
    const std::string url = Text(object, name, MaxUrlBytes, where);
    if (!IsRelativeFileUrl(url) && !IsHttpsUrl(url))
        Fail(where + "." + name + " is neither a relative path nor an https URL");
    return url;
}

std::string Sha256Text(const Json& object, const std::string& where)
{
    const std::string text = Text(object, "sha256", 64, where);
    // Text has already refused more than 64 bytes, so the size test here catches the shorter ones.
    if (text.size() != 64 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        Fail(where + ".sha256 is not 64 lower-case hexadecimal digits");
    return text;
}

Release ReadRelease(const Json& object, const std::string& where)
{
    OnlyMembers(object, {"product", "version", "beta", "imageSize", "fileSize", "sha256", "url", "signatureUrl",
                         "date", "security", "notes"},
                where);
    Release release;
    release.product = static_cast<std::uint16_t>(Number(object, "product", 1, 0xFFFF, where));
    release.version = static_cast<std::uint16_t>(Number(object, "version", 0, 0xFFFF, where));
    release.beta = static_cast<std::uint16_t>(Number(object, "beta", 0, 0xFFFF, where));
    release.size = static_cast<std::uint32_t>(Number(object, "imageSize", 1, 16u * 1024 * 1024, where));
    // The bounds depend on the image size, so that is read first. An image of 262,144 bytes allows
    // a file of 262,172 to 1,310,748 bytes. At the largest image the sums still fit into 32 bits.
    release.fileSize = Number(object, "fileSize", 28 + release.size, 28 + release.size + 1024 * 1024, where);
    release.sha256 = Sha256Text(object, where);
    release.url = FileUrl(object, "url", where);
    release.signatureUrl = FileUrl(object, "signatureUrl", where);
    release.date = Date(object, "date", where);
    if (!object.at("security").is_boolean()) Fail(where + ".security is not true or false");
    release.security = object.at("security").get<bool>();
    const Json& notes = object.at("notes");
    OnlyMembers(notes, {"en", "zh"}, where + ".notes");
    release.notesEnglish = Text(notes, "en", MaxNotesBytes, where + ".notes", true);
    release.notesChinese = Text(notes, "zh", MaxNotesBytes, where + ".notes", true);
    return release;
}

Catalogue ReadCatalogue(const Json& root)
{
    OnlyMembers(root, {"format", "serial", "issued", "releases"}, "the catalogue");
    // The range of 1 to 1 makes Number refuse another format before any further member is read.
    if (Number(root, "format", 1, 1, "the catalogue") != 1) Fail("unknown format");
    Catalogue catalogue;
    catalogue.serial = Number(root, "serial", 1, MaxSerial, "the catalogue");
    catalogue.issued = Date(root, "issued", "the catalogue");
    const Json& releases = root.at("releases");
    if (!releases.is_array()) Fail("the catalogue's releases are not a list");
    if (releases.size() > MaxReleases) Fail("the catalogue lists more than " + std::to_string(MaxReleases) + " releases");
    // The three numbers together identify a release, so 105 with beta 0 and 105 with beta 1 may
    // both be listed, but neither twice.
    std::set<std::tuple<int, int, int>> seen;
    for (std::size_t i = 0; i < releases.size(); ++i) {
        Release release = ReadRelease(releases[i], "release " + std::to_string(i + 1));
        if (!seen.insert({release.product, release.version, release.beta}).second)
            Fail("release " + std::to_string(i + 1) + " repeats another's product, version and beta");
        catalogue.releases.push_back(std::move(release));
    }
    return catalogue;
}

}  // namespace

// `catalogue` is assigned only once the whole text has been read, so a failed parse leaves the
// caller's object as it was.
bool ParseCatalogue(std::string_view text, Catalogue& catalogue, std::string& error)
{
    if (text.size() > MaxCatalogueBytes) {
        error = "the catalogue is larger than " + std::to_string(MaxCatalogueBytes) + " bytes";
        return false;
    }
    // Members named twice would be read as the last one: refuse them.
    std::string duplicate;
    // One set of names for each object still open, the innermost last. A name may thus recur in a
    // nested object or in the next release, but not within the same object.
    std::vector<std::set<std::string>> keys;
    const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) keys.emplace_back();
        if (event == Json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        if (event == Json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
            duplicate = parsed.get<std::string>();
        return true;
    };
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    const Json root = Json::parse(text.begin(), text.end(), watch, false);
    if (root.is_discarded()) {
        error = "the catalogue is not well-formed JSON";
        return false;
    }
    if (!duplicate.empty()) {
        error = "the catalogue names \"" + duplicate + "\" twice in one object";
        return false;
    }
    try {
        catalogue = ReadCatalogue(root);
    } catch (const Fault& fault) {
        error = fault.what;
        return false;
    } catch (const Json::exception& fault) {
        error = std::string("the catalogue cannot be read: ") + fault.what();
        return false;
    }
    return true;
}

// The counterpart of ParseCatalogue, with the members in the order written here. The names must
// match those ReadRelease and ReadCatalogue demand, or the parser refuses the result. No limits
// are checked, and dump() throws on text that is not valid UTF-8.
std::string CatalogueText(const Catalogue& catalogue)
{
    nlohmann::ordered_json releases = nlohmann::ordered_json::array();
    for (const Release& r : catalogue.releases) {
        releases.push_back({{"product", r.product}, {"version", r.version}, {"beta", r.beta}, {"imageSize", r.size},
                            {"fileSize", r.fileSize}, {"sha256", r.sha256}, {"url", r.url},
                            {"signatureUrl", r.signatureUrl}, {"date", r.date}, {"security", r.security},
                            {"notes", {{"en", r.notesEnglish}, {"zh", r.notesChinese}}}});
    }
    const nlohmann::ordered_json root = {
        {"format", 1}, {"serial", catalogue.serial}, {"issued", catalogue.issued}, {"releases", releases}};
    return root.dump(2) + "\n";
}
