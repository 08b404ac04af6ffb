// win32ui_probe: finds the dialog's windows for the click-through test and
// reads what they show. The clicks and keys come from xdotool, as a user's
// would; this program only says where things are and what they read, in
// UTF-8 on standard output.
//
//   window TITLE SECONDS   a visible top-level window without owner: "HWND X Y W H"
//   owned TITLE SECONDS    the visible, enabled window the window TITLE owns:
//                          "HWND X Y W H", then its caption on the next line
//   item HWND ID           a control of HWND (at any depth): "CX CY ENABLED
//                          VISIBLE CHECKED", then its text on the next line
//   gone HWND SECONDS      waits until the window no longer exists
// Coordinates are screen coordinates; CX CY is the control's centre.
// Exit status 0, or 1 when the window did not come (or go) in time.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                          nullptr);
    return out;
}

// The text of a window of any process (WM_GETTEXT crosses processes).
std::wstring TextOf(HWND window)
{
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

struct Search {
    const std::wstring* title = nullptr;  // a top-level window with this caption and no owner
    HWND owner = nullptr;                 // else: the visible, enabled window this one owns
    HWND found = nullptr;
};

BOOL CALLBACK Consider(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (!::IsWindowVisible(window)) return TRUE;
    const HWND owner = ::GetWindow(window, GW_OWNER);
    const bool match = search->title != nullptr
                           ? owner == nullptr && TextOf(window) == *search->title
                           : owner == search->owner && ::IsWindowEnabled(window);
    if (!match) return TRUE;
    search->found = window;
    return FALSE;
}

HWND Find(Search search)
{
    ::EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Asks `find` every 100 ms until it answers or `seconds` have passed.
template <typename Find>
HWND WaitFor(Find find, double seconds)
{
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (HWND found = find()) return found;
        if (::GetTickCount64() >= end) return nullptr;
        ::Sleep(100);
    }
}

void PrintPlace(HWND window)
{
    RECT rect;
    ::GetWindowRect(window, &rect);
    std::printf("%llx %ld %ld %ld %ld\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)),
                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

HWND ParseHandle(const wchar_t* text)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 16)));
}

struct ItemSearch {
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK ConsiderItem(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<ItemSearch*>(data);
    if ((::GetDlgCtrlID(window) & 0xFFFF) != (search->id & 0xFFFF)) return TRUE;
    search->found = window;
    return FALSE;
}

int PrintItem(HWND parent, int id)
{
    ItemSearch search{id};
    ::EnumChildWindows(parent, ConsiderItem, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return 1;
    RECT rect;
    ::GetWindowRect(search.found, &rect);
    const LRESULT checked = ::SendMessageW(search.found, BM_GETCHECK, 0, 0);
    std::printf("%ld %ld %d %d %d\n%s\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2,
                ::IsWindowEnabled(search.found) ? 1 : 0, ::IsWindowVisible(search.found) ? 1 : 0,
                checked == BST_CHECKED ? 1 : 0, Utf8(TextOf(search.found)).c_str());
    return 0;
}

int Run(int argc, wchar_t** argv)
{
    if (argc < 4) return 2;
    const std::wstring command = argv[1];
    if (command == L"window" || command == L"owned") {
        const std::wstring title = argv[2];
        const double seconds = std::wcstod(argv[3], nullptr);
        HWND found = WaitFor(
            [&]() -> HWND {
                HWND main = Find({&title});
                return command == L"window" || main == nullptr ? main : Find({nullptr, main});
            },
            seconds);
        if (found == nullptr) return 1;
        PrintPlace(found);
        if (command == L"owned") std::printf("%s\n", Utf8(TextOf(found)).c_str());
        return 0;
    }
    if (command == L"item") return PrintItem(ParseHandle(argv[2]), static_cast<int>(std::wcstol(argv[3], nullptr, 0)));
    if (command == L"gone") {
        const HWND window = ParseHandle(argv[2]);
        return WaitFor([&]() -> HWND { return ::IsWindow(window) ? nullptr : window; }, std::wcstod(argv[3], nullptr))
                   ? 0
                   : 1;
    }
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int status = Run(argc, argv);
    std::fflush(stdout);
    return status;
}
