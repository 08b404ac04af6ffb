// The Win32 window with the keyboard alone, through the dialog manager:
// the tab stops are the update button and the checked route radio, the
// arrows move between the radios and choose one, Alt with a letter presses
// its control.
#include <gtest/gtest.h>

#include "tests/win32ui/DialogHost.h"

namespace {

bool Checked(HWND radio) { return ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// One key as the dialog's loop hands it to the dialog manager.
void Key(DialogHost& host, UINT message, WPARAM key)
{
    MSG msg{::GetFocus(), message, key, 0, 0, {}};
    ::IsDialogMessageW(host.Window(), &msg);
    host.PumpMessages();
}

TEST(TabOrder, TheButtonAndTheCheckedRadioAreTheStops)
{
    DialogHost host;
    ASSERT_NE(host.Window(), nullptr);
    const HWND update = host.Item(IDC_UPDATE), wired = host.Item(IDC_WIRED), wireless = host.Item(IDC_WIRELESS);
    host.Services().CheckRadio(IDC_WIRED);
    ASSERT_TRUE(host.PumpUntil([&] { return Checked(wired); }));

    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, FALSE), wired);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), wired, FALSE), update);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, TRUE), wired);
    EXPECT_EQ(::GetNextDlgGroupItem(host.Window(), wired, FALSE), wireless);
    EXPECT_EQ(::GetNextDlgGroupItem(host.Window(), wireless, FALSE), wired);

    host.Services().CheckRadio(IDC_WIRELESS);
    ASSERT_TRUE(host.PumpUntil([&] { return Checked(wireless); }));
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, FALSE), wireless);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), wireless, TRUE), update);
}

TEST(TabOrder, ArrowsChooseTheOtherRouteAndAltPressesByLetter)
{
    DialogHost host;
    ASSERT_NE(host.Window(), nullptr);
    const HWND wired = host.Item(IDC_WIRED), wireless = host.Item(IDC_WIRELESS);
    host.Services().SetControlText(IDC_UPDATE, "USB Update");
    host.Services().SetControlText(IDC_WIRED, "Update the keyboard/dongle over wired");
    host.Services().SetControlText(IDC_WIRELESS, "Update the keyboard wirelessly");
    host.Services().CheckRadio(IDC_WIRED);
    ASSERT_TRUE(host.PumpUntil([&] { return Checked(wired); }));
    EXPECT_EQ(TextOf(host.Item(IDC_UPDATE)), "&USB Update");
    EXPECT_EQ(TextOf(wired), "Update the keyboard/dongle over &wired");
    EXPECT_EQ(TextOf(wireless), "Update the keyboard wire&lessly");

    ::ShowWindow(host.Window(), SW_SHOW);
    ::SetForegroundWindow(host.Window());
    ::SetFocus(wired);
    const int clicks = host.ClicksHandled();
    Key(host, WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(::GetFocus(), wireless);
    EXPECT_TRUE(Checked(wireless));
    EXPECT_FALSE(Checked(wired));
    EXPECT_GT(host.ClicksHandled(), clicks) << "the route handler hears the choice";

    Key(host, WM_SYSCHAR, 'w');
    EXPECT_EQ(::GetFocus(), wired);
    EXPECT_TRUE(Checked(wired));
}

}  // namespace

namespace {

int WidthOf(HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    return rect.right - rect.left;
}

// The catalogue's offer: while its button has a text it stands beside the
// update button (which keeps the left half of its place) and is the next
// tab stop; without a text it is gone and the update button whole again.
TEST(TabOrder, TheOfferStandsBesideTheUpdateButtonWhileItHasAText)
{
    DialogHost host;
    ASSERT_NE(host.Window(), nullptr);
    const HWND update = host.Item(IDC_UPDATE), offered = host.Item(IDC_UPDATE_OFFERED), wired = host.Item(IDC_WIRED);
    ASSERT_NE(offered, nullptr);
    host.Services().CheckRadio(IDC_WIRED);
    ASSERT_TRUE(host.PumpUntil([&] { return Checked(wired); }));
    EXPECT_FALSE(::IsWindowVisible(offered));
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, FALSE), wired) << "hidden: no tab stop";
    const int whole = WidthOf(update);

    host.Services().SetControlText(IDC_UPDATE_OFFERED, "Update to 1.07");
    ASSERT_TRUE(host.PumpUntil([&] { return ::IsWindowVisible(offered) != FALSE; }));
    EXPECT_EQ(TextOf(offered), "Update to 1.07");
    EXPECT_EQ(WidthOf(update), WidthOf(offered));
    EXPECT_LT(WidthOf(update), whole);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, FALSE), offered);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), offered, FALSE), wired);

    host.Services().SetControlText(IDC_UPDATE_OFFERED, "");
    ASSERT_TRUE(host.PumpUntil([&] { return !::IsWindowVisible(offered); }));
    EXPECT_EQ(WidthOf(update), whole);
    EXPECT_EQ(::GetNextDlgTabItem(host.Window(), update, FALSE), wired);
}

}  // namespace
