#pragma once
#include "app/win32/WindowsHeaders.h"

#include "app/win32/DeviceNotices.h"
#include "app/win32/NoticeBurst.h"

class CUpdateDlg;
class DeviceChangeSource;
class ShutdownBlock;
class Win32WindowServices;

// The main window, built by the dialog manager from template 102. It holds
// no logic of its own: clicks, closing and device-change notices go to the
// CUpdateDlg, which reaches the controls back through the window services.
// A burst of device notices reaches it as one (NoticeBurst).
// Enter and Esc are the dialog manager's: Enter clicks the focused update
// button and otherwise ends the dialog (OK); Esc ends it (Cancel). While an
// update writes, both do nothing and the close box asks first.
class UpdateDialog {
public:
    // `instance` holds template 102 and icon 152. `deviceChanges` adds
    // notices of its own to the system's WM_DEVICECHANGE (the emulator's);
    // the window listens while it exists.
    UpdateDialog(CUpdateDlg& logic, Win32WindowServices& services, DeviceChangeSource& deviceChanges,
                 HINSTANCE instance);
    ~UpdateDialog();
    UpdateDialog(const UpdateDialog&) = delete;
    UpdateDialog& operator=(const UpdateDialog&) = delete;

    // Answers the end of the session while an update writes; before DoModal.
    void SetShutdownBlock(ShutdownBlock* block) { shutdownBlock_ = block; }

    // Runs the dialog modally until it ends; IDOK or IDCANCEL, -1 when the
    // window could not be made.
    INT_PTR DoModal();

    // Sent to the window for each notice of the device-change source (the
    // emulator's arrivals and removals); WPARAM is the event code.
    static constexpr UINT BackendNoticeMessage = WM_APP + 0x32;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void InitDialog(HWND window);
    void OnCommand(int id, int code);
    INT_PTR OnDeviceChange(WPARAM eventCode, LPARAM data);
    void OnDeviceNotice(std::uint32_t eventCode, std::uintptr_t data);
    bool PaintMinimized();
    void OnDestroy();

    CUpdateDlg& logic_;
    Win32WindowServices& services_;
    DeviceChangeSource& deviceChanges_;
    HINSTANCE instance_;
    HICON icon_;
    HICON smallIcon_;
    HWND window_ = nullptr;
    DeviceNotices notices_;
    NoticeBurst burst_;
    bool listening_ = false;
    ShutdownBlock* shutdownBlock_ = nullptr;
};
