/*
 * Answers the console questions on Linux from isatty, argv and the locale environment; the
 * arguments leave out argv[0], the program name.
 */
#include "cli/Console.h"

#include <unistd.h>

#include "ui/LocaleLanguage.h"

void PrepareConsole() {}  // a terminal takes UTF-8 as it is

std::vector<std::string> CommandLineArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

std::uint16_t UserUiLanguage() { return UserUiLanguageFromEnvironment(); }
