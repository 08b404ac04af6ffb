#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the command line needs of the console it runs in; the build picks
// the file for the system (linux/ or win32/).

// Sets the process up for our UTF-8 texts and our files (Windows: UTF-8
// console code pages, restored however the process ends; files opened
// binary by default).
void PrepareConsole();

// The arguments after the program's name, in UTF-8. `argv` is what main
// was given; on Windows the wide command line is read instead, so that
// file names outside the ANSI code page arrive whole.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether standard input / standard error is an interactive terminal.
bool StdinIsTerminal();
bool StderrIsTerminal();

// The user's UI language (0x0804 selects the Chinese texts): the locale
// variables on Linux, the user's default UI language on Windows.
std::uint16_t UserUiLanguage();
