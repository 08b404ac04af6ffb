// A release's .dat from the catalogue's server: nothing of it is kept, and
// nothing reaches a device, until its size, its SHA-256, its header and its
// signature all hold.
#include "catalogue/CatalogueUrl.h"
#include "catalogue/OnlineCatalogue.h"
#include "catalogue/Sha256.h"
#include "image/FirmwareFormat.h"
#include "net/CacheFiles.h"
#include "trust/SignatureCheck.h"

namespace {

// A view into `text`, not a copy: the string must outlive the span and stay unchanged while it is
// used.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

DownloadResult Failed(std::string problem)
{
    DownloadResult result;
    result.problem = std::move(problem);
    return result;
}

// For a body that arrived but is not acceptable; Failed alone, with `refused` left false, covers
// URLs, transfers and cache writes that did not work.
DownloadResult Refused(const std::string& problem)
{
    DownloadResult result = Failed("the downloaded firmware file was refused: " + problem);
    result.refused = true;
    return result;
}

// Why the body is not the release's file; empty when it is.
std::string FileProblem(const std::string& body, const Release& release)
{
    // The cheap size comparisons come before the hash, and give a cut-off file its own message
    // instead of a bare hash mismatch.
    if (body.size() < release.fileSize)
        return "it is cut off (" + std::to_string(body.size()) + " of " + std::to_string(release.fileSize) + " bytes)";
    if (body.size() > release.fileSize) return "it is larger than the catalogue announces";
    Sha256 hash;
    hash.Add(Bytes(body));
    const auto digest = hash.Digest();
    // A digest that libgcrypt could not give counts as a mismatch, so a file is not accepted
    // unhashed.
    if (!digest || HexDigest(*digest) != release.sha256) return "its SHA-256 differs from the catalogue's";
    const auto header = ParseFirmwareHeader(Bytes(body));
    // The header must agree with the catalogue entry on version, beta, product and image size.
    // Just the low 16 bits of filePid are compared, as Release holds the product in that form.
    if (!header || header->version() != release.version || header->beta() != release.beta ||
        (header->filePid() & 0xFFFF) != release.product || header->imageSize() != release.size ||
        !HoldsWholeImage(*header, body.size()))
        return "its header does not name the catalogue's release";
    return {};
}

// Product, version and beta make the name, so different releases do not overwrite each other:
// product 0x7a11, version 7, beta 0 gives "7a11-7-0.dat".
std::string CacheName(const Release& release)
{
    char name[64];
    std::snprintf(name, sizeof name, "%04x-%u-%u.dat", release.product, release.version, release.beta);
    return name;
}

// The release already in the cache, whole and still valid: no download.
bool AlreadyCached(const DownloadResult& paths, const std::vector<MinisignPublicKey>& trusted, const Release& release)
{
    const auto body = ReadCacheFile(paths.firmwarePath, release.fileSize);
    const auto signature = ReadCacheFile(paths.signaturePath, MaxSignatureBytes);
    if (!body || !signature || !FileProblem(*body, release).empty()) return false;
    // The signature is checked again on each use against the keys trusted now, so a cached file
    // whose key has since been dropped from `trusted` is not accepted.
    const std::span<const std::uint8_t> parts[] = {Bytes(*body)};
    return CheckSignature(parts, *signature, trusted).state == SignatureState::Valid;
}

}  // namespace

// Tries the cache, then fetches and checks the file, then its signature, and writes to the cache
// last. Both URLs must resolve before even the cache is consulted.
DownloadResult DownloadRelease(HttpFetcher& fetcher, const std::vector<MinisignPublicKey>& trusted,
                               const std::string& baseUrl, const Release& release, const std::string& cacheFolder)
{
    const std::string fileUrl = ResolveUrl(baseUrl, release.url);
    const std::string signatureUrl = ResolveUrl(baseUrl, release.signatureUrl);
    if (fileUrl.empty() || signatureUrl.empty()) return Failed("the catalogue's URL for the file cannot be used");
    DownloadResult cached;
    cached.firmwarePath = cacheFolder + "/firmware/" + CacheName(release);
    cached.signaturePath = cached.firmwarePath + ".minisig";
    // The paths are filled in first because AlreadyCached reads them from `cached`. When it says
    // no, `cached` is dropped and a new result is built after the download.
    cached.ok = AlreadyCached(cached, trusted, release);
    if (cached.ok) return cached;
    // The announced size is also the limit for the transfer, so a longer body ends as TooLarge
    // instead of being read to its end.
    const FetchResult file = fetcher.Get({fileUrl, release.fileSize, "", ""});
    if (file.status == FetchStatus::TooLarge) return Refused("it is larger than the catalogue announces");
    if (file.status == FetchStatus::CutOff) return Refused("it is cut off (the connection ended early)");
    if (file.status != FetchStatus::Ok) return Failed("the firmware file could not be downloaded: " + FetchStatusText(file));
    // Checked before the signature is requested: a body that is already wrong costs no second
    // request.
    const std::string problem = FileProblem(file.body, release);
    if (!problem.empty()) return Refused(problem);
    const FetchResult signature = fetcher.Get({signatureUrl, MaxSignatureBytes, "", ""});
    if (signature.status != FetchStatus::Ok)
        return Failed("the firmware file's signature could not be downloaded: " + FetchStatusText(signature));
    const std::span<const std::uint8_t> parts[] = {Bytes(file.body)};
    const SignatureVerdict verdict = CheckSignature(parts, signature.body, trusted);
    if (verdict.state != SignatureState::Valid)
        return Refused(std::string("its signature: ") + SignatureStateName(verdict.state));
    const std::string folder = cacheFolder + "/firmware";
    DownloadResult result;
    result.firmwarePath = folder + "/" + CacheName(release);
    result.signaturePath = result.firmwarePath + ".minisig";
    std::string error;
    // The old signature goes first and the new one is written last. If the work stops in between,
    // the file has no signature beside it and AlreadyCached turns it down.
    RemoveCacheFile(result.signaturePath);
    if (!MakeCacheFolder(folder, error) || !WriteCacheFile(result.firmwarePath, file.body, error) ||
        !WriteCacheFile(result.signaturePath, signature.body, error)) {
        // Reached when any of the three steps failed; the firmware file is taken away so that it
        // does not stay behind without its signature.
        RemoveCacheFile(result.firmwarePath);
        return Failed(error);
    }
    result.ok = true;
    return result;
}
