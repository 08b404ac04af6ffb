/*
 * Brings the catalogue up to date and falls back to the cached copy when the server's answer
 * cannot be used. RefreshCatalogue loads and rechecks the cache, asks the server, fetches the
 * signature and has CheckCatalogue judge both against the highest serial seen. What passes is
 * stored for the next run. The order of writes in Store matters, because LoadCached accepts a
 * catalogue only with its signature and meta file beside it.
 */
#include "catalogue/OnlineCatalogue.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/CatalogueCheck.h"
#include "net/CacheFiles.h"

namespace {

// The three texts are filled only together with `catalogue`; with no usable cache all of them stay
// empty.
struct CachedCatalogue {
    std::optional<Catalogue> catalogue;
    std::string url, etag, lastModified;
};

std::string Line(const std::string& text, int index)
{
    std::size_t start = 0;
    for (int i = 0; i < index && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start >= text.size()) return {};
    return text.substr(start, text.find('\n', start) - start);
}

// The cached catalogue, checked again: a cache is only a file on disk.
CachedCatalogue LoadCached(const std::vector<MinisignPublicKey>& trusted, const std::string& folder)
{
    CachedCatalogue cached;
    const auto json = ReadCacheFile(folder + "/catalogue.json", MaxCatalogueBytes);
    const auto signature = ReadCacheFile(folder + "/catalogue.json.minisig", MaxSignatureBytes);
    const auto meta = ReadCacheFile(folder + "/catalogue.meta", 8192);
    if (!json || !signature || !meta) return cached;
    // The 0 stands where RefreshCatalogue passes the highest serial seen: the stored copy is not
    // measured against an earlier one.
    CatalogueVerdict verdict = CheckCatalogue(*json, *signature, trusted, 0);
    if (verdict.refusal != CatalogueRefusal::None) return cached;
    cached.catalogue = std::move(verdict.catalogue);
    cached.url = Line(*meta, 0);
    cached.etag = Line(*meta, 1);
    cached.lastModified = Line(*meta, 2);
    return cached;
}

// The meta file is read back by line number, so a line break inside a header value would push the
// later values out of place.
bool NoLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

// The highest serial believed, kept apart from the catalogue and written
// first: a cache whose catalogue was cut off or removed still knows it.
std::uint64_t SeenSerial(const std::string& folder)
{
    const auto text = ReadCacheFile(folder + "/catalogue.serial", 32);
    // Strict because strtoull would accept blanks, signs and trailing text. A missing or odd file
    // counts as 0, and the cached catalogue's own serial then still serves as the bound.
    if (!text || text->empty() || text->find_first_not_of("0123456789\n") != std::string::npos) return 0;
    const std::uint64_t serial = std::strtoull(text->c_str(), nullptr, 10);
    return serial <= MaxSerial ? serial : 0;
}

void Store(const std::string& folder, const std::string& url, const FetchResult& json, const std::string& signature,
           std::uint64_t serial)
{
    std::string error;
    if (!MakeCacheFolder(folder, error)) return;
    // The stored serial can only rise here. If it cannot be written, the catalogue is not stored
    // either, so the cache does not get ahead of its serial.
    if (serial > SeenSerial(folder) && !WriteCacheFile(folder + "/catalogue.serial", std::to_string(serial) + "\n", error))
        return;
    const std::string meta = url + "\n" + (NoLineBreak(json.etag) ? json.etag : "") + "\n" +
                             (NoLineBreak(json.lastModified) ? json.lastModified : "") + "\n";
    // The signature last: a catalogue without its own signature beside it does not load.
    RemoveCacheFile(folder + "/catalogue.json.minisig");
    if (WriteCacheFile(folder + "/catalogue.json", json.body, error) &&
        WriteCacheFile(folder + "/catalogue.meta", meta, error))
        WriteCacheFile(folder + "/catalogue.json.minisig", signature, error);
}

// Also used when nothing was cached: `catalogue` is then empty and `problem` says why, though
// fromCache is still true.
CatalogueState FromCache(CachedCatalogue cached, std::string problem)
{
    CatalogueState state;
    state.catalogue = std::move(cached.catalogue);
    state.baseUrl = cached.url;
    state.fromCache = true;
    state.problem = std::move(problem);
    return state;
}

}  // namespace

CatalogueState RefreshCatalogue(HttpFetcher& fetcher, const std::vector<MinisignPublicKey>& trusted,
                                const std::string& url, const std::string& cacheFolder)
{
    CachedCatalogue cached = LoadCached(trusted, cacheFolder);
    FetchRequest request{url, MaxCatalogueBytes, "", ""};
    // ETag and date belong to the URL they came from. Sent to another one, they could draw a "not
    // modified" about a catalogue this cache does not hold.
    if (cached.catalogue && cached.url == url) {
        request.ifNoneMatch = cached.etag;
        request.ifModifiedSince = cached.lastModified;
    }
    const FetchResult json = fetcher.Get(request);
    // A "not modified" with no matching cached copy has nothing to stand on and drops into the
    // failure case below.
    if (json.status == FetchStatus::NotModified && cached.catalogue && cached.url == url)
        return FromCache(std::move(cached), "");
    if (json.status != FetchStatus::Ok)
        return FromCache(std::move(cached), "the catalogue could not be fetched: " + FetchStatusText(json));
    const FetchResult signature = fetcher.Get({url + ".minisig", MaxSignatureBytes, "", ""});
    if (signature.status != FetchStatus::Ok)
        return FromCache(std::move(cached),
                         "the catalogue's signature could not be fetched: " + FetchStatusText(signature));
    // Two records of the same bound, and the higher one counts: with 12 in the cached catalogue
    // and 15 in the serial file, the new catalogue is checked against 15.
    const std::uint64_t seen = std::max(cached.catalogue ? cached.catalogue->serial : 0, SeenSerial(cacheFolder));
    CatalogueVerdict verdict = CheckCatalogue(json.body, signature.body, trusted, seen);
    if (verdict.refusal != CatalogueRefusal::None) return FromCache(std::move(cached), "refused: " + verdict.message);
    // Store reports no failure: a cache that cannot be written costs a fresh fetch next time, but
    // the checked catalogue is still returned.
    Store(cacheFolder, url, json, signature.body, verdict.catalogue.serial);
    CatalogueState state;
    state.catalogue = std::move(verdict.catalogue);
    state.baseUrl = url;
    return state;
}
