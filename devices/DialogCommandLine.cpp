/*
 * Turns the argument words into a DialogCommandLine in one pass from left to right, laid over the
 * environment's device choice. The pass only notes help and version; they are settled after it, so
 * a bad word is refused even when --help stands before it. Nothing is printed or opened here: the
 * caller acts on the action and, for Error, on the reason.
 */
#include "devices/DialogCommandLine.h"

DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args)
{
    DialogCommandLine line;
    // Read before the loop, so that an option replaces only the fields it sets and the rest of the
    // environment's choice stays.
    line.devices = DeviceChoiceFromEnvironment();
    const auto refuse = [&line](std::string reason) {
        line.action = DialogCommandLine::Action::Error;
        line.error = std::move(reason);
        return line;
    };
    bool help = false, version = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& word = args[index];
        if (word == "--help" || word == "-h") {
            help = true;
        } else if (word == "--version") {
            version = true;
        } else if (word == "--emulate") {
            line.devices.emulate = true;
        } else if (word.starts_with("--emulate=")) {
            line.devices.emulate = true;
            line.devices.scenarioPath = word.substr(std::string("--emulate=").size());
        } else if (word.starts_with("--emulator-state=")) {
            line.devices.statePath = word.substr(std::string("--emulator-state=").size());
        } else if (word == "--emulator-state") {
            // The next word is taken as the file whatever it looks like: "--emulator-state --help"
            // names a file "--help". The step past it below keeps the loop from reading it again
            // as an option.
            if (index + 1 >= args.size()) return refuse("--emulator-state needs a file");
            line.devices.statePath = args[++index];
        } else {
            return refuse((word.starts_with("-") ? "unknown option " : "unexpected argument ") + word);
        }
    }
    // Help wins over version, and both win over the state file check. That check has to wait for
    // the end of the pass, because --emulate may come after --emulator-state or be chosen by the
    // environment.
    if (help) line.action = DialogCommandLine::Action::Help;
    else if (version) line.action = DialogCommandLine::Action::Version;
    else if (!line.devices.statePath.empty() && !line.devices.emulate)
        return refuse("--emulator-state needs --emulate");
    return line;
}

std::string DialogHelp()
{
    return "usage: corvane-update [--emulate[=SCENARIO] [--emulator-state FILE]]\n"
           "       corvane-update --help | --version\n"
           "\n"
           "Opens the Corvane Keyboard Update window, which writes a firmware file (.dat)\n"
           "into the keyboard or its 2.4 GHz dongle.\n"
           "\n"
           "  --emulate[=SCENARIO]   the built-in emulated keyboard and dongle instead of\n"
           "                         real devices; SCENARIO is a scenario file (default:\n"
           "                         both on the cable, linked, firmware 1.00)\n"
           "  --emulator-state FILE  the emulated devices keep their flash in FILE between\n"
           "                         runs (needs --emulate)\n"
           "  --help, -h             this help, without opening the window\n"
           "  --version              the program's version\n"
           "\n"
           "CORVANE_HID=emulator and CORVANE_SCENARIO=FILE choose the emulator as\n"
           "--emulate does; CORVANE_TRACE=FILE appends every report written and read.\n"
           "The command line corvane-fw does the same update without a window.\n";
}
