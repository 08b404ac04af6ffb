/*
 * Each device call goes to the backend returned by Inner(), and the recorder then gets the
 * arguments together with the result, which goes back to the caller unchanged. Writes and reads
 * that fail also carry the backend's reason and whether the device is gone. Close is the exception
 * in order: the recorder hears of it first.
 */
#include "records/RecordingBackend.h"

#include "records/UpdateRecorder.h"

std::vector<HidInterfaceInfo> RecordingBackend::Enumerate()
{
    std::vector<HidInterfaceInfo> interfaces = Inner().Enumerate();
    recorder_.Listed(interfaces);
    return interfaces;
}

std::optional<DeviceHandle> RecordingBackend::FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                                        const std::string& port)
{
    const std::optional<DeviceHandle> found = Inner().FindFirst(vendorId, productId, port);
    // A search that finds nothing is not told to the recorder, whereas Open reports its handle
    // whatever it is.
    if (found) recorder_.Found(vendorId, productId, *found);
    return found;
}

DeviceHandle RecordingBackend::Open(const std::string& path)
{
    const DeviceHandle handle = Inner().Open(path);
    recorder_.Opened(path, handle);
    return handle;
}

int RecordingBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = Inner().Write(handle, data, length, timeoutMs);
    // Only a result of 1 counts as success. LastError is asked at once, before another call on
    // this handle can replace the reason.
    const HidFailure failure = result == 1 ? HidFailure{} : Inner().LastError(handle);
    recorder_.Wrote(handle, data, length, result, FailureReason(failure, false),
                    failure.kind == HidFailure::Kind::Gone);
    return result;
}

int RecordingBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = Inner().Read(handle, data, length, timeoutMs);
    const HidFailure failure = result == 1 ? HidFailure{} : Inner().LastError(handle);
    recorder_.ReadDone(handle, data, length, timeoutMs, result, FailureReason(failure, true),
                       failure.kind == HidFailure::Kind::Gone);
    return result;
}

// A read that only waited in vain stays "timeout" in the record; anything
// else the backend can say about a failed call goes with its event.
std::string RecordingBackend::FailureReason(const HidFailure& failure, bool read)
{
    const bool plainReadTimeout = read && failure.kind == HidFailure::Kind::TimedOut;
    if (failure.kind == HidFailure::Kind::None || plainReadTimeout) return {};
    return failure.kind == HidFailure::Kind::TimedOut ? "timed out: " + failure.reason : failure.reason;
}

void RecordingBackend::Close(DeviceHandle handle)
{
    // The recorder is told while the handle is still open, so the handle still means this device.
    recorder_.Closed(handle);
    Inner().Close(handle);
}
