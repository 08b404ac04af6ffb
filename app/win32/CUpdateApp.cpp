#include "app/win32/CUpdateApp.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "system/SystemSleepInhibitor.h"
#include "system/win32/WideText.h"
#include "texts/TextTable.h"
#include "ui/CUpdateDlg.h"
#include "app/win32/OwnedBoxes.h"
#include "app/win32/ShutdownBlock.h"
#include "app/win32/UpdateDialog.h"
#include "app/win32/Win32WindowServices.h"

CUpdateApp::CUpdateApp(HINSTANCE instance, DeviceChoice devices) : instance_(instance), choice_(std::move(devices))
{
}
CUpdateApp::~CUpdateApp() = default;

int CUpdateApp::InitInstance()
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    std::string error;
    if (!devices_.Open(choice_, error)) {
        // A GUI program has no standard error to say it on.
        const std::wstring name = ApplicationName();
        ShowMessageBox(nullptr, WideFromUtf8(error), name, MsgButtons::Ok, MessageKind::Warning);
        return 0;
    }
    sleepInhibitor_ = MakeSystemSleepInhibitor();
    services_ = std::make_unique<Win32WindowServices>();
    shutdownBlock_ = std::make_unique<ShutdownBlock>(
        *sleepInhibitor_, WideFromUtf8(LoadText(services_->UserUiLanguage(), TextShutdownBlocked)));
    recording_ = std::make_unique<UpdateRecording>(devices_.Top(), *services_, RecordStore(DefaultRecordFolder()));
    recording_->SetEmulated(devices_.Emulator() != nullptr);
    dialog_ = std::make_unique<CUpdateDlg>(*services_, devices_.Top());
    dialog_->SetUpdateChannels(recording_->Backend(), recording_->Services());
    dialog_->SetUpdateObserver(&recording_->Observer());
    dialog_->SetSleepInhibitor(shutdownBlock_.get());
    window_ = std::make_unique<UpdateDialog>(*dialog_, *services_, devices_.DeviceChanges(), instance_);
    window_->SetShutdownBlock(shutdownBlock_.get());
    window_->DoModal();
    if (!devices_.SaveState(error))
        ShowMessageBox(nullptr, WideFromUtf8(error), ApplicationName(), MsgButtons::Ok, MessageKind::Warning);
    return 0;
}
