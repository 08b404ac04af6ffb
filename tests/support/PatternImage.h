#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// `size` bytes of a pattern that differs from block to block and from `seed`:
// the image bytes of every test. In a library of its own, so that tests
// linked without the dialog (the procedure's, the emulator's) use it too.
std::vector<std::uint8_t> PatternImage(std::size_t size, std::uint8_t seed = 1);
