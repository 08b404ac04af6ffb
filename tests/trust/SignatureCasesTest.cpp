// The signature cases, each with the policy off and on: what the check
// finds, and whether the update may go on. Signatures are minisign's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "image/FirmwareFile.h"
#include "tests/support/TempFolder.h"
#include "system/Utf8Path.h"
#include "tests/trust/TrustFixtures.h"
#include "trust/FirmwareTrust.h"
#include "trust/MinisignFormat.h"

namespace {

struct SignatureCase {
    const char* name;
    const char* signature;       // fixture beside fw.dat as fw.dat.minisig; "" none
    std::string signatureText;   // used instead when not empty
    long flipAt = -1;            // file offset of a byte changed after signing
    bool stranger = false;       // the folder holds the stranger's key, not the maker's
    bool folderOpenToOthers = false;
    SignatureState state;
    TrustDecision withoutPolicy;
    TrustDecision withPolicy;
    const char* signer = "";
    const char* firmware = "fw.dat";  // fixture written as fw.dat
};

std::string ChangedTrustedComment()
{
    std::string text = ReadFixture("fw.dat.minisig");
    const auto at = text.find("Corvane Test Maker");
    text.replace(at, 7, "Korvane");
    return text;
}

std::vector<SignatureCase> Cases()
{
    const std::string good = ReadFixture("fw.dat.minisig");
    constexpr auto Go = TrustDecision::Go;
    constexpr auto Bad = TrustDecision::RefuseBadSignature;
    constexpr auto Required = TrustDecision::RefuseUnsigned;
    constexpr auto Uncheckable = TrustDecision::RefuseUncheckable;
    return {
        {"good prehashed", "fw.dat.minisig", {}, -1, false, false, SignatureState::Valid, Go, Go,
         "Corvane Test Maker, firmware 1.05"},
        {"good legacy", "fw.legacy.minisig", {}, -1, false, false, SignatureState::Valid, Go, Go,
         "Corvane Test Maker, legacy form"},
        {"image byte changed", "fw.dat.minisig", {}, 28 + 4000, false, false, SignatureState::Invalid, Bad, Bad},
        {"header byte changed (unread by the update)", "fw.dat.minisig", {}, 5, false, false, SignatureState::Invalid,
         Bad, Bad},
        {"byte after the image changed", "fw.dat.minisig", {}, 28 + 6000 + 1, false, false, SignatureState::Invalid,
         Bad, Bad},
        {"legacy, image byte changed", "fw.legacy.minisig", {}, 28, false, false, SignatureState::Invalid, Bad, Bad},
        {"trusted comment changed", "", ChangedTrustedComment(), -1, false, false, SignatureState::Invalid, Bad, Bad},
        {"another file's signature", "other.dat.minisig", {}, -1, false, false, SignatureState::Invalid, Bad, Bad},
        {"truncated signature", "", good.substr(0, good.size() / 2), -1, false, false, SignatureState::Damaged, Bad,
         Bad},
        {"garbage signature", "", "untrusted comment: x\nnot base64 at all\n", -1, false, false,
         SignatureState::Damaged, Bad, Bad},
        {"untrusted key", "fw.stranger.minisig", {}, -1, false, false, SignatureState::UntrustedKey, Go, Required},
        {"maker's key not trusted here", "fw.dat.minisig", {}, -1, true, false, SignatureState::UntrustedKey, Go,
         Required},
        {"key folder writable by others", "fw.dat.minisig", {}, -1, false, true, SignatureState::UntrustedKey, Go,
         Required},
        {"no signature", "", {}, -1, false, false, SignatureState::Unsigned, Go, Required},
        // The legacy form is checked up to 65000 bytes of file; past that a
        // signature minisign accepts cannot be checked here (not "damaged").
        {"legacy, 65000 bytes", "edge.legacy.minisig", {}, -1, false, false, SignatureState::Valid, Go, Go,
         "Corvane Test Maker, legacy at the edge", "edge.dat"},
        {"legacy, 65001 bytes", "past-edge.legacy.minisig", {}, -1, false, false, SignatureState::LegacyTooLarge,
         Uncheckable, Uncheckable, "", "past-edge.dat"},
        {"legacy, 70028 bytes", "big.legacy.minisig", {}, -1, false, false, SignatureState::LegacyTooLarge,
         Uncheckable, Uncheckable, "", "big.dat"},
        {"default form, 70028 bytes", "big.dat.minisig", {}, -1, false, false, SignatureState::Valid, Go, Go,
         "Corvane Test Maker, big prehashed", "big.dat"},
    };
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(SignatureCases, EachCaseWithPolicyOffAndOn)
{
    for (const SignatureCase& c : Cases()) {
        for (const bool required : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (required ? ", signatures required" : ", policy off"));
            TempFolder folder;
            TestTrustRoot root(folder.Path("trust"));
            root.AddKey("maker.pub", ReadFixture(c.stranger ? "stranger.pub" : "maker.pub"));
            if (c.folderOpenToOthers) root.OpenFolderToOthers();
            if (required) root.SetPolicy("RequireSignedFirmware", "yes");

            std::string firmware = ReadFixture(c.firmware);
            if (c.flipAt >= 0) firmware[static_cast<std::size_t>(c.flipAt)] ^= 0x01;
            const std::string path = folder.Path("fw.dat");
            WriteFile(path, firmware);
            if (!c.signatureText.empty()) WriteFile(path + ".minisig", c.signatureText);
            else if (*c.signature != '\0') WriteFile(path + ".minisig", ReadFixture(c.signature));

            const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
            EXPECT_EQ(trust.policy.requireSignedFirmware.value, required);
            EXPECT_EQ(!trust.warnings.empty(), c.folderOpenToOthers);
            FirmwareImage read;
            ASSERT_EQ(ReadFirmwareImage(path, read), ImageReadResult::Ok);
            const SignatureVerdict verdict = CheckFirmwareSignature(trust, path, read.header, read.image, read.tail);
            EXPECT_EQ(verdict.state, c.state);
            EXPECT_EQ(verdict.signer, c.signer);
            EXPECT_EQ(DecideOnSignature(trust, verdict), required ? c.withPolicy : c.withoutPolicy);
        }
    }
}

// The key id is the one minisign prints for the key.
TEST(SignatureCases, KeyIdIsMinisignsOwn)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.AddKey("maker.pub", ReadFixture("maker.pub"));
    const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
    FirmwareImage read;
    ASSERT_EQ(ReadFirmwareImage(FixturePath("fw.dat"), read), ImageReadResult::Ok);
    const SignatureVerdict verdict = CheckFirmwareSignature(trust, FixturePath("fw.dat"), read.header, read.image, read.tail);
    const std::string pub = ReadFixture("maker.pub");
    EXPECT_NE(pub.find("minisign public key " + verdict.keyId), std::string::npos) << pub;
}

// The bytes after the image are read in the one open that reads the image:
// a file changed on disk after it was read changes nothing the check sees.
// More of them than the tool reads cannot be checked, and do not match.
TEST(SignatureCases, TheTailCheckedIsTheTailReadWithTheImage)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.AddKey("maker.pub", ReadFixture("maker.pub"));
    const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
    const std::string path = folder.Path("fw.dat");
    std::string firmware = ReadFixture("fw.dat");
    WriteFile(path, firmware);
    WriteFile(path + ".minisig", ReadFixture("fw.dat.minisig"));
    FirmwareImage read;
    ASSERT_EQ(ReadFirmwareImage(path, read), ImageReadResult::Ok);
    EXPECT_EQ(std::string(read.tail.bytes.begin(), read.tail.bytes.end()), "end");
    firmware.back() = 'D';
    WriteFile(path, firmware);
    EXPECT_EQ(CheckFirmwareSignature(trust, path, read.header, read.image, read.tail).state, SignatureState::Valid);

    WriteFile(path, ReadFixture("fw.dat") + std::string(MaxFileTail, '\0'));
    FirmwareImage large;
    ASSERT_EQ(ReadFirmwareImage(path, large), ImageReadResult::Ok);
    EXPECT_FALSE(large.tail.whole);
    EXPECT_EQ(large.tail.bytes.size(), MaxFileTail);
    EXPECT_EQ(CheckFirmwareSignature(trust, path, large.header, large.image, large.tail).state,
              SignatureState::Invalid);
}

// What stands where the signature goes and is no signature file is never
// read: it is a signature that cannot be read, refused whatever the policy,
// and the caller learns why (Linux's FIFOs and devices: tests/cli).
TEST(SignatureCases, AFolderOrAnOversizedFileWhereTheSignatureGoesCannotBeRead)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.AddKey("maker.pub", ReadFixture("maker.pub"));
    const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
    const std::string path = folder.Path("fw.dat");
    WriteFile(path, ReadFixture("fw.dat"));
    FirmwareImage read;
    ASSERT_EQ(ReadFirmwareImage(path, read), ImageReadResult::Ok);
    const std::string signature = path + ".minisig";
    const struct Case {
        const char* name;
        std::function<void()> plant;
        std::string why;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(PathFromUtf8(signature)); }, "not a regular file"},
        {"a file over 16 KiB", [&] { WriteFile(signature, ReadFixture("fw.dat.minisig") + std::string(16384, ' ')); },
         "larger than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove_all(PathFromUtf8(signature), ignored);
        c.plant();
        std::string unreadable;
        const SignatureVerdict verdict =
            CheckFirmwareSignature(trust, path, read.header, read.image, read.tail, {}, &unreadable);
        EXPECT_EQ(verdict.state, SignatureState::Damaged);
        EXPECT_EQ(unreadable, signature + ": " + c.why);
        EXPECT_EQ(DecideOnSignature(trust, verdict), TrustDecision::RefuseBadSignature);
    }
}

}  // namespace

namespace {

// A policy value that cannot be read (a word in policy.conf, a string in
// the registry) is reported and read the safe way.
TEST(SignatureCases, DamagedPolicyValuesTakeTheSafeReading)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.SetPolicy("RequireSignedFirmware", "maybe");
    root.SetPolicy("AllowWirelessUpdates", "off");
    root.SetPolicy("KeepUpdateRecords", "no");
    const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
    EXPECT_TRUE(trust.policy.requireSignedFirmware.value);
    EXPECT_FALSE(trust.policy.allowWirelessUpdates.value);
    EXPECT_FALSE(trust.policy.keepUpdateRecords.value);
    EXPECT_EQ(trust.policy.problems.size(), 2u);
    EXPECT_EQ(trust.warnings.size(), 2u);
    EXPECT_EQ(DecideOnSignature(trust, {SignatureState::Unsigned, {}, {}}), TrustDecision::RefuseUnsigned);
}

// The catalogue's two settings as each system keeps them: a line of
// policy.conf, or a DWORD and a string (REG_SZ) under the policy key.
TEST(SignatureCases, CatalogueSettingsAreReadFromTheSystemsPolicy)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    const FirmwareTrust unset = LoadFirmwareTrust(root.Locations());
    EXPECT_TRUE(unset.policy.allowOnlineCatalogue.value);
    EXPECT_EQ(unset.policy.catalogueUrl.value, "");
    root.SetPolicy("CatalogueUrl", "https://mirror.corp.example/fw/catalogue.json");
    root.SetPolicy("AllowOnlineCatalogue", "no");
    const FirmwareTrust set = LoadFirmwareTrust(root.Locations());
    EXPECT_EQ(set.policy.catalogueUrl.value, "https://mirror.corp.example/fw/catalogue.json");
    EXPECT_FALSE(set.policy.catalogueUrl.damaged);
    EXPECT_NE(set.policy.catalogueUrl.source, "default");
    EXPECT_FALSE(set.policy.allowOnlineCatalogue.value);
    EXPECT_TRUE(set.policy.problems.empty());
}

// Keys made at build time have a leading zero digit one time in sixteen:
// minisign leaves it out, and so must we.
TEST(SignatureCases, KeyIdTextHasNoLeadingZeros)
{
    const struct {
        KeyId id;  // little-endian, as in the key file
        const char* text;
    } cases[] = {
        {{0x45, 0xDD, 0xD8, 0xE8, 0xA1, 0x31, 0x1D, 0x0D}, "D1D31A1E8D8DD45"},
        {{0x45, 0xDD, 0xD8, 0xE8, 0xA1, 0x31, 0x1D, 0xAD}, "AD1D31A1E8D8DD45"},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
        {{}, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyIdText(c.id), c.text);
}

}  // namespace
