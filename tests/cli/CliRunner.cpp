/*
 * Runs the command-line program as a child process, gathers its output, exit status and ending
 * signal, and makes the files such runs work on. Each run builds a cleaned environment, forks,
 * replaces the child with the program and reads its pipes or terminal until they end or a time
 * guard runs out, and only then reaps it; reading first keeps a child with much output from
 * blocking on a full pipe. The program to start is a global that one wrapper swaps for the length
 * of a call, so runs must not overlap across threads.
 */
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include "records/RecordLines.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Only a guard against a hung binary, far above any run's time; no test
// asserts on how long anything takes.
constexpr auto HangGuard = std::chrono::seconds(120);

// The records of the updates the tests run go to a folder of this test
// program's own, never to the user's state folder.
const std::string& TestStateFolder()
{
    // One folder serves every run in this test program that names no XDG_STATE_HOME, so such runs
    // share their records.
    static const TempFolder folder;
    return folder.Dir();
}

// https_proxy, NO_PROXY, ...: the caller's proxy must not reach a test's loopback server.
bool IsProxyVariable(std::string name)
{
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.size() > 6 && name.compare(name.size() - 6, 6, "_proxy") == 0;
}

// Inherited variables are filtered, `extra` is not: a test can therefore set LANG or a CORVANE_
// variable that the caller's environment may not bring in.
std::vector<std::string> CleanEnvironment(const std::map<std::string, std::string>& extra)
{
    std::vector<std::string> env;
    if (extra.count("XDG_STATE_HOME") == 0) env.push_back("XDG_STATE_HOME=" + TestStateFolder());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name.rfind("CORVANE_", 0) == 0 || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
            name == "XDG_STATE_HOME" || name == "XDG_CACHE_HOME" || IsProxyVariable(name))
            continue;
        env.push_back(text);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The program RunCli starts: corvane-fw, or its test-seam twin.
const char* g_program = CORVANE_FW;

[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv{const_cast<char*>(g_program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    ::execve(g_program, argv.data(), envp.data());
    // Reached only if execve failed. _Exit skips the exit handlers and stream buffers that the
    // fork copied from the parent, which would otherwise run or be written a second time.
    std::_Exit(127);
}

// Reads the descriptors until each reaches its end, then reaps the child.
// `onRead` is told after each read. Returns the exit status (-1 when it did
// not exit by itself) and the signal that ended it in `signal`.
int Collect(pid_t child, std::vector<std::pair<int, std::string*>> sources, int* signal = nullptr,
            const std::function<void()>& onRead = {})
{
    const auto deadline = std::chrono::steady_clock::now() + HangGuard;
    while (!sources.empty() && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
        // Wakes at least once a second, so that a silent child cannot hold the loop past the
        // deadline.
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        // Backwards, because the erase below shifts later entries: `fds` and `sources` keep the
        // same index for those still to be visited.
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) sources[i].second->append(buffer, static_cast<std::size_t>(got));
            if (got > 0 && onRead) onRead();
            if (got <= 0) {  // end of output (a pty answers EIO once the child is gone)
                ::close(fds[i].fd);
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Sources are left only when the guard ran out or poll failed; the child is killed first,
    // since waitpid would otherwise wait for it without limit.
    if (!sources.empty()) ::kill(child, SIGKILL);
    for (const auto& source : sources) ::close(source.first);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (signal != nullptr && WIFSIGNALED(status)) *signal = WTERMSIG(status);
    return WIFEXITED(status) && sources.empty() ? WEXITSTATUS(status) : -1;
}

// Starts corvane-fw with `args` and `env`, stdin from /dev/null, and its
// stdout and stderr on the pipes whose read ends it returns; -1 on failure.
pid_t StartWithPipes(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     int& outFd, int& errFd)
{
    // Built before the fork: the state folder is made on first use, and if that happened in the
    // child, each run would make its own.
    const std::vector<std::string> environment = CleanEnvironment(env);
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        Exec(args, environment);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // With the parent's write ends closed, reading can reach its end once the child has gone.
    outFd = outPipe[0];
    errFd = errPipe[0];
    return child;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    int outFd = -1;
    int errFd = -1;
    const pid_t child = StartWithPipes(args, env, outFd, errFd);
    if (child < 0) return {};
    CliResult result;
    result.status = Collect(child, {{outFd, &result.out}, {errFd, &result.err}});
    return result;
}

CliResult RunCliSignalling(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                           const std::string& cue, const std::vector<int>& signals)
{
    int outFd = -1;
    int errFd = -1;
    const pid_t child = StartWithPipes(args, env, outFd, errFd);
    if (child < 0) return {};
    CliResult result;
    std::size_t sent = 0;
    std::size_t seenAtLast = 0;
    // Runs after each read and sends at most one signal. The first waits for the cue in stderr,
    // each later one for stderr to grow: if the first went at 40 bytes, the second waits until
    // there are more than 40.
    const auto sendDue = [&] {
        if (sent == signals.size() || result.err.find(cue) == std::string::npos) return;
        if (sent > 0 && result.err.size() <= seenAtLast) return;
        seenAtLast = result.err.size();
        ::kill(child, signals[sent++]);
    };
    result.status = Collect(child, {{outFd, &result.out}, {errFd, &result.err}}, &result.signal, sendDue);
    return result;
}

CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& input)
{
    const std::vector<std::string> environment = CleanEnvironment({});
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {};
    // The terminal is the child's stdin, stdout and stderr together, so `out` receives both
    // streams and `err` stays empty.
    if (child == 0) Exec(args, environment);
    // Typed ahead: the terminal keeps it until the prompt reads it.
    if (::write(terminal, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
    CliResult result;
    result.status = Collect(child, {{terminal, &result.out}});
    return result;
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
}

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    return Write(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string ReadText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string FastScenarioText(const std::string& extra)
{
    return "time.scale = 0.05\nlatency.report_us = 0\nradio.hop_us = 0\nseed = 7\n" + extra;
}

std::vector<std::uint8_t> FirmwareFile(std::uint16_t version, std::uint16_t beta, std::uint32_t productId,
                                       const std::vector<std::uint8_t>& image)
{
    // The header is 28 bytes, its numbers lowest byte first, and what is not set below stays 0. An
    // image of two 4096-byte blocks puts 00 20 00 00 at 8, and product 0x7A11 puts 11 7A 00 00 at
    // 12; the file is then 8220 bytes.
    std::vector<std::uint8_t> file(28 + image.size(), 0);
    const auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, version, 2);
    put(2, beta, 2);
    put(8, static_cast<std::uint32_t>(image.size()), 4);
    put(12, productId, 4);
    std::copy(image.begin(), image.end(), file.begin() + 28);
    return file;
}

std::vector<std::uint8_t> SampleImage(std::size_t size)
{
    std::vector<std::uint8_t> image(size);
    // i * 7 repeats every 256 bytes, so i / 4096 is added to tell neighbouring blocks apart: byte
    // 0 is 3, byte 4096 is 4.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 4096 + 3);
    return image;
}

CliResult RunCliWithTrustRoot(const std::string& root, const std::vector<std::string>& args,
                              std::map<std::string, std::string> env)
{
    env["CORVANE_TEST_TRUST_ROOT"] = root;
    // The forked child starts whatever this names at that moment, so it must be set before RunCli
    // and put back afterwards for the other tests.
    g_program = CORVANE_FW_TEST_TRUST;
    CliResult result = RunCli(args, env);
    g_program = CORVANE_FW;
    return result;
}

std::string RecordFileText(const std::string& path)
{
    FileLines lines;
    std::string text, error;
    EXPECT_TRUE(lines.Open(path, error)) << error;
    // Each line gets a newline, the last one too, whether or not the file ends in one.
    for (std::string_view line; lines.Next(line, error);) text.append(line) += '\n';
    EXPECT_TRUE(error.empty() || lines.CutOff()) << error;  // an interrupted update's record ends early
    return text;
}
