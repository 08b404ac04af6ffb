/*
 * Runs the whole online search for the dialog: choose the source, refresh the catalogue, pick a
 * release, download it. Both network steps go through one CancellableFetcher, so a single flag can
 * end either. They also share the user's cache folder and the trusted keys. Problems are collected
 * in `notes` while the caller gets either a complete offer or nothing.
 */
#include "catalogue/OfferFinder.h"

#include "catalogue/CatalogueSource.h"
#include "catalogue/OnlineCatalogue.h"
#include "catalogue/ReleaseChoice.h"
#include "net/NetSettings.h"
#include "net/SystemHttpFetcher.h"
#include "system/Environment.h"
#include "texts/UiLanguage.h"

namespace {

// The same fetcher, with the window's cancel flag on every request.
class CancellableFetcher : public HttpFetcher {
public:
    // Keeps a reference and a pointer without owning them: the inner fetcher and the flag must
    // both outlive this object.
    CancellableFetcher(HttpFetcher& inner, const std::atomic<bool>* cancelled) : m_inner(inner), m_cancelled(cancelled) {}
    FetchResult Get(const FetchRequest& request) override
    {
        // The request is const and belongs to the caller, so the flag is set on a copy.
        FetchRequest withCancel = request;
        withCancel.cancelled = m_cancelled;
        return m_inner.Get(withCancel);
    }

private:
    HttpFetcher& m_inner;
    const std::atomic<bool>* m_cancelled;
};

}  // namespace

std::optional<OfferedRelease> FindOfferedRelease(const FirmwareTrust& trust, const std::vector<DeviceVersion>& devices,
                                                 std::uint16_t uiLanguage, const std::atomic<bool>* cancelled,
                                                 std::vector<std::string>& notes)
{
    const CatalogueSource source = ChooseCatalogueSource(trust.policy, EnvironmentText("CORVANE_CATALOGUE_URL"));
    // Without a device there is nothing to compare against, so the network is left alone.
    if (source.url.empty() || devices.empty()) return std::nullopt;
    const NetSettings net = SystemNetSettings();
    const auto system = MakeSystemHttpFetcher(UserAgentText(CORVANE_VERSION), net.limits, net.extraCaFile);
    CancellableFetcher fetcher(*system, cancelled);
    const std::string cache = UserCacheFolder();
    const CatalogueState state = RefreshCatalogue(fetcher, trust.keys, source.url, cache);
    // A problem does not end the search by itself: after a failed fetch the state may still hold a
    // cached catalogue, which is used below.
    if (!state.problem.empty()) notes.push_back("catalogue: " + state.problem);
    if (!state.catalogue) return std::nullopt;
    for (const DeviceVersion& device : devices) {
        const auto release = NewestReleaseFor(*state.catalogue, device.product, device.version);
        if (!release) continue;
        // Relative URLs are taken against state.baseUrl, not source.url, because a cached
        // catalogue may have come from another address.
        const DownloadResult download = DownloadRelease(fetcher, trust.keys, state.baseUrl, *release, cache);
        if (!download.ok) {
            notes.push_back("catalogue: " + download.problem);
            // The first device with a newer release decides the outcome; when its download fails,
            // later devices are not tried.
            return std::nullopt;
        }
        const std::string& text = uiLanguage == kLangChineseSimplified ? release->notesChinese : release->notesEnglish;
        // Without a line break find gives npos, and substr then takes the whole text.
        return OfferedRelease{device.product, device.version, release->VersionWord(), download.firmwarePath,
                              download.signaturePath, text.substr(0, text.find('\n'))};
    }
    return std::nullopt;
}
