#include "app/win32/UpdateDialog.h"

#include "hid/DeviceChangeSource.h"
#include "ui/CUpdateDlg.h"
#include "app/win32/ResourceIds.h"
#include "app/win32/ShutdownBlock.h"
#include "app/win32/Win32WindowServices.h"

namespace {

HICON LoadAppIcon(HINSTANCE instance, int metricX, int metricY)
{
    return static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON,
                                           ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY), 0));
}

// Centred on the work area of the monitor it is on, as dialog frameworks
// place a main dialog whose template gives no position.
void CentreOnMonitor(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT frame;
    if (!::GetWindowRect(window, &frame) ||
        !::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT& area = monitor.rcWork;
    const int x = area.left + (area.right - area.left - (frame.right - frame.left)) / 2;
    const int y = area.top + (area.bottom - area.top - (frame.bottom - frame.top)) / 2;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

UpdateDialog::UpdateDialog(CUpdateDlg& logic, Win32WindowServices& services, DeviceChangeSource& deviceChanges,
                           HINSTANCE instance)
    : logic_(logic),
      services_(services),
      deviceChanges_(deviceChanges),
      instance_(instance),
      icon_(LoadAppIcon(instance, SM_CXICON, SM_CYICON)),
      smallIcon_(LoadAppIcon(instance, SM_CXSMICON, SM_CYSMICON))
{
}

UpdateDialog::~UpdateDialog()
{
    if (icon_ != nullptr) ::DestroyIcon(icon_);
    if (smallIcon_ != nullptr) ::DestroyIcon(smallIcon_);
}

INT_PTR UpdateDialog::DoModal()
{
    return ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_UPDATE_DIALOG), nullptr, Procedure,
                             reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK UpdateDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<UpdateDialog*>(lParam)->InitDialog(window);
        return TRUE;  // the focus goes to the first tab stop, the update button
    }
    auto* self = reinterpret_cast<UpdateDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR UpdateDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answer = 0;
    if (shutdownBlock_ != nullptr && shutdownBlock_->Handle(message, answer)) {
        ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, answer);  // the dialog manager's way to answer
        return TRUE;
    }
    switch (message) {
    case UiThreadQueue::WakeMessage:
        services_.RunPostedChanges();
        return TRUE;
    case Win32WindowServices::WorkMessage:
        services_.RunPostedWork();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DEVICECHANGE:
        return OnDeviceChange(wParam, lParam);
    case BackendNoticeMessage:
        OnDeviceNotice(static_cast<std::uint32_t>(wParam), 0);
        return TRUE;
    case WM_TIMER: {
        std::uint32_t eventCode = 0;
        if (!burst_.Due(window_, wParam, eventCode)) return FALSE;
        logic_.OnDeviceChange(eventCode, 0);
        return TRUE;
    }
    case WM_CLOSE:
        if (!logic_.MayClose()) return TRUE;  // the user keeps the update going
        logic_.OnClose();  // lets go of the worker's handle; the worker goes on
        ::EndDialog(window_, IDCANCEL);
        return TRUE;
    case WM_PAINT:
        return PaintMinimized() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(icon_);
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return FALSE;
    }
}

void UpdateDialog::InitDialog(HWND window)
{
    window_ = window;
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    services_.Attach(window);
    if (shutdownBlock_ != nullptr) shutdownBlock_->Attach(window);
    logic_.OnInitDialog();
    CentreOnMonitor(window);
    notices_.Register(window);
    deviceChanges_.SetDeviceChangeListener([window](std::uint32_t eventCode) {
        ::PostMessageW(window, BackendNoticeMessage, eventCode, 0);
    });
    listening_ = true;
}

// Enter on the focused update button arrives as its click; Enter elsewhere
// as IDOK, Esc as IDCANCEL: both end the dialog, but not while an update
// writes.
void UpdateDialog::OnCommand(int id, int code)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        if (logic_.TakesDialogKeys()) ::EndDialog(window_, id);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDC_UPDATE:
        logic_.StartUpdate();
        break;
    case IDC_UPDATE_OFFERED:
        logic_.StartOfferedUpdate();
        break;
    case IDC_WIRED:
        services_.RefreshRadioMirror();
        logic_.OnWiredRoute();
        break;
    case IDC_WIRELESS:
        services_.RefreshRadioMirror();
        logic_.OnWirelessRoute();
        break;
    }
}

// Every code is answered TRUE, as the logic answers; the dialog manager
// hands that back to the sender through DWLP_MSGRESULT.
INT_PTR UpdateDialog::OnDeviceChange(WPARAM eventCode, LPARAM data)
{
    OnDeviceNotice(static_cast<std::uint32_t>(eventCode), static_cast<std::uintptr_t>(data));
    ::SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

// A notice that asks for a device check waits for the rest of its burst;
// any other goes to the logic at once.
void UpdateDialog::OnDeviceNotice(std::uint32_t eventCode, std::uintptr_t data)
{
    if (NoticeBurst::AsksForCheck(eventCode) && burst_.Note(window_, eventCode)) return;
    logic_.OnDeviceChange(eventCode, data);
}

// Minimized, the window shows its icon centred in the client area.
bool UpdateDialog::PaintMinimized()
{
    if (!::IsIconic(window_)) return false;
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(window_, &paint);
    ::SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(window_, &client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icon_);
    ::EndPaint(window_, &paint);
    return true;
}

// No notice reaches the logic once the window is gone; the notices already
// posted to it, and a burst not yet due, go with it.
void UpdateDialog::OnDestroy()
{
    burst_.Cancel(window_);
    notices_.Unregister();
    if (listening_) deviceChanges_.SetDeviceChangeListener({});
    listening_ = false;
    services_.Detach();
}
