// What corvane-update.exe ships: dialog template 102 as the dialog logic
// expects it, control by control; icon 152; the manifest; the version.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "system/win32/WideText.h"
#include "tests/win32ui/ShippedResources.h"
#include "app/win32/ResourceIds.h"

namespace {

// Reads a DLGTEMPLATEEX front to back.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : at_(data) {}
    template <typename T>
    T Take()
    {
        T value;
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::string Text()
    {
        std::wstring text;
        for (WCHAR c = Take<WCHAR>(); c != 0; c = Take<WCHAR>()) text += c;
        return Utf8FromWide(text);
    }
    // A name or an ordinal ("#130" for the ordinal 130, "" for none).
    std::string NameOrOrdinal()
    {
        const WORD first = Peek();
        if (first == 0) return Take<WORD>(), std::string();
        if (first == 0xFFFF) return Take<WORD>(), "#" + std::to_string(Take<WORD>());
        return Text();
    }
    void AlignTo4() { at_ += (4 - reinterpret_cast<std::uintptr_t>(at_) % 4) % 4; }

private:
    WORD Peek() const
    {
        WORD value;
        std::memcpy(&value, at_, sizeof value);
        return value;
    }
    const BYTE* at_;
};

// A control's class as the dialog manager sees it: the predefined ordinals
// by name, and names without regard to case.
std::string ClassName(std::string name)
{
    if (name == "#128") return "BUTTON";
    if (name == "#130") return "STATIC";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

struct Control {
    std::string windowClass;
    int id;
    std::string text;
    short x, y, width, height;
    DWORD style;
};

const BYTE* Resource(LPCWSTR type, int id, DWORD* size = nullptr)
{
    const HMODULE module = ShippedResources();
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return nullptr;
    if (size != nullptr) *size = ::SizeofResource(module, found);
    return static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
}

constexpr DWORD Child = WS_CHILD | WS_VISIBLE;

TEST(ResourcesTest, Template102IsTheDialogControlByControl)
{
    const BYTE* data = Resource(MAKEINTRESOURCEW(5), // RT_DIALOG
                                  IDD_UPDATE_DIALOG);
    ASSERT_NE(data, nullptr);
    TemplateReader in(data);
    EXPECT_EQ(in.Take<WORD>(), 1);       // DLGTEMPLATEEX
    EXPECT_EQ(in.Take<WORD>(), 0xFFFF);
    in.Take<DWORD>();                     // help ID
    EXPECT_EQ(in.Take<DWORD>(), static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(in.Take<DWORD>(),
              static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    const WORD count = in.Take<WORD>();
    EXPECT_EQ(in.Take<short>(), 0);
    EXPECT_EQ(in.Take<short>(), 0);
    EXPECT_EQ(in.Take<short>(), 311);
    EXPECT_EQ(in.Take<short>(), 164);
    EXPECT_EQ(in.NameOrOrdinal(), "");  // no menu
    EXPECT_EQ(in.NameOrOrdinal(), "");  // the standard dialog class
    EXPECT_EQ(in.Text(), "s");
    EXPECT_EQ(in.Take<WORD>(), 9);      // points
    in.Take<WORD>();                     // weight
    in.Take<BYTE>();                     // italic
    in.Take<BYTE>();                     // character set
    EXPECT_EQ(in.Text(), "宋体");

    // The tab stops: the update button (and the offer beside it), and the radios as one group whose
    // first carries the mark (the checked one takes it over at run time).
    const std::vector<Control> expected = {
        {"MSCTLS_PROGRESS32", 1003, "", 7, 7, 297, 14, Child | WS_BORDER},
        {"BUTTON", 1007, "USB_Update", 7, 123, 297, 22, Child | WS_TABSTOP | BS_PUSHBUTTON},
        // Ours: the catalogue's offer beside it, hidden until there is one.
        {"BUTTON", 1010, "", 158, 123, 146, 22, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON},
        {"STATIC", 0xFFFF, "Firmware upgraded!", 59, 109, 85, 12, Child | WS_GROUP | SS_CENTER},
        {"STATIC", 1008, "静态", 7, 25, 297, 79, Child | WS_GROUP | SS_LEFT},
        {"BUTTON", 1012, "有线更新接收器/键盘", 7, 109, 161, 10, Child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
        {"BUTTON", 1013, "无线更新键盘", 171, 109, 133, 10, Child | BS_AUTORADIOBUTTON},
        {"STATIC", 1009, "", 7, 150, 297, 10, Child | WS_GROUP | SS_LEFT | SS_NOPREFIX},
    };
    ASSERT_EQ(count, expected.size());
    for (const Control& want : expected) {
        SCOPED_TRACE(want.id);
        in.AlignTo4();
        in.Take<DWORD>();  // help ID
        EXPECT_EQ(in.Take<DWORD>(), 0u);  // extended style
        EXPECT_EQ(in.Take<DWORD>(), want.style);
        EXPECT_EQ(in.Take<short>(), want.x);
        EXPECT_EQ(in.Take<short>(), want.y);
        EXPECT_EQ(in.Take<short>(), want.width);
        EXPECT_EQ(in.Take<short>(), want.height);
        EXPECT_EQ(in.Take<DWORD>() & 0xFFFF, static_cast<DWORD>(want.id));
        EXPECT_EQ(ClassName(in.NameOrOrdinal()), want.windowClass);
        EXPECT_EQ(in.NameOrOrdinal(), want.text);
        EXPECT_EQ(in.Take<WORD>(), 0);  // no creation data
    }
}

// The side of one icon image as its own header gives it: a bitmap's
// (whose height counts the mask too) or a PNG's; 0 when it is neither, or
// not of 32 bits per pixel.
LONG ImageSide(const BYTE* image, DWORD size)
{
    static const BYTE kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 24 && std::memcmp(image, kPng, sizeof kPng) == 0) {
        const LONG width = (image[16] << 24) | (image[17] << 16) | (image[18] << 8) | image[19];
        const LONG height = (image[20] << 24) | (image[21] << 16) | (image[22] << 8) | image[23];
        const bool rgba = image[24] == 8 && image[25] == 6;  // 8 bits per channel, with alpha
        return width == height && rgba ? width : 0;
    }
    BITMAPINFOHEADER header;
    if (size < sizeof header) return 0;
    std::memcpy(&header, image, sizeof header);
    return header.biHeight == 2 * header.biWidth && header.biBitCount == 32 ? header.biWidth : 0;
}

// At 150 % and 200 % scaling the window's icons are 24 and 48, 32 and 64
// pixels; the taskbar, Alt+Tab and Explorer ask for the others. Windows
// picks from icon 152 the image it would draw at each size: it must be an
// image of exactly that size, which the system can turn into an icon.
TEST(ResourcesTest, Icon152HasAnImageOfItsOwnForEverySizeFrom16To256)
{
    const BYTE* group = Resource(MAKEINTRESOURCEW(14), // RT_GROUP_ICON
                                  IDI_APP_ICON);
    ASSERT_NE(group, nullptr);
    for (const int side : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const int id = ::LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, side, side, LR_DEFAULTCOLOR);
        DWORD size = 0;
        const BYTE* image = Resource(MAKEINTRESOURCEW(3), // RT_ICON
                                     id, &size);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ImageSide(image, size), side);
        const HICON icon = ::CreateIconFromResourceEx(const_cast<BYTE*>(image), size, TRUE, 0x00030000, side, side,
                                                      LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ::GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, side);
        EXPECT_EQ(colour.bmHeight, side);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}

TEST(ResourcesTest, ManifestAsksForCommonControls6PerMonitorDpiAndTheCallersRights)
{
    DWORD size = 0;
    const BYTE* data = Resource(MAKEINTRESOURCEW(24), // RT_MANIFEST
                                  1, &size);
    ASSERT_NE(data, nullptr);
    const std::string manifest(reinterpret_cast<const char*>(data), size);
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\" uiAccess=\"false\"", ">true/pm</dpiAware>",
                             ">PerMonitorV2, PerMonitor</dpiAwareness>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// Both programs: the manifest the loader reads and the version record
// Explorer and the installers read (an MSI replaces a file by its version).
struct ShippedProgram {
    const wchar_t* name;
    const char* internalName;
    std::vector<const char*> manifestParts;
};

const std::vector<ShippedProgram>& ShippedPrograms()
{
    static const char* kLongPaths =
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>";
    static const char* kWindows10 = "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>";
    static const char* kCallersRights = "level=\"asInvoker\" uiAccess=\"false\"";
    static const std::vector<ShippedProgram> programs = {
        {L"corvane-update.exe", "corvane-update", {kLongPaths, kWindows10, kCallersRights}},
        {L"corvane-fw.exe", "corvane-fw",
         {kLongPaths, kWindows10, kCallersRights,
          "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>"}},
    };
    return programs;
}

TEST(ResourcesTest, BothProgramsDeclareLongPathsAndTheirSystemsInTheirManifests)
{
    for (const ShippedProgram& program : ShippedPrograms()) {
        SCOPED_TRACE(Utf8FromWide(program.name));
        const HMODULE module = ::LoadLibraryExW((ProgramDirectory() + program.name).c_str(), nullptr,
                                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_NE(found, nullptr) << "no manifest";
        const std::string manifest(static_cast<const char*>(::LockResource(::LoadResource(module, found))),
                                   ::SizeofResource(module, found));
        for (const char* part : program.manifestParts) EXPECT_NE(manifest.find(part), std::string::npos) << part;
        ::FreeLibrary(module);
    }
}

TEST(ResourcesTest, BothProgramsCarryTheProjectVersionInTheirVersionRecords)
{
    for (const ShippedProgram& program : ShippedPrograms()) {
        SCOPED_TRACE(Utf8FromWide(program.name));
        const std::wstring path = ProgramDirectory() + program.name;
        DWORD ignored = 0;
        std::vector<BYTE> record(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
        ASSERT_FALSE(record.empty()) << "no version record";
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(record.size()), record.data()));
        const auto text = [&](const wchar_t* name) {
            wchar_t* value = nullptr;
            UINT length = 0;
            const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
            if (!::VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) return std::string();
            return Utf8FromWide(value);
        };
        EXPECT_EQ(text(L"FileVersion"), CORVANE_VERSION);
        EXPECT_EQ(text(L"ProductVersion"), CORVANE_VERSION);
        EXPECT_EQ(text(L"InternalName"), program.internalName);
        EXPECT_EQ(text(L"OriginalFilename"), Utf8FromWide(program.name));
        // The numbers the installers compare.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(::VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(HIWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(numbers, CORVANE_VERSION);
        EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
    }
}

}  // namespace
