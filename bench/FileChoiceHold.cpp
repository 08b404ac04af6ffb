#include "bench/FileChoiceHold.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "bench/BenchFirmware.h"
#include "bench/BenchServices.h"
#include "bench/TimedMs.h"
#include "emulator/EmulatorBackend.h"
#include "image/FirmwareFile.h"
#include "image/LockedFile.h"
#include "protocol/Products.h"
#include "trust/FirmwareTrust.h"
#include "ui/CUpdateDlg.h"


FileChoiceHold MeasureFileChoiceHold(std::uint32_t imageSize, bool heldByAnother)
{
    FileChoiceHold hold;
    BenchFirmware firmware(105, KeyboardPid, imageSize);
    // Another program's hold: a lock on an open of its own.
    std::unique_ptr<LockedFile> holder;
    if (heldByAnother) {
        holder = std::make_unique<LockedFile>(firmware.Path());
        if (!holder->IsOpen()) return hold;
    }
    const auto trust = std::make_shared<const FirmwareTrust>();  // no keys, no policy: unsigned files go
    hold.readMs = TimedMs([&] {
        FirmwareImage read{};
        ReadFirmwareImage(firmware.Path(), read);
        CheckFirmwareSignature(*trust, firmware.Path(), read.header, read.image, read.tail);
    });

    EmulatorBackend emulator{Scenario{}};
    BenchServices ui(firmware.Path());
    ui.QueuePosts(true);  // this thread is the UI thread: posted work waits for it
    ui.AnswerBoxesWith(IDCANCEL);  // the confirmation is the end of the measure
    std::atomic<bool> asked{false};
    std::string box;
    ui.OnBox([&](const std::string& text) {
        box = text;
        asked = true;
    });
    CUpdateDlg dlg(ui, emulator);
    dlg.SetFirmwareTrust(trust);
    dlg.OnInitDialog();
    hold.longestMs = TimedMs([&] { dlg.StartUpdate(); });
    while (!asked && ui.AwaitPosted(std::chrono::seconds(60)))
        hold.longestMs = std::max(hold.longestMs, TimedMs([&] { ui.RunPosted(); }));
    // The box must be the one the case leads to, not a refusal of the file.
    const bool refusedAsHeld = box.rfind("Another program has the firmware file open", 0) == 0;
    const bool confirmation = box.rfind("Firmware Version", 0) == 0;
    hold.answered = asked && (heldByAnother ? refusedAsHeld : confirmation);
    dlg.WaitForUpdate();
    return hold;
}
