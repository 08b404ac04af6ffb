/*
 * Settles on one catalogue address by asking the policy, then the user's setting, then the
 * built-in URL, and pairs the answer with words on where it came from. An empty url in the result
 * is the sign for "none".
 */
#include "catalogue/CatalogueSource.h"

#include "catalogue/CatalogueUrl.h"

CatalogueSource ChooseCatalogueSource(const TrustPolicy& policy, const std::string& userUrl)
{
    if (!policy.allowOnlineCatalogue.value)
        return {"", "none: AllowOnlineCatalogue is no (" + policy.allowOnlineCatalogue.source + ")"};
    if (policy.catalogueUrl.damaged) return {"", "none: CatalogueUrl is damaged (" + policy.catalogueUrl.source + ")"};
    if (!policy.catalogueUrl.value.empty())
        return {policy.catalogueUrl.value, "policy (" + policy.catalogueUrl.source + ")"};
    if (!userUrl.empty()) {
        // A setting that is present but unusable ends here with its reason; it does not fall
        // through to the built-in URL.
        if (IsHttpsUrl(userUrl)) return {userUrl, "your setting CORVANE_CATALOGUE_URL"};
        return {"", "none: CORVANE_CATALOGUE_URL is not an https URL"};
    }
    const std::string builtIn = BuiltInCatalogueUrl();
    if (!builtIn.empty()) return {builtIn, "built in"};
    return {"", "none: this build names no catalogue"};
}
