#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "hid/HidBackend.h"
#include "records/UpdateRecord.h"
#include "records/UpdateThreads.h"
#include "ui/UpdateObserver.h"

// Plays a recorded device to today's tool. Each call the update makes is
// held against the record's next event: a report written must be the
// recorded one, and is answered with the recorded reply; a read that timed
// out then times out again at once. The first call that differs ends the
// play: from then on every device call fails, so the tool ends quickly,
// and Difference() says where and how it differed. Calls that are not the
// update's (the dongle poll) find no device. Set it as the dialog's update
// observer, so that it knows which calls are the update's.
class ReplayBackend : public HidBackend, public UpdateObserver {
public:
    explicit ReplayBackend(const UpdateRecord& record) : record_(record) {}

    // The update's side.
    void RequestStarts(const std::string& path, const FirmwareHeader& header, const std::vector<std::uint8_t>& image,
                       bool wireless) override;
    void RequestAnswered() override;
    void OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion) override;

    std::vector<HidInterfaceInfo> Enumerate() override;
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;

    // A message box the update shows; returns the recorded answer.
    bool Message(const std::string& text);

    // After the tool ended: the first difference, if any (also an outcome
    // other than the record's, or events the tool never came to).
    std::optional<std::string> Verdict();
    // Reports written that matched the record.
    std::size_t Exchanges();

private:
    const RecordEvent* Peek();               // callers hold mutex_
    void Differ(const std::string& what);    // callers hold mutex_
    std::string Where();                     // callers hold mutex_
    bool SameHandle(DeviceHandle handle, int recorded);  // callers hold mutex_
    DeviceHandle Map(int recorded);          // callers hold mutex_

    const UpdateRecord& record_;
    UpdateThreads threads_;
    std::mutex mutex_;
    std::size_t next_ = 0;
    std::size_t exchanges_ = 0;
    std::optional<std::string> difference_;
    std::optional<UpdateOutcome> outcome_;
    std::uint32_t reportedVersion_ = 0;
    std::map<int, DeviceHandle> handles_;  // the record's handle numbers -> ours
    std::map<std::string, std::pair<std::size_t, RecordedInterface>> listed_;  // our paths
    DeviceHandle nextHandle_ = 1;
};

// One recorded event, for a person: "a write of begin update (0xc1)".
std::string DescribeEvent(const RecordEvent& event);
