#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UpdateStage.h"

// The line of status under the bar: what the update does now, to which
// device, and how far it is ("Writing: do not unplug the keyboard  45 %").
std::string StatusText(std::uint16_t uiLanguage, UpdateStage stage, int percent, UpdateTarget target);

// The stage words alone, as the command line's progress lines show them.
std::string StageWords(std::uint16_t uiLanguage, UpdateStage stage, UpdateTarget target);

// "The keyboard was unplugged during the update. Plug it in again: the
// update goes on." (the dongle's, when the device on the cable is the dongle).
std::string UnpluggedText(std::uint16_t uiLanguage, UpdateTarget target);

// The confirmation's line for several devices of one route: "This writes
// into 2 keyboards on their USB cables: 1-4.1, 1-4.2.\n" (through their
// dongles, or the dongles themselves, by `target`).
std::string SeveralTargetsLine(std::uint16_t uiLanguage, UpdateTarget target, const std::vector<std::string>& addresses);

// The confirmation's line that names what will be written and how ("This
// writes into the keyboard, through the dongle.\n").
std::string TargetLine(std::uint16_t uiLanguage, UpdateTarget target);

// The refusal of a device another update holds (another window, the
// command line): "another update is writing into the keyboard at 1-4;
// nothing was written by this one. Wait for it to end, then try again",
// without an ending newline.
std::string AnotherUpdateWritingText(std::uint16_t uiLanguage, UpdateTarget target, const std::string& address);
