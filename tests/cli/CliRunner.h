#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// Runs the built corvane-fw and collects what it did. The environment is
// cleaned of CORVANE_* and locale variables first, so the caller's shell
// cannot change a result; `env` adds variables back.
struct CliResult {
    int status = -1;  // exit status; -1 when it did not end by itself (killed after a long guard)
    std::string out;  // stdout
    std::string err;  // stderr
    int signal = 0;   // the signal that ended it, 0 when it exited
};

// stdin is /dev/null, stdout and stderr are pipes: no terminal anywhere.
CliResult RunCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});

// As RunCli; once stderr shows `cue`, sends each of `signals` in turn, the
// next one only after stderr has grown past what it showed at the last.
CliResult RunCliSignalling(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                           const std::string& cue, const std::vector<int>& signals);
// Runs corvane-fw's test twin, whose trusted keys and policy are those of
// the folder `root` (trusted-keys/, policy.conf), instead of the system's.
CliResult RunCliWithTrustRoot(const std::string& root, const std::vector<std::string>& args,
                              std::map<std::string, std::string> env = {});

// On a pseudo-terminal (stdin, stdout and stderr all on it), typing `input`.
// Returns everything the terminal showed in `out`.
CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& input);

// A fresh folder, removed with everything in it at the end, that files can
// be written into.
class TempDir : public TempFolder {
public:
    // Writes `bytes` to `name` and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

// The text of a scenario file for --emulate, fast enough for tests:
// emulated time runs twenty times faster and reports take no time; `extra`
// lines follow. Not faster: the emulator takes a restarted device off the
// bus on its timer thread, and the update's first look for it (500
// emulated ms later) must not come before.
std::string FastScenarioText(const std::string& extra = "");

// A firmware file made by hand (not by `pack`): header then image.
std::vector<std::uint8_t> FirmwareFile(std::uint16_t version, std::uint16_t beta, std::uint32_t productId,
                                       const std::vector<std::uint8_t>& image);
// `size` bytes of a pattern that differs from block to block.
std::vector<std::uint8_t> SampleImage(std::size_t size);

// The text of a record file as the store keeps it (compressed) or as an
// older version kept it (plain), up to where it ends (an interrupted
// update's ends early).
std::string RecordFileText(const std::string& path);
