#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UpdateOutcome.h"
#include "image/FirmwareHeader.h"
#include "protocol/Route.h"

// Told where an update request begins and how it ends, e.g. to keep a
// record of it. Called on the thread that does the work (the request's own
// thread while the file is read and the device asked, the UI thread once it
// answered, the end of an update on the worker): an observer is thread-safe
// and never blocks for long. Which device calls are the update's is not the
// observer's to guess: the dialog makes them through its update devices
// (CUpdateDlg::SetUpdateChannels).
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    // A readable firmware file was chosen and read (`image`, the bytes the
    // update will program); the device for `route` is about to be looked
    // for, on the calling thread.
    virtual void RequestStarts(const std::string& path, const FirmwareHeader& header,
                               const std::vector<std::uint8_t>& image, Route route) = 0;

    // The dialog's outcome changed (Running when the worker starts, then how
    // the update ended). `deviceVersion` is what the device reported before
    // the update, `reportedVersion` what it reported after (0: not asked).
    virtual void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) = 0;

    // The chosen file's signature was checked, before RequestStarts: its
    // state ("valid", "untrusted-key", ... see SignatureStateWord) and the
    // key id, empty when there was no signature to read.
    virtual void SignatureChecked(const std::string& /*state*/, const std::string& /*keyId*/) {}

    // The request's device is one of several updated at once, plugged in at
    // `address` (a record then names it). Told after the user confirmed,
    // before the update's end.
    virtual void DeviceAddressed(const std::string& /*address*/) {}

    // For a further device of several updated at once: the one confirmation
    // the user answered OK for all of them, in `text` as it reads for this
    // device (its own version). Told after its device was asked, before
    // the update starts; never shown again.
    virtual void ConfirmedTogether(const std::string& /*text*/) {}
};
