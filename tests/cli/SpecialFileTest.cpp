// A FIFO or a folder named as the firmware file: each front end takes its
// "cannot open" path at once, as for a missing file, instead of waiting for
// a writer that never comes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/CliRunner.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(SpecialFile, InfoAndUpdateRefuseAFifoOrAFolderAsTheyRefuseAMissingFile)
{
    TempDir dir;
    const std::string fifo = dir.Path("fifo.dat");
    const std::string folder = dir.Path("folder.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string missing = dir.Path("missing.dat");
    const CliResult missingInfo = RunCli({"info", missing});
    ASSERT_EQ(missingInfo.status, 4);
    const std::string scenario = "--emulate=" + dir.Write("test.scn", FastScenarioText());
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        const CliResult info = RunCli({"info", path});
        EXPECT_EQ(info.status, 4);
        EXPECT_EQ(info.out, "");
        EXPECT_EQ(info.err, Replaced(missingInfo.err, missing, path));

        const CliResult update = RunCli({scenario, "update", path, "--yes"});
        EXPECT_EQ(update.status, 4);
        EXPECT_EQ(update.out, "The firmware file could not be opened: not a regular file. Nothing was written to the "
                              "device.\n");  // the dialog's message
        EXPECT_NE(update.err.find("cannot open " + path + ": not a regular file"), std::string::npos) << update.err;
    }
}

// Another program's lock on the firmware file (a sync client, a scanner):
// tried again for a moment, then refused with the reason, nothing written.
TEST(SpecialFile, UpdateOfAFileAnotherProgramHoldsSaysSo)
{
    TempDir dir;
    const std::string firmware = dir.Write("held.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(4096)));
    const int holder = ::open(firmware.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const CliResult update =
        RunCli({"--emulate=" + dir.Write("test.scn", FastScenarioText()), "update", firmware, "--yes"});
    ::close(holder);
    EXPECT_EQ(update.status, 4);
    EXPECT_NE(update.out.find("Another program has the firmware file open"), std::string::npos) << update.out;
    EXPECT_NE(update.err.find("cannot open " + firmware + ": another program has it open"), std::string::npos)
        << update.err;
    EXPECT_EQ(update.err.find("progress"), std::string::npos) << "nothing was written";
}
