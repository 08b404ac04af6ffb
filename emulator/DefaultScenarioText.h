#pragma once

// The text of emulator/scenarios/default.scn, built into the program, so
// that the shipped file and what `--emulate` or CORVANE_HID=emulator use
// without a file never disagree.
const char* DefaultScenarioText();
