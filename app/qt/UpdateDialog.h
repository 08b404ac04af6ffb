#pragma once
#include <QDialog>
#include <QIcon>
#include <map>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"

class CUpdateDlg;
class DeviceChangeSource;
class QtWindowServices;

// The main window, built from template 102. It holds no logic of its own:
// clicks, closing and device-change notices go to the CUpdateDlg, which
// reaches the controls back through the window services.
class UpdateDialog : public QDialog {
public:
    // `deviceChanges` tells of devices that come and go; the window listens
    // from InitDialog until it is destroyed.
    UpdateDialog(CUpdateDlg& logic, QtWindowServices& services, DeviceChangeSource& deviceChanges);
    ~UpdateDialog() override;
    UpdateDialog(const UpdateDialog&) = delete;
    UpdateDialog& operator=(const UpdateDialog&) = delete;

    // The dialog's set-up (icon, texts, route, the wired check), then from
    // now on device-change notices. Before the window is shown.
    void InitDialog();
    // InitDialog, then runs the window modally until it ends.
    int DoModal();

    // The control with this dialog control ID; null for none.
    QWidget* Control(ControlHandle id) const;

protected:
    // Enter clicks the update button when it has the focus and ends the
    // dialog (OK) anywhere else; Esc ends it (Cancel). Neither does
    // anything while an update writes.
    void keyPressEvent(QKeyEvent* event) override;
    // The close box: during an update the logic asks first; then it lets go
    // of the worker's handle and the dialog ends with Cancel.
    void closeEvent(QCloseEvent* event) override;
    // Minimized, the window shows its icon centred.
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void ListenForDeviceChanges();
    void HintOnceIfDeviceDenied();

    CUpdateDlg& logic_;
    QtWindowServices& services_;
    DeviceChangeSource& deviceChanges_;
    QIcon icon_;
    std::map<ControlHandle, QWidget*> controls_;
    bool listening_ = false;
    bool permissionHinted_ = false;
};
