#pragma once
#include <cstdint>
#include <string>

#include "engine/UpdateSurface.h"
#include "ui/WindowServices.h"

// The update procedure's surface on the dialog's window: message boxes
// owned by the dialog with the application's name as caption, the progress
// bar, the texts in the user's language, and the services' sleep and clock.
class WindowUpdateSurface : public UpdateSurface {
public:
    WindowUpdateSurface(WindowServices& ui, const void* owner, ControlHandle progress)
        : ui_(ui), owner_(owner), progress_(progress)
    {
    }

    void ShowProgress(int percent) override;
    void ShowStage(UpdateStage stage, int percent, UpdateTarget target) override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    std::string Text(int index) override;
    void Sleep(std::uint32_t milliseconds) override;
    std::uint64_t NowMs() override;

private:
    WindowServices& ui_;
    const void* owner_;
    ControlHandle progress_;
};
