#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <map>

#include "ui/ThreadTable.h"
#include "ui/WindowServices.h"

// The window services on Qt. Any thread may call them; widgets are touched
// only on the UI thread (the thread that made this object).
//
// From another thread, the control changes are queued to the UI thread and
// never block the caller: the dialog logic calls them while holding a lock
// the UI thread may itself be waiting for. RadioState reads a mirror of the
// radios kept up to date on the UI thread, so it never blocks either. Only
// the message box and the file dialog block the calling thread, until the
// user answers.
class QtWindowServices : public QObject, public WindowServices {
public:
    QtWindowServices();
    ~QtWindowServices() override;

    // Gives the services the main window, which owns the boxes, and its
    // controls by dialog control ID. On the UI thread, before any other
    // thread calls in.
    void Attach(QWidget* window, const std::map<ControlHandle, QWidget*>& controls);

    void EnableControl(ControlHandle control, int enable) override;
    void SetControlText(ControlHandle control, const std::string& text) override;
    void HideControl(ControlHandle control) override;
    void SetProgressRange(ControlHandle control, int low, int high) override;
    void SetProgressPos(ControlHandle control, int position) override;
    int RadioState(ControlHandle control) override;
    void CheckRadio(ControlHandle control) override;
    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override;
    bool OpenFileDialog(const void* owner, const std::string& filter, const std::string& pattern,
                        const std::string& defaultExt, const std::string& initialDir,
                        std::string& path) override;
    std::string CurrentDirectory() override;
    std::uint16_t UserUiLanguage() override;
    ThreadHandle StartThread(std::function<void()> routine) override;
    // On the UI thread the wait goes in short slices; between them, and once
    // more after the thread has ended, it carries out the changes other
    // threads queued here, so none of them lands after the wait. It takes no
    // user input meanwhile.
    void WaitForThread(ThreadHandle thread) override;
    void ReleaseThread(ThreadHandle thread) override;
    // Queued to this object's event loop: a WaitForThread does not run it.
    void PostToUiThread(std::function<void()> work) override;
    void Sleep(std::uint32_t milliseconds) override;
    void DebugOutput(const std::string& text) override;

private:
    bool OnUiThread() const;
    // Runs `change` now on the UI thread, else queues it there.
    template <typename Change>
    void ChangeOnUiThread(Change change);
    // Runs `ask` on the UI thread and waits for its answer.
    template <typename Ask>
    auto AskOnUiThread(Ask ask) -> decltype(ask());
    // Carries out what other threads have queued for the UI thread.
    void RunQueuedChanges();
    QWidget* Control(ControlHandle control) const;
    std::atomic<int>* RadioMirror(ControlHandle control);

    QPointer<QWidget> window_;
    void ShowOfferedButton(QWidget& offered, bool shown);

    std::map<ControlHandle, QPointer<QWidget>> controls_;
    int updateFullWidth_ = 0;  // the update button's width while no offer is shown
    std::map<ControlHandle, std::atomic<int>> radioChecked_;  // keys fixed by Attach
    ThreadTable threads_;
    // Posted work goes to an object of its own: the wait carries out what
    // is queued for this one (the control changes), and must not run it.
    QObject postedWork_;
};
