#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/UpdateOutcome.h"
#include "hid/CHid.h"
#include "image/FirmwareHeader.h"
#include "protocol/Route.h"
#include "trust/FirmwareTrust.h"

class UpdateObserver;
class WindowServices;

// What a request learned: the open device and its version, or the message
// that stops the request and the outcome it leaves.
struct RequestAnswer {
    DeviceHandle device = kNoDevice;
    std::uint32_t version = 0;
    std::string refusal;  // shown when there is no device
    UpdateOutcome outcome = UpdateOutcome::None;
};

// One click of the update button, from the chosen file to the device's
// answer. On a thread of its own, so that neither a large file nor a silent
// device holds the window: the file is read whole (header and image, in one
// open), its signature and the administrator's policy are checked, and the
// device of the route is found and asked for its version. Nothing is
// written to a device from a file refused here.
class UpdateRequest {
public:
    struct Settings {
        std::string path;           // the chosen file
        Route route = Route::Wired; // read from the radios once, at the click
        std::shared_ptr<const FirmwareTrust> trust;
        std::string signaturePath;  // empty: NAME.dat.minisig
        std::uint16_t uiLanguage = 0;
    };

    // `devices` carries the request's own device calls (and, after the
    // confirmation, the update's); `observer` may be null.
    UpdateRequest(Settings settings, HidBackend& devices, WindowServices& ui, UpdateObserver* observer);

    // On the request's thread.
    RequestAnswer Run();

    // Once Run has found a device and the user confirmed several at once:
    // the same request for one more device, as a request of its own to
    // `observer` (may be null: the signature and the file as Run read them,
    // never read again), its device found and asked on `devices` as Run
    // asked the first. Thread-safe once Run has returned.
    RequestAnswer AskAnother(HidBackend& devices, UpdateObserver* observer) const;

    const Settings& Chosen() const { return settings_; }
    Route ChosenRoute() const { return settings_.route; }
    // What was read, once Run has returned.
    const FirmwareHeader& Header() const { return header_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }
    const SignatureVerdict& Signature() const { return signature_; }
    // Why the file could not be opened or read; empty when it was.
    const std::string& FileProblem() const { return fileProblem_; }

private:
    // Each returns the answer that stops the request, or nothing.
    bool ReadFile(RequestAnswer& stop);
    bool CheckSignature(RequestAnswer& stop);
    bool RouteAllowed(RequestAnswer& stop);
    RequestAnswer AskWirelessDevice(CHid& hid) const;
    RequestAnswer AskWiredDevice(CHid& hid) const;
    std::string Text(int index) const;

    Settings settings_;
    CHid hid_;
    WindowServices& ui_;
    UpdateObserver* observer_;
    FirmwareHeader header_{};
    std::vector<std::uint8_t> image_;
    FileTail tail_;  // signed with the file, never programmed
    SignatureVerdict signature_;
    std::string signatureUnreadable_;  // the signature file and why it could not be read
    std::string fileProblem_;
};
