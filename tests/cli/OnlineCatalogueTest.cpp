// The maker's catalogue over real HTTPS: a server on 127.0.0.1 with a CA
// made for the test, corvane-fw's test twin trusting that CA and the test's
// keys, the emulated keyboard keeping its flash in a state file. Every
// refusal must leave that flash as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tests/cli/CliRunner.h"
#include "tests/cli/online/LocalServers.h"
#include "tests/trust/TrustFixtures.h"

namespace {

// Runs `check`, `update` and `list` of the test twin against a local HTTPS server and judges them
// by exit status, messages, the requests the server saw and the keyboard's state file. The fixture
// publishes signed releases, makes a catalogue of them and records the flash; a test then spoils
// the server, the policy or the devices and calls Run. Cache, state and flash live in the
// fixture's folder, so runs within a test build on each other, while another test starts afresh.
// FlashUntouched compares with flashBefore, which has to be taken again after a write that was
// meant.
std::string Fixture(const std::string& name)
{
    return std::string(CORVANE_ONLINE_FIXTURES) + "/" + name;
}

// Public: the tables' cases spoil the server through it.
class OnlineCatalogue : public ::testing::Test {
public:
    // The order matters: the releases must be in the server's folder before the catalogue is made
    // from it, and the scenario must exist before the first run. The checks here are EXPECT,
    // because ASSERT returns a value and cannot be used in a constructor.
    OnlineCatalogue() : root(dir.Path("trust")), server(dir.Path("server"))
    {
        // The maker's key is the one trusted key; the stranger's is left out, which the cases
        // signed by the stranger depend on.
        root.AddKey("maker.pub", ReadText(Fixture("maker.pub")));
        // No dongle release is published here, so the dongle counts as up to date until a test
        // copies one in and makes the catalogue again.
        for (const char* name : {"keyboard-1.07.dat", "keyboard-1.07.dat.minisig", "keyboard-1.07.dat.release",
                                 "keyboard-1.05.dat", "keyboard-1.05.dat.minisig"})
            std::filesystem::copy_file(Fixture(name), server.Root() + "/" + name);
        MakeCatalogue(5);
        scenario = dir.Write("test.scn", FastScenarioText());
        // This first run creates the state file, which gives the next line a flash to record.
        EXPECT_EQ(RunOffline({"list"}).status, 0);
        flashBefore = ReadText(dir.Path("keyboard.state"));
    }

    // `catalogue make` of the server's folder, signed by `key`.
    void MakeCatalogue(int serial, const std::string& key = "maker")
    {
        // Signs whatever the folder holds now, so call it again after adding releases. A key other
        // than "maker" gives a well-formed catalogue that the tool has no reason to trust.
        const CliResult made = RunCliWithTrustRoot(
            dir.Path("trust"), {"catalogue", "make", server.Root(), "--key", Fixture(key + ".key"), "--public-key",
                                Fixture(key + ".pub"), "--serial", std::to_string(serial)});
        // ASSERT leaves this helper alone, not the test that called it; the test runs on with the
        // failure recorded.
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Fills in the test's settings around a command. emplace leaves a key that is already there,
    // so whatever the caller passes in `env` wins over the defaults below.
    CliResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {})
    {
        env.emplace("CORVANE_CATALOGUE_URL", server.Url("/catalogue.json"));
        env.emplace("CORVANE_TEST_CA_FILE", server.CaFile());
        // Well below the 30 seconds the stall cases make the server wait, so those end by the
        // tool's own limit and quickly.
        env.emplace("CORVANE_TEST_STALL_SECONDS", "2");
        // Cache and state are separate folders that outlast the process: a later run in the same
        // test finds what an earlier one stored.
        env.emplace("XDG_CACHE_HOME", dir.Path("cache"));
        env.emplace("XDG_STATE_HOME", dir.Path("state"));
        // Every run names the same state file, which is how a version written by one process is
        // seen by the next.
        args.insert(args.begin(), {"--emulate=" + scenario, "--emulator-state", dir.Path("keyboard.state")});
        return RunCliWithTrustRoot(dir.Path("trust"), args, env);
    }
    // For looking at the devices without adding to the server's list of requests, which several
    // tests count.
    CliResult RunOffline(const std::vector<std::string>& args) { return Run(args, {{"CORVANE_CATALOGUE_URL", ""}}); }

    // Makes `path` on the server misbehave (see online/https_server.py).
    void Behave(const std::string& path, const std::string& how)
    {
        // `how` is a JSON object put in as it stands, such as {"status": 404}. Each call replaces
        // the whole file, so one path misbehaves at a time, and removing the file makes the server
        // behave again.
        dir.Write("server/www/behaviour.json", "{\"" + path + "\": " + how + "}");
    }

    // Compares the whole state file, so a change anywhere in it counts as a write. With two
    // keyboards it speaks for the first one, whose flash is the one kept.
    bool FlashUntouched() { return ReadText(dir.Path("keyboard.state")) == flashBefore; }

    // Two keyboards (at 1-1 and 1-3, each with a dongle) at these versions;
    // the first one's flash is kept in the state file.
    void UseTwoKeyboards(const std::string& first, const std::string& second)
    {
        // Settings before "link = next" are the first keyboard's, those after it the second's:
        // ("1.00", "1.07") puts 1.00 at 1-1 and 1.07 at 1-3.
        scenario = dir.Write("two.scn", FastScenarioText("keyboard.version = " + first +
                                                         "\nkeyboard.serial = KB-0001\nlink = next\n"
                                                         "keyboard.serial = KB-0002\nkeyboard.version = " +
                                                         second + "\n"));
        // An earlier run's flash would otherwise be taken up again in place of the version asked
        // for. The list that follows makes a new file, and the baseline is read from that.
        std::filesystem::remove(dir.Path("keyboard.state"));
        ASSERT_EQ(RunOffline({"list"}).status, 0);
        flashBefore = ReadText(dir.Path("keyboard.state"));
    }
    // The keyboard at 1-1 comes first in the listing, so its line is all up to the first newline.
    // It is read by a new process, so it shows what was really kept.
    std::string FirstKeyboard()
    {
        const std::string out = RunOffline({"list"}).out;
        return out.substr(0, out.find('\n'));
    }
    // No request names a device: neither its serial nor its address.
    void NothingOfTheDevicesWentOut()
    {
        // "KB-000" covers both serials, KB-0001 and KB-0002; "1-1" and "1-3" are the keyboards'
        // addresses, and "?" would begin a query string.
        for (const std::string& request : server.Requests())
            for (const char* word : {"KB-000", "1-1", "1-3", "?"})
                EXPECT_EQ(request.find(word), std::string::npos) << request;
    }

    std::size_t CachedFirmwareFiles() const
    {
        // With an error code, a folder that does not exist gives an empty iteration and a count of
        // 0 instead of an exception; after a refused first download it may well not exist.
        std::error_code error;
        std::size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(dir.Path("cache/corvane-keyboard-update/firmware"), error))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    // Must stay the first member: root and server are built from its paths, and as the last one
    // destroyed it removes the folder after they are gone.
    TempDir dir;
    TestTrustRoot root;
    LocalHttpsServer server;
    std::string scenario;
    // The state file's text when the devices were last known to be as the test set them up.
    std::string flashBefore;
};

// Follows one keyboard through three commands: a check that finds 1.07, the update to it, and a
// check that finds nothing newer. The server's record is read at the end and covers all three.
TEST_F(OnlineCatalogue, AGoodCatalogueOffersTheNewestAndTheUpdateWritesItThroughTheUsualPath)
{
    // Status 10 means an update is on offer; the check after the update ends with 0. Scripts can
    // tell the two apart without reading the text.
    const CliResult check = Run({"check"});
    EXPECT_EQ(check.status, 10) << check.err;
    EXPECT_NE(check.out.find("keyboard (wired)  firmware 1.00  update available: 1.07 (fixes a security fault)"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("dongle (wired)  firmware 1.00  up to date"), std::string::npos) << check.out;

    const CliResult update = Run({"update", "--latest", "--yes"});
    EXPECT_EQ(update.status, 0) << update.err;
    // The confirmation: the versions, the signer, the notes' first line only.
    EXPECT_NE(update.out.find("Firmware Version:  1.07 and current is 1.00 \nThis writes into the keyboard, on its "
                              "USB cable.\nSigned by: Corvane Test Maker, keyboard-1.07.dat\nFixes a fault in the "
                              "pairing.\n"),
              std::string::npos)
        << update.out;
    EXPECT_EQ(update.out.find("Wakes up faster."), std::string::npos);
    EXPECT_NE(update.out.find("Update succeeded."), std::string::npos);
    // Shows that a real write does change the state file, without which the FlashUntouched checks
    // of the refusals would prove nothing.
    EXPECT_FALSE(FlashUntouched());

    const CliResult json = Run({"check", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"device\": \"keyboard\", \"route\": \"wired\", \"product\": \"0x7a11\", \"version\": "
                            "\"1.07\", \"newest\": null, \"securityFix\": false"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"fromCache\": true"), std::string::npos) << "the server said 304: " << json.out;

    // What went out: GETs of static files, the tool's version as User-Agent,
    // the cache's two headers, nothing of the device.
    const auto requests = server.Requests();
    // ASSERT, because the indexes below would run past the end of a shorter list. The six are
    // counted over all three commands: by requests[2] a catalogue is cached, hence its
    // If-None-Match, and requests[3] fetches the firmware.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_NE(requests[3].find("\"path\": \"/keyboard-1.07.dat\""), std::string::npos) << requests[3];
    EXPECT_NE(requests[2].find("\"If-None-Match\": "), std::string::npos) << requests[2];
    for (const std::string& request : requests) {
        EXPECT_NE(request.find("\"User-Agent\": \"corvane-keyboard-update/1.0.0\""), std::string::npos) << request;
        // 12 is the length of the text searched for, so `headers` starts just after the brace and
        // keys before it, such as "path", are not taken for header names.
        const std::string headers = request.substr(request.find("\"headers\": {") + 12);
        // Matches a quoted name followed by a colon and a space, with the bare name in group 1:
        // "User-Agent": gives User-Agent.
        const std::regex name("\"([A-Za-z-]+)\": ");
        for (auto it = std::sregex_iterator(headers.begin(), headers.end(), name); it != std::sregex_iterator(); ++it) {
            const std::set<std::string> known{"Host", "User-Agent", "Accept", "If-None-Match", "If-Modified-Since"};
            // A list of what is allowed, so a header added by the HTTP library or by a later
            // change fails here until someone decides that it may go out.
            EXPECT_EQ(known.count((*it)[1].str()), 1u) << "an unexpected header: " << request;
        }
        EXPECT_EQ(request.find('?'), std::string::npos) << request;
    }
}

// Uses one keyboard three times: up to 1.07, then no offer although 1.05 is in the catalogue too,
// then down to 1.05 because --version names it. Having nothing to do counts as success, status 0.
TEST_F(OnlineCatalogue, AnOlderReleaseIsOfferedOnlyWhenAskedForByVersion)
{
    ASSERT_EQ(Run({"update", "--latest", "--yes"}).status, 0);
    const CliResult nothing = Run({"update", "--latest", "--yes"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_NE(nothing.out.find("The keyboard runs the newest firmware (1.07)."), std::string::npos) << nothing.out;
    const CliResult back = Run({"update", "--latest", "--version", "1.05", "--yes"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("Firmware Version:  1.05 and current is 1.07"), std::string::npos) << back.out;
}

// A catalogue that may not be believed: refused with a message that says
// which; nothing cached, so none to go on with, and the device untouched.
TEST_F(OnlineCatalogue, ACatalogueThatCannotBeBelievedIsRefusedAndSaysWhy)
{
    // Each case names a way to spoil the server and the message expected after "catalogue: ". The
    // functions take the fixture as a parameter, which is why its members are public.
    const struct {
        const char* name;
        std::function<void(OnlineCatalogue&)> spoil;
        const char* message;
    } cases[] = {
        {"signature changed", [](OnlineCatalogue& t) {
             std::string text = ReadText(t.server.Root() + "/catalogue.json");
             // 11 is the length of "serial": 5 with its quotes. The text stays as long and as well
             // formed as before, and it is not signed again, so the signature is what fails.
             text.replace(text.find("\"serial\": 5"), 11, "\"serial\": 9");
             t.dir.Write("server/www/catalogue.json", text);
         }, "refused: the catalogue does not match its signature"},
        {"untrusted key", [](OnlineCatalogue& t) { t.MakeCatalogue(5, "stranger"); },
         "refused: the catalogue is signed by a key the tool does not trust"},
        {"malformed", [](OnlineCatalogue& t) {
             // Signed again below with the trusted key, so it passes the signature check and is
             // refused for its contents: "issued" is missing.
             t.dir.Write("server/www/catalogue.json", "{\"format\": 1, \"serial\": 6}");
             const std::string sign = "minisign -S -s '" + Fixture("maker.key") + "' -m '" + t.server.Root() +
                                      "/catalogue.json' >/dev/null";
             // Needs the minisign program on the PATH. The ASSERT leaves the lambda alone, so the
             // loop would still run its checks after a failed signing.
             ASSERT_EQ(std::system(sign.c_str()), 0);
         }, "refused: the catalogue is malformed: the catalogue has no \"issued\""},
        {"404", [](OnlineCatalogue& t) { t.Behave("/catalogue.json", "{\"status\": 404}"); },
         "the catalogue could not be fetched: the server answered HTTP status 404"},
        {"500", [](OnlineCatalogue& t) { t.Behave("/catalogue.json", "{\"status\": 500}"); },
         "the catalogue could not be fetched: the server answered HTTP status 500"},
        {"redirect to http", [](OnlineCatalogue& t) {
             // The target is the same host, port and path, so the change from https to http is the
             // one thing to refuse.
             t.Behave("/catalogue.json", "{\"redirect\": \"http://127.0.0.1:" + std::to_string(t.server.Port()) +
                                             "/catalogue.json\"}");
         }, "the catalogue could not be fetched: refused: a redirect away from https"},
        {"stall", [](OnlineCatalogue& t) { t.Behave("/catalogue.json", "{\"stall\": 30}"); },
         "the catalogue could not be fetched: the server did not answer in time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remaking the catalogue and removing the behaviour file undo the case before, and both
        // must come before spoil. Serial 5 can be used each time because no case's catalogue is
        // accepted.
        MakeCatalogue(5);
        std::filesystem::remove(server.Root() + "/behaviour.json");
        c.spoil(*this);
        const CliResult check = Run({"check"});
        EXPECT_EQ(check.status, 8) << check.err;
        EXPECT_NE(check.err.find(std::string("catalogue: ") + c.message), std::string::npos) << check.err;
        EXPECT_NE(check.err.find("catalogue: none to go on with"), std::string::npos) << check.err;
        // The update has to stop in the same way as the check: with no catalogue to believe and
        // none cached, both end with 8.
        const CliResult update = Run({"update", "--latest", "--yes"});
        EXPECT_EQ(update.status, 8) << update.err;
        EXPECT_NE(update.err.find("nothing was written to the device"), std::string::npos) << update.err;
        EXPECT_TRUE(FlashUntouched());
        // No release may be fetched on the word of a refused catalogue.
        EXPECT_EQ(CachedFirmwareFiles(), 0u);
    }
}

TEST_F(OnlineCatalogue, AReplayedOlderCatalogueIsRefusedAndTheCachedOneStays)
{
    // Replaces the constructor's serial 5 before any check has run, so 6 is the first serial the
    // tool sees and remembers.
    MakeCatalogue(6);
    ASSERT_EQ(Run({"check"}).status, 10);
    // The server now hands out the older serial 5, which once was genuine.
    MakeCatalogue(5);
    const CliResult check = Run({"check", "--json"});
    // Still 10, not 8: the refusal is reported on stderr, and the answer comes from the cached
    // serial 6, which offers the same update.
    EXPECT_EQ(check.status, 10) << check.err;
    EXPECT_NE(check.err.find("catalogue: refused: the catalogue's serial number 5 is lower than that of the one "
                             "already seen (6): an older catalogue served again"),
              std::string::npos)
        << check.err;
    EXPECT_NE(check.err.find("going on with the one cached (serial 6)"), std::string::npos) << check.err;
    EXPECT_NE(check.out.find("\"serial\": 6"), std::string::npos) << check.out;
    // With the cached catalogue gone, the serial seen still holds.
    std::filesystem::remove(dir.Path("cache/corvane-keyboard-update/catalogue.json"));
    // The serial seen is remembered apart from the cached catalogue, so deleting that file does
    // not open the way for serial 5. With nothing left to go on with, the status turns from 10 to
    // 8.
    const CliResult again = Run({"check"});
    EXPECT_EQ(again.status, 8) << again.err;
    EXPECT_NE(again.err.find("is lower than that of the one already seen (6)"), std::string::npos) << again.err;
    EXPECT_TRUE(FlashUntouched());
}

// A release's file that is not what the catalogue says: refused before
// the update asks the device, not kept, the device untouched.
TEST_F(OnlineCatalogue, ADownloadThatIsNotTheCataloguesReleaseIsRefusedAndNotKept)
{
    const std::string file = "/keyboard-1.07.dat";
    // The status tells two kinds of failure apart: 7 when a file arrived and was refused, 8 when
    // it could not be had. The catalogue stays good throughout; the cases change the release, its
    // signature or the server's answer.
    const struct {
        const char* name;
        std::function<void(OnlineCatalogue&)> spoil;
        int status;
        const char* message;
    } cases[] = {
        {"hash differs", [&](OnlineCatalogue& t) {
             std::string bytes = ReadText(t.server.Root() + file);
             // Flips one bit and keeps the length, so the size agrees with the catalogue and the
             // hash is what differs.
             bytes[100] ^= 1;
             t.dir.Write("server/www" + file, bytes);
         }, 7, "the downloaded firmware file was refused: its SHA-256 differs from the catalogue's"},
        {"truncated", [&](OnlineCatalogue& t) { t.Behave(file, "{\"cut\": 4000}"); }, 7,
         "the downloaded firmware file was refused: it is cut off"},
        {"larger than announced", [&](OnlineCatalogue& t) {
             // Four bytes too many: this is refused for its size, with a message of its own, not
             // as a differing hash.
             t.dir.Write("server/www" + file, ReadText(t.server.Root() + file) + "more");
         }, 7, "the downloaded firmware file was refused: it is larger than the catalogue announces"},
        {"its signature by another key", [&](OnlineCatalogue& t) {
             // The firmware itself is unchanged and matches the catalogue's hash; its signature
             // file alone is replaced by the stranger's. A good hash must not make up for that.
             const std::string sign = "minisign -S -s '" + Fixture("stranger.key") + "' -m '" + t.server.Root() +
                                      file + "' >/dev/null";
             ASSERT_EQ(std::system(sign.c_str()), 0);
         }, 7, "the downloaded firmware file was refused: its signature: not signed by a trusted key"},
        {"404", [&](OnlineCatalogue& t) { t.Behave(file, "{\"status\": 404}"); }, 8,
         "the firmware file could not be downloaded: the server answered HTTP status 404"},
        {"500", [&](OnlineCatalogue& t) { t.Behave(file, "{\"status\": 500}"); }, 8,
         "the firmware file could not be downloaded: the server answered HTTP status 500"},
        {"stall", [&](OnlineCatalogue& t) { t.Behave(file, "{\"stall\": 30}"); }, 8,
         "the firmware file could not be downloaded: the server did not answer in time"},
        {"redirect to http", [&](OnlineCatalogue& t) {
             t.Behave(file, "{\"redirect\": \"http://127.0.0.1:" + std::to_string(t.server.Port()) + file + "\"}");
         }, 8, "the firmware file could not be downloaded: refused: a redirect away from https"},
    };
    // Both are read before the first case spoils anything, so the loop can put back the true bytes
    // each time.
    const std::string original = ReadText(server.Root() + file);
    const std::string signature = ReadText(server.Root() + file + ".minisig");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the firmware and its signature together, as a case may have replaced either; a
        // leftover would be refused for the previous case's reason.
        dir.Write("server/www" + file, original);
        dir.Write("server/www" + file + ".minisig", signature);
        std::filesystem::remove(server.Root() + "/behaviour.json");
        c.spoil(*this);
        const CliResult update = Run({"update", "--latest", "--yes"});
        EXPECT_EQ(update.status, c.status) << update.err;
        EXPECT_NE(update.err.find(c.message), std::string::npos) << update.err;
        EXPECT_NE(update.err.find("nothing was written to the device"), std::string::npos) << update.err;
        // The refusal has to come before the confirmation, so the user is not asked about a file
        // that will not be written.
        EXPECT_EQ(update.out.find("Firmware Version"), std::string::npos) << "no confirmation: " << update.out;
        EXPECT_TRUE(FlashUntouched());
        // A refused file left in the cache could be taken up by a later run. It also has to be
        // gone for the next case to download afresh.
        EXPECT_EQ(CachedFirmwareFiles(), 0u);
    }
}

TEST_F(OnlineCatalogue, TheRequestGoesThroughTheProxyOfHttpsProxy)
{
    LocalConnectProxy proxy(dir.Path("proxy"));
    // The server is on this same machine and could be reached directly, so a successful check
    // alone would not show that the proxy was used; the tunnels recorded below do.
    const CliResult check = Run({"check"}, {{"https_proxy", proxy.Url()}});
    EXPECT_EQ(check.status, 10) << check.err;
    const auto tunnels = proxy.Tunnels();
    ASSERT_FALSE(tunnels.empty());
    // The proxy is asked for a tunnel to the server's host and port, and the catalogue's path is
    // not part of that request.
    EXPECT_EQ(tunnels[0], "CONNECT 127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(OnlineCatalogue, ThePolicyDecidesWhereTheCatalogueIsAndWhetherTheToolGoesOnline)
{
    // A mirror in the policy wins over the user's own choice.
    root.SetPolicy("CatalogueUrl", server.Url("/catalogue.json"));
    // The user's address is on the same server but has no catalogue behind it, so status 10 can
    // come from the policy's address alone. Run keeps this value over its own default.
    const CliResult mirrored = Run({"check"}, {{"CORVANE_CATALOGUE_URL", server.Url("/users-own/catalogue.json")}});
    EXPECT_EQ(mirrored.status, 10) << mirrored.err;
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("users-own"), std::string::npos) << request;

    root.SetPolicy("AllowOnlineCatalogue", "no");
    // Counted after the mirrored check, whose requests were allowed, so that the comparison below
    // covers the two refused commands.
    const std::size_t before = server.Requests().size();
    const CliResult check = Run({"check"});
    EXPECT_EQ(check.status, 8);
    EXPECT_NE(check.err.find("catalogue: none: AllowOnlineCatalogue is no"), std::string::npos) << check.err;
    // The check above already accepted a catalogue, yet the update ends with 8: once the policy
    // says no, an earlier fetch does not help.
    EXPECT_EQ(Run({"update", "--latest", "--yes"}).status, 8);
    EXPECT_EQ(server.Requests().size(), before) << "nothing goes out";
    EXPECT_TRUE(FlashUntouched());

    // The policy command shows the value in force, so a user can find out why the tool stays
    // offline.
    const CliResult policy = Run({"policy"});
    EXPECT_NE(policy.out.find("AllowOnlineCatalogue   no"), std::string::npos) << policy.out;
}

// With --device the release is chosen for that device: after the first
// keyboard runs 1.07, the second (at 1.00) is still offered it, and only
// the one named is written.
TEST_F(OnlineCatalogue, LatestWithDeviceChoosesForThatDeviceAndWritesOnlyIt)
{
    // Both start at 1.00, so after the first update the two differ, and a release chosen from the
    // wrong keyboard would show as "nothing to do".
    UseTwoKeyboards("1.00", "1.00");
    const CliResult first = Run({"update", "--latest", "--yes", "--device", "1-1"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("corvane-fw: 1-1: done: the device now runs firmware 1.07\n"), std::string::npos)
        << first.err;
    EXPECT_EQ(FirstKeyboard(), "keyboard  4b3d:7a11  1-1  serial KB-0001  firmware 1.07");
    // The first keyboard has been written on purpose, so the baseline is taken again; from here on
    // FlashUntouched means that 1-1 stays at 1.07 while 1-3 is written.
    flashBefore = ReadText(dir.Path("keyboard.state"));

    const CliResult second = Run({"update", "--latest", "--yes", "--device", "1-3"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Firmware Version:  1.07 and current is 1.00"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("corvane-fw: 1-3: done: the device now runs firmware 1.07\n"), std::string::npos)
        << second.err;
    EXPECT_TRUE(FlashUntouched());

    const CliResult nothing = Run({"update", "--latest", "--yes", "--device", "1-1"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    // The whole of stdout is compared: the message names the address because --device did, and no
    // confirmation comes before it.
    EXPECT_EQ(nothing.out, "The keyboard at 1-1 runs the newest firmware (1.07).\n");
    // An address with no device ends with 3, as when nothing is attached, and must not fall back
    // to a device that is there.
    const CliResult absent = Run({"update", "--latest", "--yes", "--device", "1-9"});
    EXPECT_EQ(absent.status, 3);
    EXPECT_EQ(absent.err, "corvane-fw: no keyboard or dongle is attached at 1-9; nothing was written\n");
    EXPECT_TRUE(FlashUntouched());
    NothingOfTheDevicesWentOut();
}

// --all: the release is downloaded once; the keyboard that runs it already
// is left alone and counts as done, the older one is written. Either way
// round, so that the first keyboard's kept flash shows both.
TEST_F(OnlineCatalogue, LatestWithAllWritesOnlyTheOlderDevices)
{
    // The table's columns are the address, the version before, the version offered and the
    // outcome. Devices to be written come before those left alone, so in the second case 1-3
    // stands above 1-1.
    const struct {
        const char* first;
        const char* second;
        const char* table;
    } cases[] = {
        {"1.00", "1.07",
         "1-1         1.00         1.07         done: the device now runs firmware 1.07\n"
         "1-3         1.07         1.07         nothing to do: it runs this firmware or a newer one\n"},
        {"1.07", "1.00",
         "1-3         1.00         1.07         done: the device now runs firmware 1.07\n"
         "1-1         1.07         1.07         nothing to do: it runs this firmware or a newer one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        UseTwoKeyboards(c.first, c.second);
        // The server's record grows over both cases; counting from here keeps the first case's
        // download out of the second's.
        const std::size_t requestsBefore = server.Requests().size();
        const CliResult check = Run({"check"});
        EXPECT_EQ(check.status, 10) << check.err;
        EXPECT_NE(check.out.find(std::string("keyboard at 1-1 (wired)  firmware ") + c.first), std::string::npos)
            << check.out;
        EXPECT_NE(check.out.find(std::string("keyboard at 1-3 (wired)  firmware ") + c.second), std::string::npos)
            << check.out;
        const CliResult all = Run({"update", "--latest", "--all", "--yes"});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_NE(all.out.find(c.table), std::string::npos) << all.out;
        // The keyboard that starts at 1.07 is the one to leave alone; its address begins its
        // progress lines, so none with that prefix may appear in either stream.
        const std::string untouched = std::string(c.first) == "1.07" ? "1-1: " : "1-3: ";
        EXPECT_EQ(all.out.find(untouched + "progress"), std::string::npos) << all.out;
        EXPECT_EQ(all.err.find(untouched + "progress"), std::string::npos) << all.err;
        EXPECT_EQ(FirstKeyboard(), "keyboard  4b3d:7a11  1-1  serial KB-0001  firmware 1.07");
        // The state file holds the first keyboard's flash, so it must change when that one starts
        // at 1.00 and stay the same when it starts at 1.07.
        EXPECT_EQ(FlashUntouched(), std::string(c.first) == "1.07");
        std::size_t downloads = 0;
        const auto requests = server.Requests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i)
            downloads += requests[i].find("\"path\": \"/keyboard-1.07.dat\"") != std::string::npos ? 1 : 0;
        // At most one, not exactly one: the cache outlasts the first case, so the second may find
        // the file there and download nothing.
        EXPECT_LE(downloads, 1u) << "one download for both";
    }
    NothingOfTheDevicesWentOut();
}

// --all --wireless: each dongle's keyboard, by the dongle's address.
TEST_F(OnlineCatalogue, LatestWithAllThroughTheDonglesWritesOnlyTheOlderKeyboard)
{
    // The dongles are at 1-2 and 1-4, so the table names those addresses although the keyboards
    // are what is written: 1-2 leads to the one at 1-1.
    UseTwoKeyboards("1.00", "1.07");
    const CliResult all = Run({"update", "--latest", "--all", "--wireless", "--yes"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("1-2         1.00         1.07         done: the device now runs firmware 1.07\n"
                           "1-4         1.07         1.07         nothing to do: it runs this firmware or a newer one\n"),
              std::string::npos)
        << all.out;
    // Read over the cable, this shows that the update through dongle 1-2 reached the flash of the
    // keyboard at 1-1.
    EXPECT_EQ(FirstKeyboard(), "keyboard  4b3d:7a11  1-1  serial KB-0001  firmware 1.07");
}

// --all on the cable with the keyboard and the dongle both behind: each is
// given its own product's newest release in the one run; a second run finds
// nothing to do. With --version, the products the catalogue has it for.
TEST_F(OnlineCatalogue, LatestWithAllOnTheCableTakesTheKeyboardAndTheDongleEachToItsNewest)
{
    for (const char* name : {"dongle-1.07.dat", "dongle-1.07.dat.minisig"})
        std::filesystem::copy_file(Fixture(name), server.Root() + "/" + name);
    // The constructor's catalogue was made before the dongle's files were there; without this one
    // the dongle would still be up to date.
    MakeCatalogue(6);
    const CliResult check = Run({"check"});
    EXPECT_EQ(check.status, 10) << check.err;
    EXPECT_NE(check.out.find("dongle (wired)  firmware 1.00  update available: 1.07"), std::string::npos) << check.out;

    const std::size_t requestsBefore = server.Requests().size();
    const CliResult all = Run({"update", "--latest", "--all", "--yes"});
    EXPECT_EQ(all.status, 0) << all.err;
    std::size_t catalogueFetches = 0;
    const auto requests = server.Requests();
    for (std::size_t i = requestsBefore; i < requests.size(); ++i)
        catalogueFetches += requests[i].find("\"/catalogue.json\"") != std::string::npos ? 1 : 0;
    // The search text includes the closing quote, so the catalogue's signature file, whose path
    // goes on after .json, is not counted as a second fetch.
    EXPECT_EQ(catalogueFetches, 1u) << "one fetch of the catalogue for both products";
    const std::string list = RunOffline({"list"}).out;
    EXPECT_NE(list.find("keyboard  4b3d:7a11  firmware 1.07\n"), std::string::npos) << list;
    // No newline in this search, unlike the keyboard's, because the dongle's line goes on with the
    // keyboard linked to it.
    EXPECT_NE(list.find("dongle    4b3d:7a17  firmware 1.07"), std::string::npos) << list;
    std::size_t downloads = 0;
    // Counts from the server's start, so it also shows that the check before the update downloaded
    // no firmware.
    for (const std::string& request : server.Requests())
        for (const char* file : {"\"/keyboard-1.07.dat\"", "\"/dongle-1.07.dat\""})
            downloads += request.find(file) != std::string::npos ? 1 : 0;
    EXPECT_EQ(downloads, 2u) << "one download for each product";

    // Taken after the writes, since flashBefore still holds the state at 1.00 and would differ in
    // any case.
    const std::string flash = ReadText(dir.Path("keyboard.state"));
    const CliResult again = Run({"update", "--latest", "--all", "--yes"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "The keyboard at 1-1 runs the newest firmware (1.07).\n"
                         "The dongle at 1-2 runs the newest firmware (1.07).\n");
    // Compared inside EXPECT_TRUE, so a failure prints the message and not two whole state files.
    EXPECT_TRUE(ReadText(dir.Path("keyboard.state")) == flash) << "the second run wrote into a device";

    // The catalogue has 1.05 for the keyboard and not for the dongle. One product having it is
    // enough for success; the next command shows that a version no product has ends with 3.
    const CliResult back = Run({"update", "--latest", "--all", "--version", "1.05", "--yes"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(RunOffline({"list"}).out.find("keyboard  4b3d:7a11  firmware 1.05\n"), std::string::npos);
    const CliResult none = Run({"update", "--latest", "--all", "--version", "1.03", "--yes"});
    EXPECT_EQ(none.status, 3);
    EXPECT_EQ(none.err, "corvane-fw: the catalogue has no release 1.03 for these devices\n");
}

// --all with the dongle's file swapped on the server: every release is
// verified before any is written, so the keyboard, whose file is good, is
// not written either, and "nothing was written" is true.
TEST_F(OnlineCatalogue, LatestWithAllWritesNothingWhenAnotherProductsDownloadIsRefused)
{
    for (const char* name : {"dongle-1.07.dat", "dongle-1.07.dat.minisig"})
        std::filesystem::copy_file(Fixture(name), server.Root() + "/" + name);
    MakeCatalogue(6);
    std::string bytes = ReadText(server.Root() + "/dongle-1.07.dat");
    // Changed after the catalogue was made, so the catalogue still holds the good file's hash and
    // the served file no longer matches it.
    bytes[100] ^= 1;
    dir.Write("server/www/dongle-1.07.dat", bytes);

    const CliResult all = Run({"update", "--latest", "--all", "--yes"});
    // One refused file fails the whole run with 7, the status a single refused download gives,
    // even though the keyboard's release could have been written.
    EXPECT_EQ(all.status, 7) << all.err;
    EXPECT_NE(all.err.find("the downloaded firmware file was refused: its SHA-256 differs from the catalogue's"),
              std::string::npos)
        << all.err;
    EXPECT_NE(all.err.find("nothing was written to the device"), std::string::npos) << all.err;
    EXPECT_EQ(all.out.find("Firmware Version"), std::string::npos) << "no confirmation: " << all.out;
    EXPECT_TRUE(FlashUntouched());
    // Asks the devices themselves as well: neither the keyboard nor the dongle may report 1.07.
    EXPECT_EQ(RunOffline({"list"}).out.find("firmware 1.07"), std::string::npos);
}

// --all --version V: going back was asked for, so every device goes to V.
TEST_F(OnlineCatalogue, LatestWithAllAndAVersionTakesEveryDeviceThere)
{
    // One keyboard is above 1.05 and one below, so the same run has to take the first down and the
    // second up. Without --version the one at 1.07 would be left alone.
    UseTwoKeyboards("1.07", "1.00");
    const CliResult all = Run({"update", "--latest", "--all", "--version", "1.05", "--yes"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("1-1         1.07         1.05         done"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("1-3         1.00         1.05         done"), std::string::npos) << all.out;
    EXPECT_EQ(FirstKeyboard(), "keyboard  4b3d:7a11  1-1  serial KB-0001  firmware 1.05");
}

}  // namespace
