#include "state/ProcessState.h"

std::atomic<std::int32_t> g_updating{0};
std::atomic<std::int32_t> g_viaDongle{1};
std::atomic<ThreadHandle> g_updateThread{kNoThread};
std::atomic<ThreadHandle> g_pollThread{kNoThread};
std::atomic<std::uint8_t> g_pollRunning{0};
std::atomic<DeviceHandle> g_updateDevice{0};
std::atomic<CUpdateDlg*> g_dlg{nullptr};
std::atomic<ControlHandle> g_btnUpdate{0};
std::atomic<ControlHandle> g_progress{0};
std::atomic<ControlHandle> g_txtResult{0};
std::atomic<ControlHandle> g_txtSteps{0};
std::atomic<ControlHandle> g_radioWired{0};
std::atomic<ControlHandle> g_radioWireless{0};

void ResetProcessState()
{
    g_updating = 0;
    g_viaDongle = 1;
    g_updateThread = kNoThread;
    g_pollThread = kNoThread;
    g_pollRunning = 0;
    g_updateDevice = 0;
    g_dlg = nullptr;
    g_btnUpdate = 0;
    g_progress = 0;
    g_txtResult = 0;
    g_txtSteps = 0;
    g_radioWired = 0;
    g_radioWireless = 0;
}
