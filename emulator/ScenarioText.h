#pragma once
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
// Keys not named keep the values `out` already holds. On error `out` is
// left unchanged and `error` reads "line N: ...".
bool ParseScenarioText(const std::string& text, Scenario& out, std::string& error);

bool LoadScenarioFile(const std::string& path, Scenario& out, std::string& error);
