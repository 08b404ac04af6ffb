/*
 * Turns the text of a policy file into settings, each with the place it came from. ReadPolicyText
 * walks the lines, hands CatalogueUrl to ReadPolicyUrl and looks up other names with Find. Of
 * several readable lines for one setting the last wins, but an unreadable value marks the setting
 * damaged, and ReadPolicyText then skips its later lines. Names and yes or no are compared without
 * regard to case.
 */
#include "trust/TrustPolicy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void ReadPolicyUrl(TrustPolicy& policy, std::string_view value, const std::string& source)
{
    PolicyText& url = policy.catalogueUrl;
    const bool https = value.substr(0, 8) == "https://" && value.size() > 8 && value.size() <= 2000 &&
                       std::none_of(value.begin(), value.end(), [](char c) {
                           // Spaces, control characters and the bytes of non-ASCII text are
                           // refused; the cast keeps bytes from 0x80 up from comparing as
                           // negative.
                           return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f;
                       });
    if (https) {
        url.value = std::string(value);
        url.source = source;
        return;
    }
    url.value.clear();
    url.damaged = true;
    url.source = source + " (damaged: no online catalogue)";
    policy.problems.push_back(source + ": \"" + std::string(value) + "\" is not an https URL");
}

PolicySetting* TrustPolicy::Find(std::string_view name)
{
    // A setting added to TrustPolicy has to be in this list and in All's, or its lines count as
    // unknown.
    for (PolicySetting* setting :
         {&requireSignedFirmware, &keepUpdateRecords, &allowWirelessUpdates, &allowOnlineCatalogue}) {
        if (SameName(setting->name, name)) return setting;
    }
    return nullptr;
}

std::vector<const PolicySetting*> TrustPolicy::All() const
{
    return {&requireSignedFirmware, &keepUpdateRecords, &allowWirelessUpdates, &allowOnlineCatalogue};
}

bool SafeReading(std::string_view name)
{
    return SameName(name, "RequireSignedFirmware");
}

void TakeSafeReading(TrustPolicy& policy, PolicySetting& setting, const std::string& source,
                     const std::string& problem)
{
    setting.value = SafeReading(setting.name);
    setting.damaged = true;
    setting.source = source + " (damaged: safe reading)";
    policy.problems.push_back(source + ": " + problem);
}

void ReadPolicyText(std::string_view text, const std::string& origin, TrustPolicy& policy)
{
    int number = 0;
    while (!text.empty()) {
        // Without a final line break find gives npos and end becomes the text's size: with 5
        // characters left, end is 5 and the 6 below is cut back to 5.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::string where = origin + ":" + std::to_string(number);
        const std::size_t equals = line.find('=');
        const std::string_view name = Trim(line.substr(0, equals));
        if (SameName(name, policy.catalogueUrl.name)) {
            // A line without "=" passes an empty value, which ReadPolicyUrl marks as damaged.
            if (!policy.catalogueUrl.damaged)
                ReadPolicyUrl(policy, equals == std::string_view::npos ? "" : Trim(line.substr(equals + 1)), where);
            continue;
        }
        PolicySetting* setting = policy.Find(name);
        if (setting == nullptr) {
            policy.problems.push_back(where + ": unknown setting \"" + std::string(name) + "\", ignored");
            continue;
        }
        // After "RequireSignedFirmware = maybe" a later "= no" must not lift the requirement.
        if (setting->damaged) continue;
        if (equals == std::string_view::npos) {
            TakeSafeReading(policy, *setting, where, "no \"= yes\" or \"= no\"");
            continue;
        }
        const std::string_view value = Trim(line.substr(equals + 1));
        if (SameName(value, "yes") || SameName(value, "no")) {
            setting->value = SameName(value, "yes");
            setting->source = where;
        } else {
            TakeSafeReading(policy, *setting, where, "\"" + std::string(value) + "\" is neither yes nor no");
        }
    }
}
