// Only a regular file is a firmware file. A FIFO without a writer would hold
// a plain open for ever (the tool, or the dialog's window, with it); a
// folder or a device is no firmware either. Each is refused at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>

#include "image/FirmwareFile.h"
#include "tests/support/FirmwareFiles.h"

namespace {

// Only a guard against a hang, far above any open's time; nothing asserts on
// how long a read takes.
constexpr auto HangGuard = std::chrono::seconds(20);

struct Reads {
    HeaderReadResult header;
    bool range;
    std::optional<std::uint16_t> crc;
    std::uint8_t firstByte;  // of the range buffer
};

// The three reads on `path`, on a thread of their own. A read still stuck
// after the guard fails the test; opening the path for writing then frees a
// reader stuck on a FIFO, so that the test ends.
std::optional<Reads> ReadsWithinGuard(const std::string& path)
{
    auto reads = std::async(std::launch::async, [path] {
        Reads r{};
        FirmwareHeader header;
        r.header = ReadFirmwareHeader(path, header);
        std::uint8_t buffer[16];
        std::fill_n(buffer, 16, 0xEE);
        r.range = ReadImageRange(path, 0, 16, buffer);
        r.firstByte = buffer[0];
        r.crc = ImageRangeCrc(path, 0, 16);
        return r;
    });
    if (reads.wait_for(HangGuard) == std::future_status::ready) return reads.get();
    while (reads.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) close(writer);
    }
    return std::nullopt;
}

}  // namespace

TEST(SpecialFiles, AFifoAFolderAndADeviceAreRefusedWithoutWaiting)
{
    TempFolder folder;
    const std::string fifo = folder.Path("fifo.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.Path("folder.dat");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    for (const std::string& path : {fifo, directory, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const std::optional<Reads> reads = ReadsWithinGuard(path);
        ASSERT_TRUE(reads.has_value()) << "the reads did not return";
        EXPECT_EQ(reads->header, HeaderReadResult::CannotOpen);
        EXPECT_FALSE(reads->range);
        EXPECT_EQ(reads->firstByte, 0xEE);  // the caller's buffer is left alone
        EXPECT_FALSE(reads->crc.has_value());
    }
    // A regular file beside them still reads; through a symbolic link too.
    const std::vector<std::uint8_t> image = PatternImage(100);
    const std::string file = WriteFirmwareFile(folder, "fw.dat", 105, 0x7A11, image);
    const std::string link = folder.Path("link.dat");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    for (const std::string& path : {file, link}) {
        SCOPED_TRACE(path);
        const std::optional<Reads> reads = ReadsWithinGuard(path);
        ASSERT_TRUE(reads.has_value());
        EXPECT_EQ(reads->header, HeaderReadResult::Ok);
        EXPECT_TRUE(reads->range);
        EXPECT_EQ(reads->firstByte, image[0]);
    }
}
