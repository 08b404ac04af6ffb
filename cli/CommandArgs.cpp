/*
 * Sorts a command's words into flags, option values and positional arguments, as its syntax
 * allows. The parser walks the words once and hands each option to a helper, which may consume the
 * following word too; the positional count is checked at the end.
 */
#include "cli/CommandArgs.h"

#include <utility>

std::string CommandArgs::Value(const std::string& option, const std::string& fallback) const
{
    const auto found = values.find(option);
    return found == values.end() ? fallback : found->second;
}

namespace {

// Takes one option at args[index]; advances `index` past a separate value.
bool TakeOption(const std::vector<std::string>& args, std::size_t& index, const CommandSyntax& syntax,
                CommandArgs& out, std::string& error)
{
    const std::string& word = args[index];
    const auto equals = word.find('=');
    // Without an equals sign the position is npos, and substr then returns the whole word.
    const std::string name = word.substr(0, equals);
    // A flag takes no value: "--yes=1" falls through and is reported as unknown unless it is also
    // a value option.
    if (syntax.flags.count(name) != 0 && equals == std::string::npos) {
        out.flags.insert(name);
        return true;
    }
    if (syntax.valueOptions.count(name) == 0) {
        error = "unknown option " + word;
        return false;
    }
    if (equals != std::string::npos) {
        // "--pid=" stores an empty value, and a repeated option replaces the earlier one.
        out.values[name] = word.substr(equals + 1);
        return true;
    }
    if (index + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
    }
    // The next word is taken whatever it looks like, so "--pid --yes" stores "--yes". The index is
    // left on the value, and the caller's loop steps past it.
    out.values[name] = args[++index];
    return true;
}

}  // namespace

bool ParseCommandArgs(const std::vector<std::string>& args, const CommandSyntax& syntax, CommandArgs& out,
                      std::string& error)
{
    CommandArgs parsed;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& word = args[index];
        // Only the first "--" is dropped; a later one is positional, as is a lone "-" anywhere.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            if (!TakeOption(args, index, syntax, parsed, error)) return false;
        } else {
            parsed.positional.push_back(word);
        }
    }
    if (parsed.positional.size() < syntax.minPositional) {
        error = "missing argument";
        return false;
    }
    if (parsed.positional.size() > syntax.maxPositional) {
        // Names the first surplus word: with a maximum of 1, that is index 1.
        error = "unexpected argument " + parsed.positional[syntax.maxPositional];
        return false;
    }
    // The caller's object is replaced only on success; after an error it is unchanged.
    out = std::move(parsed);
    return true;
}

// Looks at the plain words without the syntax, so "--pid --help" also counts as asking for help.
bool AsksForHelp(const std::vector<std::string>& args)
{
    for (const std::string& word : args) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}
