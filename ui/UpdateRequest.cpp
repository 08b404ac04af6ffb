/*
 * Turns a chosen firmware file into either an open device with its version or a message that stops
 * the update. Run passes the file through three checks in order (read, signature, route), each of
 * which fills in the stopping answer and returns false to end the request. A device is opened only
 * after all three pass: the dongle on the wireless route, or the product the file's header names
 * on the wired one. AskAnother reuses the header, image and verdict that Run left in the members,
 * so Run must have returned first.
 */
#include "ui/UpdateRequest.h"

#include "engine/VersionTexts.h"
#include "image/FirmwareFile.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"
#include "texts/TextTable.h"
#include "ui/UpdateObserver.h"
#include "ui/WindowServices.h"

// `ui` and `observer` are kept by reference and pointer, so both must outlive the request.
UpdateRequest::UpdateRequest(Settings settings, HidBackend& devices, WindowServices& ui, UpdateObserver* observer)
    : settings_(std::move(settings)), hid_(devices), ui_(ui), observer_(observer)
{
}

RequestAnswer UpdateRequest::Run()
{
    RequestAnswer stop;
    // The order matters: the signature check works on the header, image and tail that ReadFile
    // stores.
    if (!ReadFile(stop) || !CheckSignature(stop) || !RouteAllowed(stop)) return stop;
    if (observer_ != nullptr) observer_->RequestStarts(settings_.path, header_, image_, settings_.route);
    return settings_.route == Route::Wireless ? AskWirelessDevice(hid_) : AskWiredDevice(hid_);
}

RequestAnswer UpdateRequest::AskAnother(HidBackend& devices, UpdateObserver* observer) const
{
    // Repeats from the stored results the two notifications Run gave its own observer, in the same
    // order.
    if (observer != nullptr) {
        observer->SignatureChecked(SignatureStateWord(signature_.state), signature_.keyId);
        observer->RequestStarts(settings_.path, header_, image_, settings_.route);
    }
    // A separate CHid on the caller's backend leaves hid_ untouched.
    CHid hid(devices);
    return settings_.route == Route::Wireless ? AskWirelessDevice(hid) : AskWiredDevice(hid);
}

std::string UpdateRequest::Text(int index) const { return LoadText(settings_.uiLanguage, index); }

// Reads the chosen file whole, header and image, in one open, and closes it:
// the update programs this copy, whatever happens to the file later.
// Refuses a file that cannot hold the image it announces or holds one too
// large for any keyboard.
bool UpdateRequest::ReadFile(RequestAnswer& stop)
{
    std::uint64_t length = 0;
    std::string lockFallback;  // the filesystem gave no exclusive lock (NFS): say how the file is read
    FirmwareImage firmware{};
    const ImageReadResult read = ReadFirmwareImage(settings_.path, firmware, &length, &lockFallback);
    if (!lockFallback.empty()) ui_.DebugOutput(lockFallback);
    // Stored before the result is looked at, because the size refusals below quote
    // header_.imageSize().
    header_ = firmware.header;
    image_ = std::move(firmware.image);
    tail_ = std::move(firmware.tail);
    // Holds for the three refusals below that set only the text; the other failures replace the
    // whole answer.
    stop.outcome = UpdateOutcome::FileDamaged;
    switch (read) {
    case ImageReadResult::Ok:
        return true;
    case ImageReadResult::HeldByAnother:
        fileProblem_ = firmware.openError;
        stop = {kNoDevice, 0, Text(TextFileHeld), UpdateOutcome::FileUnreadable};
        return false;
    case ImageReadResult::CannotOpen:
    case ImageReadResult::ReadFailed:
        // Said, where the dialog used to stop in silence: the user picked a
        // file and must learn why nothing happens.
        fileProblem_ = read == ImageReadResult::ReadFailed ? "its bytes could not be read" : firmware.openError;
        stop = {kNoDevice, 0, Format(Text(TextFileOpenFailed).c_str(), fileProblem_.c_str()),
                UpdateOutcome::FileUnreadable};
        return false;
    // What the user needs first, then the detail: a random file announces
    // any number of bytes.
    case ImageReadResult::TooShortForHeader:
        stop.refusal = Text(TextNotAFirmwareFile) + Text(TextFileTooShortForHeader);
        return false;
    case ImageReadResult::TooShortForImage:
        stop.refusal = Text(TextNotAFirmwareFile) + Format(Text(TextFileTooShortForImage).c_str(), header_.imageSize(),
                                                           static_cast<unsigned long long>(length));
        return false;
    case ImageReadResult::TooLarge:
        stop.refusal =
            Text(TextNotAFirmwareFile) + Format(FileTooLargeText, header_.imageSize(), MaxFirmwareImage);
        return false;
    }
    return false;
}

// Whom the file comes from, against what the administrator requires.
bool UpdateRequest::CheckSignature(RequestAnswer& stop)
{
    // The pointer is not tested, so the settings must carry a trust object.
    const FirmwareTrust& trust = *settings_.trust;
    signature_ = CheckFirmwareSignature(trust, settings_.path, header_, image_, tail_, settings_.signaturePath,
                                        &signatureUnreadable_);
    // Reported before the decision, so the observer also learns the verdict on a file that is then
    // refused.
    if (observer_ != nullptr) observer_->SignatureChecked(SignatureStateWord(signature_.state), signature_.keyId);
    switch (DecideOnSignature(trust, signature_)) {
    case TrustDecision::Go:
        return true;
    case TrustDecision::RefuseBadSignature:
        // An unreadable signature file ends with the same outcome as a bad signature; only the
        // text differs, naming what went wrong.
        stop = {kNoDevice, 0,
                signatureUnreadable_.empty()
                    ? Text(TextSignatureBad)
                    : Format(Text(TextSignatureUnreadable).c_str(), signatureUnreadable_.c_str()),
                UpdateOutcome::SignatureRefused};
        return false;
    case TrustDecision::RefuseUnsigned:
        stop = {kNoDevice, 0, Text(TextSignatureRequired), UpdateOutcome::SignatureRequired};
        return false;
    case TrustDecision::RefuseUncheckable:
        stop = {kNoDevice, 0, Text(TextSignatureUncheckable), UpdateOutcome::SignatureRefused};
        return false;
    }
    return false;
}

bool UpdateRequest::RouteAllowed(RequestAnswer& stop)
{
    // The policy is consulted for the wireless route only; a wired request passes whatever it
    // says.
    if (settings_.route != Route::Wireless || settings_.trust->policy.allowWirelessUpdates.value) return true;
    stop = {kNoDevice, 0, Text(TextWirelessRefused), UpdateOutcome::WirelessRefused};
    return false;
}

RequestAnswer UpdateRequest::AskWirelessDevice(CHid& hid) const
{
    DeviceHandle dongle;
    hid.FindDevice(dongle, VendorId, DonglePid);  // a missing dongle answers the query with 0
    if (QueryKeyboardLink(hid, dongle) == 0) {
        hid.CloseHandle(dongle);
        return {kNoDevice, 0, "键盘未连接", UpdateOutcome::KeyboardNotConnected};
    }
    // The handle stays open and goes to the caller with the version.
    return {dongle, QueryKeyboardVersion(hid, dongle), {}, UpdateOutcome::None};
}

RequestAnswer UpdateRequest::AskWiredDevice(CHid& hid) const
{
    const std::uint32_t filePid = header_.filePid();
    DeviceHandle device;
    // The search uses the low 16 bits alone: a header value of 0x00021234 looks for product
    // 0x1234.
    hid.FindDevice(device, VendorId, filePid & 0xFFFF);
    if (device == kNoDevice) {
        // Only for the refusal text: each known wired product is opened to see whether it is
        // attached and closed at once, so no handle outlives the loop. The list may end up empty.
        std::vector<std::uint16_t> attached;
        for (std::uint16_t pid : WiredPids) {
            DeviceHandle probe;
            hid.FindDevice(probe, VendorId, pid);
            if (probe == kNoDevice) continue;
            hid.CloseHandle(probe);
            attached.push_back(pid);
        }
        return {kNoDevice, 0, NotSupportedText(filePid, attached), UpdateOutcome::NotSupported};
    }
    return {device, QueryDeviceVersion(hid, device), {}, UpdateOutcome::None};
}
