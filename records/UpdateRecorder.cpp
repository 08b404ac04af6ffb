/*
 * Turns the calls around one update request into a text record and hands it to the sink piece by
 * piece. RequestStarts writes the head and sets active_; device and message calls then build an
 * event with NewEvent and pass it to Add, which updates the summary and appends the text;
 * OutcomeSet writes the tail or drops the record. Outside that span no event is added, though
 * Listed and SignatureChecked still store what the next request uses. The sink is called with the
 * mutex held, so it must not call back into a method that locks.
 */
#include "records/UpdateRecorder.h"

#include "records/RecordText.h"
#include "records/UtcNow.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <utility>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "image/FirmwareFile.h"
#include "protocol/Products.h"
#include "system/Utf8Path.h"

namespace {

std::string UtcNow() { return UtcNowText("%Y-%m-%dT%H:%M:%SZ"); }

// The image's CRC and each block's, read from the file as the update will
// read it. Left empty when the file cannot be read whole (the update then
// says so itself) or is larger than a record describes.
void AddImageCrcs(const std::vector<std::uint8_t>& image, UpdateRecord& record)
{
    // The header's size decides what is summed, so image bytes past it stay out of every CRC.
    const std::uint32_t size = record.header.imageSize();
    if (BlockCount(size) > MaxRecordBlocks || image.size() < size) return;
    std::vector<std::uint16_t> blocks;
    for (std::uint32_t address = 0; address < size; address += BlockSize) {
        // The last block may be short: for an image of two and a half blocks the third pass takes
        // half of BlockSize and stops at size.
        const std::uint32_t length = std::min(BlockSize, size - address);
        blocks.push_back(Crc16(image.data() + address, static_cast<std::int32_t>(length)));
    }
    record.imageCrc = Crc16(image.data(), static_cast<std::int32_t>(size));
    record.blockCrcs = std::move(blocks);
}

}  // namespace

std::vector<RecordedInterface> VendorInterfaces(const std::vector<HidInterfaceInfo>& interfaces)
{
    std::vector<RecordedInterface> ours;
    for (const HidInterfaceInfo& info : interfaces)
        if (info.vendorId == VendorId) ours.push_back({info.vendorId, info.productId, info.interfaceNumber});
    return ours;
}

UpdateRecorder::UpdateRecorder(ToolIdentity tool, std::function<std::uint16_t()> uiLanguage, RecordSink& sink)
    : tool_(std::move(tool)), uiLanguage_(std::move(uiLanguage)), sink_(sink)
{
}

void UpdateRecorder::RequestStarts(const std::string& path, const FirmwareHeader& header,
                                   const std::vector<std::uint8_t>& image, Route route)
{
    std::optional<std::vector<RecordedInterface>> attached;
    // Runs before the lock is taken: a list function that itself went through the recorder would
    // reach Listed and deadlock on the same non-recursive mutex.
    if (listAttached_) attached = VendorInterfaces(listAttached_());
    UpdateRecord record;
    record.toolVersion = tool_.version;
    record.system = tool_.system;
    record.systemVersion = tool_.systemVersion;
    record.emulated = emulated_.load();
    record.started = UtcNow();
    record.uiLanguage = uiLanguage_();
    record.route = route;
    record.chunkRetryLimit = chunkRetryLimit_.load();
    record.fileName = Utf8FromPath(PathFromUtf8(path).filename());  // no other part of the user's path
    record.header = header;
    AddImageCrcs(image, record);
    std::lock_guard lock(mutex_);
    if (attached) present_ = std::move(*attached);
    record.devices = present_;
    record.signature = signature_.first;
    record.signatureKeyId = signature_.second;
    // Used up here, so SignatureChecked has to come before its own RequestStarts, and a request
    // without a check does not inherit the previous result.
    signature_ = {};
    record_ = std::move(record);
    recordAddress_.clear();
    events_ = 0;
    // Count compares with the previous write and block; without these resets the first write could
    // count as a repetition of the last request's.
    lastWrite_.fill(0);
    lastBlock_.reset();
    sink_.Begin();
    sink_.Append(RecordHeadText(record_));
    sink_.Checkpoint();
    // Event times count from here, after the head has gone to the sink, so writing the head does
    // not delay the first event's time.
    start_ = std::chrono::steady_clock::now();
    handles_.clear();
    nextHandle_ = 1;
    active_ = true;
}

void UpdateRecorder::SignatureChecked(const std::string& state, const std::string& keyId)
{
    std::lock_guard lock(mutex_);
    signature_ = {state, keyId};
}

void UpdateRecorder::OutcomeSet(UpdateOutcome outcome, std::uint32_t deviceVersion, std::uint32_t reportedVersion)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;  // a request that chose no readable file
    if (outcome == UpdateOutcome::Running) {
        // The head is already written, so this version stays in record_ until the tail text is
        // made from it. The request remains active.
        record_.versionBefore = deviceVersion;
        return;
    }
    // Every outcome but Running ends the request, so later events and a second OutcomeSet are
    // ignored.
    active_ = false;
    if (outcome == UpdateOutcome::Cancelled) {
        sink_.End(false);
        return;
    }
    record_.outcome = outcome;
    record_.reportedVersion = reportedVersion;
    record_.ended = UtcNow();
    record_.address = recordAddress_.empty() ? address_ : recordAddress_;
    sink_.Append(RecordTailText(record_));
    sink_.End(true);
    record_ = UpdateRecord();
}

void UpdateRecorder::DeviceAddressed(const std::string& address)
{
    std::lock_guard lock(mutex_);
    if (active_) recordAddress_ = address;
}

void UpdateRecorder::ConfirmedTogether(const std::string& text) { MessageShown(text, true); }

RecordEvent UpdateRecorder::NewEvent(RecordEventKind kind)
{
    RecordEvent event;
    event.kind = kind;
    // The steady clock keeps event times from jumping when the system time is changed during an
    // update.
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    event.timeUs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    return event;
}

// Gives each open handle a small number in order of first use. If handle 7 gets number 1, is
// closed and is then handed out again, it gets number 2, so the record tells the two openings
// apart.
int UpdateRecorder::RecordHandle(DeviceHandle handle)
{
    const auto known = handles_.find(handle);
    if (known != handles_.end()) return known->second;
    const int number = nextHandle_++;
    handles_[handle] = number;
    return number;
}

void UpdateRecorder::Count(const RecordEvent& event)
{
    RecordSummary& summary = record_.summary;
    // A read that did not wait (waitMs 0) and found nothing is no timeout, nor is one that failed
    // because the device left.
    if (event.kind == RecordEventKind::Read && !event.ok && !event.gone && event.waitMs > 0) ++summary.timeouts;
    if (event.kind != RecordEventKind::Write) return;
    const std::uint32_t code = GetU32(event.report.data() + CommandLayout::Code);
    // A retry is a write whose whole report equals the write before it; reads in between do not
    // matter.
    if (event.report == lastWrite_) ++summary.retries;
    lastWrite_ = event.report;
    if (code == CmdBlockCrc) ++summary.blocksCompared;
    if (code == CmdEraseFlash) ++summary.blocksErased;
    if (code != CmdWriteFirmware) return;
    const std::uint32_t block = GetU32(event.report.data() + CommandLayout::Address) / BlockSize;
    // Counts changes of block, not chunks: chunks to blocks 0, 0, 1, 1 count 2, and a return to
    // block 0 makes it 3.
    if (!lastBlock_ || *lastBlock_ != block) ++summary.blocksWritten;
    lastBlock_ = block;
}

void UpdateRecorder::Add(RecordEvent event)
{
    // Counting comes before the limit, so the summary still covers events whose text is left out
    // once MaxRecordEvents is reached.
    Count(event);
    if (events_ >= MaxRecordEvents) return;
    ++events_;
    sink_.Append(RecordEventText(event));
}

void UpdateRecorder::Listed(const std::vector<HidInterfaceInfo>& interfaces)
{
    std::lock_guard lock(mutex_);
    // Replaced even when no request is active, so Opened can later resolve a path that was listed
    // before the request started.
    identities_.clear();
    for (const HidInterfaceInfo& info : interfaces)
        identities_[info.path] = {info.vendorId, info.productId, info.interfaceNumber};
    present_ = VendorInterfaces(interfaces);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::List);
    event.interfaces = present_;
    Add(std::move(event));
}

void UpdateRecorder::Opened(const std::string& path, DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::Open);
    const auto identity = identities_.find(path);
    // A path missing from the last listing leaves the event's device at its default.
    if (identity != identities_.end()) event.device = identity->second;
    // 0 marks an open that gave no device; RecordHandle's numbers start at 1, so the two cannot be
    // confused.
    event.handle = handle == kNoDevice ? 0 : RecordHandle(handle);
    Add(std::move(event));
}

void UpdateRecorder::Found(std::uint16_t vendorId, std::uint16_t productId, DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::Find);
    event.device = {vendorId, productId, 2};
    event.handle = handle == kNoDevice ? 0 : RecordHandle(handle);
    Add(std::move(event));
}

void UpdateRecorder::Wrote(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int result,
                          const std::string& failure, bool gone)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::Write);
    event.handle = RecordHandle(handle);
    // Data longer than a report is cut to the report's size.
    std::copy_n(data, std::min(length, event.report.size()), event.report.begin());
    event.ok = result == 1;
    if (!event.ok) event.failure = failure.substr(0, MaxRecordText);
    event.gone = !event.ok && gone;
    Add(std::move(event));
}

void UpdateRecorder::ReadDone(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int waitMs,
                              int result, const std::string& failure, bool gone)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::Read);
    event.handle = RecordHandle(handle);
    event.waitMs = waitMs;
    event.ok = result == 1;
    // The buffer is read only after a success; a failed read records its reason instead.
    if (event.ok) std::copy_n(data, std::min(length, event.report.size()), event.report.begin());
    else event.failure = failure.substr(0, MaxRecordText);
    event.gone = !event.ok && gone;
    Add(std::move(event));
}

void UpdateRecorder::Closed(DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    handles_.erase(handle);  // the system may hand the same number out again
}

void UpdateRecorder::MessageShown(const std::string& text, bool answeredOk)
{
    std::lock_guard lock(mutex_);
    if (!active_) return;
    RecordEvent event = NewEvent(RecordEventKind::Message);
    event.text = text.substr(0, MaxRecordText);
    event.answeredOk = answeredOk;
    Add(std::move(event));
    // Flushes even when Add left the event out at the limit, so the text before it is still passed
    // on.
    sink_.Checkpoint();
}
