#pragma once
#include "hid/ForwardingBackend.h"

class UpdateRecorder;

// Passes every call on and tells the recorder what was listed, opened,
// written and read, and with what result.
class RecordingBackend : public ForwardingBackend {
public:
    RecordingBackend(HidBackend& inner, UpdateRecorder& recorder) : ForwardingBackend(inner), recorder_(recorder) {}

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::string& port) override;
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;

private:
    std::string FailureReason(const HidFailure& failure, bool read);  // why, when the backend can tell

    UpdateRecorder& recorder_;
};
