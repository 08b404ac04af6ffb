#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hid/HidBackend.h"
#include "records/UpdateRecord.h"
#include "ui/UpdateObserver.h"

// The tool that makes a record, as the record names it.
struct ToolIdentity {
    std::string version;
    std::string system;         // "linux" or "windows"
    std::string systemVersion;  // the distribution and kernel, or the Windows build
};

// Where a record goes while the update makes it: its text, in order, from
// the request's start to its end. Called with the recorder's lock held.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void Begin() = 0;  // a new record (one begun before and not ended is dropped)
    virtual void Append(std::string_view text) = 0;
    // What was appended so far should survive the tool's end (the head, a
    // message the user reads): an update interrupted after it leaves it.
    virtual void Checkpoint() {}
    virtual void End(bool keep) = 0;  // keep: the record is whole; otherwise it is dropped
};

// Makes the record of each update request from what the dialog tells it
// (where a request starts and how it ends), what the devices were asked and
// answered (RecordingBackend) and what the user read (RecordingServices):
// the dialog makes only its request's and update's calls through those, so
// every call between a request's start and its end is the update's;
// and hands it to `sink` as it goes: nothing of it grows in memory with the
// update's size. A request that ends with Cancel at the confirmation leaves
// no record: no update happened. Thread-safe.
class UpdateRecorder : public UpdateObserver {
public:
    UpdateRecorder(ToolIdentity tool, std::function<std::uint16_t()> uiLanguage, RecordSink& sink);

    // How often the dialog sends one refused chunk again (0: without end).
    void SetChunkRetryLimit(std::uint32_t limit) { chunkRetryLimit_ = limit; }
    // The devices are the built-in emulator.
    void SetEmulated(bool emulated) { emulated_ = emulated; }
    // Where the device is plugged in, when several the file is for are
    // attached: each record then names it. Empty: none.
    void SetDeviceAddress(std::string address)
    {
        std::lock_guard lock(mutex_);
        address_ = std::move(address);
    }

    // How the devices attached when a request starts are listed: the
    // record's header names them. Without it, the last listing that came
    // through the recorder.
    void ListAttachedWith(std::function<std::vector<HidInterfaceInfo>()> list) { listAttached_ = std::move(list); }

    void RequestStarts(const std::string& path, const FirmwareHeader& header, const std::vector<std::uint8_t>& image,
                       Route route) override;
    void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) override;
    void SignatureChecked(const std::string& state, const std::string& keyId) override;
    // The record under way names `address` (over SetDeviceAddress's).
    void DeviceAddressed(const std::string& address) override;
    // The record under way holds `text` as a box answered OK.
    void ConfirmedTogether(const std::string& text) override;

    // What went over the device interface.
    void Listed(const std::vector<HidInterfaceInfo>& interfaces);
    void Opened(const std::string& path, DeviceHandle handle);
    void Found(std::uint16_t vendorId, std::uint16_t productId, DeviceHandle handle);
    // `failure`: why a write or read that did not succeed failed, as the
    // backend told it (empty when it cannot tell, or a read only timed out);
    // `gone`: it failed because the device had left the bus.
    void Wrote(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int result,
               const std::string& failure = {}, bool gone = false);
    void ReadDone(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int waitMs, int result,
                  const std::string& failure = {}, bool gone = false);
    void Closed(DeviceHandle handle);
    // A message box and the answer it got.
    void MessageShown(const std::string& text, bool answeredOk);

private:
    RecordEvent NewEvent(RecordEventKind kind);  // callers hold mutex_
    int RecordHandle(DeviceHandle handle);       // callers hold mutex_
    void Add(RecordEvent event);                 // callers hold mutex_
    void Count(const RecordEvent& event);        // callers hold mutex_

    const ToolIdentity tool_;
    const std::function<std::uint16_t()> uiLanguage_;
    RecordSink& sink_;
    std::atomic<std::uint32_t> chunkRetryLimit_{0};
    std::atomic<bool> emulated_{false};
    std::string address_;  // under mutex_
    std::string recordAddress_;  // under mutex_: the record under way's own, from DeviceAddressed
    std::function<std::vector<HidInterfaceInfo>()> listAttached_;
    std::mutex mutex_;
    bool active_ = false;  // under mutex_: from a request's start to its end
    UpdateRecord record_;  // the facts; its events went to sink_
    std::size_t events_ = 0;
    Report lastWrite_{};                     // for telling a report sent again
    std::optional<std::uint32_t> lastBlock_;  // the block the last chunk went to
    std::chrono::steady_clock::time_point start_;
    std::map<DeviceHandle, int> handles_;  // open handles -> the record's numbers
    int nextHandle_ = 1;
    std::map<std::string, RecordedInterface> identities_;  // listed paths
    std::vector<RecordedInterface> present_;              // the last list of the tool's vendor
    // The signature check of the request about to start: its state word and key id.
    std::pair<std::string, std::string> signature_;
};

// Our vendor's interfaces only: a record names no other device of the user's.
std::vector<RecordedInterface> VendorInterfaces(const std::vector<HidInterfaceInfo>& interfaces);
