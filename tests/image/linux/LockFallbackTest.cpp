// Each answer the filesystem can give to the lock step, put in through the
// lock call seam: only "another holder has it" keeps a firmware file from
// being read; a filesystem that cannot lock (NFS answers EBADF to an
// exclusive lock on a read-only descriptor) gets a shared lock or none, and
// a line for the debug output says which.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "image/linux/FileLockCall.h"
#include "image/FirmwareFile.h"
#include "tests/support/FirmwareFiles.h"

namespace {

// The lock call's answers in turn (0, or an errno), and the operations it was asked for.
struct ScriptedLock {
    static inline std::deque<int> answers;
    static inline std::vector<int> operations;

    static int Call(int, int operation)
    {
        operations.push_back(operation);
        const int answer = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer == 0) return 0;
        errno = answer;
        return -1;
    }
};

class LockFallback : public ::testing::Test {
protected:
    void SetUp() override { previous_ = ReplaceFileLockCall(ScriptedLock::Call); }
    void TearDown() override { ReplaceFileLockCall(previous_); }

    FileLockCall previous_ = nullptr;
};

constexpr int Exclusive = LOCK_EX | LOCK_NB;
constexpr int Shared = LOCK_SH | LOCK_NB;

}  // namespace

TEST_F(LockFallback, OnlyAnotherHolderKeepsTheFileFromBeingRead)
{
    TempFolder folder;
    const std::vector<std::uint8_t> image = PatternImage(100);
    const std::string path = WriteFirmwareFile(folder, "fw.dat", 105, 0x7A11, image);
    const std::string cannot = "cannot lock " + path + " exclusively ";
    struct Case {
        const char* name;
        std::deque<int> answers;
        HeaderReadResult result;
        std::vector<int> operations;
        std::string debugLine;
    };
    const std::vector<Case> cases = {
        {"exclusive lock given", {0}, HeaderReadResult::Ok, {Exclusive}, ""},
        {"another holder", {EWOULDBLOCK}, HeaderReadResult::CannotOpen, {Exclusive}, ""},
        {"NFS, read-only descriptor", {EBADF, 0}, HeaderReadResult::Ok, {Exclusive, Shared},
         cannot + "(Bad file descriptor): reading it under a shared lock\n"},
        {"no lock records left", {ENOLCK, 0}, HeaderReadResult::Ok, {Exclusive, Shared},
         cannot + "(No locks available): reading it under a shared lock\n"},
        {"no flock on this filesystem", {EOPNOTSUPP, EOPNOTSUPP}, HeaderReadResult::Ok, {Exclusive, Shared},
         cannot + "(Operation not supported) nor shared (Operation not supported): reading it unlocked\n"},
        {"no exclusive lock, and another holder has it exclusively", {EBADF, EWOULDBLOCK},
         HeaderReadResult::CannotOpen, {Exclusive, Shared}, ""},
        {"neither lock", {EBADF, ENOLCK}, HeaderReadResult::Ok, {Exclusive, Shared},
         cannot + "(Bad file descriptor) nor shared (No locks available): reading it unlocked\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLock::answers = c.answers;
        ScriptedLock::operations.clear();
        FirmwareHeader header;
        std::string debugLine;
        EXPECT_EQ(ReadFirmwareHeader(path, header, nullptr, &debugLine), c.result);
        EXPECT_EQ(ScriptedLock::operations, c.operations);
        EXPECT_EQ(debugLine, c.debugLine);
        EXPECT_EQ(header.imageSize(), c.result == HeaderReadResult::Ok ? 100u : 0u);

        // The block reads during an update open the file the same way.
        ScriptedLock::answers = c.answers;
        std::uint8_t bytes[2] = {0xEE, 0xEE};
        EXPECT_EQ(ReadImageRange(path, 1, 2, bytes), c.result == HeaderReadResult::Ok);
        EXPECT_EQ(bytes[0], c.result == HeaderReadResult::Ok ? image[1] : 0xEE);
    }
}
