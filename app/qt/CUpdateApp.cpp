#include "app/qt/CUpdateApp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdio>
#include <string>
#include <utility>

#include "system/SystemSleepInhibitor.h"
#include "ui/CUpdateDlg.h"
#include "ui/LocaleLanguage.h"
#include "app/qt/QtWindowServices.h"
#include "app/qt/UpdateWindow.h"

CUpdateApp::CUpdateApp(DeviceChoice devices) : choice_(std::move(devices)) {}
CUpdateApp::~CUpdateApp() = default;

// Only the Simplified Chinese set: every other locale reads the English
// texts, and Qt's own texts stay English with them.
void CUpdateApp::InstallToolkitTexts()
{
    if (UserUiLanguageFromEnvironment() != kLangChineseSimplified) return;
    if (toolkitTexts_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkitTexts_);
}

int CUpdateApp::InitInstance()
{
    InstallToolkitTexts();
    std::string error;
    if (!devices_.Open(choice_, error)) {
        std::fprintf(stderr, "corvane-update: %s\n", error.c_str());
        return 0;
    }
    sleepInhibitor_ = MakeSystemSleepInhibitor();
    services_ = std::make_unique<QtWindowServices>();
    recording_ = std::make_unique<UpdateRecording>(devices_.Top(), *services_, RecordStore(DefaultRecordFolder()));
    recording_->SetEmulated(devices_.Emulator() != nullptr);
    dialog_ = std::make_unique<CUpdateDlg>(*services_, devices_.Top());
    dialog_->SetUpdateChannels(recording_->Backend(), recording_->Services());
    dialog_->SetUpdateObserver(&recording_->Observer());
    dialog_->SetSleepInhibitor(sleepInhibitor_.get());
    window_ = std::make_unique<UpdateWindow>(*dialog_, *services_, devices_.DeviceChanges());
    window_->DoModal();
    if (!devices_.SaveState(error)) std::fprintf(stderr, "corvane-update: %s\n", error.c_str());
    return 0;
}
