/*
 * Keeps whole files in a folder on disk. MakeCacheFolder has to succeed before WriteCacheFile can
 * put anything there, since the write creates no folders. Reads and removals report a missing file
 * quietly, while the folder and write calls give a reason in words.
 */
#include "net/CacheFiles.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "system/Utf8Path.h"

namespace fs = std::filesystem;

bool MakeCacheFolder(const std::string& folder, std::string& error)
{
    std::error_code code;
    const fs::path path = PathFromUtf8(folder);
    fs::create_directories(path, code);
    if (code) {
        error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    // Also narrows a folder that was there before, which create_directories leaves with its old
    // mode.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, code);
    return true;
}

std::optional<std::string> ReadCacheFile(const std::string& path, std::uint64_t maxBytes)
{
    std::error_code code;
    const fs::path file = PathFromUtf8(path);
    if (!fs::is_regular_file(file, code)) return std::nullopt;
    const auto size = fs::file_size(file, code);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (code || size > maxBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken fails here, so no partial bytes are returned; an
    // empty file gives an empty string.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

bool WriteCacheFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // A name no other process picks at the same moment: two programs of the
    // user's may refresh the cache at once.
    static std::atomic<unsigned> counter{0};
    const fs::path target = PathFromUtf8(path);
    fs::path temporary = target;
    temporary += ".part-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk can show only now; the test must come after
        // it.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            error = "cannot write " + path;
            return false;
        }
    }
    std::error_code code;
    // Replaces an existing target in one step, so a reader finds the old bytes or the new ones.
    fs::rename(temporary, target, code);
    if (code) {
        fs::remove(temporary, code);
        error = "cannot write " + path + ": " + code.message();
        return false;
    }
    return true;
}

void RemoveCacheFile(const std::string& path)
{
    std::error_code ignored;
    fs::remove(PathFromUtf8(path), ignored);
}
