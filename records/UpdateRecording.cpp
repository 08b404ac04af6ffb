/*
 * Compresses the recorder's text into a draft from the store, which End keeps or drops. If no
 * draft could be begun, Append and Checkpoint do nothing and End reports the stored error.
 */
#include "records/UpdateRecording.h"

#include "records/RecordText.h"

UpdateRecording::UpdateRecording(HidBackend& devices, WindowServices& services, RecordStore store)
    : debugOutput_(services),
      store_(std::move(store)),
      recorder_(ThisTool(), [&services] { return services.UserUiLanguage(); }, *this),
      backend_(devices, recorder_),
      services_(services, recorder_)
{
    // Lists through the plain devices, not backend_, so this listing adds no event.
    recorder_.ListAttachedWith([&devices] { return devices.Enumerate(); });
}

void UpdateRecording::Begin()
{
    Drop();
    beginError_.clear();
    draft_ = store_.Begin(beginError_);
    unflushed_ = 0;
    if (!draft_) return;
    RecordDraft& draft = *draft_;
    compressor_ = std::make_unique<GzipWriter>([&draft](std::string_view bytes) { return draft.Write(bytes); });
}

void UpdateRecording::Append(std::string_view text)
{
    if (!compressor_) return;
    compressor_->Write(text);
    unflushed_ += text.size();
    // Appends of 10000 and 7000 bytes make 17000, past the 16384 limit, so the second one flushes.
    if (unflushed_ >= CheckpointBytes) Checkpoint();
}

void UpdateRecording::Checkpoint()
{
    if (compressor_) compressor_->Flush();
    unflushed_ = 0;
}

void UpdateRecording::End(bool keep)
{
    std::string error = beginError_;
    if (keep && draft_) {
        if (!compressor_->Finish() && draft_->Error().empty()) error = "cannot compress the record";
        else if (store_.Keep(*draft_, error)) error.clear();
    }
    Drop();
    if (keep && !error.empty()) debugOutput_.DebugOutput("the update's record was not kept: " + error);
}

void UpdateRecording::Drop()
{
    // Goes first, because its callback holds a reference to the draft.
    compressor_.reset();
    draft_.reset();  // removes its file unless kept
}
