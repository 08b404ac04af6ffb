#include <gtest/gtest.h>

#include <ostream>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "DialogHarness.h"
#include "ModalAnswerer.h"

namespace {

QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

struct BoxCase {
    const char* name;
    MsgButtons buttons;
    std::optional<std::string> caption;
    ModalAnswerer::Answer user;
    QString title;
    int answer;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class WorkerMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(WorkerMessageBox, BlocksTheWorkerUntilTheUserAnswers)
{
    const BoxCase& c = GetParam();
    DialogHarness dialog;
    dialog.Start();
    std::atomic<int> answer{-1};
    const ThreadHandle worker = dialog.Services().StartThread([&] {
        answer = dialog.Services().MessageBox(&dialog.Logic(), "来自工作线程", c.caption, c.buttons);
    });

    // The box runs its own event loop: the user acts from a timer, after
    // the box has been open for a number of ticks.
    int ticksOpen = 0;
    int answerWhileOpen = 0;
    QWidget* parent = nullptr;
    QString title, text;
    bool hasCancel = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox();
        if (box == nullptr || ++ticksOpen < 20) return;
        user.stop();
        answerWhileOpen = answer.load();
        parent = box->parentWidget();
        title = box->windowTitle();
        text = box->text();
        hasCancel = box->button(QMessageBox::Cancel) != nullptr;
        if (c.user == ModalAnswerer::Answer::CloseBox) box->close();
        else box->button(c.user == ModalAnswerer::Answer::Ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    user.start(2);
    dialog.Services().WaitForThread(worker);
    dialog.Services().ReleaseThread(worker);

    EXPECT_EQ(answerWhileOpen, -1) << "the worker went on before the user answered";
    EXPECT_EQ(answer.load(), c.answer);
    EXPECT_EQ(parent, &dialog.Window());
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, QString("来自工作线程"));
    EXPECT_EQ(hasCancel, c.buttons == MsgButtons::OkCancel);
}

const std::string Title = "Corvane Keyboard Update v1.00";

INSTANTIATE_TEST_SUITE_P(
    Boxes, WorkerMessageBox,
    ::testing::Values(
        // Without a caption of its own a box shows the executable's name.
        BoxCase{"OkAnswered", MsgButtons::Ok, std::nullopt, ModalAnswerer::Answer::Ok, "qt_tests", IDOK},
        BoxCase{"OkClosed", MsgButtons::Ok, std::nullopt, ModalAnswerer::Answer::CloseBox, "qt_tests", IDCANCEL},
        BoxCase{"ConfirmOk", MsgButtons::OkCancel, Title, ModalAnswerer::Answer::Ok, Title.c_str(), IDOK},
        BoxCase{"ConfirmCancel", MsgButtons::OkCancel, Title, ModalAnswerer::Answer::Cancel, Title.c_str(), IDCANCEL},
        BoxCase{"ConfirmClosed", MsgButtons::OkCancel, Title, ModalAnswerer::Answer::CloseBox, Title.c_str(),
                IDCANCEL}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(UiThreadWait, ShowsABoxTheAwaitedThreadAsksFor)
{
    DialogHarness dialog;
    dialog.Start();
    ModalAnswerer user;
    std::atomic<int> answer{-1};
    const ThreadHandle worker = dialog.Services().StartThread(
        [&] { answer = dialog.Services().MessageBox(&dialog.Logic(), "wait", std::nullopt, MsgButtons::Ok); });

    // A wait that carried out nothing would never end: the thread waits for
    // the box, the box for the UI thread.
    dialog.Services().WaitForThread(worker);
    dialog.Services().ReleaseThread(worker);
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_EQ(user.Boxes().size(), 1u);
}

TEST(UiThreadWait, ReturnsWithEveryChangeTheThreadQueuedAlreadyShown)
{
    DialogHarness dialog;
    dialog.Start();
    const ThreadHandle worker = dialog.Services().StartThread([&] {
        for (int position = 1; position <= 50; ++position) dialog.Services().SetProgressPos(IDC_PROGRESS, position);
        dialog.Services().EnableControl(IDC_WIRED, 0);
    });
    dialog.Services().WaitForThread(worker);
    dialog.Services().ReleaseThread(worker);
    EXPECT_EQ(dialog.Progress()->value(), 50);
    EXPECT_FALSE(dialog.Wired()->isEnabled());
}

// The dialog logic changes controls and reads the radios while holding a
// lock the UI thread may be waiting for: none of that may wait for the UI.
TEST(ControlChanges, FromAnotherThreadNeverWaitForTheUiThread)
{
    DialogHarness dialog;
    dialog.Start();
    std::atomic<bool> done{false};
    std::atomic<int> wiredSeen{-1};
    const ThreadHandle worker = dialog.Services().StartThread([&] {
        dialog.Services().EnableControl(IDC_UPDATE, 0);
        dialog.Services().SetControlText(IDC_STEPS, "x");
        dialog.Services().HideControl(IDC_PROGRESS);
        dialog.Services().SetProgressPos(IDC_PROGRESS, 40);
        dialog.Services().CheckRadio(IDC_WIRELESS);
        wiredSeen = dialog.Services().RadioState(IDC_WIRED);
        done = true;
    });

    // The UI thread processes nothing meanwhile.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
    ASSERT_TRUE(done.load()) << "a control change waited for the UI thread";
    EXPECT_EQ(wiredSeen.load(), 1) << "the radio as shown, not as queued";
    EXPECT_TRUE(dialog.UpdateButton()->isEnabled()) << "widgets change on the UI thread only";

    dialog.Services().WaitForThread(worker);
    dialog.Services().ReleaseThread(worker);
    EXPECT_FALSE(dialog.UpdateButton()->isEnabled());
    EXPECT_EQ(dialog.Steps()->text(), QString("x"));
    EXPECT_TRUE(dialog.Progress()->isHidden());
    EXPECT_EQ(dialog.Progress()->value(), 40);
    EXPECT_TRUE(dialog.Wireless()->isChecked());
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRELESS), 1);
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRED), 0);
}

// The poll thread's last probe must not land after StopPolling: with the
// keyboard unlinked it would disable the button the wired route has just
// enabled for the keyboard on its cable.
TEST(StopPolling, NoLateChangeFromThePollThreadLandsAfterIt)
{
    Scenario scenario = FastScenario();
    scenario.keyboardLinked = false;
    DialogHarness dialog(scenario);
    dialog.Start();
    const std::uint32_t requestsBefore = dialog.Backend().Stats(EmulatedProduct::Dongle).requests;

    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        const std::uint32_t requests = dialog.Backend().Stats(EmulatedProduct::Dongle).requests;
        dialog.Wireless()->click();
        // The click's probe (made by the poll thread) and the poll's first
        // probe have asked the dongle, and their answer is shown.
        EXPECT_TRUE(PumpUntil([&] {
            return dialog.Backend().Stats(EmulatedProduct::Dongle).requests >= requests + 2 &&
                   !dialog.UpdateButton()->isEnabled();
        })) << "round " << round;
        dialog.Wired()->click();
        ASSERT_FALSE(dialog.Logic().Poll().HasThread());
        EXPECT_TRUE(dialog.UpdateButton()->isEnabled()) << "round " << round;
        QCoreApplication::processEvents();  // whatever is still queued lands now
        EXPECT_TRUE(dialog.UpdateButton()->isEnabled()) << "a late poll change in round " << round;
    }
    // Each round the click's probe and the poll's own first one asked the
    // dongle before the poll was stopped.
    EXPECT_GE(dialog.Backend().Stats(EmulatedProduct::Dongle).requests - requestsBefore, 2u * rounds);
}

}  // namespace
