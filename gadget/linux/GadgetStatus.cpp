/*
 * Turns the emulator's counters and the bus state handed in by the caller into one text line per
 * device, builds them in a sibling file, and swaps that in only once it has been written.
 */
#include "gadget/linux/GadgetStatus.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "emulator/EmulatorBackend.h"

bool WriteGadgetStatus(const std::string& path, const EmulatorBackend& emulator,
                       const std::vector<DeviceLine>& devices, std::string& error)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        for (const DeviceLine& device : devices) {
            const EmulatedProduct product =
                device.name == "keyboard" ? EmulatedProduct::Keyboard : EmulatedProduct::Dongle;
            const DeviceStats stats = emulator.Stats(product);
            // "0x006c" needs 7 bytes with its terminator; even a full 32-bit value would need 11,
            // so 16 is enough.
            char version[16];
            std::snprintf(version, sizeof version, "0x%04x", emulator.Version(product));
            file << device.name << " present=" << (device.present ? "yes" : "no")
                 << " bound=" << (device.bound ? "yes" : "no") << " version=" << version
                 << " requests=" << stats.requests << " erases=" << stats.erases
                 << " chunk_writes=" << stats.chunkWrites << " restarts=" << stats.restarts
                 << " writes_seen=" << device.writesSeen << "\n";
        }
        // Flushing brings out write errors still hidden in the buffer, so a full disk returns here
        // and the previous status file stays in place.
        if (!file.flush()) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (!renameError) return true;
    error = "cannot write " + path + ": " + renameError.message();
    return false;
}
