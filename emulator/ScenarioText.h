#pragma once
#include <cstddef>
#include <string>

#include "emulator/Scenario.h"

// Scenario files: one `key = value` per line, `#` starts a comment.
//   seed = 42                      time.scale = 0.01
//   keyboard.cable = yes           keyboard.version = 1.04 | 1.04 beta 3 | 0x00030068
//   keyboard.linked = no           keyboard.version_after_restart = 1.05
//   dongle.cable = yes             dongle.version = 1.00
//   flash.size = 262144            restart.delay_ms = 1500
//   replug.delay_ms = 1000         late.delay_ms = 1500
//   latency.report_us = 1000       radio.hop_us = 2000
//   fault = refuse_chunk device=keyboard at=12 count=1
//   fault = drop_reply p=0.02 code=0xC3
//   fault = unplug device=keyboard at=40 back=3000   (the cable pulled at the 40th request,
//                                                    plugged in again 3000 ms later)
//   unrelated = 0x1234:0x5678      (optionally :N for the interface, default 2)
//   keyboard.serial = KB-0001      dongle.serial = DG-0001   (none unless named)
//   keyboard.port = 1-4.1          dongle.port = 1-4.2       (default 1-1 and 1-2)
// Several keyboards and dongles: each `link = next` line adds a keyboard and
// a dongle on a link of their own (own clock, USB frames, faults, restarts),
// listed after the ones before. The new link starts as a copy of the first
// one's settings so far, without its faults, unrelated devices, ports and
// serials; the keys after the line set up that link (`keyboard.cable = no`
// for a lone dongle). The n-th further link's devices sit on ports 1-(2n+1)
// and 1-(2n+2) unless named; seed, time.scale and the delays of the first
// link apply to all, so name them before the first `link` line.
// Keys not named keep the values `out` already holds. On error `out` is
// left unchanged and `error` reads "line N: ...".
bool ParseScenarioText(const std::string& text, Scenario& out, std::string& error);

// `link = next` lines a scenario may hold: 64 keyboards and 64 dongles in
// all, as many as a USB bus addresses (127 devices) leaves room for.
inline constexpr std::size_t MaxFurtherLinks = 63;

bool LoadScenarioFile(const std::string& path, Scenario& out, std::string& error);
