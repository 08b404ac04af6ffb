/*
 * Answers the update's device calls and message boxes from a recorded event list, with next_
 * marking the event that the coming call must match. RequestStarts opens the play and the first
 * outcome other than Running closes it. In between, a matching call moves next_ on and returns the
 * recorded result, while a mismatch goes to Differ and fails. Verdict is asked last, since it also
 * compares leftover events and the outcome. The entry points lock mutex_ and the private helpers
 * expect it held, because a std::mutex cannot be locked twice by one thread.
 */
#include "records/ReplayBackend.h"

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/VersionTexts.h"
#include "bytes/LittleEndian.h"
#include "protocol/Products.h"
#include "records/CommandNames.h"

namespace {

constexpr char Digits[] = "0123456789abcdef";

std::string Hex(const Report& report)
{
    std::string hex;
    for (const std::uint8_t byte : report) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

std::string InterfaceText(const RecordedInterface& device)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%04x", device.vendorId, device.productId);
    return text;
}

Report ReportFrom(const std::uint8_t* data, std::size_t length)
{
    // Short data is padded with zeros and long data is cut, so equal reports do not prove equal
    // lengths; Write therefore checks the length as well.
    Report report{};
    std::memcpy(report.data(), data, std::min(length, report.size()));
    return report;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A newline at the end adds no empty line, but one in the middle does: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A record of one of several devices updated at once names its address:
// each of its boxes began with it, and its confirmation's second line named
// every device updated, this one among them. A replay updates the one
// device, and shows each box in its one-device form.
bool SameAmongSeveral(const std::string& recorded, const std::string& shown, const std::string& address)
{
    // Without an address the prefix would be just ": " and the search in the second line would
    // match anything, so such records get the plain comparison only.
    if (address.empty()) return false;
    const std::string prefix = address + ": ";
    // With address "1-4.2", a recorded "1-4.2: Done" matches a shown "Done".
    if (recorded.starts_with(prefix) && SameShownText(recorded.substr(prefix.size()), shown)) return true;
    const std::vector<std::string> was = Lines(recorded), is = Lines(shown);
    // This is the confirmation's case: the first line and those from the third on must be equal,
    // while the second only has to name this address.
    if (was.size() < 2 || was.size() != is.size() || was[0] != is[0]) return false;
    if (was[1].find(address) == std::string::npos) return false;
    return std::equal(was.begin() + 2, was.end(), is.begin() + 2);
}

}  // namespace

std::string DescribeEvent(const RecordEvent& event)
{
    switch (event.kind) {
    case RecordEventKind::List:
        return "a listing of the devices";
    case RecordEventKind::Open:
    case RecordEventKind::Find:
        return "opening " + InterfaceText(event.device);
    case RecordEventKind::Write:
        return DescribeRequest(event.report) + " sent";
    case RecordEventKind::Read:
        return "a read";
    case RecordEventKind::Message:
        return "the message \"" + event.text + "\"";
    }
    return "an event";
}

void ReplayBackend::RequestStarts(const std::string&, const FirmwareHeader&, const std::vector<std::uint8_t>&, Route)
{
    std::lock_guard lock(mutex_);
    active_ = true;
}

void ReplayBackend::OutcomeSet(UpdateOutcome outcome, std::uint32_t, std::uint32_t reportedVersion)
{
    std::lock_guard lock(mutex_);
    // The first final outcome wins: it clears active_, so later ones are ignored until another
    // request starts.
    if (!active_ || outcome == UpdateOutcome::Running) return;
    active_ = false;
    outcome_ = outcome;
    reportedVersion_ = reportedVersion;
}

const RecordEvent* ReplayBackend::Peek()
{
    // After a difference this returns null even when events remain, which sends each later call
    // into its failing branch.
    if (difference_ || next_ >= record_.events.size()) return nullptr;
    return &record_.events[next_];
}

std::string ReplayBackend::Where()
{
    const RecordEvent* next = Peek();
    if (next == nullptr) return "where the record has ended";
    return "where the record has " + DescribeEvent(*next);
}

void ReplayBackend::Differ(const std::string& what)
{
    // Only the first difference is kept, since whatever follows it is a consequence.
    if (difference_) return;
    // Where an interrupted update's record ends, the tool is not told
    // otherwise: it only finds its devices gone.
    if (record_.interrupted && next_ >= record_.events.size()) {
        ranPastTheEnd_ = true;
        return;
    }
    // Both numbers count from 1: after 3 matched writes and 7 consumed events, the text says
    // "exchange 4 (event 8)".
    difference_ = "exchange " + std::to_string(exchanges_ + 1) + " (event " + std::to_string(next_ + 1) + "): " + what;
}

DeviceHandle ReplayBackend::Map(int recorded)
{
    // Handles are never reused here. If the record gives the same number to a later open, the
    // entry is replaced and the earlier handle no longer matches it.
    const DeviceHandle handle = nextHandle_++;
    handles_[recorded] = handle;
    return handle;
}

bool ReplayBackend::SameHandle(DeviceHandle handle, int recorded)
{
    const auto known = handles_.find(recorded);
    return known != handles_.end() && known->second == handle;
}

std::vector<HidInterfaceInfo> ReplayBackend::Enumerate()
{
    std::lock_guard lock(mutex_);
    if (!active_) return {};
    const RecordEvent* event = Peek();
    std::vector<HidInterfaceInfo> interfaces;
    if (event != nullptr && event->kind == RecordEventKind::List) {
        for (std::size_t i = 0; i < event->interfaces.size(); ++i) {
            const RecordedInterface& device = event->interfaces[i];
            // The event's index is part of the path, so a device listed twice gets two paths, such
            // as "replay/0/1" and "replay/5/1". Both stay in listed_ and can be opened.
            const std::string path = "replay/" + std::to_string(next_) + "/" + std::to_string(i);
            listed_[path] = {next_, device};
            interfaces.push_back({path, device.vendorId, device.productId, device.interfaceNumber});
        }
        ++next_;
        return interfaces;
    }
    if (event != nullptr && event->kind == RecordEventKind::Find) {
        // A record from a system that searches and opens in one call: the
        // search shows the one device it found, which Open then takes.
        if (event->handle == 0) {
            // Nothing was found then, so no Open will follow to consume the event; it is passed
            // here.
            ++next_;
            return interfaces;
        }
        const std::string path = "replay/" + std::to_string(next_) + "/found";
        // next_ stays on the Find event, because the Open that follows must consume it. Searching
        // again before that gives the same path.
        listed_[path] = {next_, event->device};
        interfaces.push_back({path, event->device.vendorId, event->device.productId, event->device.interfaceNumber});
        return interfaces;
    }
    // Among several devices updated at once, the dialog's look for the
    // dongle after the update went through the request's device alone: a
    // further device's record ends before it, and the look finds nothing.
    if (event == nullptr && !difference_ && !record_.address.empty() && next_ >= record_.events.size())
        return interfaces;
    Differ("the tool looks for devices " + Where());
    return interfaces;
}

DeviceHandle ReplayBackend::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (!active_) return kNoDevice;
    const RecordEvent* event = Peek();
    const auto listed = listed_.find(path);
    const bool opens = event != nullptr && (event->kind == RecordEventKind::Open || event->kind == RecordEventKind::Find);
    // The device's identity is compared rather than the path, as the record holds no paths. The
    // interface number counts too, although the message shows only vendor and product.
    if (!opens || listed == listed_.end() || listed->second.second != event->device) {
        Differ("the tool opens " + (listed == listed_.end() ? path : InterfaceText(listed->second.second)) + " " +
               Where());
        return kNoDevice;
    }
    // A recorded failure to open is also a match: the event is consumed and the caller gets
    // kNoDevice, as it did then.
    ++next_;
    return event->handle == 0 ? kNoDevice : Map(event->handle);
}

int ReplayBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int)
{
    std::lock_guard lock(mutex_);
    if (!active_) return 1;
    const Report written = ReportFrom(data, length);
    const RecordEvent* event = Peek();
    if (event == nullptr || event->kind != RecordEventKind::Write) {
        Differ("the tool sends " + DescribeRequest(written) + " " + Where() + "\n  actual:   " + Hex(written));
        return -1;
    }
    if (written != event->report || length != ReportSize) {
        std::size_t at = 0;
        while (at + 1 < written.size() && written[at] == event->report[at]) ++at;
        char first[96];
        std::snprintf(first, sizeof first, "\n  first different byte: %zu, from 0 (expected %02x, actual %02x)", at,
                      event->report[at], written[at]);
        Differ("the tool sends " + DescribeRequest(written) + " where the record has " +
               DescribeRequest(event->report) + "\n  expected: " + Hex(event->report) +
               "\n  actual:   " + Hex(written) + first);
        return -1;
    }
    // The handle is checked after the bytes, so a wrong report is described as such even when it
    // also went to another device.
    if (!SameHandle(handle, event->handle)) {
        Differ("the tool sends " + DescribeRequest(written) + " to another device than the record");
        return -1;
    }
    ++next_;
    ++exchanges_;
    // The handle is marked even if the recorded write failed, since a device may leave before it
    // confirms the restart.
    if (GetU32(&written[CommandLayout::Code]) == CmdRestartDevice) restarted_[handle] = true;
    failures_[handle] = event->ok ? HidFailure{}
                        : event->gone ? HidFailure::GoneBecause(event->failure)
                                      : HidFailure::FailedBecause(event->failure);
    return event->ok ? 1 : -1;
}

// Records made before the tool waited for a restarted device to leave hold
// no looks at its old handle after the restart: by the first look the
// device had gone. Such a look (a read that only takes what is waiting)
// finds it gone, and takes no event.
bool ReplayBackend::OlderRecordLeftAfterRestart(DeviceHandle handle, int timeoutMs)
{
    // A read that is ready to wait must still match the record; only a look with no wait can be
    // excused.
    if (timeoutMs != 0 || !restarted_[handle]) return false;
    const RecordEvent* event = Peek();
    // A look that the record does hold for this handle is replayed as usual.
    return event == nullptr || event->kind != RecordEventKind::Read || !SameHandle(handle, event->handle);
}

int ReplayBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    std::lock_guard lock(mutex_);
    if (!active_) return -1;
    // This comes before the normal matching because it must leave next_ where it is and must not
    // count as a difference.
    if (OlderRecordLeftAfterRestart(handle, timeoutMs)) {
        failures_[handle] = HidFailure::GoneBecause("the device had left after its restart");
        return -1;
    }
    const RecordEvent* event = Peek();
    if (event == nullptr || event->kind != RecordEventKind::Read) {
        Differ("the tool reads " + Where());
        return -1;
    }
    if (!SameHandle(handle, event->handle) || event->waitMs != timeoutMs) {
        Differ("the tool reads from another device or waits " + std::to_string(timeoutMs) +
               " ms where the record waited " + std::to_string(event->waitMs) + " ms");
        return -1;
    }
    ++next_;
    // LastError reports this later. An empty reason on a failed read means that it only waited in
    // vain, so it becomes a timeout rather than a failure.
    failures_[handle] = event->ok ? HidFailure{}
                        : event->gone ? HidFailure::GoneBecause(event->failure)
                        : event->failure.empty() ? HidFailure::TimedOutBecause("no report came")
                                                 : HidFailure::FailedBecause(event->failure);
    if (!event->ok) return -1;  // timed out then; at once now
    // The copy is limited to the smaller of the caller's buffer and the report.
    std::memcpy(data, event->report.data(), std::min(length, event->report.size()));
    return 1;
}

HidFailure ReplayBackend::LastError(DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    const auto found = failures_.find(handle);
    return found == failures_.end() ? HidFailure{} : found->second;
}

void ReplayBackend::Close(DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    // How often the tool looked at a restarted device before it had left
    // depends on when it left: the record's further looks (reads that only
    // take what is waiting) are passed over with the handle.
    if (active_ && restarted_[handle]) {
        // Three unused looks at events 20 to 22 move next_ to 23. This must run before the
        // handle's entry in handles_ is erased below, because SameHandle needs it.
        for (const RecordEvent* event = Peek(); event != nullptr && event->kind == RecordEventKind::Read &&
                                                event->waitMs == 0 && SameHandle(handle, event->handle);
             event = Peek())
            ++next_;
    }
    failures_.erase(handle);
    restarted_.erase(handle);
    // The map is keyed by the record's numbers, so the handle is searched by value. Map gives each
    // handle out once, so the first hit is the only one.
    for (auto it = handles_.begin(); it != handles_.end(); ++it) {
        if (it->second != handle) continue;
        handles_.erase(it);
        return;
    }
}

bool ReplayBackend::Message(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (!active_) return true;
    const RecordEvent* event = Peek();
    // The text may match directly or in its one-of-several form. A mismatch answers false, like a
    // message that was not confirmed.
    if (event == nullptr || event->kind != RecordEventKind::Message ||
        !(SameShownText(event->text, text) || SameAmongSeveral(event->text, text, record_.address))) {
        Differ("the tool shows \"" + text + "\" " + Where());
        return false;
    }
    ++next_;
    return event->answeredOk;
}

std::optional<std::string> ReplayBackend::Verdict()
{
    std::lock_guard lock(mutex_);
    if (difference_) return difference_;
    if (next_ < record_.events.size()) {
        // Events remain here, so Differ sets difference_ even for an interrupted record, and a
        // second call returns the same text.
        Differ("the tool ended " + Where());
        return difference_;
    }
    if (record_.interrupted) return std::nullopt;  // no outcome to compare
    // If no final outcome arrived, None is compared, which matches only a record that ended with
    // None.
    const UpdateOutcome outcome = outcome_.value_or(UpdateOutcome::None);
    if (outcome != record_.outcome)
        return std::string("the update ended ") + OutcomeName(outcome) + " where the record ended " +
               OutcomeName(record_.outcome);
    if (reportedVersion_ != record_.reportedVersion) {
        char versions[96];
        std::snprintf(versions, sizeof versions, "the update ended with version %08x where the record has %08x",
                      static_cast<unsigned>(reportedVersion_), static_cast<unsigned>(record_.reportedVersion));
        return std::string(versions);
    }
    return std::nullopt;
}

std::size_t ReplayBackend::Exchanges()
{
    std::lock_guard lock(mutex_);
    return exchanges_;
}
