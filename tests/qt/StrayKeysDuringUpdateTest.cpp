// A stray key or a click on the close box while the firmware is written must
// not abandon a half-written keyboard: the real window, a real update.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <ostream>

#include "DialogHarness.h"
#include "ModalAnswerer.h"
#include "tests/support/FirmwareFiles.h"
#include "texts/TextTable.h"

namespace {

// Slow enough that the test's keys land while blocks are written: a USB
// frame of 20 emulated ms, with emulated time a hundred times faster.
Scenario WritingScenario()
{
    Scenario scenario;
    scenario.timeScale = 0.01;
    // Each report costs 20,000 emulated us, which the time scale of 0.01 turns into about 0.2 ms
    // of real time.
    scenario.latencyUsPerReport = 20000;
    return scenario;
}

// The window with an update under way: the file chosen, confirmed, and the
// bar moved past 0.
struct UpdateUnderWay {
    // Returns right after the click, with the update not yet seen to run: a test calls Writing()
    // or waits for the phase itself. The locale is set before Start() because tests compare
    // English texts, and the answers are queued before the click because the dialogs it leads to
    // take them in order.
    explicit UpdateUnderWay(std::deque<ModalAnswerer::Answer> answers)
        : image(PatternImage(8 * 4096, 11)),
          file(WriteFirmwareFile(folder, "stray.dat", 101, 0x7A11, image)),
          dialog(WritingScenario())
    {
        UseLocale("en_US.UTF-8");
        dialog.Start();
        // EXPECT rather than ASSERT: googletest's fatal assertions return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
        user.AnswerFileDialog(file);
        user.AnswerBoxes(std::move(answers));
        dialog.UpdateButton()->click();
    }

    // True only while blocks are still being written. The wait also stops when the update has
    // ended, so an early failure is reported at once instead of after the full timeout; the last
    // running() then turns that case into false.
    bool Writing()
    {
        const auto running = [&] { return (dialog.Logic().Phase() == DialogPhase::Updating); };
        const auto ended = [&] {
            const UpdateOutcome outcome = dialog.Logic().Outcome();
            return outcome != UpdateOutcome::None && outcome != UpdateOutcome::Running;
        };
        return PumpUntil([&] { return (running() && dialog.Progress()->value() > 0) || ended(); }) && running();
    }

    // A failed ASSERT here leaves only this helper, and the calling test goes on to its own
    // checks. The outcome is awaited first because after a close the dialog no longer holds the
    // worker's handle.
    void WaitForEnd()
    {
        ASSERT_TRUE(PumpUntil([&] {
            const UpdateOutcome outcome = dialog.Logic().Outcome();
            return outcome != UpdateOutcome::None && outcome != UpdateOutcome::Running;
        }));
        dialog.Services().WaitForThread(dialog.Logic().Worker());
    }

    bool FlashHoldsImage()
    {
        const auto flash = dialog.Backend().Flash(EmulatedProduct::Keyboard);
        // The size is compared first so that std::equal cannot read past the end of a shorter
        // flash. Bytes beyond the image are ignored.
        return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
    }

    // The order of these members matters: the file's initialiser uses the folder and the image,
    // and destruction in reverse removes the window before the folder.
    const TempFolder folder;
    std::vector<std::uint8_t> image;
    std::string file;
    DialogHarness dialog;
    ModalAnswerer user;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
};

// googletest finds this by argument lookup and prints the case's name in its messages instead of
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class StrayKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StrayKey, DuringWritingDoesNothing)
{
    // The first Ok confirms the update, the second dismisses the result box.
    UpdateUnderWay update({ModalAnswerer::Answer::Ok, ModalAnswerer::Answer::Ok});
    ASSERT_TRUE(update.Writing());

    // A focused child may consume the key before the window sees it, so the key is sent to the
    // focused widget and then to the window directly. By default a QDialog rejects on Escape and
    // clicks its default button on Enter.
    QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &update.dialog.Window();
    QTest::keyClick(focused, GetParam().key);
    QTest::keyClick(&update.dialog.Window(), GetParam().key);

    EXPECT_TRUE(update.dialog.Window().isVisible()) << "the key closed the window during the update";
    update.WaitForEnd();
    EXPECT_EQ(update.dialog.Logic().Outcome(), UpdateOutcome::Succeeded);
    EXPECT_TRUE(update.FlashHoldsImage());
    EXPECT_TRUE(update.dialog.Window().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, StrayKey,
                         ::testing::Values(KeyCase{"Return", Qt::Key_Return}, KeyCase{"KeypadEnter", Qt::Key_Enter},
                                           KeyCase{"Escape", Qt::Key_Escape}),
                         [](const auto& param) { return std::string(param.param.name); });

// The confirmation answered with Enter and the key pressed once more, as a
// double Enter does: the second lands on the window while it writes.
TEST(StrayKey, ASecondEnterAfterTheConfirmationDoesNotEndTheWindow)
{
    UpdateUnderWay update({ModalAnswerer::Answer::Enter, ModalAnswerer::Answer::Ok});
    // Waits for the phase alone, not for the bar as Writing() does, so that the second Enter
    // arrives as early in the update as it can.
    ASSERT_TRUE(PumpUntil([&] { return update.dialog.Logic().Phase() == DialogPhase::Updating; }));
    QTest::keyClick(&update.dialog.Window(), Qt::Key_Return);

    update.WaitForEnd();
    EXPECT_TRUE(update.dialog.Window().isVisible());
    EXPECT_EQ(update.dialog.Logic().Outcome(), UpdateOutcome::Succeeded);
    EXPECT_TRUE(update.FlashHoldsImage());
}

struct CloseCase {
    const char* name;
    ModalAnswerer::Answer answer;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseDuringUpdate : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringUpdate, AsksFirstAndKeepsUpdatingUnlessTheUserSaysStop)
{
    const CloseCase& c = GetParam();
    // One answer each for the confirmation, the question at the close, and the result box of an
    // update that goes on.
    UpdateUnderWay update({ModalAnswerer::Answer::Ok, c.answer, ModalAnswerer::Answer::Ok});
    ASSERT_TRUE(update.Writing());

    update.dialog.Window().close();

    // No events are pumped after close(), so the question must have been asked and answered inside
    // that call. Box 0 is the confirmation, box 1 the question.
    ASSERT_GE(update.user.Boxes().size(), 2u);
    const auto& question = update.user.Boxes()[1];
    EXPECT_EQ(question.text.toStdString(), LoadText(0x0409, TextStopUpdateQuestion));
    EXPECT_EQ(question.title, QString("Corvane Keyboard Update v1.00"));
    EXPECT_EQ(question.parent, &update.dialog.Window());
    EXPECT_EQ(update.dialog.Window().isVisible(), !c.closes);
    if (c.closes) {
        EXPECT_EQ(update.dialog.Window().result(), QDialog::Rejected);
        EXPECT_EQ(update.dialog.Logic().Worker(), kNoThread) << "the worker's handle was let go at the close";
        // The worker goes on until the process ends, as after any close.
        update.WaitForEnd();
        // With the handle gone, the outcome that WaitForEnd() saw is what shows the writing is
        // over before the flash is read.
        EXPECT_TRUE(update.FlashHoldsImage()) << "the worker did not go on after the close";
        return;
    }
    update.WaitForEnd();
    EXPECT_EQ(update.dialog.Logic().Outcome(), UpdateOutcome::Succeeded);
    EXPECT_TRUE(update.FlashHoldsImage());
}

// Enter starts the update at the confirmation but must not stop it here: only an explicit Ok
// closes the window.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseDuringUpdate,
    ::testing::Values(CloseCase{"EnterKeepsUpdating", ModalAnswerer::Answer::Enter, false},
                      CloseCase{"CancelKeepsUpdating", ModalAnswerer::Answer::Cancel, false},
                      CloseCase{"ClosingTheQuestionKeepsUpdating", ModalAnswerer::Answer::CloseBox, false},
                      CloseCase{"OkStops", ModalAnswerer::Answer::Ok, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
