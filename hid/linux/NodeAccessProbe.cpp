/*
 * Collects what a permission text needs to know about one node, putting each question to an
 * AccessSources and copying the answers into a NodeAccess. A question without an answer leaves its
 * fields at their defaults and does not stop the rest. The system's implementation asks stat,
 * libudev, sd-login and the user database afresh on each call and caches nothing.
 */
#include "hid/linux/NodeAccessProbe.h"

#include <grp.h>
#include <libudev.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

NodeAccess GatherNodeAccess(const std::string& nodePath, AccessSources& sources)
{
    NodeAccess access;
    // Set before anything is asked: it tells that the facts were gathered, not that each one was
    // found.
    access.known = true;
    for (const char* folder : RuleFolders)
        if (sources.FileExists(std::string(folder) + "/" + RuleName)) access.ruleInstalled = true;
    if (const auto udev = sources.Udev(nodePath)) {
        access.taggedForSeat = udev->uaccessTag;
        access.nodeSeat = udev->seat;
    }
    if (access.nodeSeat.empty()) access.nodeSeat = "seat0";  // logind's default for a node without ID_SEAT
    const AccessSources::Session session = sources.OwnSession();
    access.session = session.id;
    access.sessionSeat = session.seat;
    access.sessionActive = session.active;
    access.uid = sources.Uid();
    // A session without a uid, or no session at all, counts as ours. A process of uid 0 inside a
    // session of uid 1000 does not.
    access.sessionIsOurs = !session.uid || *session.uid == access.uid;
    if (const auto owner = sources.Stat(nodePath)) {
        access.ownerUid = owner->uid;
        access.groupGid = owner->gid;
        access.mode = owner->mode;
        access.ownerName = owner->userName;
        access.groupName = owner->groupName;
    }
    return access;
}

namespace {

// Takes a string libsystemd allocated.
std::string Adopt(char* text)
{
    std::string kept = text != nullptr ? text : "";
    std::free(text);
    return kept;
}

std::string UserName(uid_t uid)
{
    // The entry's strings point into this buffer, so the name is copied out on return. An unknown
    // uid succeeds with a null `found`, hence both checks; either way the name is empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_name;
}

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->gr_name;
}

class SystemSources : public AccessSources {
public:
    bool FileExists(const std::string& path) override
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    std::optional<UdevNode> Udev(const std::string& nodePath) override
    {
        struct stat st {};
        // The lookup below goes by device number, which only a device node has in st_rdev; other
        // files end here.
        if (::stat(nodePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
        const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
        if (!context) return std::nullopt;
        // Declared after the context, so it is released before it.
        const std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
            udev_device_new_from_devnum(context.get(), 'c', st.st_rdev), udev_device_unref);
        if (!device) return std::nullopt;
        UdevNode node;
        for (udev_list_entry* tag = udev_device_get_tags_list_entry(device.get()); tag != nullptr;
             tag = udev_list_entry_get_next(tag)) {
            if (std::strcmp(udev_list_entry_get_name(tag), "uaccess") == 0) node.uaccessTag = true;
        }
        if (const char* seat = udev_device_get_property_value(device.get(), "ID_SEAT")) node.seat = seat;
        return node;
    }

    Session OwnSession() override
    {
        Session session;
        char* id = nullptr;
        // Pid 0 asks about the calling process. A negative answer returns the empty session, its
        // uid unset.
        if (sd_pid_get_session(0, &id) < 0) return session;
        session.id = Adopt(id);
        char* seat = nullptr;
        if (sd_session_get_seat(session.id.c_str(), &seat) >= 0) session.seat = Adopt(seat);
        // An error is negative and so reads as inactive, like 0.
        session.active = sd_session_is_active(session.id.c_str()) > 0;
        uid_t uid = 0;
        if (sd_session_get_uid(session.id.c_str(), &uid) >= 0) session.uid = static_cast<std::uint32_t>(uid);
        return session;
    }

    std::optional<Owner> Stat(const std::string& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        // The mode keeps its file type bits: a character device with 0660 gives 020660.
        return Owner{st.st_uid, st.st_gid, st.st_mode, UserName(st.st_uid), GroupName(st.st_gid)};
    }

    // The real uid, not the effective one.
    std::uint32_t Uid() override { return static_cast<std::uint32_t>(::getuid()); }
};

}  // namespace

AccessSources& SystemAccessSources()
{
    static SystemSources sources;
    return sources;
}
