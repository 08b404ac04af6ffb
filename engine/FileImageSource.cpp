/*
 * Forwards each request to the path-based free functions; the leading `::` keeps the calls from
 * resolving to these same-named members.
 */
#include "engine/FileImageSource.h"

#include "image/FirmwareFile.h"

bool FileImageSource::ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest)
{
    return ::ReadImageRange(path_, address, size, dest);
}

std::optional<std::uint16_t> FileImageSource::ImageRangeCrc(std::uint32_t address, std::uint32_t size)
{
    return ::ImageRangeCrc(path_, address, size);
}
