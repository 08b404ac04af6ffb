#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/FirmwareHeader.h"
#include "image/ImageRange.h"

// Reading a firmware file. Every read opens the file anew, read-only and not
// shared (an exclusive advisory lock for as long as it is open; the open
// fails while another holder has it), reads, and closes it again. An update
// reads the file once, whole (ReadFirmwareImage), and programs from that copy. Only a regular file is read: a FIFO, a device or a
// folder cannot be opened. Where the filesystem gives no exclusive lock (NFS)
// the file is read under a shared lock, or none. What the bytes mean is
// image/FirmwareFormat.h's and image/ImageRange.h's: this file adds the disk.

// What a header read found.
enum class HeaderReadResult {
    Ok,                 // header read; the file holds the whole image it announces
    CannotOpen,         // missing, unreadable, not a regular file, or locked by another holder
    TooShortForHeader,  // fewer than 28 bytes
    TooShortForImage,   // fewer than 28 + imageSize bytes
};

// Reads the header of the file at `path`. On TooShortForImage the header is
// filled in (so that the caller can say what the file announces); on
// TooShortForHeader and CannotOpen `header` is left as it was.
// `fileLength` receives the file's length when the file could be opened.
// `lockFallback` receives a line for the debug output when the file was read
// without the exclusive lock (see LockedFile), and is left alone otherwise.
HeaderReadResult ReadFirmwareHeader(const std::string& path, FirmwareHeader& header,
                                    std::uint64_t* fileLength = nullptr, std::string* lockFallback = nullptr);

// Copies `size` (at most MaxImageRange) image bytes from image address `address`
// into `dest`.
// False, with `dest` untouched, when the file cannot be opened or holds fewer
// bytes than the range.
bool ReadImageRange(const std::string& path, std::uint32_t address, std::uint32_t size,
                    std::uint8_t* dest);

// Crc16 of `size` (at most MaxImageRange) image bytes from `address`; nothing
// when the range cannot be read whole.
std::optional<std::uint16_t> ImageRangeCrc(const std::string& path, std::uint32_t address,
                                           std::uint32_t size);

// The largest image the tool takes: far more than any keyboard's or
// dongle's flash holds, and small enough to keep in memory.
inline constexpr std::uint32_t MaxFirmwareImage = 16u * 1024 * 1024;

// The most bytes after the image that are read: far past any signed file's.
inline constexpr std::uint32_t MaxFileTail = 16u * 1024 * 1024;

// The bytes of a firmware file after its image: signed with the file, never
// programmed.
struct FileTail {
    std::vector<std::uint8_t> bytes;  // at most MaxFileTail
    bool whole = true;                // false when the file holds more than MaxFileTail of them
};

// A firmware file read whole, in one open: its header, the image behind it
// and the bytes after the image.
struct FirmwareImage {
    FirmwareHeader header{};
    std::vector<std::uint8_t> image;  // header.imageSize() bytes
    FileTail tail;
    std::string openError;            // why it could not be opened, in words; empty when it was
};

// How long a file that another program holds is tried again: a virus
// scanner, a sync client or a preview lets a just-downloaded file go within
// moments.
struct HeldFileWait {
    std::uint32_t totalMs = 2000;
    std::uint32_t stepMs = 100;
};

// What reading a whole firmware file found.
enum class ImageReadResult {
    Ok,                 // header and image read; the file is closed again
    CannotOpen,         // missing, unreadable or not a regular file; `openError` says which
    HeldByAnother,      // another program still held it when the wait ended
    TooShortForHeader,  // as for the header
    TooShortForImage,   // as for the header; `firmware.header` is filled in
    TooLarge,           // the file holds an image over MaxFirmwareImage; header filled in
    ReadFailed,         // opened, but its bytes could not be read
};

// Reads the header, the image and the tail of the file at `path` through one open,
// then closes it; while another program holds the file, the open is tried
// again for `heldWait`. `firmware` is changed only as told above.
// `fileLength` and `lockFallback` as for ReadFirmwareHeader.
ImageReadResult ReadFirmwareImage(const std::string& path, FirmwareImage& firmware,
                                  std::uint64_t* fileLength = nullptr, std::string* lockFallback = nullptr,
                                  HeldFileWait heldWait = {});
