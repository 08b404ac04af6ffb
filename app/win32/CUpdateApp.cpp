#include "app/win32/CUpdateApp.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "assembly/CatalogueOffers.h"
#include "assembly/UpdateAssembly.h"
#include "ui/CUpdateDlg.h"
#include "system/win32/WideText.h"
#include "texts/TextTable.h"
#include "app/win32/OwnedBoxes.h"
#include "app/win32/ShutdownBlock.h"
#include "app/win32/UpdateDialog.h"
#include "app/win32/Win32WindowServices.h"

CUpdateApp::CUpdateApp(HINSTANCE instance, DeviceChoice devices) : instance_(instance), choice_(std::move(devices))
{
}
// The shutdown block goes before the assembly whose sleep hold it holds:
// the dialog logic is given that hold back first.
CUpdateApp::~CUpdateApp()
{
    if (assembly_ != nullptr) assembly_->HoldThrough(assembly_->SystemSleep());
}

bool CUpdateApp::Build(std::string& error)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (!devices_.Open(choice_, error)) return false;
    services_ = std::make_unique<Win32WindowServices>();
    UpdateAssemblyOptions options;
    options.emulated = devices_.Emulator() != nullptr;
    options.savedDevices = &devices_;
    // The window holds each device's update lock, as the command line does.
    options.lockKey = [this](const std::string& address) { return devices_.LockKey(address); };
    assembly_ = std::make_unique<UpdateAssembly>(devices_.Top(), *services_, options);
    // While an update writes, the end of the session is refused as well as
    // sleep held off.
    shutdownBlock_ = std::make_unique<ShutdownBlock>(
        assembly_->SystemSleep(), WideFromUtf8(LoadText(services_->UserUiLanguage(), TextShutdownBlocked)));
    assembly_->HoldThrough(*shutdownBlock_);
    // Newer firmware from the maker's catalogue, where the build, the
    // policy or the user names one and the policy lets the tool go online.
    assembly_->Logic().SetOfferFinder(MakeCatalogueOfferFinder(services_->UserUiLanguage()));
    window_ = std::make_unique<UpdateDialog>(assembly_->Logic(), *services_, devices_.DeviceChanges(), instance_);
    window_->SetShutdownBlock(shutdownBlock_.get());
    return true;
}

int CUpdateApp::InitInstance()
{
    std::string error;
    if (!Build(error)) {
        // A GUI program has no standard error to say it on.
        const std::wstring name = ApplicationName();
        ShowMessageBox(nullptr, WideFromUtf8(error), name, MsgButtons::Ok, MessageKind::Warning);
        return 0;
    }
    window_->DoModal();
    if (!devices_.SaveState(error))
        ShowMessageBox(nullptr, WideFromUtf8(error), ApplicationName(), MsgButtons::Ok, MessageKind::Warning);
    return 0;
}
