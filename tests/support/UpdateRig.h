#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "hid/ForwardingBackend.h"
#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "tests/support/FastScenario.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/ScriptedServices.h"
#include "ui/CUpdateDlg.h"

// Forwards to the emulator and lets a test act on each report written.
class HookedBackend : public ForwardingBackend {
public:
    explicit HookedBackend(HidBackend& inner) : ForwardingBackend(inner) {}
    std::function<void(const std::uint8_t* report)> beforeWrite;

    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (beforeWrite) beforeWrite(data);
        return ForwardingBackend::Write(handle, data, length, timeoutMs);
    }
};

// The dialog logic on the emulated keyboard and dongle, with scripted
// window services. The emulator's clock and the services' sleeps run at the
// same scale, so that 500 ms waits and 1000 ms read timeouts cost little.
class UpdateRig : public ::testing::Test {
protected:
    static constexpr double Scale = 0.01;

    // The rig's sleeps follow the emulator's clock, at the rig's own scale.
    static Scenario FastScenario() { return ::FastScenario(Scale); }

    void Start(Scenario scenario = FastScenario())
    {
        ui.SetSleepScale(scenario.timeScale);  // the same scale as the emulator's clock
        emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
        hooked = std::make_unique<HookedBackend>(*emulator);
        logic = std::make_unique<CUpdateDlg>(ui, *hooked);
        logic->OnInitDialog();
    }

    void TearDown() override
    {
        if (logic) {
            WaitForWorker();
            if (logic->Poll().HasThread()) logic->OnWiredRoute();  // stops the poll
        }
        ui.JoinAll();
        logic.reset();
        hooked.reset();
        emulator.reset();
    }

    void SelectWireless()
    {
        ui.CheckRadio(IDC_WIRELESS);
        logic->OnWirelessRoute();
    }

    // One click of the update button with `path` chosen, then the worker's end.
    void Update(const std::string& path, std::deque<int> answers = {IDOK})
    {
        ui.AnswerFileDialog(path);
        ui.AnswerBoxes(std::move(answers));
        logic->StartUpdate();
        WaitForWorker();
    }

    void WaitForWorker() { logic->WaitForUpdate(); }

    // Waits (generously) until `condition` holds; false if it never did.
    static bool Eventually(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    std::vector<std::uint8_t> FlashPrefix(EmulatedProduct product, std::size_t size)
    {
        auto flash = emulator->Flash(product);
        flash.resize(size);
        return flash;
    }

    // Requests of one command code the device received.
    int Requests(std::uint32_t code)
    {
        int count = 0;
        for (const WireRecord& record : emulator->Transcript())
            if (record.toDevice && record.bytes[1] != TargetKeyboardQuery && GetU32(&record.bytes[2]) == code)
                ++count;
        return count;
    }

    bool ControlsGivenBack()
    {
        return ui.Enabled(IDC_WIRED) && ui.Enabled(IDC_WIRELESS) && logic->Phase() != DialogPhase::Updating;
    }

    ScriptedServices ui;
    std::unique_ptr<EmulatorBackend> emulator;
    std::unique_ptr<HookedBackend> hooked;
    std::unique_ptr<CUpdateDlg> logic;
};
