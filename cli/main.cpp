// corvane-fw: the command line of Corvane Keyboard Update.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/DeviceSession.h"
#include "cli/ExitStatus.h"
#include "cli/GlobalOptions.h"
#include "cli/PrintError.h"
#include "cli/ToolHelp.h"

namespace {

// Names must match exactly; nullptr makes main report an unknown command.
const Command* FindCommand(const std::string& name)
{
    for (const Command& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

// The message, the usage line of `help`, and where to read more.
int UsageError(const std::string& message, const std::string& help, const std::string& helpCommand)
{
    PrintError(message);
    std::fprintf(stderr, "%s\nRun \"%s\" for more.\n", help.substr(0, help.find('\n')).c_str(),
                 helpCommand.c_str());
    return ExitUsage;
}

// Help is looked for before the arguments are parsed, so that "verify --help" works without the
// FILE the syntax demands. The device session is made only once the arguments have parsed.
int RunCommand(const Command& command, const GlobalOptions& options)
{
    if (AsksForHelp(options.commandArgs)) {
        std::fputs(command.help, stdout);
        return ExitDone;
    }
    CommandArgs args;
    std::string error;
    if (!ParseCommandArgs(options.commandArgs, command.syntax, args, error))
        return UsageError(std::string(command.name) + ": " + error, command.help,
                          "corvane-fw " + std::string(command.name) + " --help");
    DeviceSession devices(options);
    const int status = command.run(devices, args);
    // Finish runs whatever the command returned. Its failure is only printed, and the exit status
    // stays the command's own.
    if (!devices.Finish(error)) PrintError(error);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    PrepareConsole();
    GlobalOptions options;
    std::string error;
    if (!ParseGlobalOptions(CommandLineArguments(argc, argv), options, error))
        return UsageError(error, ToolHelp(), "corvane-fw --help");
    // Version and help come before the check for a command, so both work without one; when both
    // are given, the version wins.
    if (options.version) {
        std::printf("corvane-fw %s\n", CORVANE_VERSION);
        return ExitDone;
    }
    if (options.help) {
        std::fputs(ToolHelp().c_str(), stdout);
        return ExitDone;
    }
    // Checked apart from the lookup, so that a missing command gets its own message instead of an
    // unknown one with no name.
    if (options.command.empty()) return UsageError("no command given", ToolHelp(), "corvane-fw --help");
    const Command* command = FindCommand(options.command);
    if (command == nullptr) return UsageError("unknown command " + options.command, ToolHelp(), "corvane-fw --help");
    return RunCommand(*command, options);
}
