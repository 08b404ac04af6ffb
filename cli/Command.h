#pragma once
#include <string>
#include <vector>

#include "cli/CommandArgs.h"

class DeviceSession;

// One command of corvane-fw: its name, its syntax, its help and what runs it.
struct Command {
    const char* name;
    const char* summary;  // one line in the tool's --help
    const char* help;     // the command's --help
    CommandSyntax syntax;
    // Runs the command on parsed arguments; returns the exit status.
    int (*run)(DeviceSession& devices, const CommandArgs& args);
};

// Every command, in the order the tool's --help lists them.
const std::vector<Command>& Commands();

// The command entries, one per file.
Command ListCommand();
Command InfoCommand();
Command UpdateCommand();
Command PackCommand();
Command HistoryCommand();
Command ReplayCommand();
Command VerifyCommand();
Command PolicyCommand();
Command CheckCommand();
Command CatalogueCommand();
