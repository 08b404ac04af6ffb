#include "cli/RunProgram.h"

#include <cerrno>
#include <cstring>
#include <process.h>

#include "system/win32/WideText.h"

namespace {

// One argument as the C runtime of the child splits it again.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& error)
{
    std::vector<std::wstring> wide{Quoted(WideFromUtf8(program))};
    for (const std::string& arg : args) wide.push_back(Quoted(WideFromUtf8(arg)));
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : wide) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const intptr_t status = _wspawnvp(_P_WAIT, WideFromUtf8(program).c_str(), argv.data());
    if (status == -1) {
        error = "cannot run " + program + ": " + std::strerror(errno);
        return -1;
    }
    return static_cast<int>(status);
}
