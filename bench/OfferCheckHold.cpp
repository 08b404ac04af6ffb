/*
 * Times how long the UI thread is held while the dialog logic looks for an offer on a slow local
 * HTTPS server. The server runs as a child process in a temporary folder, and environment
 * variables point the look at it. This thread then starts the dialog and runs the work posted back
 * to it, keeping the longest single stretch. The variables, the server and the folder are cleared
 * away at the end.
 */
#include "bench/OfferCheckHold.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/BenchServices.h"
#include "bench/TimedMs.h"
#include "catalogue/OfferFinder.h"
#include "emulator/EmulatorBackend.h"
#include "ui/CUpdateDlg.h"

namespace {

using Clock = std::chrono::steady_clock;


// The online tests' HTTPS server in `folder`, its catalogue answered after 5 s.
pid_t StartSlowServer(const std::string& folder, int& port)
{
    const std::string tls = "bash " CORVANE_ONLINE_SCRIPTS "/make_tls.sh '" + folder + "' >/dev/null 2>&1";
    // The mkdir comes first because the script and the files below need the folder. Its name
    // stands in single quotes in the shell commands, so it must not contain one.
    if (std::system(("mkdir -p '" + folder + "/www'").c_str()) != 0 || std::system(tls.c_str()) != 0) return -1;
    std::ofstream(folder + "/www/catalogue.json") << "{}\n";
    std::ofstream(folder + "/www/catalogue.json.minisig") << "not a signature\n";
    std::ofstream(folder + "/www/behaviour.json") << "{\"/catalogue.json\": {\"delay\": 5}}";
    const pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", CORVANE_ONLINE_SCRIPTS "/https_server.py", (folder + "/www").c_str(),
               (folder + "/server.pem").c_str(), (folder + "/server.key").c_str(), (folder + "/port").c_str(),
               (folder + "/log").c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit ends the forked copy without running the bench's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    // The port is read from a file that appears once the server is up. After 500 tries 10 ms
    // apart, about 5 s, port stays 0 and the caller skips the measurement.
    for (int i = 0; i < 500 && port == 0; ++i) {
        std::ifstream(folder + "/port") >> port;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return child;
}

}  // namespace

OfferCheckHold MeasureOfferCheckHold()
{
    OfferCheckHold hold;
    char pattern[] = "/tmp/corvane-bench-offer-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return hold;
    const std::string folder = pattern;
    int port = 0;
    const pid_t server = StartSlowServer(folder, port);
    if (server > 0 && port > 0) {
        setenv("CORVANE_CATALOGUE_URL", ("https://127.0.0.1:" + std::to_string(port) + "/catalogue.json").c_str(), 1);
        setenv("CORVANE_TEST_CA_FILE", (folder + "/ca.pem").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        EmulatorBackend emulator{Scenario{}};
        BenchServices ui("");
        ui.QueuePosts(true);  // this thread is the UI thread: posted work waits for it
        // Declared before dlg and so destroyed after it, since the finder given to dlg refers to
        // this flag.
        std::atomic<bool> looked{false};
        CUpdateDlg dlg(ui, emulator);
        dlg.SetOfferFinder([&looked](const std::vector<DeviceVersion>& devices, const std::atomic<bool>& cancelled) {
            std::vector<std::string> notes;
            auto offer = FindOfferedRelease(FirmwareTrust{}, devices, 0x0409, &cancelled, notes);
            looked = true;
            return offer;
        });
        const auto start = Clock::now();
        hold.longestMs = TimedMs([&] { dlg.OnInitDialog(); });
        // Ends once the look is over and 50 ms pass with nothing posted, so work posted as its
        // result is still timed; checkMs includes that last wait. After 60 s it gives up, and
        // ended stays false if the look has not returned.
        while (!(looked && !ui.AwaitPosted(std::chrono::milliseconds(50))) &&
               Clock::now() - start < std::chrono::seconds(60))
            hold.longestMs = std::max(hold.longestMs, TimedMs([&] { ui.RunPosted(); }));
        hold.checkMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        hold.ended = looked;
        unsetenv("CORVANE_CATALOGUE_URL");
        unsetenv("CORVANE_TEST_CA_FILE");
    }
    // The test also keeps -1 away from kill, where it would signal every process we may signal.
    // Waiting for the server's end before the folder is removed keeps it from writing there
    // meanwhile.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return hold;
}
