/*
 * Fills test images by arithmetic on the index: with seed 1, byte 0 is 1 and byte 4096 is (0 + 7 +
 * 1) ^ 16 = 24.
 */
#include "tests/support/PatternImage.h"

std::vector<std::uint8_t> PatternImage(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>((i * 31 + (i >> 12) * 7 + seed) ^ (i >> 8));
    return image;
}
