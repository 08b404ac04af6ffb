/*
 * Builds the texts a user reads about firmware versions and products, and decides whether a
 * recorded text and a shown one mean the same. The builders split their version words or product
 * IDs and pass them through Format, which measures before it writes. The comparison goes the other
 * way: SameShownText tries the cheap matches first, then SameResultText has ReadResult turn each
 * text back into a meaning that no longer depends on the language.
 */
#include "engine/VersionTexts.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "texts/TextTable.h"

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first call.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative size, which becomes an empty string here.
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

namespace {

// The division is done in single precision, as the user has always seen it.
double Hundredths(std::uint16_t version) { return static_cast<double>(static_cast<float>(version) / 100.0f); }

}  // namespace

std::string FormatVersionNumber(std::uint16_t version) { return Format("%.02f", Hundredths(version)); }

std::string ConfirmationText(const std::string& firmwareVersionLabel, std::uint32_t fileVersionWord,
                             const std::string& currentIsLabel, std::uint32_t deviceVersionWord)
{
    // The low half of a version word is the version in hundredths, the high half the beta number:
    // 0x00030069 reads as 1.05 beta:3.
    const auto vf = static_cast<std::uint16_t>(fileVersionWord);
    const auto bf = static_cast<std::uint16_t>(fileVersionWord >> 16);
    const auto vd = static_cast<std::uint16_t>(deviceVersionWord);
    const auto bd = static_cast<std::uint16_t>(deviceVersionWord >> 16);
    const char* t18 = firmwareVersionLabel.c_str();
    const char* t15 = currentIsLabel.c_str();
    if (bf != 0 && bd != 0)
        return Format("%s %.02f beta:%d %s %.02f beta:%d \n", t18, Hundredths(vf), bf, t15, Hundredths(vd), bd);
    if (bd != 0)
        return Format("%s %.02f %s %.02f beta:%d \n", t18, Hundredths(vf), t15, Hundredths(vd), bd);
    if (bf != 0)
        return Format("%s %.02f beta:%d %s %.02f \n", t18, Hundredths(vf), bf, t15, Hundredths(vd));
    return Format("%s %.02f %s %.02f \n", t18, Hundredths(vf), t15, Hundredths(vd));
}

std::string NotSupportedText(std::uint32_t filePid, const std::vector<std::uint16_t>& attachedPids)
{
    std::string text = Format("The firmware is not supported \nfilePid:%x \n", filePid);
    // The text so far goes in as an argument, never as the format, so a percent sign in it stays
    // plain text.
    for (std::uint16_t pid : attachedPids) text = Format("%sfind pid:%x \n", text.c_str(), pid);
    return text;
}

namespace {

struct ResultMeaning {
    int index = TextUpdateFailed;
    unsigned reported = 0;
    unsigned file = 0;
    // Two failures are equal only when both of their numbers agree as well.
    bool operator==(const ResultMeaning&) const = default;
};

// What a result text says, in whichever language it was shown.
std::optional<ResultMeaning> ReadResult(const std::string& text)
{
    for (const std::uint16_t language : {kLangChineseSimplified, kLangEnglishUS}) {
        for (const int index : {TextUpdateSucceeded, TextBeginRefused})
            if (text == LoadText(language, index)) return ResultMeaning{index, 0, 0};
        ResultMeaning meaning;
        int consumed = -1;
        // %n stores how far the scan got without adding to the count of 2. It stays -1 when the
        // wording after the numbers differs, and comparing it with the text's size rejects
        // trailing characters.
        const std::string format = LoadText(language, TextUpdateFailed) + "%n";
        if (std::sscanf(text.c_str(), format.c_str(), &meaning.reported, &meaning.file, &consumed) == 2 &&
            consumed == static_cast<int>(text.size()))
            return meaning;
    }
    return std::nullopt;
}

}  // namespace

// Not symmetric: only the shown text may be longer. The recorded one must end in a newline for
// that, so "1.0" is not taken for the start of "1.05".
bool SameShownText(const std::string& recorded, const std::string& shown)
{
    if (recorded == shown) return true;
    // Lines added after the recorded ones (the confirmation's second line).
    if (!recorded.empty() && recorded.back() == '\n' && shown.starts_with(recorded)) return true;
    return SameResultText(recorded, shown);
}

bool SameResultText(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    const std::optional<ResultMeaning> first = ReadResult(a);
    // If neither text is a result, two empty readings would compare equal, hence the test of
    // first.
    return first && first == ReadResult(b);
}
