// WM_DEVICECHANGE reaches the dialog logic's OnDeviceChange: in the wired
// route arrivals, removals and "nodes changed" re-check the attached
// devices, once per burst of them; other codes change nothing, and the
// window answers TRUE.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <dbt.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hid/DeviceChangeSource.h"
#include "hid/HidBackend.h"
#include "protocol/Products.h"
#include "tests/support/ScriptedBackend.h"
#include "tests/win32ui/ShippedResources.h"
#include "ui/CUpdateDlg.h"
#include "app/win32/NoticeBurst.h"
#include "app/win32/ResourceIds.h"
#include "app/win32/UpdateDialog.h"
#include "app/win32/Win32WindowServices.h"

namespace {

// Devices that come and go while the dialog runs on another thread.
class PluggableBackend : public ScriptedBackend {
public:
    void Plug(std::vector<HidInterfaceInfo> present)
    {
        std::lock_guard lock(mutex_);
        present_ = std::move(present);
    }
    std::vector<HidInterfaceInfo> Enumerate() override
    {
        std::lock_guard lock(mutex_);
        ++enumerations_;
        return present_;
    }
    // How many times the devices were listed: each device check lists them.
    int Enumerations()
    {
        std::lock_guard lock(mutex_);
        return enumerations_;
    }

private:
    int enumerations_ = 0;
    std::mutex mutex_;
    std::vector<HidInterfaceInfo> present_;
};

const HidInterfaceInfo Keyboard{"\\\\?\\hid#vid_4b3d&pid_7a11&mi_02#1", VendorId, KeyboardPid, 2};
const HidInterfaceInfo Dongle{"\\\\?\\hid#vid_4b3d&pid_7a17&mi_02#1", VendorId, DonglePid, 2};

HWND WaitForDialogOf(DWORD thread)
{
    for (int tries = 0; tries < 1000; ++tries) {
        HWND found = nullptr;
        ::EnumThreadWindows(
            thread,
            [](HWND window, LPARAM data) -> BOOL {
                if (!::IsWindowVisible(window)) return TRUE;
                *reinterpret_cast<HWND*>(data) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) return found;
        ::Sleep(10);
    }
    return nullptr;
}

// Long enough for a burst's device check to have run, or not.
void WaitPastTheQuietTime() { ::Sleep(NoticeBurst::QuietMs * 3); }

// The update button's state once it is `expected`, or after 5 s.
bool ButtonBecomes(HWND button, bool expected)
{
    for (int tries = 0; tries < 500 && (::IsWindowEnabled(button) != 0) != expected; ++tries) ::Sleep(10);
    return ::IsWindowEnabled(button) != 0;
}

TEST(DeviceChangeTest, DeviceNoticesReachTheWiredCheckAndAreAnsweredTrue)
{
    PluggableBackend devices;
    Win32WindowServices services;
    CUpdateDlg logic(services, devices);
    NoDeviceChanges noOtherNotices;  // only WM_DEVICECHANGE
    UpdateDialog window(logic, services, noOtherNotices, ShippedResources());

    struct Step {
        std::vector<HidInterfaceInfo> present;
        WPARAM code;
        bool enabledAfter;
    };
    const Step steps[] = {
        {{Keyboard}, DBT_DEVICEARRIVAL, true},
        {{}, DBT_DEVICEREMOVECOMPLETE, false},
        {{Dongle}, DBT_DEVNODES_CHANGED, true},
        {{}, DBT_CONFIGCHANGED, true},  // not a device's arrival or removal: no re-check
        {{}, DBT_DEVICEREMOVECOMPLETE | 0x10000, false},  // only the low 16 bits count
    };
    bool startedDisabled = false;
    std::vector<LRESULT> answers;
    std::vector<bool> enabled, checked;
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread system([&] {
        const HWND dialog = WaitForDialogOf(uiThread);
        if (dialog == nullptr) return;
        const HWND button = ::GetDlgItem(dialog, IDC_UPDATE);
        startedDisabled = !::IsWindowEnabled(button);
        for (const Step& step : steps) {
            devices.Plug(step.present);
            const int before = devices.Enumerations();
            answers.push_back(::SendMessageW(dialog, WM_DEVICECHANGE, step.code, 0));
            enabled.push_back(ButtonBecomes(button, step.enabledAfter));
            // A check shows in the button; a notice that should run none is given time to.
            if (step.code == DBT_CONFIGCHANGED) WaitPastTheQuietTime();
            checked.push_back(devices.Enumerations() != before);
        }
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR result = window.DoModal();
    system.join();

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(startedDisabled) << "nothing attached at start";
    ASSERT_EQ(enabled.size(), std::size(steps));
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i], TRUE);
        EXPECT_EQ(enabled[i], steps[i].enabledAfter);
        EXPECT_EQ(checked[i], steps[i].code != DBT_CONFIGCHANGED);
    }
}

// A keyboard with several interfaces and collections arrives as one notice
// per interface and one for the device nodes: the devices are checked once
// for the whole burst, as for a single notice.
TEST(DeviceChangeTest, ABurstOfNoticesRunsOneDeviceCheck)
{
    PluggableBackend devices;
    Win32WindowServices services;
    CUpdateDlg logic(services, devices);
    NoDeviceChanges noOtherNotices;  // only WM_DEVICECHANGE
    UpdateDialog window(logic, services, noOtherNotices, ShippedResources());

    int singleCheck = -1, burstChecks = -1;
    std::vector<LRESULT> answers;
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread system([&] {
        const HWND dialog = WaitForDialogOf(uiThread);
        if (dialog == nullptr) return;
        devices.Plug({Keyboard});
        int before = devices.Enumerations();
        ::SendMessageW(dialog, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
        WaitPastTheQuietTime();
        singleCheck = devices.Enumerations() - before;

        const WPARAM burst[] = {DBT_DEVICEARRIVAL, DBT_DEVICEARRIVAL, DBT_DEVICEARRIVAL, DBT_DEVNODES_CHANGED};
        // A burst is notices closer together than the quiet time; a sender
        // held up longer than that (a loaded machine) sends it again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            before = devices.Enumerations();
            answers.clear();
            const auto start = std::chrono::steady_clock::now();
            for (const WPARAM code : burst) answers.push_back(::SendMessageW(dialog, WM_DEVICECHANGE, code, 0));
            const auto took = std::chrono::steady_clock::now() - start;
            WaitPastTheQuietTime();
            burstChecks = devices.Enumerations() - before;
            if (took < std::chrono::milliseconds(NoticeBurst::QuietMs / 2)) break;
        }
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    window.DoModal();
    system.join();

    ASSERT_GT(singleCheck, 0);
    EXPECT_EQ(burstChecks, singleCheck);
    EXPECT_EQ(answers, std::vector<LRESULT>(4, TRUE));
}

}  // namespace
