#include <cstdio>

#include "cli/Command.h"

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands{ListCommand(), InfoCommand(), UpdateCommand(), PackCommand(),
                                                 HistoryCommand(), ReplayCommand(), VerifyCommand(), PolicyCommand()};
    return commands;
}

void PrintError(const std::string& message)
{
    std::fflush(stdout);  // what came before stays before
    std::fprintf(stderr, "corvane-fw: %s\n", message.c_str());
}
