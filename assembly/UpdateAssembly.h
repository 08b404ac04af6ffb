#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "system/SleepInhibitor.h"

class CUpdateDlg;
class HidBackend;
class UpdateRecording;
class WindowServices;

// How a front end wants its dialog built.
struct UpdateAssemblyOptions {
    // Keep a record of each update in the user's record folder.
    bool keepRecords = true;
    // The devices are the built-in emulator: the records say so.
    bool emulated = false;
    // Bounds one refused chunk's repetitions; 0 repeats without end (the
    // dialog's way, where a person dismisses each refusal).
    std::uint32_t chunkRetryLimit = 0;
    // Where the device is plugged in, when several the file is for are
    // attached (the command line's --device and --all): the records name it.
    std::string deviceAddress;
};

// The dialog logic as every front end builds it: on the front end's devices
// and window services, seen through the update's recording, with the
// recording as its observer and the system's sleep hold. The Qt and Win32
// windows and the command line all build it here, so they cannot differ in
// what an update records or holds.
//
// Everything lives as long as this object; the front end's services and
// devices must outlive it.
class UpdateAssembly {
public:
    UpdateAssembly(HidBackend& devices, WindowServices& services, const UpdateAssemblyOptions& options);
    ~UpdateAssembly();
    UpdateAssembly(const UpdateAssembly&) = delete;
    UpdateAssembly& operator=(const UpdateAssembly&) = delete;

    CUpdateDlg& Logic() { return *logic_; }

    // The system's sleep hold, which the dialog takes while an update runs.
    SleepInhibitor& SystemSleep() { return *systemSleep_; }
    // For a front end that holds more than sleep while an update writes
    // (Windows' refused end of the session): `hold` takes the dialog's
    // place of SystemSleep(), which it is expected to hold in turn.
    void HoldThrough(SleepInhibitor& hold);

private:
    std::unique_ptr<SleepInhibitor> systemSleep_;
    std::unique_ptr<UpdateRecording> recording_;  // null when no records are kept
    std::unique_ptr<CUpdateDlg> logic_;
};
