/*
 * Implements the ServicesRig interface on the real Qt dialog, so that tests written against that
 * interface can drive the Qt services. Queries look up the widget behind a control handle and read
 * its state directly. For a message box, a test calls AnswerNextBox() before the box opens and
 * BoxSeen() after it has closed.
 */
#include "QtServicesRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include "DialogHarness.h"

namespace {

// The user acts from a timer on the UI thread: a box runs its own event
// loop there, so the timer fires while it is open.
class QtServicesRig : public ServicesRig {
public:
    QtServicesRig() { dialog_.Start(); }

    WindowServices& Services() override { return dialog_.Services(); }
    // The owner is named by the dialog logic's address, while the box's actual parent is checked
    // against the window.
    const void* BoxOwner() override { return &dialog_.Logic(); }
    std::string ProgramName() override { return "qt_tests"; }  // the harness's argv[0]

    // The leading :: is needed: without it the member would call itself without end.
    bool PumpUntil(const std::function<bool()>& done) override { return ::PumpUntil(done); }
    void PumpPending() override { QCoreApplication::processEvents(); }

    bool Enabled(ControlHandle control) override { return Widget(control)->isEnabled(); }
    // isHidden() tells whether the control itself was hidden, whereas isVisible() also depends on
    // its parents.
    bool Visible(ControlHandle control) override { return !Widget(control)->isHidden(); }
    bool Checked(ControlHandle control) override
    {
        return qobject_cast<QAbstractButton*>(Widget(control))->isChecked();
    }
    std::string Text(ControlHandle control) override
    {
        // Works for label controls only; for a button or the bar the cast gives null.
        return qobject_cast<QLabel*>(Widget(control))->text().toStdString();
    }
    int ProgressPos(ControlHandle control) override
    {
        return qobject_cast<QProgressBar*>(Widget(control))->value();
    }

    void AnswerNextBox(Answer answer, std::function<bool()> workerWentOn) override
    {
        seen_ = SeenBox{};
        ticksOpen_ = 0;
        // Drops the previous call's handler, which would otherwise also run on each tick.
        user_.disconnect();
        QObject::connect(&user_, &QTimer::timeout, [this, answer, workerWentOn] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Only ticks with a box open are counted. The 20th one answers, so at 2 ms a tick the
            // box stays up for about 40 ms and a worker has time to go on.
            if (box == nullptr || ++ticksOpen_ < 20) return;
            // Stopped before the click, so a following box is left unanswered until the next call.
            user_.stop();
            seen_.shown = true;
            // Asked while the box is still open, to show whether the worker ran on meanwhile.
            seen_.workerWentOn = workerWentOn();
            seen_.ownedByDialog = box->parentWidget() == &dialog_.Window();
            seen_.hasCancel = box->button(QMessageBox::Cancel) != nullptr;
            seen_.caption = box->windowTitle().toStdString();
            seen_.text = box->text().toStdString();
            if (answer == Answer::CloseBox) box->close();
            else box->button(answer == Answer::Ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        user_.start(2);
    }
    SeenBox BoxSeen() override
    {
        // If no box came up, the timer is still running here and shown keeps its initial value.
        user_.stop();
        return seen_;
    }

private:
    QWidget* Widget(ControlHandle control) { return dialog_.Window().Control(control); }

    // Declared before the timer because its constructor makes the QApplication; the timer is also
    // destroyed before the dialog its handler uses.
    DialogHarness dialog_;
    QTimer user_;
    int ticksOpen_ = 0;
    SeenBox seen_;
};

}  // namespace

std::unique_ptr<ServicesRig> MakeQtServicesRig() { return std::make_unique<QtServicesRig>(); }
