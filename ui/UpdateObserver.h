#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UpdateOutcome.h"
#include "image/FirmwareHeader.h"

// Told where an update request begins and how it ends, e.g. to keep a
// record of it. Called on the thread that does the work (the request's own
// thread while the device is asked, the UI thread once it answered, the end
// of an update on the worker): an observer is thread-safe and never blocks
// for long.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    // A readable firmware file was chosen and read (`image`, the bytes the
    // update will program); the device for `wireless`'s route is about to be
    // looked for, on the calling thread.
    virtual void RequestStarts(const std::string& path, const FirmwareHeader& header,
                               const std::vector<std::uint8_t>& image, bool wireless) = 0;

    // The device's answer is back: the request goes on on the calling thread
    // (the UI thread), which shows the confirmation or the stopping message.
    virtual void RequestAnswered() = 0;

    // The dialog's outcome changed (Running when the worker starts, then how
    // the update ended). `deviceVersion` is what the device reported before
    // the update, `reportedVersion` what it reported after (0: not asked).
    virtual void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) = 0;

    // The chosen file's signature was checked, before RequestStarts: its
    // state ("valid", "untrusted-key", ... see SignatureStateWord) and the
    // key id, empty when there was no signature to read.
    virtual void SignatureChecked(const std::string& /*state*/, const std::string& /*keyId*/) {}
};
