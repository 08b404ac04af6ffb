#include "catalogue/CatalogueUrl.h"

#include <cctype>

#include "catalogue/Catalogue.h"

namespace {

bool IsUrlCharacter(char c)
{
    // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and be
    // judged by the wrong bound.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    return c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' && c != '`' && c != '{' && c != '}' &&
           c != '|' && c != '^' && c != '#';
}

bool IsPathCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' ||
           c == '%' || c == '/' || c == '+';
}

}  // namespace

bool IsHttpsUrl(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    if (url.size() > MaxUrlBytes || url.substr(0, scheme.size()) != scheme) return false;
    for (const char c : url)
        if (!IsUrlCharacter(c)) return false;
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    return authority.front() != ':' && authority.front() != '.';
}

bool IsRelativeFileUrl(std::string_view url)
{
    if (url.empty() || url.size() > MaxUrlBytes || url.front() == '/') return false;
    for (const char c : url)
        if (!IsPathCharacter(c)) return false;
    std::size_t start = 0;
    // The <= lets the loop look once more after a final slash: "a/" has size 2, start becomes 2,
    // and the empty segment there is refused. For "a", start becomes 2 past size 1 and the loop
    // ends.
    while (start <= url.size()) {
        const std::size_t end = std::min(url.find('/', start), url.size());
        const std::string_view segment = url.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string ResolveUrl(std::string_view base, std::string_view reference)
{
    if (IsHttpsUrl(reference)) return std::string(reference);
    if (!IsHttpsUrl(base) || !IsRelativeFileUrl(reference)) return {};
    // The query goes first, since a slash inside it would otherwise be taken for the end of the
    // folder.
    std::string_view folder = base.substr(0, base.find('?'));
    const std::size_t pathStart = folder.find('/', std::string_view("https://").size());
    if (pathStart == std::string_view::npos) return std::string(folder) + "/" + std::string(reference);
    folder = folder.substr(0, folder.rfind('/') + 1);
    return std::string(folder) + std::string(reference);
}
