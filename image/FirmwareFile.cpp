#include "image/FirmwareFile.h"

#include "image/FirmwareFormat.h"
#include "image/LockedFile.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Reads from the file at `path`, opened anew (and closed again) for each read.
FileBytesReader FileAt(const std::string& path)
{
    // The lambda holds a reference to `path`, so it must not outlive that string; both users below
    // finish with it inside their own call.
    return [&path](std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) {
        LockedFile file(path);
        return file.ReadAt(offset, dest, size);
    };
}

// The header of the open `file`, as ReadFirmwareHeader tells it.
HeaderReadResult ReadHeaderOf(const LockedFile& file, FirmwareHeader& header, std::uint64_t* fileLength,
                              std::string* lockFallback)
{
    if (!file.IsOpen()) return HeaderReadResult::CannotOpen;
    if (lockFallback != nullptr && !file.LockFallback().empty()) *lockFallback = file.LockFallback();
    const std::uint64_t length = file.Length();
    if (fileLength != nullptr) *fileLength = length;
    std::array<std::uint8_t, FirmwareHeader::Size> start;
    // A failed read is reported like a short file, and `header` is untouched in both cases because
    // parsing comes after this test.
    if (length < start.size() || !file.ReadAt(0, start.data(), FirmwareHeader::Size))
        return HeaderReadResult::TooShortForHeader;
    header = *ParseFirmwareHeader(start);  // never empty: all 28 bytes were read
    return HoldsWholeImage(header, length) ? HeaderReadResult::Ok : HeaderReadResult::TooShortForImage;
}

// The bytes of the open `file` from `from` to its end, at most MaxFileTail.
bool ReadTailOf(const LockedFile& file, std::uint64_t from, FileTail& tail)
{
    const std::uint64_t length = file.Length();
    const std::uint64_t after = length > from ? length - from : 0;
    tail.whole = after <= MaxFileTail;
    tail.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(after, MaxFileTail)));
    return tail.bytes.empty() ||
           file.ReadAt(from, tail.bytes.data(), static_cast<std::uint32_t>(tail.bytes.size()));
}

}  // namespace

HeaderReadResult ReadFirmwareHeader(const std::string& path, FirmwareHeader& header,
                                    std::uint64_t* fileLength, std::string* lockFallback)
{
    LockedFile file(path);
    return ReadHeaderOf(file, header, fileLength, lockFallback);
}

ImageReadResult ReadFirmwareImage(const std::string& path, FirmwareImage& firmware, std::uint64_t* fileLength,
                                  std::string* lockFallback, HeldFileWait heldWait)
{
    const std::uint32_t step = std::max<std::uint32_t>(heldWait.stepMs, 1);
    std::optional<LockedFile> opened;
    opened.emplace(path);
    for (std::uint32_t waited = 0; !opened->IsOpen() && opened->HeldByAnother() && waited < heldWait.totalMs;
         waited += step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        opened.emplace(path);
    }
    const LockedFile& file = *opened;
    if (!file.IsOpen()) {
        firmware.openError = file.OpenError();
        return file.HeldByAnother() ? ImageReadResult::HeldByAnother : ImageReadResult::CannotOpen;
    }
    FirmwareHeader header = firmware.header;
    switch (ReadHeaderOf(file, header, fileLength, lockFallback)) {
    case HeaderReadResult::CannotOpen: return ImageReadResult::CannotOpen;
    case HeaderReadResult::TooShortForHeader: return ImageReadResult::TooShortForHeader;
    case HeaderReadResult::TooShortForImage:
        firmware.header = header;
        return ImageReadResult::TooShortForImage;
    case HeaderReadResult::Ok: break;
    }
    if (header.imageSize() > MaxFirmwareImage) {
        firmware.header = header;
        return ImageReadResult::TooLarge;
    }
    std::vector<std::uint8_t> image(header.imageSize());
    FileTail tail;
    if ((!image.empty() && !file.ReadAt(ImageOffset, image.data(), header.imageSize())) ||
        !ReadTailOf(file, std::uint64_t{ImageOffset} + header.imageSize(), tail))
        return ImageReadResult::ReadFailed;
    firmware.header = header;
    firmware.image = std::move(image);
    firmware.tail = std::move(tail);
    return ImageReadResult::Ok;
}

bool ReadImageRange(const std::string& path, std::uint32_t address, std::uint32_t size,
                    std::uint8_t* dest)
{
    return ReadImageRange(FileAt(path), address, size, dest);
}

std::optional<std::uint16_t> ImageRangeCrc(const std::string& path, std::uint32_t address,
                                           std::uint32_t size)
{
    return ImageRangeCrc(FileAt(path), address, size);
}
