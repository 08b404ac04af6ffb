#include "assembly/UpdateAssembly.h"

#include "records/RecordStore.h"
#include "records/UpdateRecording.h"
#include "system/SystemSleepInhibitor.h"
#include "ui/CUpdateDlg.h"

UpdateAssembly::UpdateAssembly(HidBackend& devices, WindowServices& services, const UpdateAssemblyOptions& options)
    : systemSleep_(MakeSystemSleepInhibitor())
{
    logic_ = std::make_unique<CUpdateDlg>(services, devices);
    // The recording's hook-up, in this one place: the dialog makes its
    // update's own device calls and shows its update's messages through the
    // recording's layers, which pass every call on, and tells it of each
    // request and outcome. The device watching and the poll pass by them.
    if (options.keepRecords) {
        recording_ = std::make_unique<UpdateRecording>(devices, services, RecordStore(DefaultRecordFolder()));
        recording_->SetEmulated(options.emulated);
        recording_->SetDeviceAddress(options.deviceAddress);
        recording_->SetChunkRetryLimit(options.chunkRetryLimit);
        logic_->SetUpdateChannels(recording_->Backend(), recording_->Services());
        logic_->SetUpdateObserver(&recording_->Observer());
    }
    logic_->SetChunkRetryLimit(options.chunkRetryLimit);
    logic_->SetSleepInhibitor(systemSleep_.get());
}

// The dialog goes first, then the recording its updates talk through, then
// the sleep hold.
UpdateAssembly::~UpdateAssembly() = default;

void UpdateAssembly::HoldThrough(SleepInhibitor& hold) { logic_->SetSleepInhibitor(&hold); }
