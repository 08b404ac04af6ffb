/*
 * Judges one finished run from its record and returns the first broken rule as text.
 * CheckInvariants counts the success text among the boxes and so picks CheckSuccess or
 * CheckFailure; CheckControls has its turn when that verdict is empty. CheckFailure gets the text
 * it expects from FailureTextStart, and CheckControls reads the event list, in which boxes and
 * enable calls stand in the order they happened. The test for an empty box list has to come first,
 * because the later steps read the last box.
 */
#include "tests/faults/Invariants.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"

namespace {

// The start of the text that must close a run with this outcome (the
// scripted services speak English); nothing for outcomes that no run of the
// campaign may end with.
std::optional<std::string> FailureTextStart(UpdateOutcome outcome, const FaultSchedule& schedule,
                                            const RunRecord& record)
{
    // The texts that stop at an address are beginnings, since the rest varies from run to run;
    // CheckFailure therefore compares prefixes.
    switch (outcome) {
    case UpdateOutcome::BeginRefused: return "The device did not accept the start of the update.";
    case UpdateOutcome::VerifyFailed: return " crc error \n";
    case UpdateOutcome::KeyboardNotConnected: return "键盘未连接";
    case UpdateOutcome::EraseRefused: return "The device kept refusing to erase the block at 0x";
    case UpdateOutcome::ChunkRefused: return "The device refused the data at 0x";
    case UpdateOutcome::DeviceNotBack: return "The device did not come back within 60 seconds after its restart.\n";
    case UpdateOutcome::FileReadFailed: return "The firmware file could not be read during the update";
    case UpdateOutcome::Unplugged:  // an unplug that fires on every request keeps it off the bus
        // A wireless run names the dongle whatever the file's product, because the keyboard is
        // reached through it; a wired run goes by the file's product ID.
        return std::string("The ") + (schedule.Wireless() || schedule.FilePid() == 0x7A17 ? "dongle" : "keyboard") +
               " was not plugged in again within 10 minutes.";
    case UpdateOutcome::VersionMismatch: {
        char text[128];
        // The version word carries the beta number in its upper 16 bits, so version 0x105 with
        // beta 2 prints as 20105.
        std::snprintf(text, sizeof text, "Update failed: the device reports version %x, the file has %x.\n",
                      record.reportedVersion, schedule.VersionWord());
        return text;
    }
    default: return std::nullopt;
    }
}

// "enable 1007 1", "enable 1012 1", "enable 1013 1" in this order after the last box.
bool ControlsGivenBackAfterLastBox(const std::vector<std::string>& events)
{
    const auto lastBox = std::find_if(events.rbegin(), events.rend(),
                                      [](const std::string& e) { return e.rfind("box ", 0) == 0; });
    // base() of a reverse iterator points one past the element found, here the first event after
    // the last box. Without a box it is begin(), and the whole list is searched.
    auto from = lastBox.base();
    for (const char* wanted : {"enable 1007 1", "enable 1012 1", "enable 1013 1"}) {
        // Each search starts behind the previous hit, so the order counts while other events may
        // lie between: 1012, 1007, 1013 fails, as no 1012 follows 1007.
        from = std::find(from, events.end(), wanted);
        if (from == events.end()) return false;
        ++from;
    }
    return true;
}

std::string CheckSuccess(const FaultSchedule& schedule, const RunRecord& record)
{
    if (record.outcome != UpdateOutcome::Succeeded) return "the success text closed a run that did not succeed";
    if (!record.flashEqualsImage) return "success reported, but the flash does not hold the image";
    if (record.deviceVersion != schedule.VersionWord()) return "success reported, but the device runs another version";
    return {};
}

// Needs at least one box in the record, as it reads the last one.
std::string CheckFailure(const FaultSchedule& schedule, const RunRecord& record)
{
    if (record.outcome == UpdateOutcome::Succeeded) return "the outcome is Succeeded, but no success text was shown";
    const std::optional<std::string> start = FailureTextStart(record.outcome, schedule, record);
    if (!start) return "a run ended with an outcome it cannot have";
    if (record.boxes.back().rfind(*start, 0) != 0) return "the last message is not the failure text of the outcome";
    return {};
}

std::string CheckControls(const FaultSchedule& schedule, const RunRecord& record)
{
    if (record.updating) return "the update is still marked as running";
    if (!record.wiredRadioEnabled || !record.wirelessRadioEnabled) return "a route radio stays disabled";
    if (record.workerStarted && !ControlsGivenBackAfterLastBox(record.events))
        return "the controls were not enabled again after the last message";
    // A request holds the controls while it asks the device; one that ends
    // before an update gives them back after its message.
    if (!record.workerStarted && !record.boxes.empty() && !ControlsGivenBackAfterLastBox(record.events))
        return "a request that never started an update did not give the controls back";
    // Wireless, the dongle's link decides the button after the update.
    if (record.workerStarted && !schedule.Wireless() && !record.updateButtonEnabled)
        return "the update button stays disabled";
    return {};
}

}  // namespace

std::string CheckInvariants(const FaultSchedule& schedule, const RunRecord& record)
{
    if (record.boxes.empty()) return "no message at all";
    const auto successes = std::count(record.boxes.begin(), record.boxes.end(), SuccessText);
    // One success text followed by another box fails here; with none, the run goes on to
    // CheckFailure.
    if (successes > 1 || (successes == 1 && record.boxes.back() != SuccessText))
        return "the success text was not the last message";
    std::string violation =
        successes == 1 ? CheckSuccess(schedule, record) : CheckFailure(schedule, record);
    if (violation.empty()) violation = CheckControls(schedule, record);
    return violation;
}
