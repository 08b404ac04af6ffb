// While an update runs, the focused bar tells the stage: its accessible
// description is the status line's text, set from the same value in the
// same step, before the line shows it, whichever thread reports the stage.
// Wine's annotation service is a stub: the description is watched through
// the services' call for it.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <string>
#include <thread>
#include <vector>

#include "system/win32/WideText.h"
#include "tests/win32ui/DialogHost.h"
#include "ui/DialogControls.h"

namespace {

struct Described {
    HWND control;
    std::string description;
    std::string lineWhenDescribed;  // the status line at that moment
};

TEST(BarDescription, FollowsTheStatusLineFromTheSameValueBeforeTheLineShowsIt)
{
    DialogHost host;
    ASSERT_NE(host.Window(), nullptr) << "template 102 from corvane-update.exe";
    std::vector<Described> described;
    const HWND status = host.Item(IDC_STATUS);
    host.Services().BarDescription().SetSetCall([&](HWND control, const std::wstring& text) {
        described.push_back({control, Utf8FromWide(text), TextOf(status)});
    });
    // The stages of an update's end as the worker reports them, then the
    // line cleared when the dialog is given back.
    const std::vector<std::string> lines = {"Writing: do not unplug the keyboard  97 %",
                                            "Verifying the firmware  56 %",
                                            "Restarting the keyboard  100 %", ""};
    std::thread worker([&] {
        for (const std::string& line : lines) host.Services().SetControlText(IDC_STATUS, line);
    });
    worker.join();
    ASSERT_TRUE(host.PumpUntil([&] { return described.size() == lines.size(); }));
    std::string before;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(described[i].control, host.Item(IDC_PROGRESS)) << i;
        EXPECT_EQ(described[i].description, lines[i]) << i;
        EXPECT_EQ(described[i].lineWhenDescribed, before) << "described before the line changed: " << i;
        before = lines[i];
    }
    EXPECT_EQ(TextOf(status), "");
}

}  // namespace
