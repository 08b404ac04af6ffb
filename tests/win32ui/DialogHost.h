#pragma once
#include "app/win32/WindowsHeaders.h"

#include <functional>

#include "app/win32/Win32WindowServices.h"

// Template 102 from the shipped program, made modeless on this thread and
// attached to a fresh Win32WindowServices, with a procedure that does what
// the real window does with posted changes and posted work, and counts the
// clicks that reach it (user input).
class DialogHost {
public:
    DialogHost();
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    HWND Window() const { return window_; }
    HWND Item(int id) const;
    Win32WindowServices& Services() { return services_; }
    int ClicksHandled() const { return clicks_; }

    // Dispatches this thread's waiting messages, as the dialog's loop would.
    void PumpMessages();
    // Pumps until `done` answers true or 10 s have passed; false then.
    bool PumpUntil(const std::function<bool()>& done);

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Win32WindowServices services_;
    HWND window_ = nullptr;
    int clicks_ = 0;
};

// The window text of a control of this thread, in UTF-8.
std::string TextOf(HWND window);
