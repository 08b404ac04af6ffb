// catalogue.json read strictly, its URLs, and which release a device is offered.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/CatalogueParser.h"
#include "catalogue/CatalogueUrl.h"
#include "catalogue/ReleaseChoice.h"

namespace {

// Reads the seed anew at each call, so a test may edit its copy freely. A file that cannot be
// opened gives an empty string, which shows up later as a failed expectation.
std::string Seed()
{
    std::ifstream in(CORVANE_CATALOGUE_SEED);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes the first occurrence only, so `from` must pick out the right release when both have such
// a member. A fragment missing from the text fails the test here; otherwise a changed seed would
// leave a case testing an unedited catalogue.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CatalogueParser, ReadsEveryFieldOfAWholeCatalogue)
{
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(ParseCatalogue(Seed(), catalogue, error)) << error;
    EXPECT_EQ(catalogue.serial, 7u);
    EXPECT_EQ(catalogue.issued, "2027-01-02");
    ASSERT_EQ(catalogue.releases.size(), 2u);
    const Release& first = catalogue.releases[0];
    // 0x7a11 is the 31249 that the seed writes in decimal.
    EXPECT_EQ(first.product, 0x7a11);
    EXPECT_EQ(first.VersionWord(), 107u);
    EXPECT_EQ(first.size, 6000u);
    EXPECT_EQ(first.fileSize, 6031u);
    EXPECT_EQ(first.url, "keyboard-1.07.dat");
    EXPECT_TRUE(first.security);
    EXPECT_EQ(first.notesEnglish, "Fixes a fault in the pairing.\nFaster wake-up.");
    EXPECT_EQ(first.notesChinese, "修复配对问题。");
    // The version word keeps the beta above the low 16 bits: 1.05 beta 2 is 105 + 2 * 65536 =
    // 131177.
    EXPECT_EQ(catalogue.releases[1].VersionWord(), 105u | 2u << 16);
    // Written out and read again, it is the same catalogue.
    Catalogue again;
    ASSERT_TRUE(ParseCatalogue(CatalogueText(catalogue), again, error)) << error;
    EXPECT_EQ(CatalogueText(again), CatalogueText(catalogue));
}

TEST(CatalogueParser, RefusesWhatIsNotStrictlyACatalogue)
{
    // Each case makes one edit to the valid seed, so that the refusal comes from that edit.
    // `error` is a fragment to be found in the message; an empty one marks the duplicate release,
    // which needs a second edit below.
    const struct {
        std::string from, to, error;
    } cases[] = {
        {"\"serial\": 7", "\"serial\": \"7\"", "the catalogue.serial is not a whole number"},
        {"\"serial\": 7", "\"serial\": 7.0", "the catalogue.serial is not a whole number"},
        {"\"serial\": 7", "\"serial\": -7", "the catalogue.serial is not a whole number"},
        {"\"serial\": 7", "\"serial\": 0", "the catalogue.serial is 0, outside 1"},
        {"\"serial\": 7", "\"serial\": 7, \"serial\": 8", "names \"serial\" twice"},
        {"\"serial\": 7,", "", "the catalogue has no \"serial\""},
        {"\"format\": 1", "\"format\": 2", "format is 2, outside 1 to 1"},
        {"\"issued\": \"2027-01-02\"", "\"issued\": \"2027-02-29\"", "issued is not a date"},
        {"\"issued\": \"2027-01-02\"", "\"issued\": \"2027-1-2\"", "issued is not a date"},
        {"\"product\": 31249", "\"product\": 70000", "release 1.product is 70000"},
        {"\"version\": 107", "\"version\": true", "release 1.version is not a whole number"},
        {"\"imageSize\": 6000", "\"imageSize\": 0", "release 1.imageSize is 0"},
        {"\"fileSize\": 6031", "\"fileSize\": 6027", "release 1.fileSize is 6027"},
        {"\"sha256\": \"0d5a", "\"sha256\": \"0D5A", "release 1.sha256 is not 64 lower-case"},
        {"\"url\": \"keyboard-1.07.dat\"", "\"url\": \"../keyboard-1.07.dat\"", "release 1.url is neither"},
        {"\"url\": \"keyboard-1.07.dat\"", "\"url\": \"http://example.com/k.dat\"", "release 1.url is neither"},
        {"\"url\": \"keyboard-1.07.dat\"", "\"url\": \"https://user@example.com/k.dat\"", "release 1.url is neither"},
        {"\"url\": \"keyboard-1.07.dat\"", "\"url\": \"/keyboard-1.07.dat\"", "release 1.url is neither"},
        {"\"security\": true", "\"security\": 1", "release 1.security is not true or false"},
        {"\"security\": true", "\"security\": true, \"extra\": 1", "release 1 has an unknown member \"extra\""},
        {"\"zh\": \"修复配对问题。\"", "\"zh\": \"a\\u0007b\"", "release 1.notes.zh holds a control character"},
        {"\"zh\": \"修复配对问题。\"", "\"fr\": \"x\"", "release 1.notes has an unknown member \"fr\""},
        {"\"version\": 105,\n      \"beta\": 2", "\"version\": 107,\n      \"beta\": 0", ""},
        {"\"releases\": [", "\"releases\": {\"a\": [", "not well-formed"},
    };
    for (const auto& c : cases) {
        std::string text = Replaced(Seed(), c.from, c.to);
        // The edit so far gives the second release version 107 and beta 0; with its product
        // changed from 31255 to 31249 as well, all three match the first release. Either edit
        // alone would leave two distinct releases.
        if (c.error.empty()) text = Replaced(text, "\"product\": 31255", "\"product\": 31249");
        Catalogue catalogue;
        // A value the seed does not hold: were the parser to store the serial it read before
        // finding the error, the check at the end of the loop would see it.
        catalogue.serial = 99;
        std::string error;
        EXPECT_FALSE(ParseCatalogue(text, catalogue, error)) << c.to;
        EXPECT_NE(error.find(c.error.empty() ? "repeats another's product, version and beta" : c.error),
                  std::string::npos)
            << c.to << ": " << error;
        EXPECT_EQ(catalogue.serial, 99u) << "left as it was";
    }
    std::string error;
    Catalogue catalogue;
    // One byte over the limit, the smallest size that is too large.
    EXPECT_FALSE(ParseCatalogue(std::string(MaxCatalogueBytes + 1, ' '), catalogue, error));
    // Neither FF nor FE can occur anywhere in UTF-8.
    EXPECT_FALSE(ParseCatalogue("\xff\xfe", catalogue, error));
}

TEST(CatalogueUrl, ResolvesRelativeFilesBesideTheCatalogueAndKeepsToHttps)
{
    // An empty `resolved` means the reference is refused. Otherwise a relative one replaces the
    // base's query and whatever follows its last slash: /kb/catalogue.json?x=1 with sub/k.dat
    // gives /kb/sub/k.dat. A base with no path gets the slash it lacks.
    const struct {
        std::string base, reference, resolved;
    } cases[] = {
        {"https://fw.example.com/kb/catalogue.json", "k-1.07.dat", "https://fw.example.com/kb/k-1.07.dat"},
        {"https://fw.example.com/kb/catalogue.json?x=1", "sub/k.dat", "https://fw.example.com/kb/sub/k.dat"},
        {"https://fw.example.com", "k.dat", "https://fw.example.com/k.dat"},
        {"https://fw.example.com/kb/catalogue.json", "https://cdn.example.net/k.dat", "https://cdn.example.net/k.dat"},
        {"https://fw.example.com/kb/catalogue.json", "http://cdn.example.net/k.dat", ""},
        {"https://fw.example.com/kb/catalogue.json", "../k.dat", ""},
        {"https://fw.example.com/kb/catalogue.json", "a/./k.dat", ""},
        {"https://fw.example.com/kb/catalogue.json", "//evil.example/k.dat", ""},
        {"https://fw.example.com/kb/catalogue.json", "k.dat#x", ""},
        {"http://fw.example.com/kb/catalogue.json", "k.dat", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.reference), c.resolved) << c.reference;
    EXPECT_FALSE(IsHttpsUrl("https://a b/c"));
    EXPECT_FALSE(IsHttpsUrl("https:///c"));
    EXPECT_TRUE(IsHttpsUrl("https://127.0.0.1:8443/c/catalogue.json"));
}

Release At(std::uint16_t product, std::uint16_t version, std::uint16_t beta, bool security = false)
{
    Release release;
    release.product = product;
    release.version = version;
    release.beta = beta;
    release.security = security;
    return release;
}

TEST(ReleaseChoice, OffersTheNewestReleaseNewerThanTheDeviceAndNeverAnOlderOne)
{
    Catalogue catalogue;
    // The newest version is a beta and the security release is not the one offered, so neither the
    // highest number nor the offered release's own flag is enough to answer. 1.20 belongs to
    // another product.
    catalogue.releases = {At(0x7a11, 105, 0), At(0x7a11, 107, 0), At(0x7a11, 108, 1), At(0x7a11, 106, 0, true),
                          At(0x7a17, 120, 0)};
    // A device at 0 or 105 is offered 107, which is not itself marked security, yet `security` is
    // true because 106, passed on the way, is. At 106 the device has that release already.
    const struct {
        std::uint32_t device;
        std::optional<std::uint32_t> offered;
        bool security;
    } cases[] = {
        {0, 107, true}, {105, 107, true}, {106, 107, false}, {107, std::nullopt, false},
        {108 | 1u << 16, std::nullopt, false},  // a beta of 1.08 is newer than 1.07
        {107 | 3u << 16, 107, false},            // 1.07 itself is newer than its beta 3
        {200, std::nullopt, false},
    };
    // As plain numbers the word of 1.07 beta 3, 196715, exceeds 107, so the order cannot be that
    // of the raw words.
    for (const auto& c : cases) {
        const auto newest = NewestReleaseFor(catalogue, 0x7a11, c.device);
        EXPECT_EQ(newest ? std::optional<std::uint32_t>(newest->VersionWord()) : std::nullopt, c.offered) << c.device;
        EXPECT_EQ(FixesSecurityFault(catalogue, 0x7a11, c.device), c.security) << c.device;
    }
    // By version, an older one (or a beta) is there for the asking.
    ASSERT_TRUE(ReleaseAt(catalogue, 0x7a11, 105));
    // The beta that was not offered above is found when its exact word is asked for.
    EXPECT_TRUE(ReleaseAt(catalogue, 0x7a11, 108 | 1u << 16));
    // Version 105 exists, but only for 0x7a11.
    EXPECT_FALSE(ReleaseAt(catalogue, 0x7a17, 105));
}

}  // namespace
