// The debugger's line (a cancelled confirmation, "MessageBox == IDCANCEL")
// goes to the system log, not to the terminal a user started the window in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "DialogHarness.h"
#include "tests/support/TempFolder.h"

TEST(DebugOutput, NothingReachesStandardError)
{
    DialogHarness dialog;
    const TempFolder folder;
    const std::string path = folder.Path("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* capture = std::fopen(path.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    ::dup2(::fileno(capture), 2);
    dialog.Services().DebugOutput("MessageBox == IDCANCEL\n");
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    std::ifstream in(path);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), "");
}
