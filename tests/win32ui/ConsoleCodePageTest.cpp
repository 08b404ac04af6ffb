// corvane-fw.exe switches the console it shares with the shell to UTF-8
// and hands it back with the shell's code pages, whichever way it ends.
// Wine gives a program a console with code pages of its own only on a
// display, hence here.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <string>

#include "tests/win32ui/ShippedResources.h"

namespace {

// A console of our own, with the shell's usual OEM code page.
class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole());
        ASSERT_TRUE(::SetConsoleOutputCP(437));
        ASSERT_TRUE(::SetConsoleCP(850));
    }
    void TearDown() override { ::FreeConsole(); }

    // Runs corvane-fw.exe in this console; its exit status.
    static DWORD RunTool(const std::wstring& arguments)
    {
        std::wstring line = L"\"" + ProgramDirectory() + L"corvane-fw.exe\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 0xFFFFFFFF;
        ::WaitForSingleObject(process.hProcess, 60000);
        DWORD status = 0xFFFFFFFF;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return status;
    }
};

TEST_F(OwnConsole, TheToolGivesTheConsoleItsCodePagesBackOnEveryWayOut)
{
    struct Case {
        const wchar_t* arguments;
        DWORD status;
    };
    const Case cases[] = {
        {L"--version", 0},                          // done
        {L"", 2},                                   // no command
        {L"frobnicate", 2},                         // an unknown command
        {L"info Z:\\no\\such\\firmware.dat", 4},    // a file that cannot be read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "arguments: " << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
        EXPECT_EQ(RunTool(c.arguments), c.status);
        EXPECT_EQ(::GetConsoleOutputCP(), 437u);
        EXPECT_EQ(::GetConsoleCP(), 850u);
        ::SetConsoleOutputCP(437);
        ::SetConsoleCP(850);
    }
}

}  // namespace
