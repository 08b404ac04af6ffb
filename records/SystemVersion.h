#pragma once
#include <string>

// The system the tool runs on, as a record names it:
// "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64", "Windows 10.0.19045".
std::string ThisSystemVersion();
