// WM_DEVICECHANGE reaches the dialog logic's OnDeviceChange: in the wired
// route arrivals, removals and "nodes changed" re-check the attached
// devices, other codes change nothing, and the window answers TRUE.
#include <gtest/gtest.h>

#include "ui/win32/WindowsHeaders.h"

#include <dbt.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "hid/DeviceChangeSource.h"
#include "hid/HidBackend.h"
#include "protocol/Products.h"
#include "tests/support/ScriptedBackend.h"
#include "tests/win32ui/ShippedResources.h"
#include "ui/CUpdateDlg.h"
#include "ui/win32/ResourceIds.h"
#include "ui/win32/UpdateDialog.h"
#include "ui/win32/Win32WindowServices.h"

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
        return present_;
    }

private:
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

TEST(DeviceChangeTest, DeviceNoticesReachTheWiredCheckAndAreAnsweredTrue)
{
    ResetProcessState();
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
    std::vector<bool> enabled;
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread system([&] {
        const HWND dialog = WaitForDialogOf(uiThread);
        if (dialog == nullptr) return;
        const HWND button = ::GetDlgItem(dialog, IDC_UPDATE_BUTTON);
        startedDisabled = !::IsWindowEnabled(button);
        for (const Step& step : steps) {
            devices.Plug(step.present);
            answers.push_back(::SendMessageW(dialog, WM_DEVICECHANGE, step.code, 0));
            enabled.push_back(::IsWindowEnabled(button) != 0);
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
    }
}

}  // namespace
