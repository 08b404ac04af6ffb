/*
 * Gets a command its firmware catalogue and shortens release notes for display. The source is
 * chosen first; only a non-empty URL leads on to the network settings, the fetcher and the
 * refresh. Problems are printed here but not returned as a status, so a caller must look at
 * state.catalogue before using it.
 */
#include "cli/CatalogueAccess.h"

#include "cli/PrintError.h"
#include "net/NetSettings.h"
#include "net/SystemHttpFetcher.h"
#include "system/Environment.h"
#include "texts/UiLanguage.h"

CommandCatalogue LoadCatalogueForCommand(const FirmwareTrust& trust)
{
    CommandCatalogue loaded;
    loaded.source = ChooseCatalogueSource(trust.policy, EnvironmentText("CORVANE_CATALOGUE_URL"));
    // Without a URL, origin holds the reason. Returning here leaves fetcher null and cacheFolder
    // empty.
    if (loaded.source.url.empty()) {
        PrintError("catalogue: " + loaded.source.origin);
        return loaded;
    }
    loaded.cacheFolder = UserCacheFolder();
    const NetSettings net = SystemNetSettings();
    loaded.fetcher = MakeSystemHttpFetcher(UserAgentText(CORVANE_VERSION), net.limits, net.extraCaFile);
    loaded.state = RefreshCatalogue(*loaded.fetcher, trust.keys, loaded.source.url, loaded.cacheFolder);
    if (!loaded.state.problem.empty()) PrintError("catalogue: " + loaded.state.problem);
    if (!loaded.state.problem.empty() && loaded.state.catalogue)
        PrintError("catalogue: going on with the one cached (serial " + std::to_string(loaded.state.catalogue->serial) + ")");
    if (!loaded.state.catalogue && !loaded.state.problem.empty()) PrintError("catalogue: none to go on with");
    return loaded;
}

std::string NotesSummary(const Release& release, std::uint16_t uiLanguage)
{
    const std::string& notes = uiLanguage == kLangChineseSimplified ? release.notesChinese : release.notesEnglish;
    // Notes without a line break come back whole, because find then gives npos.
    return notes.substr(0, notes.find('\n'));
}
