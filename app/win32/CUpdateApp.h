#pragma once
#include "app/win32/WindowsHeaders.h"

#include <memory>
#include <string>

#include "devices/DeviceAssembly.h"

class ShutdownBlock;
class UpdateAssembly;
class UpdateDialog;
class Win32WindowServices;

// The application: builds the dialog on the devices the environment names
// and runs it modally.
//
// What the dialog uses stays alive for as long as this object: an update
// worker or poll thread still running when the dialog ends goes on using
// it until the process ends, which is why wWinMain ends the process without
// destroying it.
class CUpdateApp {
public:
    // `devices`: what the command line and the environment chose.
    CUpdateApp(HINSTANCE instance, DeviceChoice devices);
    ~CUpdateApp();
    CUpdateApp(const CUpdateApp&) = delete;
    CUpdateApp& operator=(const CUpdateApp&) = delete;

    // Runs the dialog until it ends; returns FALSE (0): the application
    // ends with the dialog.
    int InitInstance();

    // What InitInstance does before the dialog runs: opens the devices and
    // builds the dialog on them (the administrator's policy read first),
    // the shutdown block and the window, not yet created. False with a
    // reason in `error` when the devices cannot be opened. Call once.
    bool Build(std::string& error);
    // After Build: the dialog as built, and its window.
    UpdateAssembly& Assembly() { return *assembly_; }
    UpdateDialog& Window() { return *window_; }

private:
    // Destroyed from the last up: the window first, the devices after
    // everything that uses them.
    HINSTANCE instance_;
    DeviceChoice choice_;
    DeviceAssembly devices_;
    std::unique_ptr<Win32WindowServices> services_;
    std::unique_ptr<UpdateAssembly> assembly_;  // the dialog logic, its records and sleep hold
    std::unique_ptr<ShutdownBlock> shutdownBlock_;  // over the assembly's sleep hold: the refused end of the session
    std::unique_ptr<UpdateDialog> window_;
};
