// catalogue.json as whatever bytes a server (or a mirror gone wrong) sends:
// the parser must take only whole catalogues within their limits, and what
// it takes must read back the same when written out again.
#include <string_view>

#include "catalogue/CatalogueParser.h"
#include "catalogue/CatalogueUrl.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Catalogue catalogue;
    std::string error;
    if (!ParseCatalogue(text, catalogue, error)) {
        FUZZ_CHECK(!error.empty());
    } else {
        FUZZ_CHECK(catalogue.serial >= 1 && catalogue.serial <= MaxSerial);
        FUZZ_CHECK(catalogue.releases.size() <= MaxReleases);
        for (const Release& release : catalogue.releases) {
            FUZZ_CHECK(release.sha256.size() == 64);
            FUZZ_CHECK(release.fileSize >= 28u + release.size);
            FUZZ_CHECK(IsRelativeFileUrl(release.url) || IsHttpsUrl(release.url));
            FUZZ_CHECK(!ResolveUrl("https://example.com/fw/catalogue.json", release.url).empty());
            FUZZ_CHECK(release.notesEnglish.size() <= MaxNotesBytes && release.notesChinese.size() <= MaxNotesBytes);
        }
        Catalogue again;
        FUZZ_CHECK(ParseCatalogue(CatalogueText(catalogue), again, error));
        FUZZ_CHECK(CatalogueText(again) == CatalogueText(catalogue));
    }
    // The input as a URL: a resolved one is always an https URL.
    const std::string resolved = ResolveUrl("https://example.com/a/catalogue.json", text);
    FUZZ_CHECK(resolved.empty() || IsHttpsUrl(resolved));
    return 0;
}
