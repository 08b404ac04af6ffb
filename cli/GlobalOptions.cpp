/*
 * Splits the command line into the tool's own options, the command and the command's arguments.
 * Each word is first offered to the device options, which count on both sides of the command; what
 * they leave is judged by whether a command has been seen yet. The environment comes last and
 * fills in only what the command line left open. Everything is gathered in a local copy, so a
 * failed parse leaves the caller's options as they were.
 */
#include "cli/GlobalOptions.h"

#include <utility>

#include "devices/DeviceChoice.h"
#include "system/Environment.h"

namespace {

// Failed differs from No: the word was a device option but lacked its file, so parsing must stop.
enum class Taken { No, Yes, Failed };

// Takes a device option at args[index] wherever it stands.
Taken TakeDeviceOption(const std::vector<std::string>& args, std::size_t& index, GlobalOptions& out,
                       std::string& error)
{
    const std::string& word = args[index];
    if (word == "--emulate") {
        out.emulate = true;
        return Taken::Yes;
    }
    if (word.rfind("--emulate=", 0) == 0) {
        out.emulate = true;
        out.scenarioPath = word.substr(std::string("--emulate=").size());
        return Taken::Yes;
    }
    const std::pair<const char*, std::string*> fileOptions[] = {{"--trace", &out.tracePath},
                                                                {"--emulator-state", &out.statePath}};
    for (const auto& [name, target] : fileOptions) {
        const std::string prefix = std::string(name) + "=";
        if (word.rfind(prefix, 0) == 0) {
            *target = word.substr(prefix.size());
            return Taken::Yes;
        }
        // The separate form uses up two words, so `index` is moved on to the file and the caller's
        // loop then steps past it.
        if (word != name) continue;
        if (index + 1 >= args.size()) {
            error = std::string(name) + " needs a file";
            return Taken::Failed;
        }
        *target = args[++index];
        return Taken::Yes;
    }
    return Taken::No;
}

void ApplyEnvironment(GlobalOptions& out)
{
    if (EnvironmentText(HidEnvironmentVariable) == "emulator") out.emulate = true;
    if (out.tracePath.empty()) out.tracePath = EnvironmentText(TraceEnvironmentVariable);
}

}  // namespace

bool ParseGlobalOptions(const std::vector<std::string>& args, GlobalOptions& out, std::string& error)
{
    GlobalOptions parsed;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& word = args[index];
        // A "--" after the command ends this, so that later words reach the command even when they
        // look like device options.
        if (!optionsEnded) {
            const Taken taken = TakeDeviceOption(args, index, parsed, error);
            if (taken == Taken::Failed) return false;
            if (taken == Taken::Yes) continue;
        }
        if (!parsed.command.empty()) {
            optionsEnded = optionsEnded || word == "--";
            parsed.commandArgs.push_back(word);
        } else if (word == "--help" || word == "-h") {
            parsed.help = true;
        } else if (word == "--version") {
            parsed.version = true;
        } else if (word.size() > 1 && word[0] == '-') {
            error = "unknown option " + word;
            return false;
        } else {
            parsed.command = word;
        }
    }
    ApplyEnvironment(parsed);
    // Checked after the environment, because CORVANE_HID=emulator satisfies it as well as
    // --emulate does.
    if (!parsed.statePath.empty() && !parsed.emulate) {
        error = "--emulator-state needs --emulate";
        return false;
    }
    out = std::move(parsed);
    return true;
}
