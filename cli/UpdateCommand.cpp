// `update`: the dialog's update request and procedure, driven from the
// terminal. The very same CUpdateDlg runs behind both front ends; this file
// only plays the user's part: it picks the route, names the file, answers
// the confirmation and waits for the worker.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "assembly/UpdateAssembly.h"
#include "cli/AbsolutePath.h"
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
#include "ui/CUpdateDlg.h"
#include "cli/LatestRelease.h"
#include "cli/TrustLoading.h"
#include "protocol/Products.h"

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

int RunUpdateCommand(DeviceSession& devices, const CommandArgs& args)
{
    std::string error;
    if (UsageProblem(args, error)) {
        PrintError(error);
        std::fprintf(stderr, "usage: corvane-fw update FILE | --latest ...\nRun \"corvane-fw update --help\" for more.\n");
        return ExitUsage;
    }
    HidBackend* backend = devices.Backend(error);
    if (backend == nullptr) {
        PrintError(error);
        return ExitUsage;
    }
    const std::shared_ptr<const FirmwareTrust> trust = LoadTrustForCommand();
    LatestChoice latest;
    if (args.Has("--latest")) {
        latest = ChooseLatestRelease(*backend, *trust, args.Has("--wireless"), args.Value("--version"),
                                     UserUiLanguage());
        if (latest.status >= 0) return latest.status;
    }
    TerminalServices services(
        SettingsFor(args, devices, args.Has("--latest") ? latest.firmwarePath : AbsolutePath(args.positional[0])));
    UpdateAssemblyOptions options;
    options.keepRecords = !args.Has("--no-record");
    options.trust = trust;
    options.emulated = devices.Emulated();
    options.chunkRetryLimit = ChunkRetryLimit;
    options.savedDevices = &devices.Devices();
    UpdateAssembly assembly(*backend, services, options);
    CUpdateDlg& logic = assembly.Logic();
    if (args.values.count("--signature") != 0) logic.SetSignaturePath(AbsolutePath(args.Value("--signature")));
    if (args.Has("--latest")) {
        logic.SetSignaturePath(latest.signaturePath);
        logic.SetConfirmationNote(latest.notesLine);
    }
    DriveDialog(logic, services, args.Has("--wireless"));
    const UpdateOutcome outcome = logic.Outcome();
    const OutcomeRow& row = OutcomeRowFor(outcome);
    if (outcome == UpdateOutcome::FileUnreadable)
        PrintError("cannot open " + logic.ChosenPath() + ": " +
                   (logic.FileProblem().empty() ? WhyUnreadable(logic.ChosenPath()) : logic.FileProblem()));
    else
        PrintError(row.summary(logic.ReportedVersion(), logic.Header().versionWord()));
    if (row.status == ExitNoDevice) {
        const std::string hint = PermissionHint(*backend, VendorId);
        if (!hint.empty()) PrintError(hint);
    }
    return row.status;
}

}  // namespace

Command UpdateCommand()
{
    return {"update", "write a firmware file into the keyboard or the dongle",
            "usage: corvane-fw update FILE [--wireless] [--yes] [--no-record] [--signature SIG]\n"
            "       corvane-fw update --latest [--version V] [--wireless] [--yes] [--no-record]\n"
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
            "  --wireless        update the keyboard through the dongle\n"
            "  --yes             answer the question with OK\n"
            "  --no-record       keep no record of this update\n"
            "  --signature SIG   the file's minisign signature, when not beside it\n"
            "  --latest          the newest release in the maker's catalogue for the\n"
            "                    device on the route (see \"corvane-fw check\"),\n"
            "                    downloaded and verified (size, SHA-256, signature)\n"
            "                    before the device is asked; its notes' first line is\n"
            "                    shown in the confirmation\n"
            "  --version V       with --latest: release V (1.05, \"1.05 beta:2\"), even\n"
            "                    one older than the device's, to go back\n"
            "\n"
            "Exit status: 0 the device reports the file's version; 1 the update\n"
            "failed; 2 wrong arguments; 3 no device for the file, or keyboard not\n"
            "connected; 4 the file cannot be read or is damaged; 5 cancelled;\n"
            "7 refused by its signature or the administrator's policy, or a\n"
            "downloaded file that does not match the catalogue; 8 no catalogue, or\n"
            "the download failed.\n",
            {{"--wireless", "--yes", "--no-record", "--latest"}, {"--signature", "--version"}, 0, 1},
            RunUpdateCommand};
}
