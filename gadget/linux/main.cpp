// corvane-gadget: the emulated keyboard and dongle as USB gadgets, so that
// a real host (its USB stack, HID drivers, udev, another computer on the
// cable) meets the same device model that corvane-fw --emulate runs in process.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devices/DeviceAssembly.h"
#include "devices/EmulatorState.h"
#include "emulator/EmulatorBackend.h"
#include "gadget/linux/ControlChannel.h"
#include "gadget/linux/GadgetOptions.h"
#include "gadget/linux/GadgetSupervisor.h"
#include "gadget/linux/ReportLog.h"

int main(int argc, char** argv)
{
    GadgetOptions options;
    std::string error;
    if (!ParseGadgetOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "corvane-gadget: %s\n%s", error.c_str(), GadgetUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(GadgetUsage().c_str(), stdout);
        return 0;
    }
    Scenario scenario;
    if (!LoadScenario(options.scenarioPath, scenario, error) ||
        (!options.statePath.empty() && !LoadEmulatorState(options.statePath, scenario, error))) {
        std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
        return 2;
    }
    ReportLog log(options.reportLogPath);
    if (!options.reportLogPath.empty() && !log.Opened()) {
        std::fprintf(stderr, "corvane-gadget: cannot open %s\n", options.reportLogPath.c_str());
        return 2;
    }

    // SIGINT and SIGTERM end the run in order (save, unbind, remove): every
    // thread blocks them and one waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    EmulatorBackend emulator(std::move(scenario));
    GadgetSupervisor supervisor(emulator, options, log);
    if (!supervisor.Start(error)) {
        std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
        return 1;
    }
    ControlChannel control([&supervisor](const GadgetCommand& command) { supervisor.Post(command); });
    if (!options.controlPath.empty() && !control.Open(options.controlPath, error)) {
        std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
        return 1;
    }
    std::thread signals([&supervisor, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        supervisor.Post(GadgetCommand{GadgetCommand::Kind::Quit, EmulatedProduct::Keyboard, 0, 0});
    });
    signals.detach();
    std::fprintf(stderr, "corvane-gadget: on the bus; stop with Ctrl+C\n");
    return supervisor.Run();
}
