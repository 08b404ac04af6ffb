/*
 * Presents several single-pair emulators as one bus by translating names in both directions.
 * Enumerate puts the link into each path, Open takes it out again and gives the caller a handle of
 * this bus, and later calls look that handle up to reach the link and its inner handle. links_ is
 * filled by the constructor and not changed afterwards, so it is read without a lock; mutex_
 * guards the handle table and listenerMutex_ the listener.
 */
#include "emulator/MultiLinkEmulator.h"

namespace {

Scenario FirstLink(const Scenario& scenario)
{
    Scenario first = scenario;
    first.links.clear();
    return first;
}

// The n-th further link (n from 1) on ports of its own, at the bus's pace.
Scenario FurtherLink(Scenario link, std::size_t n, double timeScale)
{
    link.links.clear();
    link.timeScale = timeScale;
    // The first further link gets 1-3 and 1-4, the second 1-5 and 1-6, which leaves the defaults
    // 1-1 and 1-2 to the first link.
    if (link.keyboard.port.empty()) link.keyboard.port = "1-" + std::to_string(2 * n + 1);
    if (link.dongle.port.empty()) link.dongle.port = "1-" + std::to_string(2 * n + 2);
    return link;
}

}  // namespace

MultiLinkEmulator::MultiLinkEmulator(const Scenario& scenario)
{
    links_.push_back(std::make_unique<EmulatorBackend>(FirstLink(scenario)));
    for (std::size_t n = 1; n <= scenario.links.size(); ++n)
        links_.push_back(std::make_unique<EmulatorBackend>(FurtherLink(scenario.links[n - 1], n, scenario.timeScale)));
}

MultiLinkEmulator::~MultiLinkEmulator()
{
    // The links' callbacks capture `this`. Members are destroyed in reverse order, so listener_
    // and its mutex go before links_ and the callbacks must be detached while both still exist.
    for (auto& link : links_) link->SetDeviceChangeListener(nullptr);
}

std::string MultiLinkEmulator::Prefix(std::size_t link) const
{
    // Indexes count from 0 but names from 1, so index 1 is "emu/link2/".
    return link == 0 ? std::string() : "emu/link" + std::to_string(link + 1) + "/";
}

std::pair<std::size_t, std::string> MultiLinkEmulator::Split(const std::string& path) const
{
    for (std::size_t link = 1; link < links_.size(); ++link) {
        const std::string prefix = Prefix(link);
        // The closing slash of the prefix keeps "emu/link20/..." from matching link 2. A path that
        // matches no prefix falls through to the first link unchanged.
        if (path.rfind(prefix, 0) == 0) return {link, "emu/" + path.substr(prefix.size())};
    }
    return {0, path};
}

MultiLinkEmulator::Inner MultiLinkEmulator::Find(DeviceHandle handle) const
{
    // Returns a copy, so the lock is released before the caller enters the link and a long Read on
    // one handle does not block the table.
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    return it == handles_.end() ? Inner{} : it->second;
}

std::vector<HidInterfaceInfo> MultiLinkEmulator::Enumerate()
{
    std::vector<HidInterfaceInfo> all;
    for (std::size_t link = 0; link < links_.size(); ++link) {
        for (HidInterfaceInfo info : links_[link]->Enumerate()) {
            // "emu/4b3d-7a11/mi_02" of the second link is "emu/link2/4b3d-7a11/mi_02".
            if (link != 0) info.path = Prefix(link) + info.path.substr(info.path.rfind("emu/", 0) == 0 ? 4 : 0);
            all.push_back(std::move(info));
        }
    }
    return all;
}

DeviceHandle MultiLinkEmulator::Open(const std::string& path)
{
    const auto [link, innerPath] = Split(path);
    const DeviceHandle inner = links_[link]->Open(innerPath);
    if (inner == kNoDevice) return kNoDevice;
    // Locked only after the link has opened the device, so a slow open does not hold up other
    // handles. The counter is not wound back on Close, so an old handle does not come to mean a
    // newer one.
    std::lock_guard lock(mutex_);
    const DeviceHandle outer = nextHandle_++;
    handles_[outer] = Inner{link, inner};
    return outer;
}

int MultiLinkEmulator::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const Inner inner = Find(handle);
    if (inner.handle == kNoDevice) return -1;
    return links_[inner.link]->Write(inner.handle, data, length, timeoutMs);
}

int MultiLinkEmulator::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const Inner inner = Find(handle);
    if (inner.handle == kNoDevice) return -1;
    return links_[inner.link]->Read(inner.handle, data, length, timeoutMs);
}

void MultiLinkEmulator::Close(DeviceHandle handle)
{
    Inner inner;
    {
        // Erasing under the lock lets just one of two simultaneous Close calls find the entry; the
        // link is then closed outside the lock.
        std::lock_guard lock(mutex_);
        const auto it = handles_.find(handle);
        if (it == handles_.end()) return;
        inner = it->second;
        handles_.erase(it);
    }
    links_[inner.link]->Close(inner.handle);
}

bool MultiLinkEmulator::PermissionDenied(const std::string& path)
{
    const auto [link, innerPath] = Split(path);
    return links_[link]->PermissionDenied(innerPath);
}

HidFailure MultiLinkEmulator::LastError(DeviceHandle handle)
{
    const Inner inner = Find(handle);
    if (inner.handle == kNoDevice) return HidFailure::FailedBecause("the handle is not open");
    return links_[inner.link]->LastError(inner.handle);
}

std::string MultiLinkEmulator::PortOf(DeviceHandle handle)
{
    const Inner inner = Find(handle);
    return inner.handle == kNoDevice ? std::string() : links_[inner.link]->PortOf(inner.handle);
}

std::string MultiLinkEmulator::SerialOf(DeviceHandle handle)
{
    const Inner inner = Find(handle);
    return inner.handle == kNoDevice ? std::string() : links_[inner.link]->SerialOf(inner.handle);
}

void MultiLinkEmulator::SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener)
{
    {
        // The inner scope drops the lock before the links are called, so this thread does not hold
        // it while inside a link.
        std::lock_guard lock(listenerMutex_);
        listener_ = std::move(listener);
    }
    for (auto& link : links_) {
        // The wrapper looks listener_ up at each notice, so after a null listener is set here
        // notices are dropped.
        link->SetDeviceChangeListener([this](std::uint32_t code) {
            std::lock_guard lock(listenerMutex_);
            if (listener_) listener_(code);
        });
    }
}
