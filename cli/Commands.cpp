/*
 * Gathers the tool's commands into one table, built on the first call and shared by reference from
 * then on.
 */
#include "cli/Command.h"

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands{ListCommand(), InfoCommand(), UpdateCommand(), PackCommand(),
                                                 HistoryCommand(), ReplayCommand(), VerifyCommand(), PolicyCommand(),
                                                 CheckCommand(), CatalogueCommand()};
    return commands;
}
