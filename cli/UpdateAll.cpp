/*
 * Updates several devices side by side from one command. UpdateEveryDevice probes the versions,
 * takes the locks, asks once, and then starts the devices one after another; each start returns
 * when that device is being written or has ended, so the writing overlaps. It then polls the
 * phases until no device is being written, shuts each dialog logic down and prints the table that
 * decides the exit status. The vector of DeviceUpdate carries the state between these steps, and
 * one atomic phase tells the interrupt guard whether anything is being written.
 */
#include "cli/UpdateAll.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/AttachedDevices.h"
#include "cli/ExitStatus.h"
#include "cli/InterruptGuard.h"
#include "cli/OutcomeTable.h"
#include "cli/PrintableText.h"
#include "cli/VersionWords.h"
#include "engine/UpdateStage.h"
#include "engine/VersionTexts.h"
#include "hid/CHid.h"
#include "hid/ChosenDeviceBackend.h"
#include "hid/DeviceAddress.h"
#include "protocol/Products.h"
#include "system/DeviceLock.h"
#include "texts/TextTable.h"
#include "ui/CUpdateDlg.h"
#include "ui/DialogControls.h"
#include "ui/StatusTexts.h"

namespace {

// One device's update: its own view of the bus, services, dialog logic and lock.
struct DeviceUpdate {
    std::string address;
    std::optional<std::uint32_t> before;  // the version it ran; none when it did not answer
    // Stays null when the device has no lock key. Being declared before the assembly, it is
    // destroyed after it, so the lock outlasts the update it protects.
    std::unique_ptr<DeviceLock> lock;
    bool busy = false;  // another update is writing into it
    bool upToDate = false;  // runs the release or newer: nothing to do
    // The assembly is built on the backend and the services, so these three keep this order:
    // members are destroyed in reverse, the assembly first. They stay null for a busy or
    // up-to-date device.
    std::unique_ptr<ChosenDeviceBackend> devices;
    std::unique_ptr<TerminalServices> services;
    std::unique_ptr<UpdateAssembly> assembly;
};

// What each device runs now: the keyboard's version, through the dongle on the wireless route.
std::optional<std::uint32_t> VersionBefore(const std::vector<AttachedDevice>& attached, const std::string& address,
                                           bool wireless)
{
    for (const AttachedDevice& device : attached) {
        if (device.address != address || device.cannotBeOpened) continue;
        if (!wireless) return device.version;
        return device.linkedKeyboard;
    }
    return std::nullopt;
}

// The one question for all of them; IDOK or IDCANCEL.
bool AnswerForAll(const EveryDeviceUpdate& run, const std::vector<std::string>& addresses)
{
    const UpdateTarget target = TargetOf(run.wireless ? Route::Wireless : Route::Wired, run.cableProduct);
    std::fputs(SeveralTargetsLine(run.settings.uiLanguage, target, addresses).c_str(), stdout);
    // The list of targets is printed even with --yes, and --yes wins over the missing terminal.
    if (run.settings.assumeYes) return true;
    if (!run.settings.canAsk) {
        std::fputs("corvane-fw: no terminal to ask whether to go on, so the answer is Cancel "
                   "(pass --yes to update without asking)\n",
                   stderr);
        return false;
    }
    std::fputs("Update all of them now? [y/N] ", stdout);
    // The prompt has no newline, so without the flush it could stay in the buffer while the
    // program already waits for the reply.
    std::fflush(stdout);
    std::string reply;
    // End of input counts as no, and so does any reply but the exact three below: "Yes" or "y "
    // cancels.
    if (!std::getline(std::cin, reply)) return false;
    return reply == "y" || reply == "Y" || reply == "yes";
}

// Starts one device's update and returns once it writes (or has ended):
// one request at a time, so that no two read the firmware file at once.
void Start(DeviceUpdate& update, HidBackend& system, const EveryDeviceUpdate& run)
{
    update.devices = std::make_unique<ChosenDeviceBackend>(system, VendorId, run.cableProduct, update.address);
    TerminalSettings settings = run.settings;
    settings.assumeYes = true;  // asked once for all
    settings.progressBar = false;  // one bar cannot show several devices: a line each
    settings.label = PrintableText(update.address) + ": ";
    update.services = std::make_unique<TerminalServices>(settings);
    UpdateAssemblyOptions options = run.options;
    options.deviceAddress = update.address;  // each record names its device
    update.assembly = std::make_unique<UpdateAssembly>(*update.devices, *update.services, options);
    CUpdateDlg& logic = update.assembly->Logic();
    // Trust and signature settings must be in place before the logic starts working. The calls
    // that follow keep the order used for a single device.
    run.prepare(logic);
    logic.OnInitDialog();
    if (run.wireless) {
        update.services->CheckRadio(IDC_WIRELESS);
        logic.OnWirelessRoute();
    }
    // Polls every 5 ms until the phase leaves AskingDevice. TerminalServices runs posted work
    // directly on the calling thread, so there is no message queue to serve while waiting.
    logic.StartUpdate();
    while (logic.Phase() == DialogPhase::AskingDevice) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool Writing(const std::vector<DeviceUpdate>& updates)
{
    // Entries without an assembly are skipped: the busy ones, and those whose turn to start has
    // not come yet, since this is also called between starts.
    for (const DeviceUpdate& update : updates)
        if (update.assembly && update.assembly->Logic().Phase() == DialogPhase::Updating) return true;
    return false;
}

std::string VersionCell(std::optional<std::uint32_t> word)
{
    // A version of 0 is shown as "-", like a device that did not answer.
    return word && *word != 0 ? VersionWordText(*word) : "-";
}

// The table at the end; true when every device runs the file's version.
bool PrintTable(std::vector<DeviceUpdate>& updates)
{
    bool all = true;
    std::string table = "device      before       after        outcome\n";
    for (DeviceUpdate& update : updates) {
        std::string outcome = "another update is writing into it; nothing was written by this one";
        std::optional<std::uint32_t> after;
        // Must be tested before the assembly is used, because an up-to-date entry has none. It
        // leaves `all` untouched and so counts as done, whereas a busy one clears it.
        if (update.upToDate) {
            outcome = "nothing to do: it runs this firmware or a newer one";
            after = update.before;
        } else if (!update.busy) {
            CUpdateDlg& logic = update.assembly->Logic();
            const OutcomeRow& row = OutcomeRowFor(logic.Outcome());
            outcome = logic.Outcome() == UpdateOutcome::FileUnreadable ? "the file cannot be read"
                                                                         : row.summary(logic.ReportedVersion(),
                                                                                       logic.Header().versionWord());
            after = logic.ReportedVersion();
            all = all && logic.Outcome() == UpdateOutcome::Succeeded;
        } else {
            all = false;
        }
        char line[512];
        // The widths match the header literal: 11, 12 and 12 characters, each followed by a space.
        // A longer address shifts its row instead of being cut.
        std::snprintf(line, sizeof line, "%-11s %-12s %-12s %s\n", PrintableText(update.address).c_str(),
                      VersionCell(update.before).c_str(), VersionCell(after).c_str(), outcome.c_str());
        table += line;
    }
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    return all;
}

}  // namespace

int UpdateEveryDevice(HidBackend& system, const EveryDeviceUpdate& run)
{
    CHid hid(system);
    // Probed once, before anything is written, so the "before" column keeps the old versions; the
    // up-to-date devices at the end use the same result.
    const std::vector<AttachedDevice> attached = ProbeAttached(hid);
    std::vector<DeviceUpdate> updates(run.devices.size());
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < run.devices.size(); ++i) {
        DeviceUpdate& update = updates[i];
        update.address = DeviceAddress(run.devices[i]);
        update.before = VersionBefore(attached, update.address, run.wireless);
        const std::string key = run.lockKey(update.address);
        // The locks are taken before the question, so no other update can slip in while the user
        // thinks. An empty key means no lock is needed, and any result but Taken marks the device
        // busy. Answering no returns and destroys the entries with their locks.
        update.busy = !key.empty() && TakeDeviceLock(key, update.lock) != DeviceLockResult::Taken;
        addresses.push_back(PrintableText(update.address));
    }
    if (!AnswerForAll(run, addresses)) return ExitCancelled;
    // Ctrl+C is asked once for all of them, while any one writes.
    std::atomic<DialogPhase> anyWriting{DialogPhase::Idle};
    // Created after the question and declared after the phase it watches, so it is gone before
    // that phase is.
    const InterruptGuard interrupts(anyWriting, Format(LoadText(run.settings.uiLanguage, TextInterruptQuestion).c_str(),
                                                       InterruptGraceSeconds));
    for (DeviceUpdate& update : updates) {
        if (update.busy) continue;
        Start(update, system, run);
        // Recomputed after each start, since an earlier device may have finished meanwhile: if the
        // first fails at once and the second writes, this goes from Idle to Updating.
        anyWriting = Writing(updates) ? DialogPhase::Updating : DialogPhase::Idle;
    }
    while (Writing(updates)) {
        anyWriting = DialogPhase::Updating;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    anyWriting = DialogPhase::Idle;
    for (DeviceUpdate& update : updates) {
        if (update.busy) continue;
        CUpdateDlg& logic = update.assembly->Logic();
        // A phase other than Updating does not mean the worker has returned, so it is waited for
        // before the logic is closed. Progress lines end last, ahead of the table.
        logic.WaitForUpdate();
        logic.OnDestroy();
        logic.OnClose();
        update.services->EndProgressLine();
    }
    for (const HidInterfaceInfo& info : run.upToDate) {
        // May reallocate the vector, which is harmless now that the updates are over; the moved
        // unique_ptrs also keep their objects at the same addresses. These entries are never
        // locked or started.
        DeviceUpdate& update = updates.emplace_back();
        update.address = DeviceAddress(info);
        update.before = VersionBefore(attached, update.address, run.wireless);
        update.upToDate = true;
    }
    return PrintTable(updates) ? ExitDone : ExitUpdateFailed;
}
