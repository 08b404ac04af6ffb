/*
 * Reads the command line of the gadget program into a GadgetOptions and holds its usage text.
 * ParseGadgetOptions walks the arguments in pairs of option and value, with --help as the one
 * option that stands alone, and stops at the first mistake with a message in `error`. The device
 * list and the serial are checked here; paths and controller names are stored as given. After a
 * failure the options may be partly filled in, so they should not be used.
 */
#include "gadget/linux/GadgetOptions.h"

#include <sstream>

namespace {

bool ParseDevices(const std::string& list, std::vector<EmulatedProduct>& devices, std::string& error)
{
    // The list replaces what was there, be it a default or an earlier --devices.
    devices.clear();
    std::stringstream words(list);
    std::string word;
    // "keyboard,dongle" gives two words in that order. An empty word between two commas is refused
    // as an unknown device, while an empty list gives no words at all and falls through to the
    // last error.
    while (std::getline(words, word, ',')) {
        if (word == "keyboard") {
            devices.push_back(EmulatedProduct::Keyboard);
        } else if (word == "dongle") {
            devices.push_back(EmulatedProduct::Dongle);
        } else {
            error = "--devices: \"" + word + "\" is neither keyboard nor dongle";
            return false;
        }
    }
    if (!devices.empty()) return true;
    error = "--devices names no device";
    return false;
}

// The serial also names the gadget's configfs folder: letters, digits and
// '-' only, so that it can never reach outside that folder.
bool ValidSerial(const std::string& serial, std::string& error)
{
    // At least one character is needed, and the loop can only turn `valid` from true to false. The
    // ranges are spelled out so that the locale has no say in what counts as a letter.
    // "CVK-EMULATED" passes; "../x" fails at its first dot.
    bool valid = !serial.empty() && serial.size() <= 32;
    for (char c : serial)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    if (!valid) error = "--serial takes 1 to 32 letters, digits or '-'";
    return valid;
}

}  // namespace

bool ParseGadgetOptions(const std::vector<std::string>& args, GadgetOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Tested before the check for a value, since it takes none. Parsing goes on afterwards, so
        // a mistake in a later argument still makes the call fail.
        if (word == "--help" || word == "-h") {
            options.help = true;
            continue;
        }
        // The last argument has nothing after it: if it starts with "--" it is reported as lacking
        // a value, otherwise as unknown.
        if (i + 1 >= args.size()) {
            error = word.starts_with("--") ? word + " needs a value" : "unknown argument \"" + word + "\"";
            return false;
        }
        // Takes the next argument whatever it looks like, and the loop's own step then moves past
        // it. With "--udc a --udc b" the option is read at index 0, its value at 1, and the next
        // option at 2.
        const std::string& value = args[++i];
        if (word == "--devices") {
            if (!ParseDevices(value, options.devices, error)) return false;
        } else if (word == "--scenario") {
            options.scenarioPath = value;
        } else if (word == "--emulator-state") {
            options.statePath = value;
        } else if (word == "--udc") {
            // Repeats add up here, in the order given; for the other options that take a value the
            // last one counts.
            options.controllers.push_back(value);
        } else if (word == "--control") {
            options.controlPath = value;
        } else if (word == "--report-log") {
            options.reportLogPath = value;
        } else if (word == "--status") {
            options.statusPath = value;
        } else if (word == "--serial") {
            // Checked before it is stored, so a refused serial never reaches the options.
            if (!ValidSerial(value, error)) return false;
            options.serialNumber = value;
        } else {
            // Reached only when another argument follows the unknown one, which has already been
            // skipped as its value; the message names the option word alone.
            error = "unknown argument \"" + word + "\"";
            return false;
        }
    }
    return true;
}

std::string GadgetUsage()
{
    // The pieces join into one string, which is returned rather than printed. Nothing ties it to
    // the parsers, so a change to an option in ParseGadgetOptions or to a command in
    // ParseGadgetCommand has to be repeated here by hand.
    return "usage: corvane-gadget [--devices keyboard,dongle] [--scenario FILE] [--emulator-state FILE]\n"
           "                      [--udc NAME]... [--control FIFO] [--report-log FILE] [--status FILE]\n"
           "                      [--serial TEXT]\n"
           "Puts the emulated keyboard (4b3d:7a11) and dongle (4b3d:7a17) on a real USB bus as\n"
           "configfs gadgets, one per device controller, until it is stopped (SIGINT, SIGTERM).\n"
           "Needs root, configfs and the kernel's libcomposite and usb_f_hid.\n"
           "  --devices LIST          which devices to build (default keyboard,dongle)\n"
           "  --scenario FILE         the emulated set-up, as for corvane-fw --emulate=FILE\n"
           "  --emulator-state FILE   flash and versions, read at start, written on save and at exit\n"
           "                          (the same file corvane-fw --emulator-state uses)\n"
           "  --udc NAME              the device controller for each device in turn\n"
           "                          (default: those in /sys/class/udc, sorted)\n"
           "  --control FIFO          reads commands, one per line:\n"
           "                            pull DEVICE MS            unplug DEVICE, plug it back after MS\n"
           "                            pull-at-write DEVICE N MS the same when the N-th write command\n"
           "                                                      from now reaches DEVICE's cable\n"
           "                            save                      write the state and status files\n"
           "                            quit                      stop\n"
           "  --report-log FILE       appends every report and every bind and unbind\n"
           "  --status FILE           versions, counts and bus state of each device\n"
           "  --serial TEXT           the devices' USB serial number (default CVK-EMULATED and\n"
           "                          CVD-EMULATED); it also names their gadgets, so that runs with\n"
           "                          serials of their own can be on the bus side by side\n";
}
