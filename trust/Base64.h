#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Standard base64 (RFC 4648, with '=' padding), as minisign writes its keys
// and signatures. Nothing is accepted loosely: a character outside the
// alphabet, missing or misplaced padding, or non-zero bits left over in the
// last group make the text unreadable.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
