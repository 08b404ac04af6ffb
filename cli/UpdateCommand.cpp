// `update`: the dialog's update request and procedure, driven from the
// terminal. The very same CUpdateDlg runs behind both front ends; this file
// only plays the user's part: it picks the route, names the file, answers
// the confirmation and waits for the worker.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "assembly/UpdateAssembly.h"
#include "system/AbsolutePath.h"
#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/DeviceSession.h"
#include "cli/FileDescriptors.h"
#include "cli/InterruptGuard.h"
#include "cli/OutcomeTable.h"
#include "cli/PrintError.h"
#include "cli/TerminalServices.h"
#include "engine/VersionTexts.h"
#include "hid/PermissionHint.h"
#include "protocol/Reports.h"
#include "system/OpenablePath.h"
#include "texts/TextTable.h"
#include "texts/UiLanguage.h"
#include "ui/CUpdateDlg.h"
#include "ui/StatusTexts.h"
#include "cli/LatestRelease.h"
#include "cli/CatalogueAccess.h"
#include "cli/TrustLoading.h"
#include "catalogue/ReleaseChoice.h"
#include "cli/AttachedDevices.h"
#include "cli/AttachedFirmware.h"
#include "cli/PrintableText.h"
#include "cli/UpdateAll.h"
#include "cli/UpdateTargets.h"
#include "hid/CHid.h"
#include "hid/ChosenDeviceBackend.h"
#include "hid/DeviceAddress.h"
#include "protocol/Products.h"
#include "system/DeviceLock.h"

namespace {

// One refused chunk is sent again at most this often in a row: nobody is
// there to dismiss each "writeFirmware error", so the update must end.
constexpr std::uint32_t ChunkRetryLimit = 20;

// Why the file could not be opened, for the user: the dialog says nothing.
// A special file is named as such before anything opens it: opening a FIFO
// would wait for a writer.
std::string WhyUnreadable(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(OpenablePath(path), error);
    if (!error && !std::filesystem::is_regular_file(status)) return "not a regular file";
    const int fd = OpenForReading(path);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "another program holds it open";
}

TerminalSettings SettingsFor(const CommandArgs& args, const DeviceSession& devices, const std::string& file)
{
    TerminalSettings settings;
    settings.chosenFile = file;
    settings.assumeYes = args.Has("--yes");
    settings.canAsk = StdinIsTerminal();
    settings.progressBar = StderrIsTerminal();
    settings.sleepScale = devices.TimeScale();
    settings.uiLanguage = UserUiLanguage();
    return settings;
}

std::string InterruptWarning(CUpdateDlg& logic)
{
    return Format(logic.LoadText(TextInterruptQuestion).c_str(), InterruptGraceSeconds);
}

// Clicks through the dialog as a person would, and waits for the worker.
void DriveDialog(CUpdateDlg& logic, TerminalServices& services, bool wireless)
{
    logic.OnInitDialog();  // selects the wired route and runs the wired check
    if (wireless) {
        services.CheckRadio(IDC_WIRELESS);
        logic.OnWirelessRoute();
    }
    const InterruptGuard interrupts(logic.Life().PhaseValue(), InterruptWarning(logic));
    logic.StartUpdate();
    logic.WaitForUpdate();
    logic.OnDestroy();  // the wireless route's poll
    logic.OnClose();
    services.EndProgressLine();
}

// FILE, or --latest [--version V]: one of the two.
bool UsageProblem(const CommandArgs& args, std::string& problem)
{
    if (args.Has("--latest") && (!args.positional.empty() || args.values.count("--signature") != 0))
        problem = "update: --latest takes no FILE and no --signature";
    else if (!args.Has("--latest") && args.positional.empty())
        problem = "update: no FILE given (or --latest)";
    else if (!args.Has("--latest") && args.values.count("--version") != 0)
        problem = "update: --version goes with --latest";
    return !problem.empty();
}

// The device the update is for, as the command line and the bus tell.
struct Target {
    std::optional<std::uint16_t> cableProduct;  // nullopt: the file's product is unknown
    std::vector<HidInterfaceInfo> attached;     // of that product, on the cable
    std::optional<std::string> address;         // the one chosen; nullopt: as the dialog finds it
    int stop = -1;                              // an exit status: the command ends before the dialog
};

// What is attached, for a message that asks the user to choose.
void PrintAttached(HidBackend& backend)
{
    CHid hid(backend);
    const std::string lines = AttachedLines(ProbeAttached(hid));
    std::fprintf(stderr, "%s", lines.empty() ? "Nothing is attached.\n" : ("Attached:\n" + lines).c_str());
}

// --device's address and --all, as given: an exit status when they are
// wrong, else -1.
int DeviceChoiceProblem(const CommandArgs& args)
{
    const bool named = args.values.count("--device") != 0;
    const std::string address = args.Value("--device");
    if (named && !WellFormedDeviceAddress(address)) {
        PrintError("--device " + PrintableText(address) + ": not a device address (\"corvane-fw list\" shows each "
                   "device's, such as 1-4.2)");
        return ExitUsage;
    }
    if (named && args.Has("--all")) {
        PrintError("--device and --all cannot be given together: --device updates one device, --all every one");
        return ExitUsage;
    }
    return -1;
}

Target ChooseTarget(HidBackend& backend, const CommandArgs& args, const std::string& file)
{
    Target target;
    const bool wireless = args.Has("--wireless");
    const bool named = args.values.count("--device") != 0;
    const std::string address = args.Value("--device");
    target.stop = DeviceChoiceProblem(args);
    if (target.stop >= 0) return target;
    target.cableProduct = CableProductFor(file, wireless);
    if (!target.cableProduct) return target;
    CHid hid(backend);
    target.attached = AttachedOf(hid, *target.cableProduct);
    const std::string word = ProductWord(*target.cableProduct, wireless);
    if (named) {
        for (const HidInterfaceInfo& info : target.attached)
            if (DeviceAddress(info) == address) target.address = address;
        if (target.address) return target;
        PrintError("no " + word + " the file is for is attached at " + PrintableText(address) +
                   "; nothing was written");
        PrintAttached(backend);
        target.stop = ExitNoDevice;
        return target;
    }
    if (target.attached.size() == 1) target.address = DeviceAddress(target.attached.front());
    if (target.attached.size() <= 1 || args.Has("--all")) return target;
    // A script must never write into a device it did not expect.
    PrintError(std::to_string(target.attached.size()) + " " + ProductWord(*target.cableProduct, wireless, true) +
               " the file is for are attached: name one with --device ADDRESS, or update every one with --all; "
               "nothing was written");
    PrintAttached(backend);
    target.stop = ExitNoDevice;
    return target;
}

// Holds the device's update lock, or says who holds it.
bool LockDevice(const DeviceSession& devices, const Target& target, bool wireless, std::unique_ptr<DeviceLock>& lock)
{
    if (!target.address) return true;
    const std::string key = devices.LockKey(*target.address);
    if (key.empty() || TakeDeviceLock(key, lock) == DeviceLockResult::Taken) return true;
    // The dialog's words for it, in English like the command line's other errors.
    const UpdateTarget what = TargetOf(wireless ? Route::Wireless : Route::Wired, *target.cableProduct);
    PrintError(AnotherUpdateWritingText(kLangEnglishUS, what, PrintableText(*target.address)));
    return false;
}

// The dialog logic set up as the command line sets it up for each device.
// The assembly takes the policy (and so KeepUpdateRecords) from the trust given.
UpdateAssemblyOptions AssemblyOptions(DeviceSession& devices, const CommandArgs& args,
                                      const std::shared_ptr<const FirmwareTrust>& trust)
{
    UpdateAssemblyOptions options;
    options.keepRecords = !args.Has("--no-record");
    options.trust = trust;
    options.savedDevices = &devices.Devices();
    options.emulated = devices.Emulated();
    options.chunkRetryLimit = ChunkRetryLimit;
    return options;
}

void Prepare(CUpdateDlg& logic, const CommandArgs& args)
{
    if (args.values.count("--signature") != 0) logic.SetSignaturePath(AbsolutePath(args.Value("--signature")));
}

int RunEveryDevice(DeviceSession& devices, const CommandArgs& args, HidBackend& system, const Target& target,
                   const std::string& file, const std::shared_ptr<const FirmwareTrust>& trust,
                   const std::vector<HidInterfaceInfo>& upToDate = {})
{
    EveryDeviceUpdate run;
    run.devices = target.attached;
    run.upToDate = upToDate;
    run.cableProduct = *target.cableProduct;
    run.wireless = args.Has("--wireless");
    run.settings = SettingsFor(args, devices, file);
    run.options = AssemblyOptions(devices, args, trust);
    run.prepare = [&args](CUpdateDlg& logic) { Prepare(logic, args); };
    run.lockKey = [&devices](const std::string& address) { return devices.LockKey(address); };
    return UpdateEveryDevice(system, run);
}

// update --latest --all: the devices that run the release or a newer one
// are taken out of `target` (nothing to do for them); with --version every
// one stays, as going back was asked for.
std::vector<HidInterfaceInfo> TakeOutUpToDate(HidBackend& backend, const CommandArgs& args, std::uint32_t release,
                                              Target& target)
{
    std::vector<HidInterfaceInfo> upToDate;
    if (args.values.count("--version") != 0) return upToDate;
    const bool wireless = args.Has("--wireless");
    const std::vector<AttachedFirmware> versions = ProbeEveryAttachedFirmware(backend);
    std::vector<HidInterfaceInfo> older;
    for (const HidInterfaceInfo& info : target.attached) {
        bool current = false;
        for (const AttachedFirmware& device : versions)
            if (device.wireless == wireless && device.address == DeviceAddress(info) && device.version != 0 &&
                !IsNewer(release, device.version))
                current = true;
        (current ? upToDate : older).push_back(info);
    }
    target.attached = older;
    return upToDate;
}

// One file's update: into the device the command line names, every one it
// is for (--all), or the only one there is. `latest`: the release chosen
// from the catalogue, when the file is one.
int UpdateWithFile(DeviceSession& devices, const CommandArgs& args, HidBackend& system,
                   const std::shared_ptr<const FirmwareTrust>& trust, const std::string& file,
                   const LatestChoice* latest)
{
    Target target = ChooseTarget(system, args, file);
    if (target.stop >= 0) return target.stop;
    if (args.Has("--all") && latest != nullptr && target.attached.size() > 1) {
        const std::vector<HidInterfaceInfo> upToDate = TakeOutUpToDate(system, args, latest->versionWord, target);
        return RunEveryDevice(devices, args, system, target, file, trust, upToDate);
    }
    if (args.Has("--all") && target.attached.size() > 1)
        return RunEveryDevice(devices, args, system, target, file, trust);
    std::unique_ptr<DeviceLock> lock;
    if (!LockDevice(devices, target, args.Has("--wireless"), lock)) return ExitUpdateFailed;
    // With several attached, the dialog sees only the chosen one of its product.
    const bool several = target.attached.size() > 1;
    std::optional<ChosenDeviceBackend> chosen;
    if (several) chosen.emplace(system, VendorId, *target.cableProduct, *target.address);
    HidBackend* backend = several ? &*chosen : &system;
    TerminalServices services(SettingsFor(args, devices, file));
    UpdateAssemblyOptions options = AssemblyOptions(devices, args, trust);
    if (several) options.deviceAddress = *target.address;
    UpdateAssembly assembly(*backend, services, options);
    CUpdateDlg& logic = assembly.Logic();
    Prepare(logic, args);
    if (latest != nullptr) {
        logic.SetSignaturePath(latest->signaturePath);
        logic.SetConfirmationNote(latest->notesLine);
    }
    DriveDialog(logic, services, args.Has("--wireless"));
    const UpdateOutcome outcome = logic.Outcome();
    const OutcomeRow& row = OutcomeRowFor(outcome);
    if (outcome == UpdateOutcome::FileUnreadable)
        PrintError("cannot open " + logic.ChosenPath() + ": " +
                   (logic.FileProblem().empty() ? WhyUnreadable(logic.ChosenPath()) : logic.FileProblem()));
    else
        PrintError((several ? PrintableText(*target.address) + ": " : std::string()) +
                   row.summary(logic.ReportedVersion(), logic.Header().versionWord()));
    if (row.status == ExitNoDevice) {
        const std::string hint = PermissionHint(*backend, VendorId);
        if (!hint.empty()) PrintError(hint);
    }
    return row.status;
}

// update --latest --all on the cable: the keyboards and the dongles each get
// their own product's newest release, one product after the other, so one
// run leaves no device of the route behind. Every release is downloaded and
// verified before the first is written: a refused or failed download ends
// the run with nothing written. Cancelled at a question: the rest is not
// asked. Else the first failure's status, once all were tried.
int UpdateLatestForEveryProduct(DeviceSession& devices, const CommandArgs& args, HidBackend& system,
                                const std::shared_ptr<const FirmwareTrust>& trust)
{
    std::vector<std::uint16_t> products;
    if (!args.Has("--wireless")) {  // through the dongles it is the keyboards alone
        CHid hid(system);
        for (const std::uint16_t product : {KeyboardPid, DonglePid})
            if (!AttachedOf(hid, product).empty()) products.push_back(product);
    }
    // One product on the route (or none): the catalogue is asked as for every device.
    if (products.size() < 2) products = {0};
    // Several: one fetch of the catalogue for all of them.
    CommandCatalogue catalogue;
    if (products.size() > 1) catalogue = LoadCatalogueForCommand(*trust);
    const CommandCatalogue* shared = products.size() > 1 ? &catalogue : nullptr;
    std::vector<LatestChoice> releases;
    bool versionFound = false;
    for (const std::uint16_t product : products) {
        LatestScope scope;
        scope.all = true;
        scope.product = product;
        LatestChoice latest = ChooseLatestRelease(system, *trust, args.Has("--wireless"), args.Value("--version"),
                                                  UserUiLanguage(), scope, shared);
        if (latest.versionAbsent) continue;
        versionFound = true;
        if (latest.status == ExitDone) continue;
        if (latest.status >= 0) return latest.status;
        releases.push_back(std::move(latest));
    }
    if (!versionFound) {
        PrintError("the catalogue has no release " + args.Value("--version") + " for these devices");
        return ExitNoDevice;
    }
    int status = ExitDone;
    for (const LatestChoice& latest : releases) {
        const int one = UpdateWithFile(devices, args, system, trust, latest.firmwarePath, &latest);
        if (one == ExitCancelled) return one;
        if (status == ExitDone) status = one;
    }
    return status;
}

int RunUpdateCommand(DeviceSession& devices, const CommandArgs& args)
{
    std::string error;
    if (UsageProblem(args, error)) {
        PrintError(error);
        std::fprintf(stderr, "usage: corvane-fw update FILE | --latest ...\nRun \"corvane-fw update --help\" for more.\n");
        return ExitUsage;
    }
    HidBackend* systemBackend = devices.Backend(error);
    if (systemBackend == nullptr) {
        PrintError(error);
        return ExitUsage;
    }
    const std::shared_ptr<const FirmwareTrust> trust = LoadTrustForCommand();
    if (!args.Has("--latest"))
        return UpdateWithFile(devices, args, *systemBackend, trust, AbsolutePath(args.positional[0]), nullptr);
    const int stop = DeviceChoiceProblem(args);
    if (stop >= 0) return stop;
    if (args.Has("--all")) return UpdateLatestForEveryProduct(devices, args, *systemBackend, trust);
    LatestScope scope;
    scope.address = args.Value("--device");
    const LatestChoice latest = ChooseLatestRelease(*systemBackend, *trust, args.Has("--wireless"),
                                                    args.Value("--version"), UserUiLanguage(), scope);
    if (latest.status >= 0) return latest.status;
    return UpdateWithFile(devices, args, *systemBackend, trust, latest.firmwarePath, &latest);
}

}  // namespace

Command UpdateCommand()
{
    return {"update", "write a firmware file into the keyboard or the dongle",
            "usage: corvane-fw update FILE [--wireless] [--yes] [--no-record] [--signature SIG]\n"
            "                              [--device ADDRESS | --all]\n"
            "       corvane-fw update --latest [--version V] [--wireless] [--yes] [--no-record]\n"
            "                              [--device ADDRESS | --all]\n"
            "\n"
            "Does what the dialog's update button does. On the wired route (the\n"
            "default) it updates the device on the cable whose product ID the file\n"
            "names; with --wireless it updates the keyboard through the dongle.\n"
            "It shows the file's version beside the device's and asks to go on;\n"
            "then it programs the blocks that differ, verifies every block,\n"
            "restarts the device, waits for it and tells whether it now runs the\n"
            "file's version.\n"
            "\n"
            "The dialog's messages are printed on stdout as they stand. The\n"
            "question is answered with y/N when stdin is a terminal, with OK by\n"
            "--yes, and with Cancel otherwise. Progress goes to stderr: a bar on a\n"
            "terminal, else one line \"progress N%\" per block.\n"
            "\n"
            "Each update that reached a device leaves a record of what went over\n"
            "the wire in the state folder (see \"corvane-fw history --help\"),\n"
            "unless the administrator's policy keeps none.\n"
            "\n"
            "Before any device is asked, the file's signature (FILE.minisig beside\n"
            "it, or SIG) is checked with the keys the tool trusts: a signature that\n"
            "does not match refuses the file; an unsigned file goes on unless the\n"
            "policy requires signatures (see \"corvane-fw policy\").\n"
            "\n"
            "With several devices the file is for attached (several keyboards, or on\n"
            "the wireless route several dongles), --device names the one to update\n"
            "by the address \"corvane-fw list\" shows (its USB port, such as 1-4.2);\n"
            "without it the command stops and lists them, unless --all. A device\n"
            "another update is writing into is refused.\n"
            "\n"
            "  --wireless        update the keyboard through the dongle\n"
            "  --device ADDRESS  update the device at this address and no other\n"
            "                    (with --wireless: the keyboard of this dongle)\n"
            "  --all             update every device the file is for, all at once\n"
            "                    (with --wireless: each dongle's keyboard); asks once,\n"
            "                    prints each device's progress and messages on lines\n"
            "                    of their own that begin with its address, and ends\n"
            "                    with a table: address, version before, after, outcome\n"
            "  --yes             answer the question with OK\n"
            "  --no-record       keep no record of this update\n"
            "  --signature SIG   the file's minisign signature, when not beside it\n"
            "  --latest          the newest release in the maker's catalogue for the\n"
            "                    device on the route (see \"corvane-fw check\"),\n"
            "                    downloaded and verified (size, SHA-256, signature)\n"
            "                    before the device is asked; its notes' first line is\n"
            "                    shown in the confirmation; with --device the newest for\n"
            "                    that device, with --all the newest for each product\n"
            "                    on the route (the keyboards, then the dongles), each\n"
            "                    downloaded once: a device that runs it or a newer\n"
            "                    one is left alone (\"nothing to do\" in the table)\n"
            "  --version V       with --latest: release V (1.05, \"1.05 beta:2\"), even\n"
            "                    one older than the device's, to go back (with --all:\n"
            "                    every device, to V)\n"
            "\n"
            "Exit status: 0 the device (with --all: every device) reports the file's\n"
            "version; 1 the update failed, or another update is writing into the\n"
            "device; 2 wrong arguments; 3 no device for the file, none at --device's\n"
            "address, several without --device or --all, or keyboard not connected;\n"
            "4 the file cannot be read or is damaged; 5 cancelled; 7 refused by its\n"
            "signature or the administrator's policy, or a downloaded file that does\n"
            "not match the catalogue; 8 no catalogue, or the download failed.\n",
            {{"--wireless", "--yes", "--no-record", "--latest", "--all"}, {"--signature", "--version", "--device"}, 0, 1},
            RunUpdateCommand};
}
