#pragma once
#include <memory>

#include "tests/support/ServicesContract.h"

// The Win32 services on template 102 of the shipped program, for the shared
// threading suite.
std::unique_ptr<ServicesRig> MakeWin32ServicesRig();
