// The dialog with the keyboard alone: Tab and Shift+Tab reach the update
// button and the checked route radio, the arrows move between the radios
// and choose the route, and Alt with each control's letter presses it, in
// both languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <ostream>

#include "DialogHarness.h"
#include "ModalAnswerer.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/TempFolder.h"
#include "texts/TextTable.h"

namespace {

// Presses `key` where the focus is, as the keyboard does.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

void Activate(DialogHarness& dialog)
{
    dialog.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog.Window()));
    dialog.UpdateButton()->setFocus(Qt::OtherFocusReason);
}

TEST(KeyboardOnly, TabReachesTheButtonAndTheCheckedRadioOnly)
{
    UseLocale("en_US.UTF-8");
    DialogHarness dialog;
    dialog.Start();
    Activate(dialog);

    const auto focusAfter = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Press(key, modifiers);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(focusAfter(Qt::Key_Tab), dialog.Wired());
    EXPECT_EQ(focusAfter(Qt::Key_Tab), dialog.UpdateButton());
    EXPECT_EQ(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), dialog.Wired());
    EXPECT_EQ(focusAfter(Qt::Key_Backtab, Qt::ShiftModifier), dialog.UpdateButton());

    // An arrow moves to the wireless radio and chooses that route.
    dialog.Wired()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focusAfter(Qt::Key_Right), dialog.Wireless());
    EXPECT_TRUE(dialog.Wireless()->isChecked());
    EXPECT_FALSE(dialog.Wired()->isChecked());
    EXPECT_EQ(dialog.Steps()->text().toStdString(), "1. Turn the mode switch to 2.4g position and connect the dongle.\n\n"
                                                    "2. Click on the \"Update\" button and select the file to proceed.");
    // Now the wireless radio is the group's stop.
    EXPECT_EQ(focusAfter(Qt::Key_Tab), dialog.UpdateButton());
    EXPECT_EQ(focusAfter(Qt::Key_Tab), dialog.Wireless());
    EXPECT_EQ(focusAfter(Qt::Key_Up), dialog.Wired());
    EXPECT_TRUE(dialog.Wired()->isChecked());
    EXPECT_EQ(focusAfter(Qt::Key_Down), dialog.Wireless());
    EXPECT_EQ(focusAfter(Qt::Key_Left), dialog.Wired());
    EXPECT_TRUE(dialog.Wired()->isChecked());
}

// Enter on the update button, the file, OK: while the update runs the
// controls are disabled and the focus is on the bar, which tells the stage
// (its description is the status line); at the end it is back on the button.
TEST(KeyboardOnly, DuringAnUpdateTheFocusIsOnTheBarThatTellsTheStage)
{
    UseLocale("en_US.UTF-8");
    const TempFolder folder;
    const auto file = WriteFirmwareFile(folder, "keys.dat", 101, 0x7A11, PatternImage(8 * 4096, 5));
    DialogHarness dialog;
    dialog.Start();
    Activate(dialog);
    ASSERT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
    QLabel* status = static_cast<QLabel*>(dialog.Window().Control(IDC_STATUS));

    ModalAnswerer user;
    user.AnswerFileDialog(file);
    Press(Qt::Key_Return);
    bool sawStage = false;
    ASSERT_TRUE(PumpUntil([&] {
        if (!dialog.UpdateButton()->isEnabled() && !status->text().isEmpty()) {
            sawStage = true;
            EXPECT_EQ(dialog.Window().focusWidget(), dialog.Progress());
            EXPECT_EQ(dialog.Progress()->accessibleDescription(), status->text());
            EXPECT_EQ(dialog.UpdateButton()->accessibleDescription().toStdString(),
                      "An update is running; wait for it to end.");
        }
        return user.Boxes().size() == 2 && dialog.UpdateButton()->isEnabled();
    }));
    EXPECT_TRUE(sawStage);
    EXPECT_EQ(user.Boxes()[1].text, QString("Update succeeded.\n"));
    EXPECT_EQ(dialog.Window().focusWidget(), dialog.UpdateButton());
    EXPECT_EQ(status->text(), QString()) << "the status line is cleared at the end";
}

class AccessKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(AccessKeys, AltWithTheLetterPressesEachControl)
{
    UseLocale(GetParam());
    DialogHarness dialog;
    dialog.Start();
    Activate(dialog);

    // A mnemonic presses its button for a moment, as a click would.
    Press(Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return dialog.Wireless()->isChecked(); }, std::chrono::seconds(5)));
    EXPECT_EQ(QApplication::focusWidget(), dialog.Wireless());
    Press(Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return dialog.Wired()->isChecked(); }, std::chrono::seconds(5)));
    EXPECT_EQ(QApplication::focusWidget(), dialog.Wired());

    ModalAnswerer user;
    user.AnswerFileDialog(std::nullopt);
    Press(Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return user.FileDialogs().size() == 1; }, std::chrono::seconds(5)))
        << "Alt+U runs the update request";
    EXPECT_TRUE(dialog.Window().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, AccessKeys, ::testing::Values("en_US.UTF-8", "zh_CN.UTF-8"),
                         [](const auto& param) { return std::string(param.param).substr(0, 2); });

}  // namespace
