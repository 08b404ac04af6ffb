// The update itself, on the worker thread: open the update, program the
// blocks that differ, verify every block, finish, restart, wait for the
// device and compare the version it then reports with the file's.
#include <mutex>

#include "engine/VersionTexts.h"
#include "protocol/Queries.h"
#include "system/SleepInhibitor.h"
#include "ui/CUpdateDlg.h"
#include "ui/TextTable.h"

namespace {

// 100 x address / imageSize, in single precision, truncated.
int ProgressPosition(std::uint32_t address, std::uint32_t imageSize)
{
    const float quotient = static_cast<float>(address) / static_cast<float>(imageSize);
    return static_cast<int>(quotient * 100.0f);
}

std::uint32_t BlockSizeAt(std::uint32_t address, std::uint32_t imageSize)
{
    return imageSize - address < BlockSize ? imageSize - address : BlockSize;
}

}  // namespace

void UpdateWorker()
{
    CUpdateDlg* dlg = g_dlg.load();
    const FirmwareHeader header = dlg->Header();
    const DeviceHandle device = g_updateDevice.load();
    dlg->RunUpdate(device, header);
}

void CUpdateDlg::RunUpdate(DeviceHandle device, FirmwareHeader header)
{
    if (device == kNoDevice) {  // the request never starts the worker so
        EndUpdate();
        return;
    }
    const bool wireless = m_ui.RadioState(g_radioWireless) != 0;
    CommandContext ctx = Context();
    UpdateOutcome outcome = UpdateOutcome::Running;
    if (!BeginUpdate(ctx, device)) {
        ShowText("初始化错误");
        outcome = UpdateOutcome::BeginRefused;
    }
    if (outcome == UpdateOutcome::Running) outcome = ProgramBlocks(ctx, device, header.imageSize());
    if (outcome == UpdateOutcome::Running) outcome = VerifyBlocks(ctx, device, header.imageSize());
    if (outcome == UpdateOutcome::Running && FinishUpdate(ctx, device, header)) RestartDevice(ctx, device);
    m_hid.CloseHandle(device);  // not used after the restart
    if (outcome == UpdateOutcome::Running) outcome = AwaitDevice(header, wireless);
    EndUpdate();
    SetOutcome(outcome);  // last: whoever sees it change finds the dialog handed back
}

UpdateOutcome CUpdateDlg::ProgramBlocks(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize)
{
    std::uint32_t address = 0;
    int failedErases = 0;
    while (address < imageSize) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        const int compared = CheckBlockCrc(ctx, device, address, size);
        if (compared == CrcFileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address);
        if (compared == CrcEqual) {
            address += size;
            failedErases = 0;
        } else if (eraseFlash(ctx, device, address) == 0) {
            // The same block is taken again, beginning with its comparison.
            if (++failedErases > EraseRetakeLimit) return ShowStop(UpdateOutcome::EraseRefused, address);
        } else {
            const int written = writeFirmware(ctx, device, address, static_cast<std::uint16_t>(size));
            if (written == WriteReadFailed) return ShowStop(UpdateOutcome::FileReadFailed, address);
            if (written == WriteRefused) return ShowStop(UpdateOutcome::ChunkRefused, address);
            address += size;
            failedErases = 0;
        }
        m_ui.SetProgressPos(g_progress, ProgressPosition(address, imageSize));
    }
    return UpdateOutcome::Running;
}

UpdateOutcome CUpdateDlg::VerifyBlocks(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize)
{
    for (std::uint32_t address = 0; address < imageSize;) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        const int compared = VerifyBlockCrc(ctx, device, address, size);
        if (compared == CrcFileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address);
        if (compared != CrcEqual) return ShowStop(UpdateOutcome::VerifyFailed, address);
        address += size;
    }
    return UpdateOutcome::Running;
}

UpdateOutcome CUpdateDlg::ShowStop(UpdateOutcome outcome, std::uint32_t address)
{
    switch (outcome) {
    case UpdateOutcome::VerifyFailed: ShowText(" crc error \n"); break;
    case UpdateOutcome::FileReadFailed: ShowText(LoadText(TextFileReadFailed)); break;
    case UpdateOutcome::EraseRefused: ShowText(Format(LoadText(TextEraseRefused).c_str(), address)); break;
    case UpdateOutcome::ChunkRefused:
        ShowText(Format(LoadText(TextChunkRefused).c_str(), address, m_chunkRetryLimit.load() + 1));
        break;
    default: break;
    }
    return outcome;
}

// Looks for the device every 500 ms until it answers again, then compares
// its version with the file's and shows the result.
UpdateOutcome CUpdateDlg::AwaitDevice(const FirmwareHeader& header, bool wireless)
{
    const std::uint16_t product = wireless ? DonglePid : static_cast<std::uint16_t>(header.filePid() & 0xFFFF);
    // Bounded in time, not in looks: a dongle that stops answering makes each
    // look last its queries' read waits too.
    const std::uint64_t start = m_ui.TickCountMs();
    while (m_ui.TickCountMs() - start < ReturnWaitLimitMs) {
        m_ui.Sleep(ReturnPauseMs);
        DeviceHandle device;
        m_hid.FindDevice(device, VendorId, product);
        if (device == kNoDevice) continue;
        if (wireless && QueryKeyboardLink(m_hid, device) == 0) {
            m_hid.CloseHandle(device);
            continue;
        }
        const std::uint32_t reported =
            wireless ? QueryKeyboardVersion(m_hid, device) : QueryDeviceVersion(m_hid, device);
        m_hid.CloseHandle(device);
        m_reportedVersion = reported;
        ShowText(ResultText(reported, header.versionWord()));
        return reported == header.versionWord() ? UpdateOutcome::Succeeded : UpdateOutcome::VersionMismatch;
    }
    ShowText(LoadText(TextDeviceNotBack));
    return UpdateOutcome::DeviceNotBack;
}

// Gives the dialog back to the user; in the wireless route, and only if it
// is still selected, probes the dongle once and restarts the poll.
void CUpdateDlg::EndUpdate()
{
    if (m_sleepInhibitor != nullptr) m_sleepInhibitor->Release();
    m_ui.EnableControl(g_btnUpdate, 1);
    m_ui.EnableControl(g_radioWired, 1);
    m_ui.EnableControl(g_radioWireless, 1);
    g_updating = 0;
    std::lock_guard pollControl(m_pollControl);
    if (m_ui.RadioState(g_radioWireless) == 0) return;
    DeviceHandle dongle;
    m_hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;
    m_ui.EnableControl(g_btnUpdate, QueryKeyboardLink(m_hid, dongle) != 0 ? 1 : 0);
    m_hid.CloseHandle(dongle);
    StartPolling();
}
