#include "DialogHarness.h"

#include <QApplication>
#include <cstdlib>

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

void UseLocale(const char* lang)
{
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

DialogHarness::DialogHarness(Scenario scenario) : backend_(std::move(scenario))
{
    EnsureApplication();
    services_ = std::make_unique<QtWindowServices>();
    logic_ = std::make_unique<CUpdateDlg>(*services_, backend_);
    window_ = std::make_unique<UpdateDialog>(*logic_, *services_, backend_);
}

DialogHarness::~DialogHarness()
{
    logic_->WaitForUpdate();  // a request still asking the device, and the worker
    logic_->OnDestroy();      // the poll, which the update's end may have started
    logic_->OnClose();        // the worker's handle
    window_.reset();
    logic_.reset();
    services_.reset();
}

void DialogHarness::Start()
{
    window_->InitDialog();
    window_->show();
}

QPushButton* DialogHarness::UpdateButton() const { return static_cast<QPushButton*>(window_->Control(IDC_UPDATE)); }
QProgressBar* DialogHarness::Progress() const { return static_cast<QProgressBar*>(window_->Control(IDC_PROGRESS)); }
QLabel* DialogHarness::Steps() const { return static_cast<QLabel*>(window_->Control(IDC_STEPS)); }
QLabel* DialogHarness::ResultNote() const { return static_cast<QLabel*>(window_->Control(IDC_RESULT)); }
QRadioButton* DialogHarness::Wired() const { return static_cast<QRadioButton*>(window_->Control(IDC_WIRED)); }
QRadioButton* DialogHarness::Wireless() const { return static_cast<QRadioButton*>(window_->Control(IDC_WIRELESS)); }

// Fontconfig keeps its caches for the life of the process; under the leak
// checker of a sanitizer build they are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
