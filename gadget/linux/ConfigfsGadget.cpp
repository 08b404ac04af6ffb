/*
 * Builds a composite USB gadget by writing small files and making folders and links under
 * configfs, and takes it down again. Create must succeed before Bind, because it sets root_, the
 * folder that Bind and Unbind write their UDC attribute in. root_ also tells Remove whether there
 * is a tree to take down, and boundUdc_ is set only while a bind that succeeded stands. The
 * helpers report a failure through `error` and false, whereas the removal path ignores errors and
 * goes on. The two free functions at the end look at the machine rather than at one gadget.
 */
#include "gadget/linux/ConfigfsGadget.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gadget/linux/HidDescriptors.h"

namespace {

constexpr const char* ConfigfsMount = "/sys/kernel/config";
constexpr const char* GadgetsFolder = "/sys/kernel/config/usb_gadget";
constexpr const char* Language = "0x409";  // US English strings
// The kernel reads the number after the dot as the configuration's number, here 1.
constexpr const char* Configuration = "c.1";
// In a function folder's name the part before the dot picks the kernel's function driver (hid or
// gser); the part after it only tells instances apart.
constexpr const char* BootFunction = "hid.boot";
constexpr const char* SerialFunction = "gser.port";
constexpr const char* UpdateFunction = "hid.update";

std::string Hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The flush matters: the kernel judges a value when it is written, so a refusal shows in the
// stream state only after the buffer has gone out. errno is copied at once, before building the
// message can change it. `cause` is set only on failure.
bool WriteAttribute(const std::string& path, const std::string& value, std::string& error, int* cause = nullptr)
{
    std::ofstream file(path, std::ios::binary);
    file << value;
    file.flush();
    if (file) return true;
    const int code = errno;
    error = "cannot write " + path + ": " + std::strerror(code);
    if (cause != nullptr) *cause = code;
    return false;
}

bool MakeFolder(const std::string& path, std::string& error)
{
    // A folder that already exists counts as made.
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
}

// Gives the first line without its newline, or an empty string when the file cannot be read;
// Create notices that by the missing colon.
std::string ReadAttribute(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

bool MakeHidFunction(const std::string& folder, const HidFunctionShape& shape, std::string& error)
{
    // Create links the function only after this returns, and the order matters: f_hid refuses
    // changes to these attributes once the function is linked into a configuration.
    if (!MakeFolder(folder, error)) return false;
    // Built from a range, so that the length is kept and zero bytes inside the descriptor do not
    // end it early.
    const std::string descriptor(shape.reportDescriptor.begin(), shape.reportDescriptor.end());
    return WriteAttribute(folder + "/protocol", std::to_string(shape.protocol), error) &&
           WriteAttribute(folder + "/subclass", std::to_string(shape.subclass), error) &&
           WriteAttribute(folder + "/report_length", std::to_string(shape.reportLength), error) &&
           WriteAttribute(folder + "/report_desc", descriptor, error);
}

// configfs folders go in the reverse order of their making: the links in
// the configuration first, then strings, configuration and functions.
void RemoveTree(const std::string& root)
{
    namespace fs = std::filesystem;
    // Every step here is best effort: a tree from a Create that failed midway lacks some of these
    // folders and links, and the remaining steps must still run.
    std::error_code ignored;
    if (!fs::exists(root, ignored)) return;
    // The temporary stream is flushed and closed at the end of this statement, so the gadget is
    // told to leave its controller before its parts are removed.
    std::ofstream(root + "/UDC") << "\n";
    const std::string config = root + "/configs/" + Configuration;
    for (const char* function : {BootFunction, SerialFunction, UpdateFunction}) ::unlink((config + "/" + function).c_str());
    ::rmdir((config + "/strings/" + Language).c_str());
    ::rmdir(config.c_str());
    // Plain rmdir is enough although the folders show attribute files: configfs drops those with
    // their folder and does not let them be deleted one by one.
    for (const char* function : {BootFunction, SerialFunction, UpdateFunction})
        ::rmdir((root + "/functions/" + function).c_str());
    ::rmdir((root + "/strings/" + Language).c_str());
    ::rmdir(root.c_str());
}

}  // namespace

ConfigfsGadget::~ConfigfsGadget()
{
    Remove();
}

bool ConfigfsGadget::Create(const GadgetIdentity& identity, std::string& error)
{
    const std::string root = std::string(GadgetsFolder) + "/" + identity.name;
    RemoveTree(root);
    if (!MakeFolder(root, error)) return false;
    // Set as soon as the folder exists, so that Remove or the destructor also clears away a tree
    // whose building fails further down.
    root_ = root;
    const std::string strings = root + "/strings/" + Language;
    const std::string config = root + "/configs/" + Configuration;
    const std::string functions = root + "/functions/";
    // The chain stops at the first failure, which leaves that step's message in `error`. Each
    // folder is made before the attributes inside it are written; the strings, configs and
    // functions folders themselves appear with the root.
    const bool built =
        WriteAttribute(root + "/idVendor", Hex4(identity.vendorId), error) &&
        WriteAttribute(root + "/idProduct", Hex4(identity.productId), error) &&
        WriteAttribute(root + "/bcdDevice", Hex4(identity.deviceRelease), error) &&
        WriteAttribute(root + "/bcdUSB", "0x0200", error) && MakeFolder(strings, error) &&
        WriteAttribute(strings + "/manufacturer", identity.manufacturer, error) &&
        WriteAttribute(strings + "/product", identity.product, error) &&
        WriteAttribute(strings + "/serialnumber", identity.serialNumber, error) && MakeFolder(config, error) &&
        MakeFolder(config + "/strings/" + Language, error) &&
        WriteAttribute(config + "/strings/" + Language + "/configuration", "Keyboard", error) &&
        WriteAttribute(config + "/MaxPower", "100", error) &&
        MakeHidFunction(functions + BootFunction, BootKeyboardFunction(), error) &&
        MakeFolder(functions + SerialFunction, error) &&
        MakeHidFunction(functions + UpdateFunction, VendorUpdateFunction(), error);
    if (!built) return false;
    // Interfaces are numbered in the order the functions join the configuration.
    for (const char* function : {BootFunction, SerialFunction, UpdateFunction}) {
        const std::string link = config + "/" + function;
        if (::symlink((functions + function).c_str(), link.c_str()) != 0) {
            error = "cannot add " + std::string(function) + " to " + config + ": " + std::strerror(errno);
            return false;
        }
    }
    // "MAJOR:MINOR"; f_hid names its node after the minor.
    const std::string device = ReadAttribute(functions + UpdateFunction + "/dev");
    const auto colon = device.find(':');
    if (colon == std::string::npos) {
        error = "the HID function of " + root + " names no device";
        return false;
    }
    // For example "240:1" has its colon at index 3, so the rest is "1" and the node is /dev/hidg1.
    updateNode_ = "/dev/hidg" + device.substr(colon + 1);
    return true;
}

bool ConfigfsGadget::Bind(const std::string& udc, std::string& error)
{
    int cause = 0;
    if (!WriteAttribute(root_ + "/UDC", udc, error, &cause)) {
        // The kernel answers EBUSY both for a controller in use and for one
        // that does not exist.
        if (cause == EBUSY)
            error = "the device controller " + udc + " is in use by another gadget or does not exist (" + error + ")";
        return false;
    }
    // Recorded only after the kernel took the name, so Bound() stays false after a refused bind.
    boundUdc_ = udc;
    return true;
}

bool ConfigfsGadget::Unbind(std::string& error)
{
    if (boundUdc_.empty()) return true;
    // The newline gives the stream something to write; with no bytes at all the flush would never
    // reach the kernel. On failure boundUdc_ is kept, so Bound() stays true and the call can be
    // repeated.
    if (!WriteAttribute(root_ + "/UDC", "\n", error)) return false;
    boundUdc_.clear();
    return true;
}

void ConfigfsGadget::Remove()
{
    // Makes a second call harmless, such as the destructor's after an explicit Remove. Unbind need
    // not come first, since RemoveTree clears the UDC itself.
    if (root_.empty()) return;
    RemoveTree(root_);
    root_.clear();
    boundUdc_.clear();
}

bool GadgetFrameworkReady(std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (!fs::exists(GadgetsFolder, ignored)) {
        if (fs::exists(ConfigfsMount, ignored))
            ::mount("none", ConfigfsMount, "configfs", 0, nullptr);
    }
    // The mount's own result is not looked at; whether the folder is there now decides. It can
    // still be missing after a good mount when libcomposite is not loaded.
    if (fs::exists(GadgetsFolder, ignored)) return true;
    error = std::string(GadgetsFolder) +
            " is missing: load the gadget framework (modprobe libcomposite) and mount configfs on " +
            ConfigfsMount;
    return false;
}

std::vector<std::string> DeviceControllers()
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed in, a missing /sys/class/udc gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator("/sys/class/udc", error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting gives the same order on each run with the same
    // controllers.
    std::sort(names.begin(), names.end());
    return names;
}
