#pragma once
#include <cstddef>

// The two products the emulator models. The value doubles as an index.
enum class EmulatedProduct { Keyboard = 0, Dongle = 1 };

inline constexpr std::size_t EmulatedProductCount = 2;

inline constexpr std::size_t IndexOf(EmulatedProduct product)
{
    return static_cast<std::size_t>(product);
}
