// How the emulated devices answer the requests written to their interface 2.
#include "emulator/EmulatorBackend.h"

#include "emulator/DeviceReplies.h"

namespace {

// The device leaves shortly after its restart reply is out.
constexpr double RestartLeaveDelayMs = 5.0;

}  // namespace

// Takes one request from its arrival to its reply: records it, finds the device that is to handle
// it, lets the fault injector decide, and then either plays out the fault or carries out the
// request. The reply goes back by the cable the request came in on, even when the keyboard handled
// it over the dongle's radio.
void EmulatorBackend::HandleRequest(EmulatedProduct cable, const Report& request, TimePoint arrived,
                                    Notices& notices)
{
    Record(true, cable, request[CommandLayout::Target], request, arrived);
    if (Device(cable).silent) return;  // a hung device: the report arrives, nothing follows
    const RequestRoute route = RouteRequest(cable, request, LinkedLocked());
    if (route.kind == RequestKind::Ignored) return;

    DeviceStats& stats = Device(route.handledBy).firmware.Stats();
    // The counter goes up before the faults are decided, so a device's first request is number 1.
    // Requests to a silent device and ignored ones have returned above and are not counted.
    const RequestFacts facts{route.handledBy, ++stats.requests, route.code,
                             route.kind == RequestKind::Framed, route.overRadio};
    const FaultDecision fault = faults_.Decide(facts);
    // The reply is ready after the radio's round trip, if any, and the host
    // picks it up in the frame after that.
    const double frameMs = scenario_.latencyUsPerReport / 1000.0;
    const double hopsMs = route.overRadio ? 2.0 * scenario_.radioHopUs / 1000.0 : 0.0;
    const TimePoint ready = arrived + clock_.Real(hopsMs);
    // With 1 ms frames and a radio hop of 300 us, a request arriving on the frame at 10 ms is
    // ready at 10.6 ms, meets the frame at 11 ms and is due at 12 ms. Without the radio it is due
    // at 11 ms.
    const TimePoint due = clock_.FrameAtOrAfter(ready, frameMs) + clock_.Real(frameMs);
    if (fault.kind) {
        ++stats.faults;
        HandleFaultyRequest(fault, cable, route, request, arrived, due, notices);
    } else if (const auto reply = CarryOut(route, request, due)) {
        QueueReply(cable, request, *reply, due);
    }
}

void EmulatorBackend::HandleFaultyRequest(const FaultDecision& fault, EmulatedProduct cable,
                                          const RequestRoute& route, const Report& request,
                                          TimePoint arrived, TimePoint due, Notices& notices)
{
    switch (*fault.kind) {
    case FaultKind::Unplug:
        // Gone before it could act on the request.
        Leave(route.handledBy, fault.backAfterMs.value_or(scenario_.replugDelayMs), false, notices);
        return;
    case FaultKind::RadioDrop:
        // No reply is queued either way, so the host cannot tell whether the command took effect.
        if (!fault.requestLost) CarryOut(route, request, due);
        return;
    case FaultKind::DropReply:
        // The device did the work; only its reply is lost on the way back.
        CarryOut(route, request, due);
        return;
    case FaultKind::LateReply: {
        // Counted from the arrival, not added to the usual due time. A restart the command asks
        // for is timed from this later moment too.
        const TimePoint late = arrived + clock_.Real(scenario_.lateDelayMs);
        if (const auto reply = CarryOut(route, request, late)) QueueReply(cable, request, *reply, late);
        return;
    }
    // Every kind without a case of its own ends up here, so a new fault that should behave
    // otherwise needs its own case.
    default:
        // Refused or garbled: the command is not carried out.
        QueueReply(cable, request, FaultyReply(*fault.kind, request), due);
        return;
    }
}

std::optional<Report> EmulatorBackend::CarryOut(const RequestRoute& route, const Report& request,
                                                TimePoint replyDue)
{
    EmulatedDevice& device = Device(route.handledBy);
    const bool linked = LinkedLocked();
    switch (route.kind) {
    case RequestKind::DeviceVersionQuery:
        return DeviceVersionReply(device.firmware.Version());
    case RequestKind::KeyboardVersionQuery:
        // Without a link the dongle answers with version 0 in place of the keyboard's.
        return KeyboardVersionReply(linked ? Device(EmulatedProduct::Keyboard).firmware.Version() : 0);
    case RequestKind::KeyboardLinkQuery:
        return KeyboardLinkReply(linked);
    case RequestKind::Framed: {
        const FramedCommand command = ParseFramedCommand(request);
        const CommandOutcome outcome = device.firmware.Execute(command);
        if (outcome.restartRequested) {
            // Timed from the reply's due time, not from now, so that the host can get the reply
            // before the device goes: a reply due at 12 ms means leaving at 17 ms.
            busEvents_.Schedule(replyDue + clock_.Real(RestartLeaveDelayMs),
                                BusEvent{BusEvent::Kind::LeaveForRestart, route.handledBy, device.generation, true});
            // The timer thread may be sleeping towards a later event, or with none at all, and has
            // to look at the queue again.
            busChanged_.notify_all();
        }
        return FramedReply(command.target, outcome.status, static_cast<std::uint16_t>(command.code),
                           outcome.data);
    }
    case RequestKind::Ignored:
        break;
    }
    return std::nullopt;
}

Report EmulatorBackend::FaultyReply(FaultKind kind, const Report& request) const
{
    const FramedCommand command = ParseFramedCommand(request);
    const auto code = static_cast<std::uint16_t>(command.code);
    if (kind == FaultKind::WrongCode) {
        // The code must differ from the one asked for, so a write is answered as an erase and
        // anything else as a write. The status says accepted, which leaves the code as the only
        // sign of the fault.
        const auto other = static_cast<std::uint16_t>(code == CmdWriteFirmware ? CmdEraseFlash : CmdWriteFirmware);
        return FramedReply(command.target, EmulatedFirmware::StatusOk, other);
    }
    return FramedReply(command.target, EmulatedFirmware::StatusRefused, code);
}

void EmulatorBackend::QueueReply(EmulatedProduct cable, const Report& request, const Report& reply,
                                 TimePoint due)
{
    handles_.Deliver(InterfaceKey{static_cast<int>(IndexOf(cable)), 2}, reply, due);
    // Recorded now but with the time it falls due, so a request recorded after it can carry an
    // earlier time.
    Record(false, cable, request[CommandLayout::Target], reply, due);
    // Readers wake before the reply is due; they find it in the queue and shorten their wait to
    // its due time.
    inputChanged_.notify_all();
}

void EmulatorBackend::Record(bool toDevice, EmulatedProduct cable, std::uint8_t target, const Report& bytes,
                             TimePoint at)
{
    transcript_.push_back(WireRecord{toDevice, cable, target, bytes, clock_.EmulatedMs(at)});
}
