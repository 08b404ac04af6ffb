#include "cli/PrintError.h"

#include <cstdio>

void PrintError(const std::string& message)
{
    std::fflush(stdout);  // what came before stays before
    std::fprintf(stderr, "corvane-fw: %s\n", message.c_str());
}
