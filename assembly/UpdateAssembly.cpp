#include "assembly/UpdateAssembly.h"

#include "records/RecordStore.h"
#include "records/UpdateRecording.h"
#include "system/SystemSleepInhibitor.h"
#include "ui/CUpdateDlg.h"

UpdateAssembly::UpdateAssembly(HidBackend& devices, WindowServices& services, const UpdateAssemblyOptions& options)
    : systemSleep_(MakeSystemSleepInhibitor())
{
    // The recording's hook-up, in this one place: the dialog talks to the
    // devices and the window through the recording's layers, which pass
    // every call on, and tells it of each request and outcome.
    if (options.keepRecords) {
        recording_ = std::make_unique<UpdateRecording>(devices, services, RecordStore(DefaultRecordFolder()));
        recording_->SetEmulated(options.emulated);
        recording_->SetChunkRetryLimit(options.chunkRetryLimit);
        logic_ = std::make_unique<CUpdateDlg>(recording_->Services(), recording_->Backend());
        logic_->SetUpdateObserver(&recording_->Observer());
    } else {
        logic_ = std::make_unique<CUpdateDlg>(services, devices);
    }
    logic_->SetChunkRetryLimit(options.chunkRetryLimit);
    logic_->SetSleepInhibitor(systemSleep_.get());
}

// The dialog goes first, then the recording it talks through, then the
// sleep hold.
UpdateAssembly::~UpdateAssembly() = default;

void UpdateAssembly::HoldThrough(SleepInhibitor& hold) { logic_->SetSleepInhibitor(&hold); }
