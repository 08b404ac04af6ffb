// Locks that flock does not see: fcntl record locks (LibreOffice, some sync
// clients) and open file description locks. A write lock on any part of the
// file, held by another process or through another open, keeps the file
// from being read, exactly as another's flock does (the same wait, the same
// words); a read lock only says that someone else reads it too, which
// changes no byte, so the file reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "image/FirmwareFile.h"
#include "tests/support/FirmwareFiles.h"

namespace {

struct flock LockOf(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// Something that holds a lock on the file until it goes.
class Holder {
public:
    virtual ~Holder() = default;
};

// A process of its own holding a classic record lock (F_SETLK): the kind
// flock never sees. It lets go when told to, or after `holdMs` when given.
class ChildWithRecordLock : public Holder {
public:
    ChildWithRecordLock(const std::string& path, struct flock lock, int holdMs = -1)
    {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            if (holdMs >= 0) usleep(static_cast<useconds_t>(holdMs) * 1000);
            else if (read(go[0], &go[1], 1) < 0) _exit(1);  // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char held = 'n';
        held_ = read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~ChildWithRecordLock() override
    {
        if (go_ >= 0) close(go_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

// Another open of the file in this process, under an open file description
// lock (F_OFD_SETLK) or an flock.
class OpenWithLock : public Holder {
public:
    OpenWithLock(const std::string& path, const std::function<bool(int)>& lock)
        : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)), held_(fd_ >= 0 && lock(fd_))
    {
    }
    ~OpenWithLock() override
    {
        if (fd_ >= 0) close(fd_);
    }
    bool Held() const { return held_; }

private:
    int fd_;
    bool held_;
};

std::unique_ptr<Holder> Child(const std::string& path, struct flock lock, bool& held)
{
    auto child = std::make_unique<ChildWithRecordLock>(path, lock);
    held = child->Held();
    return child;
}

std::unique_ptr<Holder> OfdLock(const std::string& path, struct flock lock, bool& held)
{
    auto open = std::make_unique<OpenWithLock>(path, [lock](int fd) mutable {
        return fcntl(fd, F_OFD_SETLK, &lock) == 0;
    });
    held = open->Held();
    return open;
}

std::unique_ptr<Holder> Flock(const std::string& path, int operation, bool& held)
{
    auto open = std::make_unique<OpenWithLock>(path, [operation](int fd) { return flock(fd, operation) == 0; });
    held = open->Held();
    return open;
}

}  // namespace

TEST(RecordLocks, AWriteLockHeldAnyWayKeepsTheFileFromBeingReadAReadLockDoesNot)
{
    TempFolder folder;
    const std::vector<std::uint8_t> image = PatternImage(100);
    const std::string path = WriteFirmwareFile(folder, "fw.dat", 105, 0x7A11, image);
    using Make = std::function<std::unique_ptr<Holder>(bool&)>;
    const struct Case {
        const char* name;
        Make hold;
        ImageReadResult result;
    } cases[] = {
        {"another process's record write lock on the whole file",
         [&](bool& held) { return Child(path, LockOf(F_WRLCK, 0, 0), held); }, ImageReadResult::HeldByAnother},
        {"another process's record write lock on a few bytes of the image",
         [&](bool& held) { return Child(path, LockOf(F_WRLCK, 40, 8), held); }, ImageReadResult::HeldByAnother},
        {"an open file description write lock through another open",
         [&](bool& held) { return OfdLock(path, LockOf(F_WRLCK, 0, 0), held); }, ImageReadResult::HeldByAnother},
        {"another's flock, as before", [&](bool& held) { return Flock(path, LOCK_EX, held); },
         ImageReadResult::HeldByAnother},
        {"another process's record read lock",
         [&](bool& held) { return Child(path, LockOf(F_RDLCK, 0, 0), held); }, ImageReadResult::Ok},
        {"an open file description read lock",
         [&](bool& held) { return OfdLock(path, LockOf(F_RDLCK, 0, 0), held); }, ImageReadResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool held = false;
        const std::unique_ptr<Holder> holder = c.hold(held);
        ASSERT_TRUE(held) << "the lock could not be taken";
        FirmwareImage firmware;
        EXPECT_EQ(ReadFirmwareImage(path, firmware, nullptr, nullptr, HeldFileWait{200, 50}), c.result);
        if (c.result == ImageReadResult::Ok) {
            EXPECT_EQ(firmware.image, image);
            EXPECT_TRUE(firmware.openError.empty());
        } else {
            EXPECT_TRUE(firmware.image.empty());
            EXPECT_EQ(firmware.openError, "another program has it open");
        }
    }
}

// The wait is the one another's flock gets: a lock let go within it, and
// the file is read.
TEST(RecordLocks, ARecordLockLetGoWithinTheWaitLetsTheFileBeRead)
{
    TempFolder folder;
    const std::vector<std::uint8_t> image = PatternImage(100);
    const std::string path = WriteFirmwareFile(folder, "fw.dat", 105, 0x7A11, image);
    ChildWithRecordLock child(path, LockOf(F_WRLCK, 0, 0), 300);
    ASSERT_TRUE(child.Held());
    FirmwareImage firmware;
    EXPECT_EQ(ReadFirmwareImage(path, firmware, nullptr, nullptr, HeldFileWait{30000, 20}), ImageReadResult::Ok);
    EXPECT_EQ(firmware.image, image);
}
