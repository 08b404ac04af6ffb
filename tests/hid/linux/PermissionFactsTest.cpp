// The permission hint on Linux: the facts gathered from the rule folders,
// udev, logind and the node (answered here by a fake), and the text each
// set of facts leads to.
#include <gtest/gtest.h>

#include <set>

#include "hid/PermissionHint.h"
#include "hid/linux/NodeAccessProbe.h"

namespace {

constexpr const char* Node = "/dev/hidraw3";

// Answers from plain fields that a test fills in, so no case depends on the machine it runs on.
// Udev and Stat know the one path in Node; for another path they answer as if nothing were known.
class FakeSources : public AccessSources {
public:
    std::set<std::string> files;
    std::optional<UdevNode> udev;
    Session session;
    std::optional<Owner> owner;
    // Equal to the user in AtSeat, so that session counts as the user's own; the su case gives the
    // session user 1001 instead.
    std::uint32_t uid = 1000;

    bool FileExists(const std::string& path) override { return files.count(path) != 0; }
    std::optional<UdevNode> Udev(const std::string& path) override { return path == Node ? udev : std::nullopt; }
    Session OwnSession() override { return session; }
    std::optional<Owner> Stat(const std::string& path) override { return path == Node ? owner : std::nullopt; }
    std::uint32_t Uid() override { return uid; }
};

const std::string Packaged = std::string("/usr/lib/udev/rules.d/") + RuleName;
// An empty seat name goes together with seat0: Tagged and AtSeat combined must bring no complaint
// about the seat.
const AccessSources::UdevNode Tagged{true, ""};
// The mode is octal and includes the file type: 020000 marks a character device and 0600 is the
// part the text shows.
const AccessSources::Owner RootOnly{0, 0, 020600, "root", "root"};
const AccessSources::Session AtSeat{"2", "seat0", true, 1000u};

struct PermissionCase {
    const char* name;
    std::set<std::string> files;
    std::optional<AccessSources::UdevNode> udev;
    AccessSources::Session session;
    std::vector<std::string> says;     // in the text, in this order
    std::vector<std::string> saysNot;  // nowhere in it
};

// GoogleTest finds this by its name and signature and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.name; }

class PermissionFacts : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionFacts, TellWhyAndWhatToDo)
{
    const PermissionCase& c = GetParam();
    FakeSources sources;
    sources.files = c.files;
    sources.udev = c.udev;
    sources.session = c.session;
    // The same in each case, so differences between the texts come from the rule files, udev and
    // the session.
    sources.owner = RootOnly;
    const std::string text = PermissionText(Node, GatherNodeAccess(Node, sources));
    std::size_t at = 0;
    for (const std::string& part : c.says) {
        const std::size_t found = text.find(part, at);
        // Must stop the test here: with npos the next line would compute a meaningless start for
        // the following search.
        ASSERT_NE(found, std::string::npos) << "\"" << part << "\" in\n" << text;
        // Moves behind the part just found, so the parts must appear in the listed order and
        // cannot overlap.
        at = found + part.size();
    }
    for (const std::string& part : c.saysNot) EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
}

const std::string Attached = "A Corvane device is attached (/dev/hidraw3), but this user may not open it.";
const std::string NotAtSeat = "this session is not at the seat: ";
const std::string WhatToDo = "Run the update in the desktop session at the seat, or ask the administrator to give "
                             "your account access through a group";

// A full set of good facts is an installed rule, a tagged node and an active session of the user
// at the seat. NeitherExplainsIt uses exactly that and must fall back to owner and mode; the other
// cases spoil one fact or more, and the text must name the cause without blaming a fact that is in
// order.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionFacts,
    ::testing::Values(
        PermissionCase{"NoRuleInstalled", {}, Tagged, AtSeat,
                       {Attached, " Install the udev rule (/usr/lib/udev/rules.d/70-corvane-keyboard.rules"},
                       {NotAtSeat}},
        // An administrator's copy in /etc counts as installed.
        PermissionCase{"RuleInEtcAndAnSshLogin", {std::string("/etc/udev/rules.d/") + RuleName}, Tagged,
                       {"7", "", false, 1000u},
                       {Attached, NotAtSeat, "session 7 has no seat (a remote login, as over SSH)", WhatToDo},
                       {"Install the udev rule"}},
        PermissionCase{"UserChangedWithSu", {Packaged}, Tagged, {"2", "seat0", true, 1001u},
                       {NotAtSeat, "session 2 belongs to another user (the user was changed, as with su)", WhatToDo},
                       {"Install the udev rule"}},
        PermissionCase{"NoLoginSessionAtAll", {Packaged}, Tagged, {},
                       {NotAtSeat, "this program runs in no login session", WhatToDo}, {}},
        PermissionCase{"ASessionInTheBackground", {Packaged}, Tagged, {"3", "seat0", false, 1000u},
                       {NotAtSeat, "session 3 is not the active one on seat0", WhatToDo}, {}},
        PermissionCase{"ASessionAtAnotherSeat", {Packaged}, AccessSources::UdevNode{true, "seat1"}, AtSeat,
                       {"logged in at seat1", "session 2 is on seat0"}, {}},
        PermissionCase{"RuleInstalledAfterThePlugIn", {Packaged}, AccessSources::UdevNode{false, ""}, AtSeat,
                       {Attached, "the device has not been given to the seat", "Unplug it and plug it in again.",
                        "user root and group root with mode 0600"},
                       {NotAtSeat}},
        // Everything as it should be, and still refused: the node's owner and mode tell.
        PermissionCase{"NeitherExplainsIt", {Packaged}, Tagged, AtSeat,
                       {Attached, " It belongs to user root and group root with mode 0600, and this user (uid 1000)"},
                       {NotAtSeat, "Install the udev rule"}}),
    [](const ::testing::TestParamInfo<PermissionCase>& facts) { return std::string(facts.param.name); });

// With no facts gathered at all the text falls back to the rule advice. It is compared whole, so a
// change of wording shows up here even where the cases above look for parts.
TEST(PermissionFacts, AnUnknownNodeIsStillNamedWithTheRule)
{
    EXPECT_EQ(PermissionText("emu/4b3d-7a11/mi_02", NodeAccess{}),
              "A Corvane device is attached (emu/4b3d-7a11/mi_02), but this user may not open it. Install the udev "
              "rule (/usr/lib/udev/rules.d/70-corvane-keyboard.rules, part of the package; see the README), then "
              "unplug the device and plug it in again.");
}

}  // namespace
