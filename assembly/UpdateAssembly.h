#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "system/SleepInhibitor.h"
#include "trust/FirmwareTrust.h"

class CUpdateDlg;
class DeviceAssembly;
class FocusedBackend;
class HidBackend;
class UpdateRecording;
class WindowServices;

// How a front end wants its dialog built.
struct UpdateAssemblyOptions {
    // Keep a record of each update in the user's record folder, unless the
    // administrator's policy keeps none (KeepUpdateRecords = no): the
    // policy always wins.
    bool keepRecords = true;
    // The keys and the administrator's policy, as the front end read them
    // (the command line, which says their warnings on stderr). Null: read
    // here from the system's places before anything is built, each warning
    // told as one line of the services' debug output.
    std::shared_ptr<const FirmwareTrust> trust;
    // The devices are the built-in emulator: the records say so.
    bool emulated = false;
    // Bounds one refused chunk's repetitions; 0 repeats without end (the
    // dialog's way, where a person dismisses each refusal).
    std::uint32_t chunkRetryLimit = 0;
    // The devices whose emulator state (--emulator-state) is saved as soon
    // as each update's device work is over, so that a dialog that is then
    // killed keeps what the emulated devices were given. Null: none.
    DeviceAssembly* savedDevices = nullptr;
    // Where the device is plugged in, when several the file is for are
    // attached (the command line's --device and --all): the records name it.
    std::string deviceAddress;
    // Names each device's update lock by its address (DeviceAssembly::LockKey):
    // the dialog then holds the lock of each device it writes into. Empty
    // for a front end that takes the locks itself (the command line).
    std::function<std::string(const std::string&)> lockKey;
};

// The dialog logic as every front end builds it: on the front end's devices
// and window services, seen through the update's recording, with the
// recording as its observer and the system's sleep hold; when it updates
// several devices at once, each further one through a recording of its own. The Qt and Win32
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
    // The keys and policy the dialog checks every request with.
    const FirmwareTrust& Trust() const { return *trust_; }
    // Whether updates leave a record: the front end's wish and the policy's.
    bool KeepsRecords() const { return recording_ != nullptr; }

    // The system's sleep hold, which the dialog takes while an update runs.
    SleepInhibitor& SystemSleep() { return *systemSleep_; }
    // For a front end that holds more than sleep while an update writes
    // (Windows' refused end of the session): `hold` takes the dialog's
    // place of SystemSleep(), which it is expected to hold in turn.
    void HoldThrough(SleepInhibitor& hold);

private:
    std::shared_ptr<const FirmwareTrust> trust_;
    std::unique_ptr<SleepInhibitor> systemSleep_;
    std::unique_ptr<FocusedBackend> focused_;     // the devices under the recording
    std::unique_ptr<UpdateRecording> recording_;  // null when no records are kept
    std::unique_ptr<CUpdateDlg> logic_;
};
