#pragma once
#include <memory>
#include <string>

#include <QTranslator>

#include "devices/DeviceAssembly.h"

class QtWindowServices;
class UpdateAssembly;
class UpdateDialog;

// The application: builds the dialog on the devices the environment names
// and runs it modally.
//
// What the dialog uses stays alive for as long as this object: an update
// worker or poll thread still running when the dialog ends goes on using
// it until the process ends, which is why main() ends the process without
// destroying it.
class CUpdateApp {
public:
    // `devices`: what the command line and the environment chose.
    explicit CUpdateApp(DeviceChoice devices = DeviceChoiceFromEnvironment());
    ~CUpdateApp();
    CUpdateApp(const CUpdateApp&) = delete;
    CUpdateApp& operator=(const CUpdateApp&) = delete;

    // Runs the dialog until it ends; returns FALSE (0): the application
    // ends with the dialog. Needs a QApplication.
    int InitInstance();

    // What InitInstance does before the dialog runs: opens the devices and
    // builds the dialog on them (the administrator's policy read first) and
    // its window, not yet shown. False with a reason in `error` when the
    // devices cannot be opened. Call once.
    bool Build(std::string& error);
    // After Build: the dialog as built, and its window.
    UpdateAssembly& Assembly() { return *assembly_; }
    UpdateDialog& Window() { return *window_; }
    // Saves the emulated devices at the dialog's end (said on stderr when not).
    void Finish();

private:
    // Qt's own texts (the boxes' buttons, the file dialog) in the language
    // of the tool's texts.
    void InstallToolkitTexts();

    // Destroyed from the last up: the window first, which stops the device
    // notices, the devices after everything that uses them.
    DeviceChoice choice_;
    QTranslator toolkitTexts_;
    DeviceAssembly devices_;
    std::unique_ptr<QtWindowServices> services_;
    std::unique_ptr<UpdateAssembly> assembly_;  // the dialog logic, its records and sleep hold
    std::unique_ptr<UpdateDialog> window_;
};
