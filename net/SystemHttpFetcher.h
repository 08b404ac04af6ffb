#pragma once
#include <memory>
#include <string>

#include "net/HttpFetcher.h"

// The system's HTTPS client with the system's proxy settings: libcurl
// (https_proxy, no_proxy) on Linux, WinHTTP (the user's proxy settings,
// automatic configuration) on Windows. `extraCaFile`, when not empty, is a
// PEM file of certificate authorities trusted besides the system's (tests
// give their own); the installed programs give none.
std::unique_ptr<HttpFetcher> MakeSystemHttpFetcher(const std::string& userAgent, const FetchLimits& limits,
                                                   const std::string& extraCaFile);
