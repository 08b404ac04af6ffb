// Finding a device on Windows, on played SetupAPI and hid.dll calls: which
// interfaces are looked at, which are opened, which one is kept.
#include <gtest/gtest.h>

#include <numeric>

#include "hid/CHid.h"
#include "hid/win32/Win32HidBackend.h"
#include "tests/win32/PlayedEnumeration.h"

namespace {

// Runs the Windows device search against a played list of interfaces and checks both its result
// and the calls it made. Each SearchCase gives the interfaces, the product wanted, the path that
// must stay open and the paths opened on the way. The same table goes through the backend directly
// and through CHid, so the two must agree on it. PlayedEnumeration logs opens, closes and the
// release of the device set, which lets the tests check order and cleanup. The later tests look at
// the arguments of the calls, a missing device set and the plain listing.
constexpr std::uint32_t Vendor = 0x4B3D;
constexpr std::uint32_t Keyboard = 0x7A11;
constexpr std::uint32_t Dongle = 0x7A17;

// A device path as Windows writes it, with or without the interface marker.
std::wstring Path(const std::wstring& name, const std::wstring& interfaceMarker = L"mi_02")
{
    // The IDs in the text are the keyboard's even for the dongle and the stranger, so those cases
    // pass only if the search goes by the attributes read from the opened interface.
    return L"\\\\?\\hid#vid_4b3d&pid_7a11&" + interfaceMarker + L"#" + name + L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

// The same path as the narrow text that the played log and the listing use.
std::string NarrowPath(const std::wstring& name, const std::wstring& marker = L"mi_02")
{
    return Narrow(Path(name, marker));
}

// A failed attempt to open counts in `opened` too: the busy interface is listed there although the
// search passes over it.
struct SearchCase {
    const char* what;
    std::vector<PlayedInterface> interfaces;
    std::uint32_t product;
    std::string kept;                 // the path kept open, "" for none
    std::vector<std::string> opened;  // every path opened, in order
};

// Interface 2 with a second top-level collection: Windows lists one
// interface per collection. The keys collection has 9-byte input and 2-byte
// output reports; the command collection carries 64 bytes both ways.
PlayedInterface Collection(DWORD index, const wchar_t* collection, USHORT inputBytes = 64, USHORT outputBytes = 64)
{
    // The marker becomes "mi_02&col01", which still contains the "mi_02" the search looks for. The
    // IDs stay at their defaults, which the cases need to match Vendor and Keyboard.
    PlayedInterface played{index, Path(L"kbd", std::wstring(L"mi_02&") + collection)};
    played.inputBytes = inputBytes;
    played.outputBytes = outputBytes;
    return played;
}

std::vector<SearchCase> Cases()
{
    PlayedInterface dongle{1, Path(L"dongle"), 0x4B3D, 0x7A17};
    // Shares the keyboard's product ID, so only the vendor comparison can turn it away.
    PlayedInterface stranger{0, Path(L"stranger"), 0x046D, 0x7A11};
    PlayedInterface capsUnknown{0, Path(L"kbd")};
    // Matches by its IDs, yet its report sizes are unknown; the search is expected to keep it and
    // not to pass it over.
    capsUnknown.capsFail = true;
    const std::string col01 = NarrowPath(L"kbd", L"mi_02&col01");
    const std::string col02 = NarrowPath(L"kbd", L"mi_02&col02");
    // In the longer initialisers the flags after the two IDs make one step fail each, in this
    // order: the detail size, the detail record, the open, the attributes. The first two end the
    // search, so the good interface at index 1 is not reached; the last two only pass over the
    // interface.
    return {
        {"a collection without command reports listed first is passed over for the next",
         {Collection(0, L"col01", 9, 2), Collection(1, L"col02")}, Keyboard, col02, {col01, col02}},
        {"the command collection listed first is kept, the other never opened",
         {Collection(0, L"col01"), Collection(1, L"col02", 9, 2)}, Keyboard, col01, {col01}},
        {"64-byte input with a shorter output report is not the command collection",
         {Collection(0, L"col01", 64, 33), Collection(1, L"col02")}, Keyboard, col02, {col01, col02}},
        {"64-byte output with a shorter input report is not the command collection",
         {Collection(0, L"col01", 8, 64)}, Keyboard, "", {col01}},
        {"an interface whose capabilities cannot be read is judged by its identity",
         {capsUnknown}, Keyboard, NarrowPath(L"kbd"), {NarrowPath(L"kbd")}},
        {"no interface carries the marker",
         {{0, Path(L"a", L"mi_00")}, {1, Path(L"b", L"mi_01")}}, Keyboard, "", {}},
        {"the marker in capitals is passed over, unopened",
         {{0, Path(L"caps", L"MI_02")}}, Keyboard, "", {}},
        {"another product is opened, closed, and the search goes on",
         {{0, Path(L"dongle"), 0x4B3D, 0x7A17}, {1, Path(L"kbd")}}, Keyboard, NarrowPath(L"kbd"),
         {NarrowPath(L"dongle"), NarrowPath(L"kbd")}},
        {"a stranger's vendor does not match",
         {stranger, {1, Path(L"kbd")}}, Keyboard, NarrowPath(L"kbd"), {NarrowPath(L"stranger"), NarrowPath(L"kbd")}},
        {"of two matching interfaces the lower index wins and the other is never opened",
         {{2, Path(L"first")}, {5, Path(L"second")}}, Keyboard, NarrowPath(L"first"), {NarrowPath(L"first")}},
        {"missing indices do not end the search",
         {{60, Path(L"late")}}, Keyboard, NarrowPath(L"late"), {NarrowPath(L"late")}},
        {"index 127 is the last one looked at",
         {{127, Path(L"last")}}, Keyboard, NarrowPath(L"last"), {NarrowPath(L"last")}},
        {"an interface at index 128 is never found",
         {{128, Path(L"beyond")}}, Keyboard, "", {}},
        {"a detail record that cannot be read ends the search",
         {{0, Path(L"broken"), 0x4B3D, 0x7A11, false, true}, {1, Path(L"kbd")}}, Keyboard, "", {}},
        {"a detail size that cannot be read ends the search",
         {{0, Path(L"broken"), 0x4B3D, 0x7A11, true}, {1, Path(L"kbd")}}, Keyboard, "", {}},
        {"an interface that cannot be opened is passed over",
         {{0, Path(L"busy"), 0x4B3D, 0x7A11, false, false, true}, {1, Path(L"kbd")}}, Keyboard, NarrowPath(L"kbd"),
         {NarrowPath(L"busy"), NarrowPath(L"kbd")}},
        {"attributes that cannot be read are no match",
         {{0, Path(L"mute"), 0x4B3D, 0x7A11, false, false, false, true}, {1, Path(L"kbd")}}, Keyboard,
         NarrowPath(L"kbd"), {NarrowPath(L"mute"), NarrowPath(L"kbd")}},
        {"only the low 16 bits of the product ID are compared",
         {{0, Path(L"kbd")}}, 0xABCD0000u | Keyboard, NarrowPath(L"kbd"), {NarrowPath(L"kbd")}},
        {"the dongle is found by its own product ID",
         {{0, Path(L"kbd")}, dongle}, Dongle, NarrowPath(L"dongle"), {NarrowPath(L"kbd"), NarrowPath(L"dongle")}},
    };
}

// Picks the paths out of the "open " entries, in log order, and drops the entries for attributes,
// close and destroy.
std::vector<std::string> Opened(const std::vector<std::string>& log)
{
    std::vector<std::string> paths;
    // rfind with position 0 matches only at the start of the entry. The tag "open " has five
    // characters, so substr(5) leaves the bare path.
    for (const std::string& entry : log)
        if (entry.rfind("open ", 0) == 0) paths.push_back(entry.substr(5));
    return paths;
}

TEST(Win32HidSearch, KeepsTheFirstMatchOpensOnlyTaggedInterfacesAndStopsWhereItShould)
{
    for (const SearchCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        PlayedEnumeration calls(c.interfaces);
        Win32HidBackend backend(calls);
        const DeviceHandle handle = backend.FindFirst(Vendor, static_cast<std::uint16_t>(c.product & 0xFFFF), "").value();
        EXPECT_EQ(calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle))), c.kept);
        if (c.kept.empty()) {
            EXPECT_EQ(handle, kNoDevice);
        }
        EXPECT_EQ(Opened(calls.log), c.opened);
        // Every interface opened and not kept has been closed again, and the set released last.
        EXPECT_EQ(calls.OpenCount(), c.kept.empty() ? 0u : 1u);
        EXPECT_EQ(calls.PreparsedHeld(), 0);
        EXPECT_EQ(calls.log.back(), "destroy");
    }
}

// CHid hands the search to the backend, which knows identities only by
// opening: the same interfaces are opened, in the same order, and the one
// kept open is the one returned.
TEST(Win32HidSearch, CHidOverTheBackendSearchesInOneWalk)
{
    for (const SearchCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        PlayedEnumeration calls(c.interfaces);
        Win32HidBackend backend(calls);
        CHid hid(backend);
        DeviceHandle handle = 0;
        // The product goes in uncut here, so with 0xABCD7A11 it is CHid or the layers below that
        // must ignore the high 16 bits.
        const int found = hid.FindDevice(handle, Vendor, c.product);
        EXPECT_EQ(found, c.kept.empty() ? 0 : 1);
        EXPECT_EQ(calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle))), c.kept);
        if (c.kept.empty()) {
            EXPECT_EQ(handle, kNoDevice);
        }
        EXPECT_EQ(Opened(calls.log), c.opened);
    }
}

TEST(Win32HidSearch, AsksForPresentHidInterfacesByIndexAndOpensSharedAndOverlapped)
{
    PlayedEnumeration calls({{3, Path(L"kbd")}});
    Win32HidBackend backend(calls);
    EXPECT_EQ(backend.FindFirst(Vendor, Dongle, ""), kNoDevice);

    EXPECT_TRUE(IsEqualGUID(calls.enumeratedClass, kPlayedHidClass));
    EXPECT_EQ(calls.classFlags, static_cast<DWORD>(DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    std::vector<DWORD> all(128);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(calls.askedIndices, all);  // on past the end of the list, and no further than 127
    EXPECT_EQ(calls.detailSizeFields, std::vector<DWORD>{sizeof(void*) == 8 ? 8u : 6u});
    EXPECT_EQ(calls.openAccess, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(calls.openShare, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
    EXPECT_EQ(calls.openDisposition, static_cast<DWORD>(OPEN_EXISTING));
    EXPECT_EQ(calls.openFlags, static_cast<DWORD>(FILE_FLAG_OVERLAPPED));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open " + NarrowPath(L"kbd"), "attributes " + NarrowPath(L"kbd"),
                                                   "close " + NarrowPath(L"kbd"), "destroy"}));
}

TEST(Win32HidSearch, WithoutADeviceSetNothingIsFoundOrReleased)
{
    PlayedEnumeration calls({{0, Path(L"kbd")}}, /*noDeviceSet=*/true);
    Win32HidBackend backend(calls);
    EXPECT_EQ(backend.FindFirst(Vendor, Keyboard, ""), kNoDevice);
    EXPECT_TRUE(backend.Enumerate().empty());
    EXPECT_TRUE(calls.log.empty());
}

TEST(Win32HidSearch, EnumerateListsTaggedInterfacesWithTheirIdsAsInterfaceTwo)
{
    PlayedEnumeration calls({{0, Path(L"kbd")}, {1, Path(L"other", L"mi_00")}, {2, Path(L"dongle"), 0x4B3D, 0x7A17},
                             {3, Path(L"broken"), 0x4B3D, 0x7A11, false, true}, {4, Path(L"after")}});
    calls.serials[2] = L"DG-\u00e9 42";  // HidD_GetSerialNumberString's UTF-16, listed as UTF-8
    Win32HidBackend backend(calls);
    const std::vector<HidInterfaceInfo> listed = backend.Enumerate();
    ASSERT_EQ(listed.size(), 2u);  // the failed detail read at index 3 ends the list
    EXPECT_EQ(listed[0].path, NarrowPath(L"kbd"));
    EXPECT_EQ(listed[0].productId, 0x7A11);
    EXPECT_EQ(listed[0].serial, "");
    EXPECT_EQ(listed[1].path, NarrowPath(L"dongle"));
    EXPECT_EQ(listed[1].productId, 0x7A17);
    EXPECT_EQ(listed[1].serial, "DG-\xc3\xa9 42");
    for (const HidInterfaceInfo& info : listed) {
        EXPECT_EQ(info.vendorId, 0x4B3D);
        EXPECT_EQ(info.interfaceNumber, CHid::UpdateInterface);
    }
}

}  // namespace

// Where a device is plugged in, as SetupAPI's location paths tell it: listed
// with each interface, kept with the handle, and a search for the device
// that was unplugged takes only the one back at its port.
TEST(Win32HidSearch, ThePortComesFromTheLocationAndASearchAtAPortKeepsToIt)
{
    const std::wstring here = L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)";
    const std::wstring there = L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)";
    PlayedInterface elsewhere{0, Path(L"elsewhere")};
    elsewhere.location = there;
    PlayedInterface back{1, Path(L"back")};
    back.location = here;
    PlayedInterface untold{2, Path(L"untold")};
    PlayedEnumeration calls({elsewhere, back, untold});
    Win32HidBackend backend(calls);

    const auto listed = backend.Enumerate();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].port, Narrow(there));
    EXPECT_EQ(listed[1].port, Narrow(here));
    EXPECT_EQ(listed[2].port, "");

    CHid hid(backend);
    DeviceHandle handle = kNoDevice;
    ASSERT_EQ(hid.FindDeviceAt(handle, Vendor, Keyboard, Narrow(here)), 1);
    EXPECT_EQ(calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle))), NarrowPath(L"back"));
    EXPECT_EQ(hid.PortOf(handle), Narrow(here));
    hid.CloseHandle(handle);
    EXPECT_EQ(hid.PortOf(handle), "");

    // A port nobody is at: only a device whose location is not told will do.
    ASSERT_EQ(hid.FindDeviceAt(handle, Vendor, Keyboard, "PCIROOT(0)#USB(9)"), 1);
    EXPECT_EQ(calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle))), NarrowPath(L"untold"));
    hid.CloseHandle(handle);
    // Without a port, the first as always.
    ASSERT_EQ(hid.FindDevice(handle, Vendor, Keyboard), 1);
    EXPECT_EQ(calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle))), NarrowPath(L"elsewhere"));
    hid.CloseHandle(handle);
}

namespace {

std::string PathKept(const PlayedEnumeration& calls, DeviceHandle handle)
{
    return calls.PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
}

// A report written on the handle; whether it was taken.
bool WriteOne(Win32HidBackend& backend, DeviceHandle handle)
{
    const std::uint8_t report[64] = {0x81};
    return backend.Write(handle, report, sizeof report, 1000) == 1;
}

}  // namespace

// Wine may list a departed keyboard's interface ahead of the one it came
// back as; it still opens, but every write fails as gone. Once a handle on
// it was closed as gone, the search takes the other; with no other, the
// departed path again, as Windows gives a device back the same path.
TEST(Win32HidSearch, AnInterfaceClosedAsGoneIsPassedOverForAnotherThatMatches)
{
    PlayedInterface stale{0, Path(L"old")};
    stale.departed = true;
    PlayedInterface back{1, Path(L"new")};
    PlayedEnumeration calls({stale, back});
    Win32HidBackend backend(calls);

    DeviceHandle handle = backend.FindFirst(Vendor, Keyboard, "").value();
    ASSERT_EQ(PathKept(calls, handle), NarrowPath(L"old"));  // first in order, as before
    EXPECT_FALSE(WriteOne(backend, handle));
    ASSERT_EQ(backend.LastError(handle).kind, HidFailure::Kind::Gone);
    backend.Close(handle);

    calls.log.clear();
    handle = backend.FindFirst(Vendor, Keyboard, "").value();
    EXPECT_EQ(PathKept(calls, handle), NarrowPath(L"new"));
    EXPECT_TRUE(WriteOne(backend, handle));
    backend.Close(handle);
    EXPECT_EQ(calls.OpenCount(), 0u);
}

// The paths opened in the log, in order.
std::vector<std::string> Opens(const PlayedEnumeration& calls)
{
    std::vector<std::string> found;
    for (const std::string& line : calls.log)
        if (line.rfind("open ", 0) == 0) found.push_back(line.substr(5));
    return found;
}

// A pull and then a restart under wine: the keyboard left as p0, came back
// as p1 (p0 still listed), left again; now p1 is still listed first and the
// keyboard is back as p0. With nothing else matching, the departed path that
// left longest ago is taken; once it works it is a path like any other.
TEST(Win32HidSearch, WithOnlyDepartedPathsListedTheOneThatLeftLongestAgoIsTaken)
{
    const auto departed = [](DWORD index, const wchar_t* name) {
        PlayedInterface played{index, Path(name)};
        played.departed = true;
        return played;
    };
    PlayedEnumeration calls({departed(0, L"p0")});
    Win32HidBackend backend(calls);
    const auto findAndWrite = [&] {
        const DeviceHandle handle = backend.FindFirst(Vendor, Keyboard, "").value();
        const std::string path = PathKept(calls, handle);
        const bool written = WriteOne(backend, handle);
        backend.Close(handle);
        return path + (written ? " taken" : " refused");
    };
    ASSERT_EQ(findAndWrite(), NarrowPath(L"p0") + " refused");
    calls.SetInterfaces({departed(1, L"p1")});
    ASSERT_EQ(findAndWrite(), NarrowPath(L"p1") + " refused");

    calls.SetInterfaces({departed(0, L"p1"), {1, Path(L"p0")}});
    calls.log.clear();
    EXPECT_EQ(findAndWrite(), NarrowPath(L"p0") + " taken");
    // Both looked at, then a second walk for p0 alone.
    EXPECT_EQ(Opens(calls), (std::vector<std::string>{NarrowPath(L"p1"), NarrowPath(L"p0"), NarrowPath(L"p1"),
                                                      NarrowPath(L"p0")}));

    calls.log.clear();
    EXPECT_EQ(findAndWrite(), NarrowPath(L"p0") + " taken");
    EXPECT_EQ(Opens(calls), (std::vector<std::string>{NarrowPath(L"p1"), NarrowPath(L"p0")}));
    EXPECT_EQ(calls.OpenCount(), 0u);
}
