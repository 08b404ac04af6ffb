#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "hid/CHid.h"
#include "image/FirmwareHeader.h"
#include "protocol/DeviceCommands.h"
#include "protocol/ImageSource.h"
#include "ui/UpdateOutcome.h"
#include "ui/WindowServices.h"

class HidBackend;
class SleepInhibitor;

// The product IDs the wired route probes, in this order: the keyboard on its
// cable, then the dongle.
inline constexpr std::uint16_t WiredPids[2] = {KeyboardPid, DonglePid};

// The main dialog's logic, free of any toolkit: the Qt window and the command
// line both drive it through WindowServices, so they cannot drift apart.
// One object per process: it publishes itself in g_dlg.
class CUpdateDlg : public ImageSource {
public:
    CUpdateDlg(WindowServices& ui, HidBackend& backend);
    ~CUpdateDlg() override;

    // --- dialog set-up and closing ---
    // Texts, route, progress, control handles, g_dlg, then the wired check.
    // Returns TRUE (1).
    int OnInitDialog();
    // Releases the worker's thread handle; the worker itself goes on.
    void OnClose();
    // Stops the dongle poll, for a front end that is done with the dialog.
    void OnDestroy();

    // --- the update request (the update button) ---
    void StartUpdate();

    // --- routes and device watching ---
    void CheckWiredDevice();
    void OnWiredRoute();
    void OnWirelessRoute();
    // Acts on arrivals, removals and "nodes changed"; always answers TRUE.
    int OnDeviceChange(std::uint32_t eventCode, std::uintptr_t data);
    // Callers hold the poll lock (route handlers, the update's start and end).
    void StartPolling();
    void StopPolling();
    void PollDongle();

    // --- the update procedure (worker thread) ---
    void RunUpdate(DeviceHandle device, FirmwareHeader header);

    // --- the firmware file, read from the chosen path at each call ---
    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override;
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override;

    // The text of `index` in the user's language.
    std::string LoadText(int index);

    // --- for front ends and tests ---
    CHid& Hid() { return m_hid; }
    WindowServices& Services() { return m_ui; }
    const FirmwareHeader& Header() const { return m_header; }
    const std::string& ChosenPath() const { return m_path; }
    std::uint32_t DeviceVersion() const { return m_deviceVersion; }
    // Set last of all when an update ends, after the controls are given back.
    UpdateOutcome Outcome() const { return m_outcome.load(); }
    // Version the device reported after the update (0 when it did not answer).
    std::uint32_t ReportedVersion() const { return m_reportedVersion.load(); }
    // Bounds one refused chunk's repetitions (0 = without end, the dialog's way).
    void SetChunkRetryLimit(std::uint32_t limit) { m_chunkRetryLimit = limit; }
    // Held from the confirmation until the update ends, whatever its end.
    void SetSleepInhibitor(SleepInhibitor* inhibitor) { m_sleepInhibitor = inhibitor; }

    // Bounds of the update procedure.
    static constexpr int EraseRetakeLimit = 3;       // a failing block is taken again at most 3 times
    static constexpr std::uint64_t ReturnWaitLimitMs = 60'000;  // then the device is given up
    static constexpr std::uint32_t ReturnPauseMs = 500;
    static constexpr std::uint32_t PollPauseMs = 500;
    static constexpr std::uint32_t WorkerStartPauseMs = 100;

private:
    CommandContext Context();
    void ShowText(const std::string& text);
    void SetOutcome(UpdateOutcome outcome) { m_outcome = outcome; }

    // Steps of the update request.
    bool ChooseFile();
    bool ReadChosenHeader();
    DeviceHandle OpenWirelessDevice();
    DeviceHandle OpenWiredDevice();
    std::string ConfirmationText();
    void LaunchWorker(DeviceHandle device);

    // Steps of the update procedure.
    UpdateOutcome ProgramBlocks(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize);
    UpdateOutcome VerifyBlocks(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize);
    UpdateOutcome AwaitDevice(const FirmwareHeader& header, bool wireless);
    UpdateOutcome ShowStop(UpdateOutcome outcome, std::uint32_t address);
    void EndUpdate();
    void ProbeDongleOnce();

    CHid m_hid;
    WindowServices& m_ui;
    FirmwareHeader m_header{};
    std::string m_path;
    std::uint32_t m_deviceVersion = 0;

    std::atomic<UpdateOutcome> m_outcome{UpdateOutcome::None};
    std::atomic<std::uint32_t> m_reportedVersion{0};
    std::atomic<std::uint32_t> m_chunkRetryLimit{0};
    SleepInhibitor* m_sleepInhibitor = nullptr;
    // Starting and stopping the poll never happen on two threads at once: the
    // route handlers (UI thread) and the end of an update (worker) take it.
    std::mutex m_pollControl;
};

// The worker thread's routine: copies the dialog's header and the handed
// over device, and runs the update.
void UpdateWorker();
