/*
 * Checks how the dialog ends: by Enter or Esc depending on the focus, by closing the window, and
 * through a full run of the application object. Modal windows block the code that opens them, so
 * whatever answers them is a timer set up beforehand, which fires inside their event loop. The key
 * and close tests use ModalAnswerer for this, the application test a timer of its own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>

#include "DialogHarness.h"
#include "ModalAnswerer.h"
#include "app/qt/CUpdateApp.h"

namespace {

enum class Focus { UpdateButton, WiredRadio };
// Open means the dialog is still showing; the other two are compared with QDialog's result codes.
enum class Ends { Open, Accepted, Rejected };

struct KeyCase {
    const char* name;
    Focus focus;
    Qt::Key key;
    Ends ends;
    bool updateRequested;  // the file dialog came up
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeys, EnterAndEscEndTheDialogOrClickTheFocusedButton)
{
    const KeyCase& c = GetParam();
    DialogHarness dialog;
    dialog.Start();
    ModalAnswerer user;
    // Armed before the key press, because the file dialog runs inside it; nullopt cancels the
    // dialog, so no update begins.
    user.AnswerFileDialog(std::nullopt);
    QWidget* target = c.focus == Focus::UpdateButton ? static_cast<QWidget*>(dialog.UpdateButton())
                                                     : static_cast<QWidget*>(dialog.Wired());
    target->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(target, c.key);

    EXPECT_EQ(user.FileDialogs().size(), c.updateRequested ? 1u : 0u);
    EXPECT_EQ(dialog.Window().isVisible(), c.ends == Ends::Open);
    // The result says something only once the dialog has ended.
    if (c.ends != Ends::Open) {
        EXPECT_EQ(dialog.Window().result(), c.ends == Ends::Accepted ? QDialog::Accepted : QDialog::Rejected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    ::testing::Values(KeyCase{"EnterOnButton", Focus::UpdateButton, Qt::Key_Return, Ends::Open, true},
                      KeyCase{"KeypadEnterOnButton", Focus::UpdateButton, Qt::Key_Enter, Ends::Open, true},
                      KeyCase{"EnterOnRadio", Focus::WiredRadio, Qt::Key_Return, Ends::Accepted, false},
                      KeyCase{"EscOnButton", Focus::UpdateButton, Qt::Key_Escape, Ends::Rejected, false},
                      KeyCase{"EscOnRadio", Focus::WiredRadio, Qt::Key_Escape, Ends::Rejected, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Closing during an update (the question answered with OK) lets go of the
// running worker: StrayKeysDuringUpdateTest's CloseDuringUpdate.OkStops.
TEST(DialogClose, ClosesWithoutAskingWhenNoUpdateRuns)
{
    DialogHarness dialog;
    dialog.Start();
    ModalAnswerer user;

    // QDialog treats a close as a rejection, hence the Rejected result below.
    dialog.Window().close();

    EXPECT_FALSE(dialog.Window().isVisible());
    EXPECT_EQ(dialog.Window().result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Logic().Phase(), DialogPhase::Closing);
    EXPECT_TRUE(user.Boxes().empty()) << "no question";
}

TEST(Application, RunsTheDialogOnTheEmulatorAndAnswersFalseWhenItEnds)
{
    // No harness is used here, and the timer and the widgets need a QApplication first.
    EnsureApplication();
    UseLocale("en_US.UTF-8");
    // Set before InitInstance(), which runs the whole dialog before it returns.
    setenv("CORVANE_HID", "emulator", 1);
    unsetenv("CORVANE_SCENARIO");
    QString title;
    bool buttonEnabled = false;
    QTimer user;
    // Ticks do nothing until the dialog is up. The title and button state are read before Esc,
    // since the window may be gone afterwards. The timer is declared after the variables it writes
    // to, so it is destroyed before them.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (window == nullptr) return;
        title = window->windowTitle();
        buttonEnabled = window->findChild<QPushButton*>()->isEnabled();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    user.start(5);

    CUpdateApp app;
    // Blocks until the timer's Esc ends the dialog; 0 is the false answer.
    EXPECT_EQ(app.InitInstance(), 0);
    EXPECT_EQ(title, QString("Corvane Keyboard Update v1.00"));
    EXPECT_TRUE(buttonEnabled) << "the emulated keyboard is on its cable";
}

}  // namespace
