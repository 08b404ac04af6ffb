#pragma once
#include <memory>

#include "trust/FirmwareTrust.h"

// The keys and policy for one command, read from the system's places; each
// key ignored and each policy value not readable is a line on stderr.
std::shared_ptr<const FirmwareTrust> LoadTrustForCommand();
