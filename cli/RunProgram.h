#pragma once
#include <string>
#include <vector>

// Runs `program` (looked up on PATH) with `args`, no shell between, on the
// tool's own terminal, and waits for it. Its exit status; -1 with why in
// `error` when it could not be started or did not exit by itself.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& error);
