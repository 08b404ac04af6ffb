/*
 * Picks the device layer from environment variables: an emulator fed by a parsed scenario, or
 * hidapi, with an optional tracer on top. Both public functions build into a local and move it out
 * only on success, so a failure leaves the caller's object as it was.
 */
#include "ui/qt/BackendChoice.h"

#include <cstdlib>
#include <string_view>

#include "emulator/EmulatorBackend.h"
#include "emulator/ScenarioText.h"
#include "hid/HidapiBackend.h"
#include "emulator/DefaultScenarioText.h"

namespace {

// An environment variable's value; empty when unset.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from the null that getenv gives for an unset name; unset and
    // empty thus look alike to callers.
    return value != nullptr ? value : "";
}

}  // namespace

bool EmulatorScenarioFromEnvironment(Scenario& scenario, std::string& error)
{
    const std::string file = Environment("CORVANE_SCENARIO");
    Scenario chosen;
    std::string reason;
    const bool loaded =
        file.empty() ? ParseScenarioText(DefaultScenarioText(), chosen, reason) : LoadScenarioFile(file, chosen, reason);
    if (!loaded) {
        error = "scenario " + (file.empty() ? std::string("(default)") : file) + ": " + reason;
        return false;
    }
    scenario = std::move(chosen);
    return true;
}

bool BackendFromEnvironment(ChosenBackend& chosen, std::string& error)
{
    ChosenBackend made;
    if (Environment("CORVANE_HID") == "emulator") {
        Scenario scenario;
        if (!EmulatorScenarioFromEnvironment(scenario, error)) return false;
        made.devices = std::make_unique<EmulatorBackend>(std::move(scenario));
    } else {
        made.devices = std::make_unique<HidapiBackend>();
    }
    const std::string trace = Environment(TraceEnvironmentVariable);
    if (!trace.empty()) {
        // The backend lives on the heap, so the object handed to the tracer stays put when `made`
        // is moved below.
        made.tracer = std::make_unique<TracingBackend>(*made.devices, trace);
        if (!made.tracer->Opened()) {
            error = "cannot open the trace file " + trace;
            return false;
        }
    }
    chosen = std::move(made);
    return true;
}
