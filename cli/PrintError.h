#pragma once
#include <string>

// Prints "corvane-fw: <message>" on stderr, after whatever stdout holds so
// far. Every command says its errors through this one door.
void PrintError(const std::string& message);
