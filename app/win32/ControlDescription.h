#pragma once
#include "app/win32/WindowsHeaders.h"

#include <functional>
#include <string>

// A control's accessible description, what a screen reader reads after its
// name and value: set through Dynamic Annotation (IAccPropServices), then
// announced (EVENT_OBJECT_DESCRIPTIONCHANGE) so that a reader that keeps
// what it read learns of the change.
class ControlDescription {
public:
    // How the description is set; a test may put in its own (wine's
    // annotation service is a stub).
    using SetCall = std::function<void(HWND control, const std::wstring& description)>;

    ControlDescription();
    ~ControlDescription();
    ControlDescription(const ControlDescription&) = delete;
    ControlDescription& operator=(const ControlDescription&) = delete;

    // On the UI thread. Without an annotation service (COM not set up on
    // the thread) the description is left as it is.
    void Set(HWND control, const std::wstring& description);
    void SetSetCall(SetCall call) { call_ = std::move(call); }

private:
    void Annotate(HWND control, const std::wstring& description);

    struct IAccPropServices* services_ = nullptr;
    bool triedServices_ = false;
    SetCall call_;
};
