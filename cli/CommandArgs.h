#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

// What one command accepts after its name.
struct CommandSyntax {
    std::set<std::string> flags;         // "--yes"
    std::set<std::string> valueOptions;  // "--pid" (given as "--pid X" or "--pid=X")
    std::size_t minPositional = 0;
    std::size_t maxPositional = 0;
};

struct CommandArgs {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;

    bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The option's value, or `fallback` when it was not given.
    std::string Value(const std::string& option, const std::string& fallback = "") const;
};

// Splits `args` by `syntax`. "--" ends the options. False with a one-line
// reason in `error` for an unknown option, a missing value or a wrong
// number of positional arguments.
bool ParseCommandArgs(const std::vector<std::string>& args, const CommandSyntax& syntax, CommandArgs& out,
                      std::string& error);

// True when the arguments ask for help ("--help" or "-h" before any "--").
bool AsksForHelp(const std::vector<std::string>& args);
