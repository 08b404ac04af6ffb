/*
 * Hands each window-service call to an inner object with the same arguments and gives back its
 * result, keeping no state but the reference to that object. A derived class overrides the calls
 * it wants to watch or change and reaches the inner behaviour through Inner(), so such layers can
 * be stacked, each wrapping the next.
 */
#pragma once
#include <utility>

#include "ui/WindowServices.h"

// Window services that pass every call on to other ones; a layer that
// watches what the dialog does derives from it and overrides only that.
class ForwardingServices : public WindowServices {
public:
    // Only a reference is kept: `inner` is not owned and must outlive this object.
    explicit ForwardingServices(WindowServices& inner) : inner_(inner) {}

    void EnableControl(ControlHandle control, int enable) override { inner_.EnableControl(control, enable); }
    void SetControlText(ControlHandle control, const std::string& text) override
    {
        inner_.SetControlText(control, text);
    }
    void HideControl(ControlHandle control) override { inner_.HideControl(control); }
    void SetProgressRange(ControlHandle control, int low, int high) override
    {
        inner_.SetProgressRange(control, low, high);
    }
    void SetProgressPos(ControlHandle control, int position) override { inner_.SetProgressPos(control, position); }
    int RadioState(ControlHandle control) override { return inner_.RadioState(control); }
    void CheckRadio(ControlHandle control) override { inner_.CheckRadio(control); }
    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override
    {
        return inner_.MessageBox(owner, text, caption, buttons, kind);
    }
    // `path` goes through by reference, so what the inner services store there is in the caller's
    // string with no copying back.
    bool OpenFileDialog(const void* owner, const std::string& filter, const std::string& pattern,
                        const std::string& defaultExt, const std::string& initialDir, std::string& path) override
    {
        return inner_.OpenFileDialog(owner, filter, pattern, defaultExt, initialDir, path);
    }
    std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
    std::uint16_t UserUiLanguage() override { return inner_.UserUiLanguage(); }
    // The routine arrives by value and is moved on, so its captures are not copied again at each
    // layer.
    ThreadHandle StartThread(std::function<void()> routine) override { return inner_.StartThread(std::move(routine)); }
    void WaitForThread(ThreadHandle thread) override { inner_.WaitForThread(thread); }
    void ReleaseThread(ThreadHandle thread) override { inner_.ReleaseThread(thread); }
    void PostToUiThread(std::function<void()> work) override { inner_.PostToUiThread(std::move(work)); }
    void Sleep(std::uint32_t milliseconds) override { inner_.Sleep(milliseconds); }
    std::uint64_t TickCountMs() override { return inner_.TickCountMs(); }
    void DebugOutput(const std::string& text) override { inner_.DebugOutput(text); }

protected:
    // For overrides to pass a call on; calling the same method on `this` instead would recurse
    // without end.
    WindowServices& Inner() { return inner_; }

private:
    WindowServices& inner_;
};
