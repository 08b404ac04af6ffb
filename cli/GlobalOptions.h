#pragma once
#include <string>
#include <vector>

// The options that apply to every command, and the command itself.
struct GlobalOptions {
    bool emulate = false;       // the built-in emulated keyboard and dongle
    std::string scenarioPath;   // their set-up; empty = the default scenario
    std::string statePath;      // where the emulated devices keep their flash between runs
    std::string tracePath;      // every report written and read goes here
    bool help = false;          // --help before the command
    bool version = false;       // --version before the command
    std::string command;
    std::vector<std::string> commandArgs;
};

// Reads the command line, then the environment: CORVANE_HID=emulator asks
// for the emulator, CORVANE_TRACE=FILE for a trace when --trace is not
// given. --emulate, --emulator-state and --trace may also stand after the
// command (up to a "--"); --help and --version before it are the tool's,
// after it the command's. False with a one-line reason in `error`.
bool ParseGlobalOptions(const std::vector<std::string>& args, GlobalOptions& out, std::string& error);
