#pragma once
#include <vector>

#include "bench/BenchTable.h"

// "Several keyboards at once": `corvane-fw update --all` of a 256 KiB image
// into N emulated keyboards, each on a link of its own with its own 1 ms
// frames, run as a child process: its time against one keyboard's, its CPU
// per device and its peak memory.
void ManyKeyboardRows(BenchTable& table, const std::vector<int>& counts);
