/*
 * Keeps the emulated keyboard's and dongle's firmware versions and flash contents in one binary
 * file between runs. Loading walks through the bytes with a running offset and fills a copy of the
 * scenario, which replaces the caller's only once both devices have parsed, so a refused file
 * changes nothing. Saving writes the same layout from the emulator's current state.
 */
#include "devices/EmulatorState.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "system/OpenablePath.h"

// Layout: the magic, then for the keyboard and then the dongle a u32
// version word, a u32 byte count and that many flash bytes (little-endian).
// Erased bytes (0xFF) at the end of the flash are left out.
namespace {

constexpr char Magic[] = "CORVANE-EMULATOR-STATE-1\n";
// sizeof counts the literal's terminating zero, which is not stored in the file.
constexpr std::size_t MagicSize = sizeof Magic - 1;
// The order of the records in the file. They carry no product tag, so it must match the order of
// the ReadDevice calls in LoadEmulatorState.
constexpr EmulatedProduct Products[] = {EmulatedProduct::Keyboard, EmulatedProduct::Dongle};

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    PutU32(&out[out.size() - 4], value);
}

bool TakeU32(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint32_t& value)
{
    // The offset never passes the end of the bytes, so this unsigned subtraction cannot wrap
    // round.
    if (in.size() - at < 4) return false;
    value = GetU32(&in[at]);
    at += 4;
    return true;
}

bool ReadDevice(const std::vector<std::uint8_t>& in, std::size_t& at, EmulatedDeviceSetup& device)
{
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    // The count is checked against the bytes left before anything is copied: a record that claims
    // 100 bytes with 60 left fails here, and the device keeps its setup.
    if (!TakeU32(in, at, version) || !TakeU32(in, at, count) || in.size() - at < count) return false;
    device.version = version;
    device.flash.assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                        in.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
    return true;
}

}  // namespace

bool LoadEmulatorState(const std::string& path, Scenario& scenario, std::string& error)
{
    std::ifstream file(OpenablePath(path), std::ios::binary);
    if (!file) return true;  // the first run: nothing saved yet
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    Scenario loaded = scenario;
    std::size_t at = MagicSize;
    const bool ok = bytes.size() >= MagicSize && std::equal(Magic, Magic + MagicSize, bytes.begin()) &&
                    ReadDevice(bytes, at, loaded.keyboard) && ReadDevice(bytes, at, loaded.dongle);
    if (!ok) {
        error = path + " is not an emulator state file";
        return false;
    }
    for (EmulatedDeviceSetup* device : {&loaded.keyboard, &loaded.dongle})
        if (device->flash.size() > loaded.flashSize) device->flash.resize(loaded.flashSize);
    scenario = std::move(loaded);
    return true;
}

bool SaveEmulatorState(const std::string& path, const EmulatorBackend& emulator, std::string& error)
{
    std::vector<std::uint8_t> bytes(Magic, Magic + MagicSize);
    for (EmulatedProduct product : Products) {
        // A flash ending in 01 FF FF is saved up to the 01, and a fully erased one as a count of
        // 0.
        std::vector<std::uint8_t> flash = emulator.Flash(product);
        while (!flash.empty() && flash.back() == 0xFF) flash.pop_back();
        AppendU32(bytes, emulator.Version(product));
        AppendU32(bytes, static_cast<std::uint32_t>(flash.size()));
        bytes.insert(bytes.end(), flash.begin(), flash.end());
    }
    // Written beside the old file and renamed over it, so that an
    // interrupted save never leaves half a state behind.
    const std::string temporary = path + ".new";
    {
        std::ofstream file(OpenablePath(temporary), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers them
        // as well as the flush. The block around it closes the file before the rename.
        if (!file.flush()) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(OpenablePath(temporary), OpenablePath(path), renameError);
    if (renameError) {
        error = "cannot write " + path + ": " + renameError.message();
        return false;
    }
    return true;
}
