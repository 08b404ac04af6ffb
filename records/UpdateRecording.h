#pragma once
#include <string>

#include <memory>

#include "records/GzipWriter.h"
#include "records/RecordStore.h"
#include "records/RecordingBackend.h"
#include "records/RecordingServices.h"
#include "records/UpdateRecorder.h"

// Keeps a record of every update a dialog runs, in `store`. A front end
// builds the dialog on the plain devices and services, gives it Backend()
// and Services() as its update channels (CUpdateDlg::SetUpdateChannels) and
// Observer() as its update observer: only the update's own calls reach the
// record. A record that cannot be saved changes nothing of the
// update: it is said in one line of debug output. The draft is flushed as
// the update goes (its head, each message, every CheckpointBytes of text),
// so that an interrupted update leaves a record that reads up to there.
class UpdateRecording : private RecordSink {
public:
    static constexpr std::size_t CheckpointBytes = 16 * 1024;

    UpdateRecording(HidBackend& devices, WindowServices& services, RecordStore store);
    UpdateRecording(const UpdateRecording&) = delete;
    UpdateRecording& operator=(const UpdateRecording&) = delete;

    HidBackend& Backend() { return backend_; }
    WindowServices& Services() { return services_; }
    UpdateObserver& Observer() { return recorder_; }
    // The dialog's bound on one refused chunk's repetitions, for the record.
    void SetChunkRetryLimit(std::uint32_t limit) { recorder_.SetChunkRetryLimit(limit); }
    // The devices are the built-in emulator: the records say so.
    void SetEmulated(bool emulated) { recorder_.SetEmulated(emulated); }
    // The device's address, when several are attached: the records name it.
    void SetDeviceAddress(std::string address) { recorder_.SetDeviceAddress(std::move(address)); }

private:
    // The record's text goes compressed into a draft of the store's.
    void Begin() override;
    void Append(std::string_view text) override;
    void Checkpoint() override;
    void End(bool keep) override;
    void Drop();

    WindowServices& debugOutput_;
    RecordStore store_;
    std::unique_ptr<RecordDraft> draft_;
    std::unique_ptr<GzipWriter> compressor_;
    std::string beginError_;
    std::size_t unflushed_ = 0;  // text bytes compressed since the last flush
    UpdateRecorder recorder_;
    RecordingBackend backend_;
    RecordingServices services_;
};

// This build of the tool, as its records name it.
ToolIdentity ThisTool();
