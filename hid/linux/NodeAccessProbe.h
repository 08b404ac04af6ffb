#pragma once
// Linux only: gathers the permission hint's facts about a hidraw node from
// the rule folders, udev's database, logind and the node itself.
#include <cstdint>
#include <optional>
#include <string>

#include "hid/NodeAccess.h"

// Where the facts come from, one question each, so that tests can answer
// them. The system's answers: SystemAccessSources().
class AccessSources {
public:
    virtual ~AccessSources() = default;

    virtual bool FileExists(const std::string& path) = 0;

    // What udev's database holds for the node; nullopt when udev does not know it.
    struct UdevNode {
        bool uaccessTag = false;
        std::string seat;  // ID_SEAT; empty when unset
    };
    virtual std::optional<UdevNode> Udev(const std::string& nodePath) = 0;

    // This process's logind session; `id` empty when it is in none.
    struct Session {
        std::string id;
        std::string seat;  // empty: the session has no seat
        bool active = false;
        std::optional<std::uint32_t> uid;
    };
    virtual Session OwnSession() = 0;

    struct Owner {
        std::uint32_t uid = 0, gid = 0, mode = 0;
        std::string userName, groupName;
    };
    virtual std::optional<Owner> Stat(const std::string& path) = 0;

    virtual std::uint32_t Uid() = 0;
};

// The places udev reads rules from, in its own order.
inline constexpr const char* RuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                              "/lib/udev/rules.d"};
inline constexpr const char* RuleName = "70-corvane-keyboard.rules";

// The facts about `nodePath`, as `sources` tell them.
NodeAccess GatherNodeAccess(const std::string& nodePath, AccessSources& sources);

// libudev, libsystemd's sd-login, stat and the user database.
AccessSources& SystemAccessSources();
