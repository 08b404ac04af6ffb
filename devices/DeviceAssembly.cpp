#include "devices/DeviceAssembly.h"

#include "devices/DeviceLockKey.h"
#include "devices/EmulatorState.h"
#include "emulator/DefaultScenarioText.h"
#include "emulator/EmulatorBackend.h"
#include "emulator/MultiLinkEmulator.h"
#include "emulator/ScenarioText.h"
#include "hid/SystemDeviceChanges.h"
#include "hid/SystemHidBackend.h"
#include "hid/TracingBackend.h"
#include "system/Environment.h"

// Leaves statePath empty, so SaveState has nothing to write for a choice made here.
DeviceChoice DeviceChoiceFromEnvironment()
{
    DeviceChoice choice;
    choice.emulate = EnvironmentText(HidEnvironmentVariable) == "emulator";
    choice.scenarioPath = EnvironmentText(ScenarioEnvironmentVariable);
    choice.tracePath = EnvironmentText(TraceEnvironmentVariable);
    return choice;
}

bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error)
{
    // Parsed into a local first, so a failed load leaves the caller's scenario untouched.
    Scenario loaded;
    std::string reason;
    const bool ok = path.empty() ? ParseScenarioText(DefaultScenarioText(), loaded, reason)
                                 : LoadScenarioFile(path, loaded, reason);
    if (!ok) {
        error = "scenario " + (path.empty() ? std::string("(default)") : path) + ": " + reason;
        return false;
    }
    scenario = std::move(loaded);
    return true;
}

// Both are defined here because the unique_ptr members need the complete types, which the header
// only forward-declares.
DeviceAssembly::DeviceAssembly() = default;
DeviceAssembly::~DeviceAssembly() = default;

bool DeviceAssembly::Open(const DeviceChoice& choice, std::string& error)
{
    choice_ = choice;
    if (choice.emulate) {
        if (!OpenEmulator(choice, error)) return false;
    } else {
        devices_ = MakeSystemHidBackend();
        systemChanges_ = MakeSystemDeviceChanges();
        changes_ = systemChanges_.get();
    }
    if (choice.tracePath.empty()) return true;
    tracer_ = std::make_unique<TracingBackend>(*devices_, choice.tracePath);
    if (tracer_->Opened()) return true;
    error = "cannot open the trace file " + choice.tracePath;
    return false;
}

bool DeviceAssembly::OpenEmulator(const DeviceChoice& choice, std::string& error)
{
    Scenario scenario;
    if (!LoadScenario(choice.scenarioPath, scenario, error)) return false;
    if (!choice.statePath.empty() && !LoadEmulatorState(choice.statePath, scenario, error)) return false;
    scenario_ = scenario;
    statePath_ = choice.statePath;
    if (!scenario.links.empty()) {
        // Several keyboards and dongles: the first link is the one whose state is kept.
        auto bus = std::make_unique<MultiLinkEmulator>(scenario);
        emulator_ = &bus->Link(0);
        changes_ = bus.get();
        devices_ = std::move(bus);
        return true;
    }
    auto emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
    emulator_ = emulator.get();
    changes_ = emulator_;
    devices_ = std::move(emulator);
    return true;
}

HidBackend& DeviceAssembly::Top()
{
    if (tracer_ != nullptr) return *tracer_;
    return *devices_;
}

bool DeviceAssembly::SaveState(std::string& error)
{
    if (emulator_ == nullptr || statePath_.empty()) return true;
    const std::lock_guard lock(saving_);
    return SaveEmulatorState(statePath_, *emulator_, error);
}

std::string DeviceAssembly::LockKey(const std::string& address) const { return DeviceLockKey(choice_, address); }
