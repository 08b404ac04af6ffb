// A stray Enter or Esc, or the close box, while the firmware is written must
// not abandon a half-written keyboard: the real window from template 102 run
// modally on this thread, a real update of the emulated keyboard, and a
// "user" thread that presses keys and answers the real message boxes.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/ResourceIds.h"
#include "app/win32/UpdateDialog.h"
#include "app/win32/Win32WindowServices.h"
#include "emulator/EmulatorBackend.h"
#include "records/ForwardingServices.h"
#include "system/win32/WideText.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/win32ui/ShippedResources.h"
#include "texts/TextTable.h"
#include "ui/CUpdateDlg.h"

namespace {

// Slow enough that the user thread's keys and the close question all land
// while blocks are written: a USB frame of 20 emulated ms, emulated time
// ten times faster than real.
Scenario WritingScenario()
{
    Scenario scenario;
    scenario.timeScale = 0.1;
    scenario.latencyUsPerReport = 20000;
    return scenario;
}

// The file is chosen without the file dialog: picking it is not what this
// test is about, and every box after it is the real one.
class ChosenFile : public ForwardingServices {
public:
    ChosenFile(WindowServices& inner, std::string file) : ForwardingServices(inner), file_(std::move(file)) {}
    bool OpenFileDialog(const void*, const std::string&, const std::string&, const std::string&, const std::string&,
                        std::string& path) override
    {
        path = file_;
        return true;
    }

private:
    std::string file_;
};

// A message box as the user thread saw it on the screen.
struct SeenBox {
    std::string text;
    std::string caption;
    int defaultButton = 0;  // the button drawn as the default, 0 when none is
    int focusedButton = 0;  // the control that has the focus
};

std::string TextOfWindow(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000, &length);
    return Utf8FromWide(std::wstring(text, length));
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The user, on a thread of its own: finds the windows of the UI thread,
// presses keys on them as the keyboard would (a key message that the
// modal loop's IsDialogMessage turns into a command) and reads what the
// boxes show.
class User {
public:
    explicit User(DWORD uiThread) : uiThread_(uiThread) {}

    HWND MainWindow() { return Find([](HWND window) { return ::GetWindow(window, GW_OWNER) == nullptr; }); }
    HWND Box(HWND main)
    {
        return Find([main](HWND window) { return window != main && ::GetWindow(window, GW_OWNER) == main; });
    }

    static void Press(HWND window, WPARAM key)
    {
        ::PostMessageW(window, WM_KEYDOWN, key, 1);
        ::PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    }

    static SeenBox Read(HWND box)
    {
        SeenBox seen;
        seen.caption = TextOfWindow(box);
        // A message box's text is the static control 0xFFFF.
        for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if ((::GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF) seen.text = TextOfWindow(child);
        }
        // The default button as the user sees it: drawn as the default,
        // and holding the focus that Enter acts on.
        for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if ((::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultButton = ::GetDlgCtrlID(child);
        }
        GUITHREADINFO focus{};
        focus.cbSize = sizeof focus;
        if (::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &focus) && focus.hwndFocus != nullptr)
            seen.focusedButton = ::GetDlgCtrlID(focus.hwndFocus);
        return seen;
    }

    // Waits for a box over `main`, remembers it, and presses Enter on it.
    bool AnswerNextBoxWithEnter(HWND main, std::vector<SeenBox>& seen)
    {
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = Box(main)) != nullptr; })) return false;
        seen.push_back(Read(box));
        Press(box, VK_RETURN);
        return WaitFor([&] { return !::IsWindow(box); });
    }

    static int ProgressOf(HWND main)
    {
        DWORD_PTR position = 0;
        ::SendMessageTimeoutW(::GetDlgItem(main, IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_BLOCK, 2000, &position);
        return static_cast<int>(position);
    }

    // Calls `act` for each dialog window and box the UI thread shows.
    template <typename Act>
    void ForEach(Act act)
    {
        Find([&](HWND window) {
            act(window);
            return false;
        });
    }

private:
    template <typename Match>
    HWND Find(Match match)
    {
        struct Search {
            Match* match;
            HWND found;
        } search{&match, nullptr};
        ::EnumThreadWindows(
            uiThread_,
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                if (!::IsWindowVisible(window) || std::wstring(name) != L"#32770" || !(*s->match)(window))
                    return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    DWORD uiThread_;
};

// One stray input during the writing, sent to the main window.
struct StrayCase {
    const char* name;
    std::function<void(HWND main)> send;
    bool asksToStop;  // the close box's question comes up
};

void PrintTo(const StrayCase& c, std::ostream* out) { *out << c.name; }

// What the user thread saw, for the test's thread to check.
struct Observed {
    bool windowShown = false;
    bool confirmed = false;
    bool writingWhenSent = false;
    bool runningAfterStrayInput = false;  // the stray input landed during the update, not after it
    bool windowAfterUpdate = false;       // the window was still there when the update ended
    std::vector<SeenBox> boxes;
};

class StrayInput : public ::testing::TestWithParam<StrayCase> {
protected:
    StrayInput()
        : image(PatternImage(8 * 4096, 23)),
          file(WriteFirmwareFile(folder, "stray.dat", 101, 0x7A11, image)),
          emulator(WritingScenario()),
          chosen(services, file),
          logic(chosen, emulator),
          window(logic, services, emulator, ShippedResources())
    {
    }

    ~StrayInput() override
    {
        logic.WaitForUpdate();
        logic.OnDestroy();
        logic.OnClose();
    }

    bool FlashHoldsImage()
    {
        const auto flash = emulator.Flash(EmulatedProduct::Keyboard);
        return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
    }

    bool UpdateEnded()
    {
        const UpdateOutcome outcome = logic.Outcome();
        return outcome != UpdateOutcome::None && outcome != UpdateOutcome::Running;
    }

    // The user's part: the update started and confirmed, the stray input
    // sent while blocks are written (answering the close question with
    // Enter, its default), the end's box answered, then the window closed.
    void Act(const StrayCase& c, User& user, Observed& seen)
    {
        HWND main = nullptr;
        seen.windowShown = WaitFor([&] { return (main = user.MainWindow()) != nullptr; });
        if (!seen.windowShown) return;
        HWND button = ::GetDlgItem(main, IDC_UPDATE);
        if (!WaitFor([&] { return ::IsWindowEnabled(button) != FALSE; })) return;
        ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_UPDATE, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        seen.confirmed = user.AnswerNextBoxWithEnter(main, seen.boxes);
        if (!seen.confirmed) return;

        seen.writingWhenSent = WaitFor([&] { return User::ProgressOf(main) > 0 || UpdateEnded(); }) && !UpdateEnded();
        c.send(main);
        if (c.asksToStop) user.AnswerNextBoxWithEnter(main, seen.boxes);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time for a wrongly taken key to end the window
        seen.runningAfterStrayInput = !UpdateEnded();

        if (!WaitFor([&] { return UpdateEnded() || user.Box(main) != nullptr || !::IsWindow(main); })) return;
        seen.windowAfterUpdate = ::IsWindow(main) != FALSE;
        if (!seen.windowAfterUpdate) return;
        if (user.Box(main) != nullptr) user.AnswerNextBoxWithEnter(main, seen.boxes);  // the update's end
        WaitFor([&] { return UpdateEnded(); });
    }

    // Whatever happened, every window and box ends, until the test's thread
    // says it is done: the test never hangs in DoModal, nor on a box the
    // update shows after a stray input ended the window.
    static void CloseEverything(User& user, const std::atomic<bool>& done)
    {
        while (!done.load()) {
            user.ForEach([](HWND window) { ::PostMessageW(window, WM_CLOSE, 0, 0); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // After the window has ended, a worker that goes on still asks this
    // thread for its boxes (as a window taken away mid-update leaves it):
    // their requests are run here until the update has ended.
    bool RunUntilTheUpdateEnds()
    {
        const ULONGLONG end = ::GetTickCount64() + 60'000;
        while (!UpdateEnded()) {
            if (::GetTickCount64() > end) return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            services.RunPostedChanges();
            services.RunPostedWork();
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        return true;
    }

    const TempFolder folder;
    std::vector<std::uint8_t> image;
    std::string file;
    EmulatorBackend emulator;
    Win32WindowServices services;
    ChosenFile chosen;
    CUpdateDlg logic;
    UpdateDialog window;
};

TEST_P(StrayInput, DuringWritingLeavesTheWindowAndTheUpdateGoesOn)
{
    const StrayCase& c = GetParam();
    Observed seen;
    User user(::GetCurrentThreadId());
    std::atomic<bool> done{false};
    std::thread acting([&] {
        Act(c, user, seen);
        CloseEverything(user, done);
    });
    const INT_PTR ended = window.DoModal();
    const bool updateEnded = RunUntilTheUpdateEnds();
    done = true;
    acting.join();
    ASSERT_TRUE(updateEnded) << "the update did not end";

    ASSERT_TRUE(seen.windowShown);
    ASSERT_TRUE(seen.confirmed) << "no confirmation box came up";
    ASSERT_TRUE(seen.writingWhenSent) << "the update ended before the stray input could be sent";
    EXPECT_TRUE(seen.runningAfterStrayInput);
    EXPECT_TRUE(seen.windowAfterUpdate) << "the stray input ended the window during the update";
    EXPECT_EQ(ended, IDCANCEL) << "the window ends by the test's own close, after the update";
    EXPECT_EQ(logic.Outcome(), UpdateOutcome::Succeeded);
    EXPECT_TRUE(FlashHoldsImage());

    const std::uint16_t language = services.UserUiLanguage();
    const std::string question = LoadText(language, TextStopUpdateQuestion);
    const auto asked = std::count_if(seen.boxes.begin(), seen.boxes.end(),
                                     [&](const SeenBox& box) { return box.text == question; });
    if (!c.asksToStop) {
        EXPECT_EQ(asked, 0) << "a key asked the close box's question";
        return;
    }
    ASSERT_EQ(asked, 1) << "the close box did not ask first";
    const SeenBox& box = *std::find_if(seen.boxes.begin(), seen.boxes.end(),
                                       [&](const SeenBox& b) { return b.text == question; });
    EXPECT_EQ(box.defaultButton, IDCANCEL) << "the question's default answer must keep the update going";
    EXPECT_EQ(box.focusedButton, IDCANCEL);
    EXPECT_EQ(box.caption, LoadText(language, TextTitle));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StrayInput,
    ::testing::Values(StrayCase{"EnterKey", [](HWND main) { User::Press(main, VK_RETURN); }, false},
                      StrayCase{"EscapeKey", [](HWND main) { User::Press(main, VK_ESCAPE); }, false},
                      StrayCase{"TwoEntersAndAnEsc",
                                [](HWND main) {
                                    User::Press(main, VK_RETURN);
                                    User::Press(main, VK_RETURN);
                                    User::Press(main, VK_ESCAPE);
                                },
                                false},
                      StrayCase{"CommandOk", [](HWND main) { ::PostMessageW(main, WM_COMMAND, IDOK, 0); }, false},
                      StrayCase{"CommandCancel", [](HWND main) { ::PostMessageW(main, WM_COMMAND, IDCANCEL, 0); },
                                false},
                      StrayCase{"CloseMessage", [](HWND main) { ::PostMessageW(main, WM_CLOSE, 0, 0); }, true},
                      StrayCase{"CloseBox", [](HWND main) { ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); },
                                true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
