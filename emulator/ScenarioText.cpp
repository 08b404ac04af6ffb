/*
 * Reads scenario text line by line into a Scenario. ParseLine strips the comment, splits key from
 * value and passes the value to the setter found in Keys(), except for `link`, which it handles
 * itself. Line order matters: once a further link exists, keys change the newest link and no
 * longer the first one. All work happens on a copy that replaces the caller's scenario only when
 * every line was accepted.
 */
#include "emulator/ScenarioText.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "emulator/ScenarioValues.h"
#include "system/OpenablePath.h"

namespace {

using Setter = std::function<bool(const std::string& value, Scenario& s, std::string& error)>;

std::string Trim(const std::string& text)
{
    // '\r' counts as blank so that files with Windows line ends parse too: getline removes only
    // the '\n'. Once a first character is found, the search for the last one cannot fail.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Makes a setter for any 32-bit field from a pointer to member. The number is parsed into 64 bits
// and checked against the limit before it is narrowed, so 4294967296 is refused instead of
// becoming 0.
Setter U32(std::uint32_t Scenario::*field)
{
    return [field](const std::string& value, Scenario& s, std::string& error) {
        std::uint64_t number = 0;
        if (!ParseUnsigned(value, 0xFFFFFFFFu, number, error)) return false;
        s.*field = static_cast<std::uint32_t>(number);
        return true;
    };
}

// Setters for the keys of one device ("keyboard." or "dongle.").
void AddDeviceKeys(std::map<std::string, Setter>& keys, const std::string& prefix,
                   EmulatedDeviceSetup Scenario::*device)
{
    keys[prefix + "cable"] = [device](const std::string& v, Scenario& s, std::string& e) {
        return ParseYesNo(v, (s.*device).onCable, e);
    };
    keys[prefix + "version"] = [device](const std::string& v, Scenario& s, std::string& e) {
        return ParseVersionWord(v, (s.*device).version, e);
    };
    keys[prefix + "permission_denied"] = [device](const std::string& v, Scenario& s, std::string& e) {
        return ParseYesNo(v, (s.*device).permissionDenied, e);
    };
    keys[prefix + "port"] = [device](const std::string& v, Scenario& s, std::string& e) {
        // An empty port means the link's default elsewhere, so a line that names one must give a
        // value.
        if (v.empty() || v.find_first_of(" \t/\\") != std::string::npos) {
            e = "a port is one word, such as 1-4.2";
            return false;
        }
        (s.*device).port = v;
        return true;
    };
    // Takes any text, inner blanks included, and an empty value means no serial. A '#' cannot be
    // part of it, because ParseLine cuts the line there first.
    keys[prefix + "serial"] = [device](const std::string& v, Scenario& s, std::string&) {
        (s.*device).serial = v;
        return true;
    };
    keys[prefix + "version_after_restart"] = [device](const std::string& v, Scenario& s,
                                                      std::string& e) {
        // Goes through a local because the field is optional: it gets a value only once the text
        // has parsed.
        std::uint32_t word = 0;
        if (!ParseVersionWord(v, word, e)) return false;
        (s.*device).versionAfterRestart = word;
        return true;
    };
}

const std::map<std::string, Setter>& Keys()
{
    // Built once, on first use, and shared by all later calls. The setters receive the scenario as
    // an argument and keep no state between lines.
    static const std::map<std::string, Setter> keys = [] {
        std::map<std::string, Setter> k;
        AddDeviceKeys(k, "keyboard.", &Scenario::keyboard);
        AddDeviceKeys(k, "dongle.", &Scenario::dongle);
        k["keyboard.linked"] = [](const std::string& v, Scenario& s, std::string& e) {
            return ParseYesNo(v, s.keyboardLinked, e);
        };
        k["seed"] = [](const std::string& v, Scenario& s, std::string& e) {
            return ParseUnsigned(v, ~std::uint64_t{0}, s.seed, e);
        };
        k["time.scale"] = [](const std::string& v, Scenario& s, std::string& e) {
            if (!ParseReal(v, s.timeScale, e)) return false;
            // Written as "above 0" so that NaN, which strtod accepts as text, fails as well.
            if (s.timeScale > 0.0) return true;
            e = "time.scale must be above 0";
            return false;
        };
        k["flash.size"] = U32(&Scenario::flashSize);
        k["restart.delay_ms"] = U32(&Scenario::restartDelayMs);
        k["replug.delay_ms"] = U32(&Scenario::replugDelayMs);
        k["late.delay_ms"] = U32(&Scenario::lateDelayMs);
        k["latency.report_us"] = U32(&Scenario::latencyUsPerReport);
        k["radio.hop_us"] = U32(&Scenario::radioHopUs);
        // `fault` and `unrelated` append, so repeated lines add up, whereas for the other setters
        // the last line wins. The order of fault lines is kept and matters, since the injector
        // takes the first rule that fires.
        k["fault"] = [](const std::string& v, Scenario& s, std::string& e) {
            FaultRule rule;
            if (!ParseFaultRule(v, rule, e)) return false;
            s.faults.push_back(rule);
            return true;
        };
        k["unrelated"] = [](const std::string& v, Scenario& s, std::string& e) {
            HidInterfaceInfo info;
            if (!ParseUnrelatedDevice(v, info, e)) return false;
            s.unrelatedDevices.push_back(info);
            return true;
        };
        return k;
    }();
    return keys;
}

// A further link: the devices set up so far, without what belongs to the
// first link alone (its faults, unrelated devices, ports and serials).
Scenario NextLink(const Scenario& first)
{
    Scenario link = first;
    link.links.clear();
    link.faults.clear();
    link.unrelatedDevices.clear();
    for (EmulatedDeviceSetup* device : {&link.keyboard, &link.dongle}) {
        // An empty port lets FurtherLink pick one by link number; a copied one would put devices
        // of two links on the same port.
        device->port.clear();
        device->serial.clear();
    }
    return link;
}

bool ParseLine(const std::string& raw, Scenario& first, std::string& error)
{
    // Without a '#', find gives npos and substr keeps the whole line. Blank and comment-only lines
    // are accepted as they are.
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) return true;
    // Only the first '=' splits the line, so "fault = drop_reply p=0.02" gives the key "fault" and
    // the value "drop_reply p=0.02".
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
        error = "expected key = value";
        return false;
    }
    const std::string key = Trim(line.substr(0, equals));
    if (key == "link") {
        if (Trim(line.substr(equals + 1)) != "next") {
            error = "link takes one value: next";
            return false;
        }
        // Each link is a pair of devices with a thread and two flashes of its own.
        if (first.links.size() >= MaxFurtherLinks) {
            error = "at most " + std::to_string(MaxFurtherLinks) + " further links";
            return false;
        }
        // Copies the first link, not the one before: `keyboard.cable = no` set for one further
        // link does not carry over to the next.
        first.links.push_back(NextLink(first));
        return true;
    }
    // Keys after a `link = next` line set that link up.
    Scenario& s = first.links.empty() ? first : first.links.back();
    const auto setter = Keys().find(key);
    if (setter == Keys().end()) {
        error = "unknown key '" + key + "'";
        return false;
    }
    return setter->second(Trim(line.substr(equals + 1)), s, error);
}

}  // namespace

bool ParseScenarioText(const std::string& text, Scenario& out, std::string& error)
{
    // Starting from `out` keeps the values that no line names. If `out` already holds further
    // links, keys go to the last of them from the first line on.
    Scenario parsed = out;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in the error is the line's place in
    // the text.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string reason;
        if (!ParseLine(line, parsed, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    out = std::move(parsed);
    return true;
}

bool LoadScenarioFile(const std::string& path, Scenario& out, std::string& error)
{
    std::ifstream file(OpenablePath(path));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file sets failbit on `text`, but str() still returns an empty string, which parses
    // as a scenario with no lines.
    text << file.rdbuf();
    return ParseScenarioText(text.str(), out, error);
}
