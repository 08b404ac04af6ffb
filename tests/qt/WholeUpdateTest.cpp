/*
 * Drives the real window through whole updates against emulated devices, with scripted answers in
 * place of the user. The answers are queued before the click on the update button, since the file
 * dialog and the boxes take them as they open. PumpUntil then runs the event loop while the worker
 * writes, and the checks begin once the expected boxes have been shown and the dialog has left its
 * busy state. They compare what the user saw with what the emulated keyboard's flash holds, for an
 * update on each route and for a cancelled one.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QMessageBox>

#include "DialogHarness.h"
#include "ModalAnswerer.h"
#include "tests/support/FirmwareFiles.h"

namespace {

struct RouteCase {
    const char* name;
    bool wireless;
};

// Lets googletest name the route in its messages instead of dumping the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class WholeUpdate : public ::testing::TestWithParam<RouteCase> {};

// The user's whole way through the window: pick the file, confirm, watch
// the bar, read the result. The keyboard is the target in both routes.
TEST_P(WholeUpdate, ProgramsTheKeyboardThroughTheWindow)
{
    UseLocale("en_US.UTF-8");
    // 13,288 bytes: three full runs of 4096 and a last one of 1000, so a tail shorter than a block
    // is written too.
    const auto image = PatternImage(3 * 4096 + 1000, 7);
    const TempFolder folder;
    // The 101 given here is shown as 1.01 in the confirmation and read back as 101 from the
    // keyboard at the end.
    const auto file = WriteFirmwareFile(folder, std::string(GetParam().name) + ".dat", 101, 0x7A11, image);
    DialogHarness dialog;
    dialog.Start();
    // The wired route needs no click, as it is the one selected at the start. The wait below
    // covers both routes, since the button is enabled only once a device has been found.
    if (GetParam().wireless) dialog.Wireless()->click();
    ASSERT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));

    std::vector<int> positions;
    // Connected before the click so that no movement of the bar is missed.
    QObject::connect(dialog.Progress(), &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });
    ModalAnswerer user;
    user.AnswerFileDialog(file);
    user.AnswerBoxes({ModalAnswerer::Answer::Ok, ModalAnswerer::Answer::Ok});
    dialog.UpdateButton()->click();
    // The second box is the result. Its appearance alone does not show that the dialog is done, so
    // the phase must have left Updating as well.
    ASSERT_TRUE(PumpUntil([&] { return user.Boxes().size() == 2 && dialog.Logic().Phase() != DialogPhase::Updating; }));
    dialog.Services().WaitForThread(dialog.Logic().Worker());  // and what it queued at its end

    EXPECT_EQ(dialog.Logic().Outcome(), UpdateOutcome::Succeeded);
    ASSERT_EQ(user.FileDialogs().size(), 1u);
    EXPECT_EQ(user.FileDialogs()[0].nameFilters, QStringList{"File type(*.dat)"});
    EXPECT_EQ(user.FileDialogs()[0].directory, QDir::currentPath());
    EXPECT_EQ(user.FileDialogs()[0].parent, &dialog.Window());

    const auto& boxes = user.Boxes();
    // The two routes differ only in the last words of this text; the keyboard is named as the
    // target in both.
    EXPECT_EQ(boxes[0].text, QString("Firmware Version:  1.01 and current is 1.00 \nThis writes into the keyboard, ") +
                                 (GetParam().wireless ? "through the dongle.\n" : "on its USB cable.\n"));
    EXPECT_EQ(boxes[0].title, QString("Corvane Keyboard Update v1.00"));
    EXPECT_EQ(boxes[1].text, QString("Update succeeded.\n"));
    EXPECT_EQ(boxes[1].title, QString("qt_tests"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.parent, &dialog.Window());
        EXPECT_TRUE(box.captionFits) << box.title.toStdString();
    }

    const auto flash = dialog.Backend().Flash(EmulatedProduct::Keyboard);
    // Fatal, because the comparison below would read past the end of a flash shorter than the
    // image.
    ASSERT_GE(flash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin())) << "the keyboard's flash holds the image";
    EXPECT_EQ(dialog.Backend().Version(EmulatedProduct::Keyboard), 101u);

    // The worker's progress reached the bar, in order, up to full.
    ASSERT_FALSE(positions.empty());
    // Repeated values pass, a step backwards does not.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    // At least three values, so the bar cannot have jumped straight from its start to 100.
    EXPECT_GT(positions.size(), 2u);
    EXPECT_TRUE(dialog.UpdateButton()->isEnabled());
    EXPECT_TRUE(dialog.Wired()->isEnabled());
    EXPECT_TRUE(dialog.Wireless()->isEnabled());
    EXPECT_EQ(dialog.Wireless()->isChecked(), GetParam().wireless);
}

INSTANTIATE_TEST_SUITE_P(Routes, WholeUpdate,
                         ::testing::Values(RouteCase{"Wired", false}, RouteCase{"Wireless", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WholeUpdate, CancellingTheConfirmationLeavesTheKeyboardAlone)
{
    // The Chinese locale makes this test also check the translated file filter and confirmation.
    UseLocale("zh_CN.UTF-8");
    const TempFolder folder;
    const auto file = WriteFirmwareFile(folder, "cancelled.dat", 101, 0x7A11, PatternImage(4096, 3));
    DialogHarness dialog;
    dialog.Start();
    // The whole flash is kept, not just the image's length, so a stray write anywhere in it would
    // show.
    const auto before = dialog.Backend().Flash(EmulatedProduct::Keyboard);

    ModalAnswerer user;
    user.AnswerFileDialog(file);
    // The box is closed without pressing a button, which has to count as a refusal.
    user.AnswerBoxes({ModalAnswerer::Answer::CloseBox});
    dialog.UpdateButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return !user.Boxes().empty() && dialog.UpdateButton()->isEnabled(); }));

    ASSERT_EQ(user.FileDialogs().size(), 1u);
    EXPECT_EQ(user.FileDialogs()[0].nameFilters, QStringList{"固件文件(*.dat)"});
    ASSERT_EQ(user.Boxes().size(), 1u);
    EXPECT_EQ(user.Boxes()[0].text, QString("固件版本:  1.01 当前版本为 1.00 \n将写入：键盘（通过 USB 线）\n"));
    EXPECT_EQ(dialog.Logic().Outcome(), UpdateOutcome::Cancelled);
    // The refusal comes before the writing starts, so the dialog holds no worker.
    EXPECT_EQ(dialog.Logic().Worker(), kNoThread);
    EXPECT_EQ(dialog.Backend().Flash(EmulatedProduct::Keyboard), before);
    EXPECT_TRUE(dialog.UpdateButton()->isEnabled());
}

}  // namespace
