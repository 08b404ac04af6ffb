// The update request's file: a special file is refused like a missing one,
// with a message and without holding up the window; a file held by another
// program is tried again for a moment, then refused with a message; a file on a filesystem that cannot lock it
// exclusively (NFS) is updated from all the same, with a debug line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include "image/linux/FileLockCall.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/UpdateRig.h"
#include "tests/support/TempFolder.h"
#include "protocol/Products.h"

namespace {

// Only a guard against a hang; nothing asserts on how long a request takes.
constexpr auto HangGuard = std::chrono::seconds(20);

// The lock calls of a filesystem like NFS with a descriptor opened for
// reading: an exclusive lock is refused with EBADF, a shared one is given.
int NoExclusiveLock(int fd, int operation)
{
    if ((operation & LOCK_EX) != 0) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

// Puts a lock call in for the life of the object.
class LockCallInPlace {
public:
    explicit LockCallInPlace(FileLockCall call) : previous_(ReplaceFileLockCall(call)) {}
    ~LockCallInPlace() { ReplaceFileLockCall(previous_); }
    LockCallInPlace(const LockCallInPlace&) = delete;
    LockCallInPlace& operator=(const LockCallInPlace&) = delete;

private:
    FileLockCall previous_;
};

}  // namespace

TEST_F(UpdateRig, AFifoAFolderOrADeviceEndsTheRequestWithAMessageAndNoDeviceTouched)
{
    TempFolder folder;
    const std::string fifo = folder.Path("fifo.dat");
    const std::string directory = folder.Path("folder.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    for (const std::string& path : {fifo, directory, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        TearDown();
        ui.ClearRecords();
        Start();
        emulator->ClearTranscript();
        ui.AnswerFileDialog(path);
        auto request = std::async(std::launch::async, [this] {
            logic->StartUpdate();
            logic->WaitForUpdate();  // the file is read on the request's thread
        });
        const bool returned = request.wait_for(HangGuard) == std::future_status::ready;
        while (request.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // frees a stuck reader
            if (writer >= 0) close(writer);
        }
        EXPECT_TRUE(returned) << "the update request did not return";
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"The firmware file could not be opened: not a regular "
                                                          "file. Nothing was written to the device.\n"});
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::FileUnreadable);
        EXPECT_TRUE(emulator->Transcript().empty());  // no device was touched
        EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    }
}

TEST_F(UpdateRig, AFileWithoutAnExclusiveLockIsUpdatedFromAndTheDebugOutputSaysSo)
{
    const LockCallInPlace nfs(NoExclusiveLock);
    Start();
    const auto image = PatternImage(9000);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    Update(file.Path());
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n",
                                                       "Update succeeded.\n"}));
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    // Said once, when the file is chosen; the block reads fall back alike.
    EXPECT_EQ(ui.DebugLines(), std::vector<std::string>{"cannot lock " + file.Path() +
                                                        " exclusively (Bad file descriptor): reading it under a "
                                                        "shared lock\n"});
}

// Another program gets at the file once the user has confirmed: it holds it
// locked, replaces it or cuts it short. The update programs and verifies the
// image that was confirmed, whatever happens to the file afterwards.
TEST_F(UpdateRig, TheFileChangingDuringAnUpdateChangesNothing)
{
    enum class Change { Locked, Replaced, Truncated };
    for (Change change : {Change::Locked, Change::Replaced, Change::Truncated}) {
        SCOPED_TRACE(static_cast<int>(change));
        TearDown();
        ui.ClearRecords();
        Start();
        const auto image = PatternImage(9000, 3);
        TempFirmwareFile file(105, 0, KeyboardPid, image);
        TempFirmwareFile other(106, 0, KeyboardPid, PatternImage(9000, 7));
        int holder = -1;
        bool changed = false;
        hooked->beforeWrite = [&](const std::uint8_t* report) {
            if (changed || GetU32(report + 2) != CmdBeginUpdate) return;
            changed = true;
            switch (change) {
            case Change::Locked:
                holder = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
                break;
            case Change::Replaced:
                ASSERT_EQ(rename(other.Path().c_str(), file.Path().c_str()), 0);
                break;
            case Change::Truncated:
                ASSERT_EQ(truncate(file.Path().c_str(), 1000), 0);
                break;
            }
        };
        Update(file.Path());
        if (holder >= 0) close(holder);
        EXPECT_TRUE(changed);
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
        EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
        EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    }
}

// Another program's lock on the file, held by a descriptor of its own.
class FileHolder {
public:
    explicit FileHolder(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~FileHolder() { Release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    void Release()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

TEST_F(UpdateRig, AFileHeldByAnotherProgramIsTriedAgainThenRefusedWithAMessage)
{
    const TempFirmwareFile file(105, 0, KeyboardPid, std::vector<std::uint8_t>(4096, 0x5A));
    {
        Start();
        FileHolder holder(file.Path());
        Update(file.Path());
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Another program has the firmware file open, so it cannot "
                                                          "be read. Close that program and try again. Nothing was "
                                                          "written to the device.\n"});
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::FileUnreadable);
        EXPECT_EQ(logic->FileProblem(), "another program has it open");
        EXPECT_TRUE(emulator->Transcript().empty());
        EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    }
    // Let go within the wait: the request goes on to the confirmation.
    TearDown();
    ui.ClearRecords();
    Start();
    FileHolder holder(file.Path());
    auto release = std::async(std::launch::async, [&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Release();
    });
    Update(file.Path(), {IDCANCEL});
    release.wait();
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    EXPECT_NE(ui.BoxTexts()[0].find("Firmware Version:  1.05"), std::string::npos) << ui.BoxTexts()[0];
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Cancelled);
}
