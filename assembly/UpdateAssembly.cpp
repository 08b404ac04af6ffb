#include "assembly/UpdateAssembly.h"

#include "devices/DeviceAssembly.h"
#include "hid/FocusedBackend.h"
#include "protocol/Products.h"
#include "records/DeviceRecordings.h"
#include "records/RecordStore.h"
#include "records/UpdateRecording.h"
#include "system/SystemSleepInhibitor.h"
#include "ui/CUpdateDlg.h"

namespace {

// The system's keys and policy, each warning told where the front end tells
// its debug output.
std::shared_ptr<const FirmwareTrust> SystemTrust(WindowServices& services)
{
    auto trust = std::make_shared<const FirmwareTrust>(LoadFirmwareTrust(SystemTrustLocations()));
    for (const std::string& warning : trust->warnings) services.DebugOutput("trust: " + warning + "\n");
    return trust;
}

}  // namespace

// The policy is read first: whether a recording is built at all depends on it.
UpdateAssembly::UpdateAssembly(HidBackend& devices, WindowServices& services, const UpdateAssemblyOptions& options)
    : trust_(options.trust ? options.trust : SystemTrust(services)), systemSleep_(MakeSystemSleepInhibitor())
{
    logic_ = std::make_unique<CUpdateDlg>(services, devices);
    logic_->SetFirmwareTrust(trust_);
    // The recording's hook-up, in this one place: the dialog makes its
    // update's own device calls and shows its update's messages through the
    // recording's layers, which pass every call on, and tells it of each
    // request and outcome. The device watching and the poll pass by them.
    if (options.keepRecords && trust_->policy.keepUpdateRecords.value) {
        // Its devices narrow to the request's device while several are
        // updated at once, so that its record meets no other of its product.
        focused_ = std::make_unique<FocusedBackend>(devices);
        recording_ = std::make_unique<UpdateRecording>(*focused_, services, DefaultRecordStore());
        recording_->SetEmulated(options.emulated);
        recording_->SetDeviceAddress(options.deviceAddress);
        recording_->SetChunkRetryLimit(options.chunkRetryLimit);
        logic_->SetUpdateChannels(recording_->Backend(), recording_->Services());
        logic_->SetUpdateObserver(&recording_->Observer());
        logic_->SetUpdateFocus([focused = focused_.get()](std::uint16_t productId, const std::string& address) {
            if (productId == 0) focused->EndFocus();
            else focused->Focus(VendorId, productId, address);
        });
        // When several devices are updated at once, each further one keeps
        // a record of its own, as the request's device does in this one.
        logic_->SetMoreDeviceChannels(RecordEachDevice(devices, services, DefaultRecordStore(),
                                                       {options.emulated, options.chunkRetryLimit}));
    }
    logic_->SetChunkRetryLimit(options.chunkRetryLimit);
    logic_->SetDeviceLockKey(options.lockKey);
    logic_->SetSleepInhibitor(systemSleep_.get());
    if (DeviceAssembly* saved = options.savedDevices) {
        logic_->SetDeviceWorkDone([saved, &services] {
            std::string error;
            if (!saved->SaveState(error)) services.DebugOutput("emulator state: " + error + "\n");
        });
    }
}

// The dialog goes first, then the recording its updates talk through, then
// the sleep hold.
UpdateAssembly::~UpdateAssembly() = default;

void UpdateAssembly::HoldThrough(SleepInhibitor& hold) { logic_->SetSleepInhibitor(&hold); }
