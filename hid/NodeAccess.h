#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What the system tells about why this user may not open a device node:
// our udev rule, what udev made of the node, the login session this
// process runs in, and the node's owner and mode. Unknown facts stay empty.
struct NodeAccess {
    bool known = false;           // false: the system tells nothing (Windows, the emulator)
    bool ruleInstalled = false;   // 70-corvane-keyboard.rules is in one of udev's rule folders
    bool taggedForSeat = false;   // udev gave the node the "uaccess" tag
    std::string nodeSeat;         // the seat the node belongs to (ID_SEAT, "seat0" when unset)

    // This process's logind session (sd_pid_get_session and the sd_session_* calls).
    std::string session;          // empty: the process is in no login session
    std::string sessionSeat;      // empty: the session has no seat (an SSH login)
    bool sessionActive = false;   // in the foreground of its seat
    bool sessionIsOurs = true;    // the session's user is this process's user (not after `su`)

    // The node itself (stat), and who asks.
    std::optional<std::uint32_t> ownerUid, groupGid, mode;
    std::string ownerName, groupName;
    std::uint32_t uid = 0;
};
