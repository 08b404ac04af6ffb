#pragma once
#include <string>
#include <vector>

#include "emulator/EmulatedProduct.h"

// What corvane-gadget was asked to do.
struct GadgetOptions {
    std::vector<EmulatedProduct> devices{EmulatedProduct::Keyboard, EmulatedProduct::Dongle};
    std::string scenarioPath;  // empty: the built-in default scenario
    std::string statePath;     // flash and versions kept here between runs; empty: nowhere
    std::vector<std::string> controllers;  // one UDC per device, in order; empty: the machine's, sorted
    std::string controlPath;   // a fifo of commands (see GadgetUsage); empty: none
    std::string reportLogPath; // every report and bus change; empty: none
    std::string statusPath;    // versions and counts, written on "save" and at exit; empty: none
    std::string serialNumber;  // every device's USB serial and gadget folder suffix; empty: the built-in ones
    bool help = false;
};

// Parses the command line (without the program name). False with a reason
// in `error` on a word it does not know or a value that is missing.
bool ParseGadgetOptions(const std::vector<std::string>& args, GadgetOptions& options, std::string& error);

// The usage text.
std::string GadgetUsage();
