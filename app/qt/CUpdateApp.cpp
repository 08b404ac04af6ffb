#include "app/qt/CUpdateApp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdio>
#include <string>
#include <utility>

#include "assembly/CatalogueOffers.h"
#include "assembly/UpdateAssembly.h"
#include "ui/CUpdateDlg.h"
#include "ui/LocaleLanguage.h"
#include "app/qt/QtWindowServices.h"
#include "app/qt/UpdateDialog.h"

CUpdateApp::CUpdateApp(DeviceChoice devices) : choice_(std::move(devices)) {}
CUpdateApp::~CUpdateApp() = default;

// Only the Simplified Chinese set: every other locale reads the English
// texts, and Qt's own texts stay English with them.
void CUpdateApp::InstallToolkitTexts()
{
    if (UserUiLanguageFromEnvironment() != kLangChineseSimplified) return;
    // If the translation file cannot be loaded, nothing is installed and Qt's texts stay English.
    if (toolkitTexts_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkitTexts_);
}

bool CUpdateApp::Build(std::string& error)
{
    InstallToolkitTexts();
    if (!devices_.Open(choice_, error)) return false;
    services_ = std::make_unique<QtWindowServices>();
    UpdateAssemblyOptions options;
    options.emulated = devices_.Emulator() != nullptr;
    options.savedDevices = &devices_;
    // The window holds each device's update lock, as the command line does.
    options.lockKey = [this](const std::string& address) { return devices_.LockKey(address); };
    assembly_ = std::make_unique<UpdateAssembly>(devices_.Top(), *services_, options);
    // Newer firmware from the maker's catalogue, where the build, the
    // policy or the user names one and the policy lets the tool go online.
    assembly_->Logic().SetOfferFinder(MakeCatalogueOfferFinder(services_->UserUiLanguage()));
    window_ = std::make_unique<UpdateDialog>(assembly_->Logic(), *services_, devices_.DeviceChanges());
    return true;
}

void CUpdateApp::Finish()
{
    std::string error;
    if (!devices_.SaveState(error)) std::fprintf(stderr, "corvane-update: %s\n", error.c_str());
}

int CUpdateApp::InitInstance()
{
    std::string error;
    if (!Build(error)) {
        std::fprintf(stderr, "corvane-update: %s\n", error.c_str());
        return 0;
    }
    window_->DoModal();
    Finish();
    return 0;
}
