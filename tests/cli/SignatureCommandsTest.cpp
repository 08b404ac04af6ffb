// Signatures and the administrator's policy on the command line: the
// update refused before any device is asked, the signer on the
// confirmation, verify's and policy's answers. The keys and policy are a
// test folder's, through corvane-fw's test twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/CliRunner.h"
#include "tests/trust/TrustFixtures.h"

namespace {


// Holds a trust folder with the maker's key, and the firmware as bytes in memory. A test sets the
// policy or alters those bytes first and then calls Update, which writes them to disk and runs the
// command against that trust folder.
class SignatureCommands : public ::testing::Test {
protected:
    SignatureCommands() : root(dir.Path("trust"))
    {
        // This is the only key added, which is why the signature in fw.stranger.minisig counts as
        // untrusted.
        root.AddKey("maker.pub", ReadFixture("maker.pub"));
        firmware = ReadFixture("fw.dat");
    }

    // `update` of fw.dat (with `signature` beside it unless empty) on the
    // emulator, every report written or read traced to trace.txt.
    CliResult Update(const std::string& signature, std::vector<std::string> args = {"--yes"})
    {
        // Written on every call, so a change to the firmware member reaches the next run. An empty
        // signature only skips writing the one beside it: a signature left by an earlier call in
        // the same test stays in place.
        dir.Write("fw.dat", firmware);
        if (!signature.empty()) dir.Write("fw.dat.minisig", ReadFixture(signature));
        std::vector<std::string> command{"--emulate=" + dir.Write("test.scn", FastScenarioText()), "--trace",
                                         dir.Path("trace.txt"), "update", dir.Path("fw.dat")};
        // The caller's args replace the default, so a test that passes its own options has to
        // repeat --yes.
        command.insert(command.end(), args.begin(), args.end());
        return RunCliWithTrustRoot(dir.Path("trust"), command, {{"XDG_STATE_HOME", dir.Path("state")}});
    }

    // Lines of the trace: every report that went to or came from a device.
    std::size_t ReportsExchanged() const
    {
        // A run refused before it reaches a device need not leave a trace file, so a missing file
        // counts as zero reports. The error code overload keeps the check from throwing.
        std::error_code error;
        if (!std::filesystem::exists(dir.Path("trace.txt"), error)) return 0;
        const std::string trace = ReadText(dir.Path("trace.txt"));
        return static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n'));
    }

    // The order matters: members are constructed as declared, and root's initializer already uses
    // dir.
    TempDir dir;
    TestTrustRoot root;
    std::string firmware;
};

TEST_F(SignatureCommands, ValidSignatureShowsTheSignerOnTheConfirmationAndUpdates)
{
    const CliResult run = Update("fw.dat.minisig");
    EXPECT_EQ(run.status, 0) << run.err;
    // Compares everything printed before the result, so an extra or missing line on the
    // confirmation fails the test. If the result is missing, the whole output is compared and
    // fails as well.
    EXPECT_EQ(run.out.substr(0, run.out.find("Update succeeded.")),
              "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n"
              "Signed by: Corvane Test Maker, firmware 1.05\n");
    EXPECT_GT(ReportsExchanged(), 0u);
    // The record keeps the signature's state and key id, not where the key or file is.
    std::string record;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path("state")))
        if (entry.is_regular_file()) record += RecordFileText(entry.path().string());
    EXPECT_NE(record.find("\nsignature valid "), std::string::npos) << record;
    // The trust folder and the firmware both lie under this directory, so one search covers the
    // paths of both.
    EXPECT_EQ(record.find(dir.Dir()), std::string::npos);
}

TEST_F(SignatureCommands, BadSignatureIsRefusedBeforeAnyDeviceIsAsked)
{
    // Flips a single bit and leaves the signature as it was made, so the two no longer belong
    // together.
    firmware[28 + 100] ^= 0x40;  // one image byte changed after signing
    const CliResult run = Update("fw.dat.minisig");
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_NE(run.out.find("The firmware file does not match its signature"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("nothing was written to the device"), std::string::npos) << run.err;
    EXPECT_EQ(ReportsExchanged(), 0u);
}

// A legacy signature (minisign -l) over more than 65000 bytes: minisign
// accepts it, this tool cannot check it. Refused with and without the policy,
// saying so and what to ask the maker for, in the user's language; never
// called damaged. The same file signed in the default form goes on.
TEST_F(SignatureCommands, LegacySignatureOfALargeFileIsRefusedAsUncheckedNotDamaged)
{
    firmware = ReadFixture("big.dat");
    const struct {
        bool policy;
        const char* locale;
        const char* text;
    } cases[] = {
        {false, "C.UTF-8",
         "This firmware file's signature is in minisign's legacy form (-l), which this tool checks only for files of "
         "up to 65,000 bytes, and this file is larger: its signature cannot be checked. Nothing was written to the "
         "device. Ask the maker for a signature in minisign's default form.\n"},
        {true, "C.UTF-8", "Ask the maker for a signature in minisign's default form.\n"},
        {false, "zh_CN.UTF-8", "无法校验其签名。没有向设备写入任何内容。请向制造商索取 minisign 默认格式的签名。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.policy ? ", signatures required" : ", policy off"));
        if (c.policy) root.SetPolicy("RequireSignedFirmware", "yes");
        dir.Write("fw.dat", firmware);
        dir.Write("fw.dat.minisig", ReadFixture("big.legacy.minisig"));
        std::filesystem::remove(dir.Path("trace.txt"));
        const CliResult run = RunCliWithTrustRoot(
            dir.Path("trust"),
            {"--emulate=" + dir.Write("test.scn", FastScenarioText()), "--trace", dir.Path("trace.txt"), "update",
             dir.Path("fw.dat"), "--yes"},
            {{"XDG_STATE_HOME", dir.Path("state")}, {"LC_ALL", c.locale}});
        EXPECT_EQ(run.status, 7) << run.err;
        EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("the firmware file's signature was refused; nothing was written to the device"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ((run.out + run.err).find("damaged"), std::string::npos) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("损坏"), std::string::npos) << run.out << run.err;
        EXPECT_EQ(ReportsExchanged(), 0u);
    }
    const CliResult verify = RunCliWithTrustRoot(dir.Path("trust"), {"verify", dir.Path("fw.dat")});
    EXPECT_EQ(verify.status, 7);
    EXPECT_NE(verify.out.find("signature     legacy signature, checked only up to 65,000 bytes\nkey ID        "),
              std::string::npos)
        << verify.out;
    EXPECT_EQ(Update("big.dat.minisig").status, 0);  // the default form, signatures still required
}

// Three updates in a row: unsigned with no policy set, then signed by a stranger and signed by the
// maker under the policy. The order matters because the policy stays in force once it is set.
TEST_F(SignatureCommands, UnsignedFileGoesOnUnlessThePolicyRequiresASignature)
{
    EXPECT_EQ(Update("").status, 0);
    root.SetPolicy("RequireSignedFirmware", "yes");
    // Removes the first run's trace, which did reach the device. Its lines would otherwise be
    // counted for the refused run.
    std::filesystem::remove(dir.Path("trace.txt"));
    const CliResult run = Update("fw.stranger.minisig");
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_NE(run.out.find("Ask your administrator"), std::string::npos) << run.out;
    EXPECT_EQ(ReportsExchanged(), 0u);
    EXPECT_EQ(Update("fw.dat.minisig").status, 0);
}

// No signature is written beside fw.dat in this test, so the signer shown can only come from the
// file named by the option. The missing file gives 7, where an unsigned one without a policy would
// give 0.
TEST_F(SignatureCommands, SignatureNamedOnTheCommandLine)
{
    dir.Write("elsewhere.minisig", ReadFixture("fw.legacy.minisig"));
    const CliResult run = Update("", {"--yes", "--signature", dir.Path("elsewhere.minisig")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Signed by: Corvane Test Maker, legacy form\n"), std::string::npos) << run.out;
    // A named signature that is not there is not "unsigned".
    EXPECT_EQ(Update("", {"--yes", "--signature", dir.Path("missing.minisig")}).status, 7);
}

TEST_F(SignatureCommands, PolicyRefusesWirelessAndKeepsNoRecords)
{
    root.SetPolicy("AllowWirelessUpdates", "no");
    root.SetPolicy("KeepUpdateRecords", "no");
    const CliResult wireless = Update("fw.dat.minisig", {"--yes", "--wireless"});
    EXPECT_EQ(wireless.status, 7) << wireless.err;
    EXPECT_NE(wireless.out.find("does not allow wireless updates"), std::string::npos) << wireless.out;
    EXPECT_EQ(Update("fw.dat.minisig").status, 0);  // wired, and no record kept
    std::error_code error;
    // Checked after both runs, so it covers the refused wireless update as well as the wired one
    // that succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("state/corvane-keyboard-update"), error));
}

TEST_F(SignatureCommands, VerifyAndInfoTellTheSignatureState)
{
    dir.Write("fw.dat", firmware);
    // Each call overwrites the signature beside the firmware. The stranger's is written last, and
    // the `info` call below depends on finding it there.
    const auto verify = [&](const std::string& signature) {
        dir.Write("fw.dat.minisig", ReadFixture(signature));
        return RunCliWithTrustRoot(dir.Path("trust"), {"verify", dir.Path("fw.dat")});
    };
    const CliResult good = verify("fw.dat.minisig");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("signature     signed by a trusted key\nkey ID        "), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("signed by     Corvane Test Maker, firmware 1.05\n"), std::string::npos);
    // A signature that does not match the file gives 7, while one from an unknown key gives 4, so
    // scripts can tell the two apart.
    EXPECT_EQ(verify("other.dat.minisig").status, 7);
    const CliResult stranger = verify("fw.stranger.minisig");
    EXPECT_EQ(stranger.status, 4);
    EXPECT_NE(stranger.out.find("not signed by a trusted key"), std::string::npos) << stranger.out;

    const CliResult info = RunCliWithTrustRoot(dir.Path("trust"), {"info", dir.Path("fw.dat"), "--json"});
    // `info` only reports the state: the same untrusted signature that makes verify return 4
    // leaves its status at 0.
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"signature\": \"not signed by a trusted key\", \"keyId\": \""), std::string::npos)
        << info.out;
}

// Anyone who can write into a download folder can put a FIFO, a folder or a
// device where the signature goes. Each answers at once (a read stuck on a
// FIFO would hold the program until the runner's guard kills it), as a
// signature that cannot be read: refused, whatever the policy, saying why.
TEST_F(SignatureCommands, ASpecialFileWhereTheSignatureGoesIsRefusedAtOnce)
{
    dir.Write("fw.dat", firmware);
    const std::string signature = dir.Path("fw.dat.minisig");
    const struct Case {
        const char* name;
        std::function<bool()> plant;
        const char* why;
    } cases[] = {
        {"a FIFO", [&] { return mkfifo(signature.c_str(), 0644) == 0; }, "not a regular file"},
        {"a folder", [&] { return mkdir(signature.c_str(), 0755) == 0; }, "not a regular file"},
        {"a link to a device", [&] { return symlink("/dev/zero", signature.c_str()) == 0; }, "not a regular file"},
        {"a file larger than any signature",
         [&] { return !dir.Write("fw.dat.minisig", std::string(16 * 1024 + 1, 'x')).empty(); },
         "larger than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(signature, ignored);
        ASSERT_TRUE(c.plant());
        const std::string cannot = std::string("cannot read the signature ") + signature + ": " + c.why;
        for (const char* command : {"verify", "info"}) {
            const CliResult run = RunCliWithTrustRoot(dir.Path("trust"), {command, dir.Path("fw.dat")});
            EXPECT_EQ(run.status, std::string(command) == "verify" ? 7 : 0) << command << ": " << run.err;
            EXPECT_NE(run.out.find("signature     signature damaged\n"), std::string::npos) << command << run.out;
            EXPECT_NE(run.err.find(cannot), std::string::npos) << command << ": " << run.err;
        }
        std::filesystem::remove(dir.Path("trace.txt"), ignored);
        const CliResult update = Update("");
        EXPECT_EQ(update.status, 7) << update.err;
        EXPECT_NE(update.out.find("The firmware file's signature could not be read: " + signature + ": " + c.why +
                                  ". Nothing was written to the device."),
                  std::string::npos)
            << update.out;
        EXPECT_EQ(ReportsExchanged(), 0u);
    }
}

// Covers the three origins a setting can have: a damaged value, the default and a valid line. The
// positions 2 and 3 follow the order of the two SetPolicy calls, so swapping those calls would
// break the expected text.
TEST_F(SignatureCommands, PolicyShowsEachSettingAndWhereItCameFrom)
{
    root.SetPolicy("RequireSignedFirmware", "maybe");
    root.SetPolicy("AllowWirelessUpdates", "no");
    const CliResult text = RunCliWithTrustRoot(dir.Path("trust"), {"policy"});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string conf = dir.Path("trust") + "/policy.conf";
    // A value that cannot be read falls to the strict side: "maybe" becomes yes, so a typing
    // mistake does not switch the signature requirement off. The command still returns 0 and
    // complains on the error stream.
    EXPECT_NE(text.out.find("RequireSignedFirmware  yes  (" + conf + ":2 (damaged: safe reading))"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("KeepUpdateRecords      yes  (default)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("AllowWirelessUpdates   no   (" + conf + ":3)"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("\"maybe\" is neither yes nor no"), std::string::npos) << text.err;
    const CliResult json = RunCliWithTrustRoot(dir.Path("trust"), {"policy", "--json"});
    EXPECT_NE(json.out.find("\"AllowWirelessUpdates\": {\"value\": false, \"source\": \"" + conf + ":3\"}"),
              std::string::npos)
        << json.out;
}

}  // namespace
