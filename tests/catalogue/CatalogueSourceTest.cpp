// Where the catalogue is: the administrator's policy first, then the user's
// own setting, then the build's; and policy.conf's two catalogue lines.
#include <gtest/gtest.h>

#include "catalogue/CatalogueSource.h"

namespace {

TEST(CatalogueSource, ThePolicyDecidesThenTheUserThenTheBuild)
{
    // A source that is refused does not hand over to the next: a damaged policy or a plain http
    // user URL ends with an empty `url` and an origin starting with "none:". `problems` counts
    // what is wrong in the policy only, so a bad user setting leaves it at 0.
    const struct {
        const char* policyText;
        std::string userUrl;
        std::string url;
        const char* origin;
        std::size_t problems;
    } cases[] = {
        {"", "", "", "none: this build names no catalogue", 0},
        {"", "https://own.example.com/catalogue.json", "https://own.example.com/catalogue.json",
         "your setting CORVANE_CATALOGUE_URL", 0},
        {"", "http://own.example.com/catalogue.json", "", "none: CORVANE_CATALOGUE_URL is not an https URL", 0},
        {"CatalogueUrl = https://mirror.corp.example/fw/catalogue.json\n", "https://own.example.com/catalogue.json",
         "https://mirror.corp.example/fw/catalogue.json", "policy (policy.conf:1)", 0},
        {"AllowOnlineCatalogue = no\nCatalogueUrl = https://mirror.corp.example/c.json\n",
         "https://own.example.com/catalogue.json", "", "none: AllowOnlineCatalogue is no (policy.conf:1)", 0},
        // Unreadable: the safe reading keeps the tool offline, and it is reported.
        {"AllowOnlineCatalogue = sometimes\n", "https://own.example.com/c.json", "",
         "none: AllowOnlineCatalogue is no (policy.conf:1 (damaged: safe reading))", 1},
        {"CatalogueUrl = http://mirror.corp.example/c.json\n", "https://own.example.com/c.json", "",
         "none: CatalogueUrl is damaged (policy.conf:1 (damaged: no online catalogue))", 1},
        {"CatalogueUrl\n", "https://own.example.com/c.json", "",
         "none: CatalogueUrl is damaged (policy.conf:1 (damaged: no online catalogue))", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policyText);
        // Made anew in each round, so that problems of earlier cases are not counted again.
        TrustPolicy policy;
        // The name given here is what the expected origins cite: policy.conf:1 is this label and
        // the number of the deciding line.
        ReadPolicyText(c.policyText, "policy.conf", policy);
        const CatalogueSource source = ChooseCatalogueSource(policy, c.userUrl);
        EXPECT_EQ(source.url, c.url);
        EXPECT_EQ(source.origin, c.origin);
        EXPECT_EQ(policy.problems.size(), c.problems);
    }
    // The first case rests on this: with no policy and no user URL, only a built-in one could give
    // a non-empty result.
    EXPECT_EQ(BuiltInCatalogueUrl(), "") << "the project's own builds name no catalogue";
}

}  // namespace
