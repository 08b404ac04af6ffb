#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "hid/HidBackend.h"
#include "records/UpdateRecord.h"
#include "ui/UpdateObserver.h"

// Plays a recorded device to today's tool. Each call the update makes is
// held against the record's next event: a report written must be the
// recorded one, and is answered with the recorded reply; a read that timed
// out then times out again at once. The first call that differs ends the
// play: from then on every device call fails, so the tool ends quickly,
// and Difference() says where and how it differed. Set it as the dialog's
// update devices and its update observer: the devices the dialog watches
// and polls are NothingAttached(), and a call before a request's start or
// after its end finds nothing either.
class ReplayBackend : public HidBackend, public UpdateObserver {
public:
    explicit ReplayBackend(const UpdateRecord& record) : record_(record) {}

    // The update's side.
    void RequestStarts(const std::string& path, const FirmwareHeader& header, const std::vector<std::uint8_t>& image,
                       Route route) override;
    void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) override;

    std::vector<HidInterfaceInfo> Enumerate() override;
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;
    // Gone for a call the record shows failing as gone, Failed for another
    // recorded failure, None otherwise.
    HidFailure LastError(DeviceHandle handle) override;

    // A message box the update shows; returns the recorded answer.
    bool Message(const std::string& text);

    // After the tool ended: the first difference, if any (also an outcome
    // other than the record's, or events the tool never came to). A record
    // of an interrupted update ends early: past its last event every device
    // call fails, so the tool ends, and only the events are compared.
    std::optional<std::string> Verdict();
    // Reports written that matched the record.
    std::size_t Exchanges();

    // The devices outside the update: none.
    HidBackend& NothingAttached() { return nothing_; }

private:
    const RecordEvent* Peek();               // callers hold mutex_
    void Differ(const std::string& what);    // callers hold mutex_
    std::string Where();                     // callers hold mutex_
    bool SameHandle(DeviceHandle handle, int recorded);  // callers hold mutex_
    DeviceHandle Map(int recorded);          // callers hold mutex_
    bool OlderRecordLeftAfterRestart(DeviceHandle handle, int timeoutMs);  // callers hold mutex_

    const UpdateRecord& record_;
    class Nothing : public HidBackend {
        std::vector<HidInterfaceInfo> Enumerate() override { return {}; }
        DeviceHandle Open(const std::string&) override { return kNoDevice; }
        int Write(DeviceHandle, const std::uint8_t*, std::size_t, int) override { return -1; }
        int Read(DeviceHandle, std::uint8_t*, std::size_t, int) override { return -1; }
        void Close(DeviceHandle) override {}
    };
    Nothing nothing_;
    std::mutex mutex_;
    bool active_ = false;  // under mutex_: from the request's start to its end
    std::size_t next_ = 0;
    std::size_t exchanges_ = 0;
    std::optional<std::string> difference_;
    bool ranPastTheEnd_ = false;  // an interrupted record: the tool went on past its last event
    std::optional<UpdateOutcome> outcome_;
    std::uint32_t reportedVersion_ = 0;
    std::map<int, DeviceHandle> handles_;  // the record's handle numbers -> ours
    std::map<std::string, std::pair<std::size_t, RecordedInterface>> listed_;  // our paths
    DeviceHandle nextHandle_ = 1;
    std::map<DeviceHandle, HidFailure> failures_;  // the last call's, per handle
    std::map<DeviceHandle, bool> restarted_;       // handles the restart command went out on
};

// One recorded event, for a person: "a write of begin update (0xc1)".
std::string DescribeEvent(const RecordEvent& event);
