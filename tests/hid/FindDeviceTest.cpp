/*
 * Runs CHid's searches, listing and report calls against a ScriptedBackend, which supplies the
 * interface list and records what was opened or called, and checks the form of device addresses.
 * Most tests are tables: the loop puts a case's interfaces into a fresh backend, searches once,
 * and compares the result and the opened paths with the case. The opened paths matter as much as
 * the result, because a search must not touch a device it was not asked for.
 */
#include <gtest/gtest.h>

#include "hid/CHid.h"
#include "hid/DeviceAddress.h"
#include "tests/support/ScriptedBackend.h"

namespace {

// Port and serial are left out and stay empty; FindDevice is not given either.
HidInterfaceInfo Iface(std::string path, std::uint16_t vid, std::uint16_t pid, int number)
{
    return {std::move(path), vid, pid, number};
}

}  // namespace

TEST(FindDevice, OpensOnlyTheFirstMatchingUpdateInterface)
{
    struct Case {
        const char* name;
        std::vector<HidInterfaceInfo> interfaces;
        std::uint32_t productArg;
        std::vector<std::string> opened;  // exactly these, in order
    };
    // In the case of the marked paths all three entries carry interface number 2, so the path
    // alone must decide: MI_02 fails on its case, mi_00 on its number. In the low 16 bits case
    // 0xFFFF7A11 is cut to 0x7A11 and matches.
    const std::vector<Case> cases = {
        {"interfaces 0 and 1 are passed over",
         {Iface("/dev/hidraw0", 0x4B3D, 0x7A11, 0), Iface("/dev/hidraw1", 0x4B3D, 0x7A11, 1),
          Iface("/dev/hidraw2", 0x4B3D, 0x7A11, 2)},
         0x7A11, {"/dev/hidraw2"}},
        {"another product is never opened",
         {Iface("/dev/hidraw0", 0x4B3D, 0x7A17, 2), Iface("/dev/hidraw1", 0x4B3D, 0x7A11, 2)}, 0x7A11,
         {"/dev/hidraw1"}},
        {"the first of two matches wins",
         {Iface("/dev/hidraw5", 0x4B3D, 0x7A11, 2), Iface("/dev/hidraw3", 0x4B3D, 0x7A11, 2)}, 0x7A11,
         {"/dev/hidraw5"}},
        {"product compared on its low 16 bits",
         {Iface("/dev/hidraw0", 0x4B3D, 0x7A11, 2)}, 0xFFFF7A11, {"/dev/hidraw0"}},
        {"a marked path must carry mi_02 in lower case",
         {Iface("\\\\?\\hid#vid_4b3d&pid_7a11&MI_02#1", 0x4B3D, 0x7A11, 2),
          Iface("\\\\?\\hid#vid_4b3d&pid_7a11&mi_00#2", 0x4B3D, 0x7A11, 2),
          Iface("\\\\?\\hid#vid_4b3d&pid_7a11&mi_02#3", 0x4B3D, 0x7A11, 2)},
         0x7A11, {"\\\\?\\hid#vid_4b3d&pid_7a11&mi_02#3"}},
        {"other vendor", {Iface("/dev/hidraw0", 0x1234, 0x7A11, 2)}, 0x7A11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend backend;
        backend.interfaces = c.interfaces;
        CHid hid(backend);
        // Starts as neither a found device nor kNoDevice, so a search that finds nothing must
        // reset it; otherwise the last check fails in the case of the other vendor.
        DeviceHandle handle = 12345;
        const int found = hid.FindDevice(handle, 0x4B3D, c.productArg);
        EXPECT_EQ(backend.opened, c.opened);
        EXPECT_EQ(found, c.opened.empty() ? 0 : 1);
        EXPECT_EQ(handle != kNoDevice, !c.opened.empty());
    }
}

TEST(FindDevice, LooksAtTheFirst128InterfacesOnly)
{
    // The index is the number of foreign interfaces listed ahead of the keyboard. With 127 it is
    // the 128th entry and is found; with 128 it is the 129th and is left unseen.
    for (int index : {127, 128}) {
        SCOPED_TRACE(index);
        ScriptedBackend backend;
        for (int i = 0; i < index; ++i) backend.interfaces.push_back(Iface("/dev/x", 0x1111, 0x2222, 2));
        backend.interfaces.push_back(Iface("/dev/kbd", 0x4B3D, 0x7A11, 2));
        CHid hid(backend);
        DeviceHandle handle;
        EXPECT_EQ(hid.FindDevice(handle, 0x4B3D, 0x7A11), index < 128 ? 1 : 0);
        EXPECT_EQ(handle == kNoDevice, index >= 128);
    }
}

TEST(FindDevice, AFailedOpenPassesToTheNextInterface)
{
    class RefusingBackend : public ScriptedBackend {
    public:
        DeviceHandle Open(const std::string& path) override
        {
            // The base class still handles the call, but its result is dropped: the path alone
            // decides whether the open fails or gives handle 7.
            ScriptedBackend::Open(path);
            return path == "/dev/busy" ? kNoDevice : 7;
        }
    } backend;
    backend.interfaces = {Iface("/dev/busy", 0x4B3D, 0x7A11, 2), Iface("/dev/free", 0x4B3D, 0x7A11, 2)};
    CHid hid(backend);
    DeviceHandle handle;
    EXPECT_EQ(hid.FindDevice(handle, 0x4B3D, 0x7A11), 1);
    EXPECT_EQ(handle, 7);
}

// A platform that knows identities only by opening searches itself; CHid
// takes its answer, on the IDs' low 16 bits, and lists nothing.
TEST(FindDevice, ABackendThatSearchesItselfIsTakenAtItsWord)
{
    struct SearchingBackend : ScriptedBackend {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> asked;
        DeviceHandle answer = 7;
        // A filled optional is a final answer even when it holds kNoDevice, which the second
        // search below relies on.
        std::optional<DeviceHandle> FindFirst(std::uint16_t vendor, std::uint16_t product, const std::string&) override
        {
            asked.emplace_back(vendor, product);
            return answer;
        }
    };
    SearchingBackend backend;
    // This entry matches the first search, so a CHid that went through the list would open it and
    // break the last check of the test.
    backend.interfaces = {{"kbd", 0x4B3D, 0x7A11, 2}};
    CHid hid(backend);
    DeviceHandle handle = 0;
    // The bits above the low 16 must be gone before the backend is asked: 0x10004B3D arrives as
    // 0x4B3D and 0xABCD7A11 as 0x7A11.
    EXPECT_EQ(hid.FindDevice(handle, 0x10004B3D, 0xABCD7A11), 1);
    EXPECT_EQ(handle, 7);
    backend.answer = kNoDevice;
    EXPECT_EQ(hid.FindDevice(handle, 0x4B3D, 0x7A17), 0);
    EXPECT_EQ(handle, kNoDevice);
    EXPECT_EQ(backend.asked, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x4B3D, 0x7A11}, {0x4B3D, 0x7A17}}));
    EXPECT_TRUE(backend.opened.empty());
}

TEST(Transport, WaitsOf10And1000MsAndResultsOfOneOrMinusOne)
{
    ScriptedBackend backend;
    CHid hid(backend);
    std::uint8_t report[64] = {};
    // A backend result of 0 has to come out as -1, so callers need to tell just two values apart.
    backend.writeResult = 0;  // whatever the backend says, the result is 1 or -1
    EXPECT_EQ(hid.WriteReport(1, report, 64), -1);
    backend.writeResult = 1;
    EXPECT_EQ(hid.WriteReport(1, report, 64), 1);
    EXPECT_EQ(hid.ReadReport(1, report, 64), -1);
    // The read's log entry includes its wait in milliseconds, which pins the 1000.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"write", "write", "read 1000"}));
    // Closing kNoDevice must stop in CHid and not reach the backend, so a caller may close a
    // handle that was never opened.
    hid.CloseHandle(kNoDevice);
    EXPECT_EQ(backend.Count("close"), 0);
}

namespace {

// Vendor and interface number are fixed to ones that match, which leaves product, port and serial
// to decide a case.
HidInterfaceInfo At(std::string path, std::uint16_t pid, std::string port, std::string serial = {})
{
    return {std::move(path), 0x4B3D, pid, 2, std::move(port), std::move(serial)};
}

}  // namespace

// After a restart or a pull the device is looked for where it was: on its
// port, with its serial where both are known; never the first of its product.
TEST(FindDeviceAt, TheDeviceOnItsOwnPortWithItsOwnSerial)
{
    struct Case {
        const char* name;
        std::vector<HidInterfaceInfo> interfaces;
        std::string port, serial;
        std::vector<std::string> opened;
    };
    // Serials are compared when both sides have one: KB-9 on the right port is refused for KB-1,
    // while an empty serial there is accepted. In the last case the listed ports are empty, so
    // 1-4.2 has nothing to be compared with and the first match is taken.
    const std::vector<Case> cases = {
        {"the other keyboard listed first is passed over",
         {At("/dev/hidraw1", 0x7A11, "1-4.1"), At("/dev/hidraw2", 0x7A11, "1-4.2")}, "1-4.2", "", {"/dev/hidraw2"}},
        {"nothing on the port: nothing opened", {At("/dev/hidraw1", 0x7A11, "1-4.1")}, "1-4.2", "", {}},
        {"another keyboard plugged into the port since is not it",
         {At("/dev/hidraw3", 0x7A11, "1-4.2", "KB-9")}, "1-4.2", "KB-1", {}},
        {"the same serial on the same port", {At("/dev/hidraw3", 0x7A11, "1-4.2", "KB-1")}, "1-4.2", "KB-1",
         {"/dev/hidraw3"}},
        {"a device that reports no serial is taken by its port", {At("/dev/hidraw3", 0x7A11, "1-4.2")}, "1-4.2",
         "KB-1", {"/dev/hidraw3"}},
        {"a system that tells no port: the first match, as FindDevice",
         {At("/dev/hidraw1", 0x7A11, ""), At("/dev/hidraw2", 0x7A11, "")}, "1-4.2", "", {"/dev/hidraw1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend backend;
        backend.interfaces = c.interfaces;
        CHid hid(backend);
        DeviceHandle handle;
        EXPECT_EQ(hid.FindDeviceAt(handle, 0x4B3D, 0x7A11, c.port, c.serial), c.opened.empty() ? 0 : 1);
        EXPECT_EQ(backend.opened, c.opened);
    }
}

// One entry per device, in enumeration order: hidapi lists a node once per
// top-level collection, and a device's interfaces 0 and 1 are not its update interface.
TEST(ListDevices, EachDeviceOnceInEnumerationOrder)
{
    ScriptedBackend backend;
    // Three of the six entries must drop out: the second hidraw4 repeats a path, hidraw0 is
    // interface 0 of the keyboard on port 1-1, and hidraw9 has another vendor.
    backend.interfaces = {At("/dev/hidraw4", 0x7A17, "1-2"), At("/dev/hidraw4", 0x7A17, "1-2"),
                          {"/dev/hidraw0", 0x4B3D, 0x7A11, 0, "1-1"}, At("/dev/hidraw2", 0x7A11, "1-1", "KB"),
                          At("/dev/hidraw7", 0x7A11, "1-3"), {"/dev/hidraw9", 0x1234, 0x7A11, 2, "1-5"}};
    CHid hid(backend);
    std::vector<std::string> listed;
    // Product 0 asks for every product of the vendor, so the dongle and both keyboards are listed;
    // with 0x7A11 two remain.
    for (const HidInterfaceInfo& info : hid.ListDevices(0x4B3D, 0)) listed.push_back(info.path + "@" + info.port);
    EXPECT_EQ(listed, (std::vector<std::string>{"/dev/hidraw4@1-2", "/dev/hidraw2@1-1", "/dev/hidraw7@1-3"}));
    EXPECT_EQ(hid.ListDevices(0x4B3D, 0x7A11).size(), 2u);
    EXPECT_TRUE(backend.opened.empty());  // listing opens nothing
}

TEST(DeviceAddress, WellFormedOrNot)
{
    // A port address is a bus number without a leading zero, a dash, and one to seven port numbers
    // from 1 to 255 joined by dots: 3-1.2.3.4.5.6.7 has seven and passes, an eighth fails. The
    // whole text must fit, so a trailing newline or a second address is refused. Interface paths
    // are accepted as well, for systems that tell no port.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"1-1", true},          {"1-4.2", true},      {"3-1.2.3.4.5.6.7", true}, {"12-255", true},
        {"1-", false},          {"-1", false},        {"1", false},              {"1-0", false},
        {"1-256", false},       {"1-4..2", false},    {"1-4.", false},           {"01-2", false},
        {"1-1.2.3.4.5.6.7.8", false},                 {"", false},               {"1-1 1-2", false},
        {"1-1\n", false},       {"\\\\?\\hid#vid_4b3d&pid_7a11&mi_02#7&1b2c&0&0000#{4d1e55b2}", true},
        {"emu/link2/4b3d-7a11/mi_02", true},
    };
    for (const auto& [text, wellFormed] : cases) EXPECT_EQ(WellFormedDeviceAddress(text), wellFormed) << text;
    // The port is preferred as the address; the path stands in when the port is empty.
    EXPECT_EQ(DeviceAddress(HidInterfaceInfo{"/dev/hidraw3", 0x4B3D, 0x7A11, 2, "1-4.2"}), "1-4.2");
    EXPECT_EQ(DeviceAddress(HidInterfaceInfo{"/dev/hidraw3", 0x4B3D, 0x7A11, 2}), "/dev/hidraw3");
}
