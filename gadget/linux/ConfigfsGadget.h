#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How a gadget introduces itself on the bus.
struct GadgetIdentity {
    std::string name;  // the folder under /sys/kernel/config/usb_gadget
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t deviceRelease = 0x0100;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
};

// One composite USB device built through configfs (libcomposite): a boot
// keyboard (interface 0), a generic serial port (interface 1) and the
// vendor HID function that carries the update protocol (interface 2). The
// serial function takes one interface and no /dev/hidgN, so two gadgets fit
// in the four that f_hid allows. Binding it to a UDC puts it on the bus;
// unbinding takes it off, as a pulled cable does. Not thread-safe.
class ConfigfsGadget {
public:
    ConfigfsGadget() = default;
    ~ConfigfsGadget();
    ConfigfsGadget(const ConfigfsGadget&) = delete;
    ConfigfsGadget& operator=(const ConfigfsGadget&) = delete;

    // Builds the gadget's folder tree, replacing one of the same name that a
    // run before left behind. False with a reason in `error`.
    bool Create(const GadgetIdentity& identity, std::string& error);

    // Attaches the gadget to the device controller `udc` (a name under
    // /sys/class/udc): the host sees it arrive and enumerates it.
    bool Bind(const std::string& udc, std::string& error);
    // Detaches it: the host sees a disconnect. Nothing when not bound.
    bool Unbind(std::string& error);
    bool Bound() const { return !boundUdc_.empty(); }

    // The character device of the vendor HID function (/dev/hidgN); it
    // exists only while the gadget is bound.
    std::string UpdateNode() const { return updateNode_; }

    // Unbinds and removes the folder tree; also done by the destructor.
    void Remove();

private:
    std::string root_;  // empty: nothing built
    std::string boundUdc_;
    std::string updateNode_;
};

// Where configfs keeps the gadgets; mounts configfs there when it is not.
// False with a reason naming what is missing (configfs, libcomposite).
bool GadgetFrameworkReady(std::string& error);

// The device controllers of this machine, by name (/sys/class/udc), sorted.
std::vector<std::string> DeviceControllers();
