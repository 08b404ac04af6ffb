#pragma once
#include <cstdint>
#include <string>

#include "hid/NodeAccess.h"

class HidBackend;

// When a device of `vendorId` is attached but this user may not open its
// update interface, a text that names every such device, says why as far
// as the system tells, and how to fix it; else empty.
std::string PermissionHint(HidBackend& backend, std::uint16_t vendorId);

// The text for one node at `path` this user may not open. It tells apart:
// no rule installed (install it); the rule installed and the node given to
// the seat while this session is not at the seat (run it at the seat, or
// ask for a group); the rule installed but the node not tagged (plug it in
// again); and else the node's owner and mode.
std::string PermissionText(const std::string& path, const NodeAccess& access);
