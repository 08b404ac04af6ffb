/*
 * Carries out the dialog logic's requests on Qt widgets, whichever thread they come from. Control
 * changes pass through ChangeOnUiThread, and the two questions to the user through AskOnUiThread,
 * which brings the answer back to the caller. Attach has to come first: it fills the table the
 * changes look widgets up in and the radio mirrors that other threads read without a lock. Control
 * changes and posted work are queued to two different receivers, so a wait on the UI thread can
 * run the first and leave the second to the event loop.
 */
#include "app/qt/QtWindowServices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <syslog.h>
#include <thread>

#include "ui/AccessKeys.h"
#include "ui/LocaleLanguage.h"
#include "app/qt/OwnedDialogs.h"

namespace {

// How long the UI thread waits for a thread before it looks at the queue.
constexpr std::chrono::milliseconds WaitSlice{5};

// The texts use "\r\n" for a line break, as the dialog's static texts
// break lines there; Qt breaks at "\n" alone and would draw the "\r".
QString DisplayText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

QtWindowServices::QtWindowServices() = default;
QtWindowServices::~QtWindowServices() = default;

void QtWindowServices::Attach(QWidget* window, const std::map<ControlHandle, QWidget*>& controls)
{
    window_ = window;
    for (const auto& [id, widget] : controls) {
        controls_[id] = widget;
        auto* radio = qobject_cast<QRadioButton*>(widget);
        if (radio == nullptr) continue;
        // The entry is created here, and a map never moves its entries, so the reference the slot
        // captures stays good as further radios are added.
        std::atomic<int>& mirror = radioChecked_[id];
        // Seeded by hand, because toggled reports later changes and not the present state.
        mirror = radio->isChecked() ? 1 : 0;
        connect(radio, &QAbstractButton::toggled, this, [&mirror](bool checked) { mirror = checked ? 1 : 0; });
    }
}

bool QtWindowServices::OnUiThread() const { return QThread::currentThread() == thread(); }

template <typename Change>
void QtWindowServices::ChangeOnUiThread(Change change)
{
    // A change made on the UI thread takes effect before the call returns, and so ahead of changes
    // other threads have queued but that have not run yet.
    if (OnUiThread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

template <typename Ask>
auto QtWindowServices::AskOnUiThread(Ask ask) -> decltype(ask())
{
    // Without this shortcut a blocking call from the UI thread would wait for itself forever.
    if (OnUiThread()) return ask();
    decltype(ask()) answer{};
    // Capturing by reference is sound because the caller's frame stays blocked until the call has
    // run. The call is queued to this object, so RunQueuedChanges delivers it too, and a thread
    // can ask while the UI thread waits for it.
    QMetaObject::invokeMethod(this, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtWindowServices::RunQueuedChanges() { QCoreApplication::sendPostedEvents(this); }

QWidget* QtWindowServices::Control(ControlHandle control) const
{
    // Null means either an ID that Attach was not given or a widget since destroyed, which the
    // QPointer notices.
    const auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second.data();
}

std::atomic<int>* QtWindowServices::RadioMirror(ControlHandle control)
{
    const auto it = radioChecked_.find(control);
    return it == radioChecked_.end() ? nullptr : &it->second;
}

void QtWindowServices::EnableControl(ControlHandle control, int enable)
{
    ChangeOnUiThread([this, control, enable] {
        if (QWidget* widget = Control(control)) widget->setEnabled(enable != 0);
    });
}

void QtWindowServices::SetControlText(ControlHandle control, const std::string& text)
{
    // The text is converted before queueing, so the change owns its copy and does not depend on
    // the caller's string.
    ChangeOnUiThread([this, control, shown = DisplayText(WithAccessKey(control, text))] {
        if (control == kDialogItself) {
            if (window_) window_->setWindowTitle(shown);
        } else if (auto* label = qobject_cast<QLabel*>(Control(control))) {
            label->setText(shown);
            // The bar, which has the focus during an update, tells the stage.
            if (control == IDC_STATUS && Control(IDC_PROGRESS) != nullptr)
                Control(IDC_PROGRESS)->setAccessibleDescription(shown);
        } else if (auto* button = qobject_cast<QAbstractButton*>(Control(control))) {
            button->setText(shown);
            if (control == IDC_UPDATE_OFFERED) ShowOfferedButton(*button, !shown.isEmpty());
        }
    });
}

// The offer's button is there while it has a text: then the update button
// keeps the left half of its place and the offer takes the right.
void QtWindowServices::ShowOfferedButton(QWidget& offered, bool shown)
{
    QWidget* update = Control(IDC_UPDATE);
    if (update == nullptr) return;
    // Zero means not measured yet: the first call stores the width before anything has shrunk the
    // button.
    if (updateFullWidth_ == 0) updateFullWidth_ = update->width();
    // In template units the button goes from 297 wide to the offer's 146. Starting at 7, it then
    // ends at 153, short of the offer's left edge at 158.
    update->resize(shown ? offered.width() : updateFullWidth_, update->height());
    offered.setVisible(shown);
}

void QtWindowServices::HideControl(ControlHandle control)
{
    ChangeOnUiThread([this, control] {
        if (QWidget* widget = Control(control)) widget->hide();
    });
}

void QtWindowServices::SetProgressRange(ControlHandle control, int low, int high)
{
    ChangeOnUiThread([this, control, low, high] {
        if (auto* bar = qobject_cast<QProgressBar*>(Control(control))) bar->setRange(low, high);
    });
}

void QtWindowServices::SetProgressPos(ControlHandle control, int position)
{
    // QProgressBar ignores a value outside its range, so a wider range must be set before the
    // positions that need it.
    ChangeOnUiThread([this, control, position] {
        if (auto* bar = qobject_cast<QProgressBar*>(Control(control))) bar->setValue(position);
    });
}

int QtWindowServices::RadioState(ControlHandle control)
{
    std::atomic<int>* mirror = RadioMirror(control);
    return mirror != nullptr ? mirror->load() : 0;
}

void QtWindowServices::CheckRadio(ControlHandle control)
{
    // setChecked emits toggled, which updates the mirrors, but not clicked, so the route handlers
    // do not run. From another thread, RadioState gives the old state until this has run.
    ChangeOnUiThread([this, control] {
        if (auto* radio = qobject_cast<QRadioButton*>(Control(control))) radio->setChecked(true);
    });
}

int QtWindowServices::MessageBox(const void*, const std::string& text, const std::optional<std::string>& caption,
                                 MsgButtons buttons, MessageKind kind)
{
    return AskOnUiThread([&] {
        // A missing caption becomes the application's name; an empty one stays empty.
        const QString title = caption ? QString::fromStdString(*caption) : ApplicationName();
        return ShowMessageBox(window_.data(), QString::fromStdString(text), title, buttons, kind);
    });
}

// The default extension matters only when saving; an open dialog takes
// existing files as they are named.
bool QtWindowServices::OpenFileDialog(const void*, const std::string& filter, const std::string& pattern,
                                      const std::string&, const std::string& initialDir, std::string& path)
{
    return AskOnUiThread([&] {
        return ChooseFileToOpen(window_.data(), QString::fromStdString(filter), QString::fromStdString(pattern),
                                QString::fromStdString(initialDir), path);
    });
}

std::string QtWindowServices::CurrentDirectory()
{
    // The error_code form reports failure without throwing; the caller then gets an empty string.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

std::uint16_t QtWindowServices::UserUiLanguage() { return UserUiLanguageFromEnvironment(); }

ThreadHandle QtWindowServices::StartThread(std::function<void()> routine)
{
    return threads_.Start(std::move(routine));
}

void QtWindowServices::WaitForThread(ThreadHandle thread)
{
    if (!OnUiThread()) {
        // Another thread has no queued changes to carry out, so it can sleep in long stretches;
        // the loop makes the wait unlimited.
        while (!threads_.WaitFor(thread, std::chrono::hours(1))) {
        }
        return;
    }
    while (!threads_.WaitFor(thread, WaitSlice)) RunQueuedChanges();
    RunQueuedChanges();  // what the thread queued just before it ended
}

void QtWindowServices::ReleaseThread(ThreadHandle thread) { threads_.Release(thread); }

void QtWindowServices::PostToUiThread(std::function<void()> work)
{
    // Queued even when called on the UI thread, so the work never runs inside the caller.
    QMetaObject::invokeMethod(&postedWork_, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void QtWindowServices::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtWindowServices::DebugOutput(const std::string& text)
{
    // What Windows sends to a debugger goes to the system log here (the
    // journal): nothing a user of the window sees on the terminal.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    ::syslog(LOG_USER | LOG_DEBUG, "%s", line.c_str());
}
