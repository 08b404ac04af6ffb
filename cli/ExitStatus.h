#pragma once

// What corvane-fw tells its caller. Scripts depend on these numbers: keep
// them, and the list in the tool's --help and the README, in step.
enum ExitStatus : int {
    ExitDone = 0,          // the device reports the file's version (or the command did its job)
    ExitUpdateFailed = 1,  // the update began but did not end with the file's version
    ExitUsage = 2,         // the command line was wrong
    ExitNoDevice = 3,      // no device found, file not supported, or keyboard not connected
    ExitBadFile = 4,       // a file could not be read or is not a whole firmware file
    ExitCancelled = 5,     // the confirmation was answered Cancel
    ExitReplayDiffers = 6, // replay: today's tool does not do what the record shows
    ExitRefused = 7,       // the file's signature does not match it, or the administrator's policy refuses it
    ExitNoCatalogue = 8,   // check, update --latest: no catalogue to go on with (none set, offline, or none believed)
    ExitUpdateAvailable = 10,  // check: a newer release is there for an attached device
};
