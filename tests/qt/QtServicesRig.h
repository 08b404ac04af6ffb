#pragma once
#include <memory>

#include "tests/support/ServicesContract.h"

// The Qt services on the real window, for the shared threading suite.
std::unique_ptr<ServicesRig> MakeQtServicesRig();
