#pragma once
#include <string>
#include <vector>

// Peak resident memory of a program run as a child process, from the
// rusage that wait4 hands back.
struct ChildRun {
    bool started = false;
    int exitStatus = -1;      // exit code, or -signal when it was ended by one
    double maxRssMiB = 0;
    double cpuSeconds = 0;   // user and system time of the child
    double wallSeconds = 0;  // start to end
};

// Runs `argv` with `environment` added to ours. With `stopAfterSeconds` > 0
// the child is sent SIGTERM after that long (for programs that do not end
// by themselves, like the dialog).
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  double stopAfterSeconds = 0);

// This process's own peak resident memory so far (VmHWM). A child started
// from here reads no lower: its exec hands this process's peak on to it.
double OwnPeakMiB();

// The folder of this executable, where the other programs of the build lie.
std::string OwnFolder();
