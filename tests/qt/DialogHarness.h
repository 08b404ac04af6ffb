#pragma once
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <functional>
#include <memory>

#include "emulator/EmulatorBackend.h"
#include "tests/support/FastScenario.h"
#include "ui/CUpdateDlg.h"
#include "app/qt/QtWindowServices.h"
#include "app/qt/UpdateDialog.h"

// Makes the one QApplication of the test process, on the main thread.
void EnsureApplication();

// Sets the locale the services read the UI language from. Call it before
// any thread runs.
void UseLocale(const char* lang);

// Processes events until `done` answers true or `limit` has passed (a guard
// against a hang, not a timing check). Returns what `done` answers last.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// The real window on the emulator: backend, Qt services, dialog logic and
// window, built as the application builds them.
class DialogHarness {
public:
    explicit DialogHarness(Scenario scenario = FastScenario());
    // Stops the poll, waits for the threads, and puts the process-wide
    // state back.
    ~DialogHarness();

    // The dialog's set-up, then shows the window (not modally).
    void Start();

    EmulatorBackend& Backend() { return backend_; }
    QtWindowServices& Services() { return *services_; }
    CUpdateDlg& Logic() { return *logic_; }
    UpdateDialog& Window() { return *window_; }

    QPushButton* UpdateButton() const;
    QProgressBar* Progress() const;
    QLabel* Steps() const;
    QLabel* ResultNote() const;
    QRadioButton* Wired() const;
    QRadioButton* Wireless() const;

private:
    EmulatorBackend backend_;
    std::unique_ptr<QtWindowServices> services_;
    std::unique_ptr<CUpdateDlg> logic_;
    std::unique_ptr<UpdateDialog> window_;
};
