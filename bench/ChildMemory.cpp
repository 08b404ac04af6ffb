/*
 * Runs a program as a child with its output discarded and reports how it ended, its peak memory,
 * CPU time and wall time. RunChild builds the argument and environment arrays, spawns the child
 * and hands its pid to Reap, whose wait4 call fills both the status and the rusage behind the
 * figures. Two separate helpers read /proc/self for this process's own peak and folder.
 */
#include "bench/ChildMemory.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <climits>
#include <fcntl.h>
#include <thread>

extern char** environ;

namespace {

// The pointers refer into the strings, so the caller keeps that vector alive and unchanged until
// the spawn; the closing null marks the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child, ending it after `stopAfterSeconds` when that is > 0.
pid_t Reap(pid_t pid, double stopAfterSeconds, int& status, rusage& usage)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stopAfterSeconds);
    // WNOHANG makes wait4 return 0 while the child still runs. A child that ends by itself is
    // noticed up to about 20 ms late, which counts into wallSeconds; without a limit the loop is
    // skipped and the blocking wait below does the work.
    while (stopAfterSeconds > 0 && std::chrono::steady_clock::now() < deadline) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done != 0) return done;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (stopAfterSeconds > 0) kill(pid, SIGTERM);
    return wait4(pid, &status, 0, &usage);
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  double stopAfterSeconds)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment;
    // Ours go after the added entries, so a lookup that takes the first match finds the added
    // value when a name occurs twice.
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    ChildRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its messages are not part of the table.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    run.started = true;
    int status = 0;
    rusage usage{};
    if (Reap(pid, stopAfterSeconds, status, usage) != pid) return run;
    // Exit code 3 gives 3; an end by SIGTERM, signal 15, gives -15.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

double OwnPeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // in kB
    return 0;
}

std::string OwnFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}
