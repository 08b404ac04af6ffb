#pragma once
#include <cstdint>
#include <string>

#include "engine/MessageKind.h"
#include "engine/UpdateStage.h"

// What the update procedure needs from whoever runs it: somewhere to show
// progress and messages, the tool's texts, and a clock to wait by. The
// dialog puts these on its window; tests record them. Every call comes from
// the thread that runs the procedure.
class UpdateSurface {
public:
    virtual ~UpdateSurface() = default;

    // Moves the progress to `percent` (0 to 100); once per block taken.
    virtual void ShowProgress(int percent) = 0;

    // Tells what the update does now to `target`: `percent` (0 to 100) is
    // the bar's position while programming, the share checked while
    // verifying. Called when either changes.
    virtual void ShowStage(UpdateStage stage, int percent, UpdateTarget target) = 0;

    // Shows `text` to the user with an OK button and returns once it has
    // been answered; `kind` says whether it tells of a good end or a fault.
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;

    // The tool's text of `index` (texts/TextTable.h) in the user's language.
    virtual std::string Text(int index) = 0;

    // Pauses the calling thread.
    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // A monotonic clock in milliseconds that runs at the pace Sleep keeps.
    virtual std::uint64_t NowMs() = 0;
};
