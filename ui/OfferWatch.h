#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/OfferFinder.h"
#include "ui/ThreadHandle.h"

class HidBackend;
class WindowServices;

// Looks, off the UI thread, for newer firmware in the maker's catalogue for
// the devices on the cable: first it asks them for their versions (a short
// talk with the devices), then the finder goes online (long, no device).
// The dialog holds back its own device talk (a click, the wireless poll)
// while Probing() and gives it its turn when the probe is done.
class OfferWatch {
public:
    // Runs on the watch's thread. Nothing when there is nothing to offer.
    using Finder = std::function<std::optional<OfferedRelease>(const std::vector<DeviceVersion>& devices,
                                                               const std::atomic<bool>& cancelled)>;

    OfferWatch(WindowServices& ui, HidBackend& backend);
    // Cancels a look under way and waits for its thread (about a second at most).
    ~OfferWatch();
    OfferWatch(const OfferWatch&) = delete;
    OfferWatch& operator=(const OfferWatch&) = delete;

    // Without a finder the watch never looks (the command line, most tests).
    void SetFinder(Finder finder) { finder_ = std::move(finder); }
    bool HasFinder() const { return static_cast<bool>(finder_); }

    // UI thread: starts a look unless one runs (then it looks once more when
    // that one ends). `probeDone` and `found` run on the UI thread.
    void Look(std::function<void()> probeDone, std::function<void(std::optional<OfferedRelease>)> found);
    // The devices are being asked for their versions.
    bool Probing() const { return probing_.load(); }

private:
    void Run(std::function<void()> probeDone, std::function<void(std::optional<OfferedRelease>)> found);
    std::vector<DeviceVersion> ProbeWiredDevices();

    WindowServices& ui_;
    HidBackend& backend_;
    Finder finder_;
    std::atomic<bool> probing_{false};
    std::atomic<bool> running_{false};
    bool again_ = false;  // UI thread only
    std::atomic<bool> cancelled_{false};
    std::atomic<ThreadHandle> thread_{kNoThread};
    // Posted work checks it before it touches the watch: false once it is gone.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};
