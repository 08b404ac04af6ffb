/*
 * Runs a real dialog on the test's thread while a second thread plays the user and answers its
 * message boxes. State queries and pumping go straight to the dialog host. AnswerNextBox starts
 * the user thread, which polls for a box, records what it shows and posts the answer; BoxSeen
 * joins that thread and returns the record. AnswerNextBox has to come before the code that raises
 * the box, since a modal box holds its own thread until it is answered.
 */
#include "tests/win32ui/Win32ServicesRig.h"

#include "app/win32/WindowsHeaders.h"

#include <commctrl.h>
#include <thread>

#include "system/win32/WideText.h"
#include "tests/win32ui/DialogHost.h"

namespace {

// Searches the top-level windows, because a message box is owned by the dialog and is not its
// child. Hidden windows are skipped, and null means no box is up yet.
HWND FindBoxOwnedBy(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{owner};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetWindow(window, GW_OWNER) != s->owner || !::IsWindowVisible(window)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A window of another thread: WM_GETTEXT is sent, GetWindowText would not.
std::string TextOfOtherThread(HWND window)
{
    // Room for 511 characters and the terminator; longer text is cut.
    wchar_t text[512] = {};
    ::SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return Utf8FromWide(text);
}

// The boxes are the UI thread's; the user watches from a thread of their
// own, reads the box and presses one of its buttons or closes it.
class Win32ServicesRig : public ServicesRig {
public:
    ~Win32ServicesRig() override
    {
        // Destroying a joinable std::thread ends the program, and the thread still writes to
        // seen_, so it is joined before the members go.
        if (user_.joinable()) user_.join();
    }

    WindowServices& Services() override { return host_.Services(); }
    const void* BoxOwner() override { return host_.Window(); }
    std::string ProgramName() override { return "win32ui_tests"; }

    bool PumpUntil(const std::function<bool()>& done) override { return host_.PumpUntil(done); }
    void PumpPending() override { host_.PumpMessages(); }

    bool Enabled(ControlHandle control) override { return ::IsWindowEnabled(host_.Item(control)) != 0; }
    bool Visible(ControlHandle control) override { return ::IsWindowVisible(host_.Item(control)) != 0; }
    bool Checked(ControlHandle control) override
    {
        return ::SendMessageW(host_.Item(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::string Text(ControlHandle control) override { return TextOf(host_.Item(control)); }
    int ProgressPos(ControlHandle control) override
    {
        return static_cast<int>(::SendMessageW(host_.Item(control), PBM_GETPOS, 0, 0));
    }

    void AnswerNextBox(Answer answer, std::function<bool()> workerWentOn) override
    {
        // An earlier user must finish first: it could still write seen_, and assigning over a
        // joinable thread terminates the program.
        if (user_.joinable()) user_.join();
        seen_ = SeenBox{};
        user_ = std::thread([this, answer, workerWentOn, owner = host_.Window()] {
            HWND box = nullptr;
            // 1000 tries with 10 ms sleeps give a box at least 10 seconds to appear. After that
            // the thread gives up and shown keeps its reset value.
            for (int tries = 0; tries < 1000 && box == nullptr; ++tries) {
                box = FindBoxOwnedBy(owner);
                if (box == nullptr) ::Sleep(10);
            }
            if (box == nullptr) return;
            ::Sleep(200);  // time for a worker that does not wait for the answer to go on
            seen_.shown = true;
            // Asked while the box is still unanswered, so a true result means the worker did not
            // wait. It runs on the user thread.
            seen_.workerWentOn = workerWentOn();
            seen_.ownedByDialog = ::GetWindow(box, GW_OWNER) == owner;
            seen_.hasCancel = ::GetDlgItem(box, IDCANCEL) != nullptr;
            seen_.caption = TextOfOtherThread(box);
            seen_.text = TextOfOtherThread(::GetDlgItem(box, 0xFFFF));
            // The answer is posted, not sent, so this thread can end without waiting for the box
            // to handle it.
            if (answer == Answer::CloseBox)
                ::PostMessageW(box, WM_CLOSE, 0, 0);
            else
                ::PostMessageW(::GetDlgItem(box, answer == Answer::Ok ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        });
    }
    SeenBox BoxSeen() override
    {
        // The join makes seen_ complete and readable here. If no box came, it blocks until the
        // polling runs out.
        if (user_.joinable()) user_.join();
        return seen_;
    }

private:
    DialogHost host_;
    std::thread user_;
    SeenBox seen_;  // written by the user's thread, read after joining it
};

}  // namespace

std::unique_ptr<ServicesRig> MakeWin32ServicesRig() { return std::make_unique<Win32ServicesRig>(); }
