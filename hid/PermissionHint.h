#pragma once
#include <cstdint>
#include <string>

class HidBackend;

// When a device of `vendorId` is attached but this user may not open its
// update interface, a text that says so and how to fix it; else empty.
std::string PermissionHint(HidBackend& backend, std::uint16_t vendorId);
