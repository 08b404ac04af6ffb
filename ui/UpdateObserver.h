#pragma once
#include <cstdint>
#include <string>

#include "engine/UpdateOutcome.h"
#include "image/FirmwareHeader.h"

// Told where an update request begins and how it ends, e.g. to keep a
// record of it. Called on the thread that does the work (the request on the
// UI thread, the end of an update on the worker): an observer is thread-safe
// and never blocks for long.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    // A readable firmware file was chosen; the device for `wireless`'s route
    // is about to be looked for.
    virtual void RequestStarts(const std::string& path, const FirmwareHeader& header, bool wireless) = 0;

    // The dialog's outcome changed (Running when the worker starts, then how
    // the update ended). `deviceVersion` is what the device reported before
    // the update, `reportedVersion` what it reported after (0: not asked).
    virtual void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) = 0;
};
