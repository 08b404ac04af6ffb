#pragma once
#include <string>
#include <utility>

// Why a Write or Read on a handle answered -1, in the words of whoever knew:
// hidapi's hid_error, the Windows error text, the emulator's own reason.
// The reason is for people reading a trace or a record; the kind tells the
// update a device that has left the bus (Gone) from one that answered no.
struct HidFailure {
    enum class Kind {
        None,      // the handle's last Write or Read succeeded, or none was made
        TimedOut,  // the wait ended first; nothing is known to be wrong
        Failed,    // the system or the device refused the call
        Gone,      // the device has left the bus (a pulled cable, a restart): the handle is dead
    };
    Kind kind = Kind::None;
    std::string reason;  // e.g. "the device was removed"; empty for None

    static HidFailure TimedOutBecause(std::string why) { return {Kind::TimedOut, std::move(why)}; }
    static HidFailure FailedBecause(std::string why) { return {Kind::Failed, std::move(why)}; }
    static HidFailure GoneBecause(std::string why) { return {Kind::Gone, std::move(why)}; }
};

// What a trace line or a record says of a call that answered -1: "read
// failed: the device was removed", "write timed out: ...", or only "write
// failed" from a backend that keeps no reasons. `call` is "read" or "write".
std::string FailureText(const char* call, const HidFailure& failure);
