#pragma once
#include <string>

// The tool's --help: global options, the commands, the exit statuses.
std::string ToolHelp();
