// corvane-fw pack and info: the file format both ways.
#include <gtest/gtest.h>

#include <cstdio>

#include "bytes/Crc16.h"
#include "tests/cli/CliRunner.h"

namespace {

// Runs the pack and info commands on files in a temporary folder and checks exit statuses,
// messages and bytes. A test writes image.bin first, then Pack() turns it into fw.dat beside it,
// which is read back directly or through info. The short-file test builds its input without pack,
// so it can cut it. Status 2 stands for refused arguments or an existing target, 4 for an input
// that is missing or incomplete.
class PackInfo : public ::testing::Test {
protected:
    // Returns the result unchecked, so that tests of refusals can use it too; the caller must have
    // written image.bin.
    CliResult Pack(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{"pack", dir.Path("image.bin"), dir.Path("fw.dat")};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args);
    }

    // GoogleTest builds a new fixture for each test, so no fw.dat is left over from another one.
    TempDir dir;
};

TEST_F(PackInfo, PackWritesTheHeaderThenTheImage)
{
    const std::vector<std::uint8_t> image = SampleImage(5000);
    dir.Write("image.bin", image);
    ASSERT_EQ(Pack({"--version", "1.05", "--beta", "3", "--pid", "0x7a11"}).status, 0);
    // Little-endian fields: version 1.05 is kept as 105 (0x0069), then beta 3; at offset 8 the
    // image size 5000 (0x1388), at offset 12 the product ID. The other bytes must be zero.
    const std::vector<std::uint8_t> expectedHeader{
        0x69, 0x00, 0x03, 0x00, 0, 0, 0, 0, 0x88, 0x13, 0x00, 0x00, 0x11, 0x7A, 0x00, 0x00,
        0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0,    0};
    const std::vector<std::uint8_t> file = ReadBytes(dir.Path("fw.dat"));
    // Must stop the test on a mismatch: the iterators below step 28 bytes in.
    ASSERT_EQ(file.size(), 28 + image.size());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 28), expectedHeader);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 28, file.end()), image);
}

// A file past what a legacy signature is checked over: pack tells the maker
// to sign it in the default form; up to there it says nothing of it.
TEST_F(PackInfo, PackWarnsWhenALegacySignatureWouldNotBeChecked)
{
    // The limit counts the header: an image of 64,972 bytes makes a file of exactly 65,000, and
    // one byte more brings the warning.
    const struct {
        std::size_t imageSize;
        bool warns;
    } cases[] = {{65000 - 28, false}, {65000 - 28 + 1, true}, {200000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imageSize);
        dir.Write("image.bin", SampleImage(c.imageSize));
        // From the second pass on, fw.dat is already there, so --force is needed.
        const CliResult run = Pack({"--version", "1.05", "--pid", "0x7a11", "--force"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(dir.Path("fw.dat")).size(), 28 + c.imageSize);
        // The search starts after the number, so the size printed there is not checked.
        const bool warned = run.err.find(" bytes: sign it in minisign's default form (minisign -S, without -l); a "
                                         "legacy signature (-l) is checked only for files of up to 65,000 bytes") !=
                            std::string::npos;
        EXPECT_EQ(warned, c.warns) << run.err;
    }
}

TEST_F(PackInfo, InfoReadsBackWhatPackWrote)
{
    const std::vector<std::uint8_t> image = SampleImage(5000);
    dir.Write("image.bin", image);
    // 0x17a17 does not fit in 16 bits, so a product ID cut to its low half would show up as
    // 0x7a17.
    ASSERT_EQ(Pack({"--version=2.5", "--beta=3", "--pid=0x17a17"}).status, 0);
    char crc[8];
    // Taken over the image alone, without the header; the text needs 7 of the 8 chars, terminator
    // included.
    std::snprintf(crc, sizeof crc, "0x%04x", Crc16(image.data(), static_cast<std::int32_t>(image.size())));

    const CliResult text = RunCli({"info", dir.Path("fw.dat")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, std::string("version       2.50 beta:3\n"
                                    "product ID    0x17a17\n"
                                    "image size    5000 bytes\n"
                                    "file length   5028 bytes\n"
                                    "whole image   yes\n"
                                    "image CRC-16  ") + crc + "\n" + "signature     not signed\n");

    const CliResult json = RunCli({"info", dir.Path("fw.dat"), "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, std::string("{\"version\": \"2.50\", \"beta\": 3, \"productId\": \"0x17a17\", "
                                    "\"imageSize\": 5000, \"fileLength\": 5028, \"wholeImage\": true, "
                                    "\"imageCrc16\": \"") + crc +
                            "\", \"signature\": \"not signed\", \"keyId\": null, \"signer\": null}\n");
}

TEST_F(PackInfo, InfoOnAFileShorterThanItsImageSaysSoAndFails)
{
    std::vector<std::uint8_t> file = FirmwareFile(105, 0, 0x7A11, SampleImage(5000));
    // Leaves the header and 972 image bytes, while the header still promises 5000.
    file.resize(1000);
    const CliResult run = RunCli({"info", dir.Write("short.dat", file), "--json"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.out.find("\"fileLength\": 1000, \"wholeImage\": false, \"imageCrc16\": null"), std::string::npos)
        << run.out;
    EXPECT_EQ(RunCli({"info", dir.Path("missing.dat")}).status, 4);
}

TEST_F(PackInfo, PackNeverOverwritesWithoutForce)
{
    dir.Write("image.bin", SampleImage(100));
    dir.Write("fw.dat", std::string("keep me"));
    const CliResult refused = Pack({"--version", "1.05", "--pid", "0x7a11"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadText(dir.Path("fw.dat")), "keep me");

    EXPECT_EQ(Pack({"--version", "1.05", "--pid", "0x7a11", "--force"}).status, 0);
    // 28 + 100 bytes: the old content is replaced, not added to.
    EXPECT_EQ(ReadBytes(dir.Path("fw.dat")).size(), 128u);
}

TEST_F(PackInfo, PackRefusesWhatItCannotWriteFaithfully)
{
    dir.Write("image.bin", SampleImage(100));
    // Version and beta must each fit in 16 bits: 655.36 would be kept as 65536, one too many, just
    // like beta 65536.
    const std::vector<std::pair<std::vector<std::string>, int>> cases{
        {{"--version", "1.055", "--pid", "0x7a11"}, 2},  // a third decimal would be lost
        {{"--version", "655.36", "--pid", "0x7a11"}, 2},
        {{"--version", "1.05"}, 2},                      // no product ID
        {{"--version", "1.05", "--pid", "0x7a11", "--beta", "65536"}, 2},
        {{"--version", "1.05", "--pid", "keyboard"}, 2},
    };
    for (const auto& [args, status] : cases) {
        EXPECT_EQ(Pack(args).status, status) << testing::PrintToString(args);
        // No case passes --force and fw.dat never existed, so status 2 comes from the arguments,
        // not from an existing target.
        EXPECT_TRUE(ReadBytes(dir.Path("fw.dat")).empty()) << "written for " << testing::PrintToString(args);
    }
    // The arguments are valid here; only the image is missing, hence 4 and not 2.
    EXPECT_EQ(RunCli({"pack", dir.Path("none.bin"), dir.Path("fw.dat"), "--version", "1", "--pid", "1"}).status, 4);
}

}  // namespace
