/*
 * Builds the text that --help prints as one string: a fixed head, a line for each entry of
 * Commands(), and a fixed tail with the global options and exit statuses. The command lines follow
 * the command table by themselves, while the head and tail are literals that have to be edited by
 * hand. Nothing is printed here; the caller gets the finished string.
 */
#include "cli/ToolHelp.h"

#include <algorithm>

#include "cli/Command.h"

std::string ToolHelp()
{
    std::string text =
        "usage: corvane-fw [--emulate[=SCENARIO]] [--emulator-state FILE] [--trace FILE] COMMAND ...\n"
        "\n"
        "Updates the firmware of a Corvane keyboard and its 2.4 GHz dongle.\n"
        "\n"
        "Commands:\n";
    for (const Command& command : Commands()) {
        std::string name = command.name;
        // Pads the name with spaces to 8 characters, or to one more than its length, so at least
        // one space always precedes the summary: "verify" (6) becomes 8 wide, while a name of 8
        // letters becomes 9 and pushes its summary one column right.
        name.resize(std::max<std::size_t>(name.size() + 1, 8), ' ');
        text += "  " + name + command.summary + "\n";
    }
    // The numbers below are plain text, not taken from the Exit constants, so a changed or new
    // status must be entered here too.
    text +=
        "Run \"corvane-fw COMMAND --help\" for a command's own options.\n"
        "\n"
        "Options (before or after the command):\n"
        "  --emulate[=SCENARIO]   use the built-in emulated keyboard and dongle instead\n"
        "                         of real devices; SCENARIO is a scenario file\n"
        "                         (like emulator/scenarios/default.scn, the default)\n"
        "                         CORVANE_HID=emulator does the same.\n"
        "  --emulator-state FILE  the emulated devices keep their flash and firmware\n"
        "                         versions in FILE from one run to the next, as real\n"
        "                         ones do (FILE is created when missing)\n"
        "  --trace FILE           append every report written and read to FILE: a time\n"
        "                         stamp, write or read, and the 64 bytes in hex.\n"
        "                         CORVANE_TRACE=FILE does the same.\n"
        "  --help                 this text\n"
        "  --version              the tool's version\n"
        "\n"
        "Exit status:\n"
        "  0  done (update: the device reports the file's version)\n"
        "  1  the update failed\n"
        "  2  wrong usage\n"
        "  3  device not found, file not supported by the attached device, or\n"
        "     keyboard not connected\n"
        "  4  firmware file or record unreadable or invalid\n"
        "  5  cancelled\n"
        "  6  replay: the tool does not do what the record shows\n"
        "  7  refused: the file does not match its signature, or the administrator's\n"
        "     policy does not allow it (an unsigned file, a wireless update); a\n"
        "     downloaded file that is not the catalogue's release\n"
        "  8  check, update --latest: no catalogue to go on with, or the download\n"
        "     failed\n"
        " 10  check: an update is available\n";
    return text;
}
