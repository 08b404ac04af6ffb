/*
 * Builds a catalogue's release list from the .dat files directly inside a folder. ReleasesOfFolder
 * collects and sorts the paths, and ReleaseOfFile takes each one through header and size checks,
 * the signature check, the hash and the optional facts file. The first file that fails ends the
 * run. Releases found before it stay in the caller's vector, so that vector counts only when the
 * result is true.
 */
#include "cli/CatalogueMake.h"

#include <algorithm>
#include <filesystem>

#include "catalogue/Sha256.h"
#include "image/FirmwareFormat.h"
#include "net/CacheFiles.h"
#include "system/Utf8Path.h"
#include "trust/SignatureCheck.h"

namespace fs = std::filesystem;

namespace {

// A view and not a copy: the string must outlive the span and stay unchanged meanwhile.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Trimmed(std::string text)
{
    // Carriage return counts as blank, so files with Windows line ends read the same.
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Puts the line break between lines and not after them: "a" and then "b" give "a\nb".
void AddLine(std::string& notes, const std::string& line)
{
    notes += (notes.empty() ? "" : "\n") + line;
}

// NAME.dat.release's lines into the release; false with why.
bool ReadReleaseFacts(const std::string& text, const std::string& origin, Release& release, std::string& error)
{
    std::size_t start = 0, number = 0;
    while (start < text.size()) {
        // A last line without a line break gives npos, which min cuts to the text's size; start
        // then passes the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank lines and # lines are skipped, so the number in an error matches
        // the line in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        // Only the first = splits, so "en = a=b" has the value "a=b". Without any =, the whole
        // line becomes the name and the value is empty; that is why the branches below test
        // equals, except security, whose value must be yes or no anyway.
        const std::string name = Trimmed(line.substr(0, equals)), value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
        if (name == "date" && equals != std::string::npos) release.date = value;
        else if (name == "security" && (value == "yes" || value == "no")) release.security = value == "yes";
        else if (name == "en" && equals != std::string::npos) AddLine(release.notesEnglish, value);
        else if (name == "zh" && equals != std::string::npos) AddLine(release.notesChinese, value);
        else {
            error = origin + ":" + std::to_string(number) + ": not \"date =\", \"security = yes|no\", \"en =\" or \"zh =\"";
            return false;
        }
    }
    return true;
}

bool ReleaseOfFile(const fs::path& file, const std::vector<MinisignPublicKey>& keys, const std::string& issued,
                   Release& release, std::string& error)
{
    const std::string path = Utf8FromPath(file), name = Utf8FromPath(file.filename());
    const auto bytes = ReadCacheFile(path, 28ull + 17 * 1024 * 1024);
    const auto header = bytes ? ParseFirmwareHeader(Bytes(*bytes)) : std::nullopt;
    // Up to 1 MiB may follow the image: with an image of 2097152 bytes, a file of up to 3145756
    // bytes passes. The ull makes the sum 64 bits wide, so a huge size in the header cannot wrap
    // it.
    if (!header || !HoldsWholeImage(*header, bytes->size()) || header->imageSize() == 0 ||
        bytes->size() > 28ull + header->imageSize() + 1024 * 1024) {
        error = name + " is not a whole firmware file";
        return false;
    }
    const auto signature = ReadCacheFile(path + ".minisig", 4096);
    const std::span<const std::uint8_t> parts[] = {Bytes(*bytes)};
    const SignatureVerdict verdict = CheckSignature(parts, signature ? *signature : "", keys);
    // The verdict counts only when a signature file was read; without one, the message names the
    // absent file instead of the verdict's state.
    if (!signature || verdict.state != SignatureState::Valid) {
        error = name + " is refused: " + (signature ? SignatureStateName(verdict.state) : "no " + name + ".minisig");
        return false;
    }
    Sha256 hash;
    // Hashes the very bytes whose signature was just checked; the file is not read a second time.
    hash.Add(Bytes(*bytes));
    release.product = static_cast<std::uint16_t>(header->filePid() & 0xFFFF);
    release.version = header->version();
    release.beta = header->beta();
    // size is the image alone, while fileSize is everything in the file.
    release.size = header->imageSize();
    release.fileSize = bytes->size();
    release.sha256 = HexDigest(hash.Digest().value_or(std::array<std::uint8_t, 32>{}));
    // Bare file names, so the maker's folder path does not get into the catalogue.
    release.url = name;
    release.signatureUrl = name + ".minisig";
    // Set before the facts are read, so that a date line there replaces it.
    release.date = issued;
    const auto facts = ReadCacheFile(path + ".release", 64 * 1024);
    return !facts || ReadReleaseFacts(*facts, name + ".release", release, error);
}

}  // namespace

bool ReleasesOfFolder(const std::string& folder, const std::vector<MinisignPublicKey>& keys,
                      const std::string& issued, std::vector<Release>& releases, std::string& error)
{
    std::vector<fs::path> files;
    std::error_code code;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and the test below reports it. NAME.dat.minisig and NAME.dat.release are
    // passed over, as their extensions are .minisig and .release.
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder), code))
        if (entry.is_regular_file() && entry.path().extension() == ".dat") files.push_back(entry.path());
    if (code) {
        error = "cannot read " + folder + ": " + code.message();
        return false;
    }
    // Directory order is unspecified. Sorting keeps the catalogue's order, and which bad file is
    // reported first, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        Release release;
        if (!ReleaseOfFile(file, keys, issued, release, error)) return false;
        releases.push_back(release);
    }
    // A folder without firmware files is a failure, so no catalogue without releases gets written.
    if (releases.empty()) error = "no .dat files in " + folder;
    return !releases.empty();
}
