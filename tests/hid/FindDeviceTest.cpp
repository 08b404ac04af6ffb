#include <gtest/gtest.h>

#include "hid/CHid.h"
#include "tests/support/ScriptedBackend.h"

namespace {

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
        DeviceHandle handle = 12345;
        const int found = hid.FindDevice(handle, 0x4B3D, c.productArg);
        EXPECT_EQ(backend.opened, c.opened);
        EXPECT_EQ(found, c.opened.empty() ? 0 : 1);
        EXPECT_EQ(handle != kNoDevice, !c.opened.empty());
    }
}

TEST(FindDevice, LooksAtTheFirst128InterfacesOnly)
{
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
        std::optional<DeviceHandle> FindFirst(std::uint16_t vendor, std::uint16_t product, const std::string&) override
        {
            asked.emplace_back(vendor, product);
            return answer;
        }
    };
    SearchingBackend backend;
    backend.interfaces = {{"kbd", 0x4B3D, 0x7A11, 2}};
    CHid hid(backend);
    DeviceHandle handle = 0;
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
    backend.writeResult = 0;  // whatever the backend says, the result is 1 or -1
    EXPECT_EQ(hid.WriteReport(1, report, 64), -1);
    backend.writeResult = 1;
    EXPECT_EQ(hid.WriteReport(1, report, 64), 1);
    EXPECT_EQ(hid.ReadReport(1, report, 64), -1);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"write", "write", "read 1000"}));
    hid.CloseHandle(kNoDevice);
    EXPECT_EQ(backend.Count("close"), 0);
}
