/*
 * Turns the facts about an unopenable device node into advice for the user. PermissionHint walks
 * the enumerated interfaces and, for each refused one, passes its NodeAccess to PermissionText.
 * That tests the causes in order (rule, seat tag, session, then owner and mode), and each later
 * text presumes the earlier causes are ruled out.
 */
#include "hid/PermissionHint.h"

#include <cstdio>

#include "hid/CHid.h"
#include "hid/HidBackend.h"

namespace {

const char* const RuleFile = "/usr/lib/udev/rules.d/70-corvane-keyboard.rules";

std::string Attached(const std::string& path)
{
    return "A Corvane device is attached (" + path + "), but this user may not open it.";
}

std::string NoRule(const std::string& path)
{
    return Attached(path) + " Install the udev rule (" + RuleFile +
           ", part of the package; see the README), then unplug the device and plug it in again.";
}

// Why the session is not the one the seat's access goes to; empty when it is.
std::string AwayFromSeat(const NodeAccess& a)
{
    // The order matters: sessionIsOurs defaults to true, so it says nothing until a session is
    // known, and an empty seat must be caught before it is compared with the node's.
    if (a.session.empty()) return "this program runs in no login session (a service, or a shell started without one)";
    if (!a.sessionIsOurs) return "session " + a.session + " belongs to another user (the user was changed, as with su)";
    if (a.sessionSeat.empty()) return "session " + a.session + " has no seat (a remote login, as over SSH)";
    if (a.sessionSeat != a.nodeSeat) return "session " + a.session + " is on " + a.sessionSeat;
    if (!a.sessionActive) return "session " + a.session + " is not the active one on " + a.nodeSeat;
    return {};
}

std::string ModeText(std::uint32_t mode)
{
    char text[16];
    // The mask drops the file type bits that stat puts in the mode: 0100660 becomes "0660".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string OwnerAndMode(const NodeAccess& a)
{
    // An unset optional must not be dereferenced below; missing names only fall back to the
    // numeric ids.
    if (!a.ownerUid || !a.groupGid || !a.mode) return "The system does not tell who may open it.";
    const std::string owner = a.ownerName.empty() ? std::to_string(*a.ownerUid) : a.ownerName;
    const std::string group = a.groupName.empty() ? std::to_string(*a.groupGid) : a.groupName;
    return "It belongs to user " + owner + " and group " + group + " with mode " + ModeText(*a.mode) +
           ", and this user (uid " + std::to_string(a.uid) +
           ") is not given access by either. Ask the administrator to add your account to the group "
           "that may open it, or to give it to you.";
}

}  // namespace

std::string PermissionText(const std::string& path, const NodeAccess& a)
{
    // Unknown facts also end here, since the remaining branches would read defaults as findings.
    if (!a.known || !a.ruleInstalled) return NoRule(path);
    if (!a.taggedForSeat)
        return Attached(path) +
               " The udev rule is installed, but the device has not been given to the seat: it was plugged in "
               "before the rule was installed. Unplug it and plug it in again. " + OwnerAndMode(a);
    const std::string away = AwayFromSeat(a);
    if (!away.empty())
        return Attached(path) + " The udev rule is installed and gives the device to the user logged in at " +
               a.nodeSeat + ", but this session is not at the seat: " + away +
               ". Run the update in the desktop session at the seat, or ask the administrator to give your "
               "account access through a group (see the README).";
    // Rule, tag and session all fit here, so only the node's owner and mode are left to report.
    return Attached(path) + " " + OwnerAndMode(a);
}

std::string PermissionHint(HidBackend& backend, std::uint16_t vendorId)
{
    // Stays empty when no matching interface is refused; otherwise it holds one line per refused
    // interface, without a trailing newline.
    std::string hint;
    for (const HidInterfaceInfo& info : backend.Enumerate()) {
        if (info.vendorId != vendorId || info.interfaceNumber != CHid::UpdateInterface) continue;
        if (!backend.PermissionDenied(info.path)) continue;
        if (!hint.empty()) hint += "\n";
        hint += PermissionText(info.path, backend.AccessOf(info.path));
    }
    return hint;
}
