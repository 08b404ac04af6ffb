#include "cli/DeviceSession.h"

#include "emulator/DefaultScenarioText.h"
#include "cli/EmulatorState.h"
#include "emulator/EmulatorBackend.h"
#include "emulator/ScenarioText.h"
#include "hid/SystemHidBackend.h"
#include "hid/TracingBackend.h"

DeviceSession::DeviceSession(const GlobalOptions& options) : options_(options) {}

DeviceSession::~DeviceSession() = default;

HidBackend* DeviceSession::Backend(std::string& error)
{
    if (devices_ == nullptr) {
        if (options_.emulate) {
            if (!OpenEmulator(error)) return nullptr;
        } else {
            devices_ = MakeSystemHidBackend();
        }
        if (!options_.tracePath.empty()) {
            tracer_ = std::make_unique<TracingBackend>(*devices_, options_.tracePath);
            if (!tracer_->Opened()) {
                error = "cannot open the trace file " + options_.tracePath;
                return nullptr;
            }
        }
    }
    if (tracer_ != nullptr) return tracer_.get();
    return devices_.get();
}

bool DeviceSession::OpenEmulator(std::string& error)
{
    Scenario scenario;
    std::string reason;
    const bool loaded = options_.scenarioPath.empty()
                            ? ParseScenarioText(DefaultScenarioText(), scenario, reason)
                            : LoadScenarioFile(options_.scenarioPath, scenario, reason);
    if (!loaded) {
        error = "scenario " + (options_.scenarioPath.empty() ? "(default)" : options_.scenarioPath) + ": " + reason;
        return false;
    }
    if (!options_.statePath.empty() && !LoadEmulatorState(options_.statePath, scenario, error)) return false;
    scenario_ = scenario;
    auto emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
    emulator_ = emulator.get();
    devices_ = std::move(emulator);
    return true;
}

bool DeviceSession::Finish(std::string& error)
{
    if (emulator_ == nullptr || options_.statePath.empty()) return true;
    return SaveEmulatorState(options_.statePath, *emulator_, error);
}
