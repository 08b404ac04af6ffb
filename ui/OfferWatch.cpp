#include "ui/OfferWatch.h"

#include "hid/CHid.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"
#include "ui/WindowServices.h"

OfferWatch::OfferWatch(WindowServices& ui, HidBackend& backend) : ui_(ui), backend_(backend) {}

OfferWatch::~OfferWatch()
{
    *alive_ = false;
    cancelled_ = true;
    const ThreadHandle thread = thread_.exchange(kNoThread);
    if (thread == kNoThread) return;
    ui_.WaitForThread(thread);
    ui_.ReleaseThread(thread);
}

void OfferWatch::Look(std::function<void()> probeDone, std::function<void(std::optional<OfferedRelease>)> found)
{
    if (!finder_) return;
    if (running_) {
        again_ = true;
        return;
    }
    running_ = true;
    probing_ = true;
    // The last look has posted its last and touches the watch no more (it
    // may be the very thread this runs on, with services that run posted
    // work at once): its handle goes, it is not waited for.
    const ThreadHandle previous = thread_.exchange(kNoThread);
    if (previous != kNoThread) ui_.ReleaseThread(previous);
    const ThreadHandle thread = ui_.StartThread([this, probeDone, found] { Run(probeDone, found); });
    if (thread == kNoThread) {  // no thread to spare: no look, the dialog as it is
        running_ = false;
        probing_ = false;
        return;
    }
    thread_ = thread;
}

void OfferWatch::Run(std::function<void()> probeDone, std::function<void(std::optional<OfferedRelease>)> found)
{
    const std::vector<DeviceVersion> devices = ProbeWiredDevices();
    const auto alive = alive_;
    ui_.PostToUiThread([this, alive, probeDone] {
        if (!*alive) return;
        probing_ = false;
        probeDone();
    });
    std::optional<OfferedRelease> offer;
    if (!devices.empty() && !cancelled_) offer = finder_(devices, cancelled_);
    ui_.PostToUiThread([this, alive, probeDone, found, offer] {
        if (!*alive) return;
        running_ = false;
        found(offer);
        if (again_) {
            again_ = false;
            Look(probeDone, found);
        }
    });
}

std::vector<DeviceVersion> OfferWatch::ProbeWiredDevices()
{
    CHid hid(backend_);
    std::vector<DeviceVersion> devices;
    for (const std::uint16_t product : WiredPids) {
        DeviceHandle device;
        if (hid.FindDevice(device, VendorId, product) == 0) continue;
        devices.push_back({product, QueryDeviceVersion(hid, device)});
        hid.CloseHandle(device);
    }
    return devices;
}
