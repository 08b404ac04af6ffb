// Reports through overlapped file I/O on a named pipe that plays the device:
// a read nobody answers is cancelled and waited for, a write that does not
// end in time stays in the backend's care.
#include <gtest/gtest.h>

#include <algorithm>

#include "hid/win32/GoneErrors.h"
#include "hid/win32/Win32HidBackend.h"
#include "tests/win32/RecordingFileCalls.h"

namespace {

std::vector<std::uint8_t> Report(std::uint8_t fill)
{
    std::vector<std::uint8_t> report(64, fill);
    report[0] = 0x02;
    return report;
}

class OverlappedIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = backend.Open(pipe.Path());
        ASSERT_NE(handle, kNoDevice);
    }
    void TearDown() override { backend.Close(handle); }

    RecordingFileCalls calls;
    Win32HidBackend backend{calls};
    DevicePipe pipe;
    DeviceHandle handle = kNoDevice;
};

TEST_F(OverlappedIo, AnUnansweredReadIsCancelledAndEndedBeforeItReturnsAndTheReplyWaitsForTheNextRead)
{
    std::vector<std::uint8_t> buffer(64, 0xEE);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 50), -1);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"ReadFile", "CancelIoEx", "GetOverlappedResult wait"}));
    EXPECT_EQ(FailureText("read", backend.LastError(handle)), "read timed out: no report came within 50 ms");

    // The device answers late: the given-up read can no longer write into the old buffer.
    ASSERT_TRUE(pipe.Send(Report(0x42)));
    ::Sleep(50);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));

    std::vector<std::uint8_t> next(64, 0);
    EXPECT_EQ(backend.Read(handle, next.data(), next.size(), 1000), 1);
    EXPECT_EQ(next, Report(0x42));
}

TEST_F(OverlappedIo, AWaitingReportIsReadEvenWithoutAWait)
{
    ASSERT_TRUE(pipe.Send(Report(0x17)));
    std::vector<std::uint8_t> buffer(64, 0);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 0), 1);
    EXPECT_EQ(buffer, Report(0x17));
    EXPECT_EQ(backend.LastError(handle).kind, HidFailure::Kind::None);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 0), -1);  // nothing more waiting
}

TEST_F(OverlappedIo, AReadOrWriteOnAGoneDeviceFails)
{
    pipe.HangUp();
    std::vector<std::uint8_t> buffer(64, 0xEE);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 1000), -1);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0xEE));
    // Why, in the system's words and with its number.
    const HidFailure readFailure = backend.LastError(handle);
    EXPECT_EQ(readFailure.kind, HidFailure::Kind::Failed);
    EXPECT_NE(readFailure.reason.find(" (error "), std::string::npos) << readFailure.reason;
    const std::vector<std::uint8_t> report = Report(0x01);
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    EXPECT_EQ(backend.PendingWriteCount(), 0u);  // a write that never started is not kept
    EXPECT_EQ(backend.LastError(handle).kind, HidFailure::Kind::Failed);
    EXPECT_EQ(backend.LastError(handle).reason.back(), ')');
}

// A device that left the bus is told apart from one that refused: the
// codes Windows gives on a handle whose device was unplugged mean gone.
TEST_F(OverlappedIo, TheErrorsOfAnUnpluggedDeviceSayItIsGone)
{
    const struct {
        DWORD code;
        HidFailure::Kind kind;
    } cases[] = {
        {ERROR_DEVICE_NOT_CONNECTED, HidFailure::Kind::Gone}, {ERROR_GEN_FAILURE, HidFailure::Kind::Gone},
        {kErrorNoSuchDevice, HidFailure::Kind::Gone},         {ERROR_DEVICE_REMOVED, HidFailure::Kind::Gone},
        {ERROR_FILE_INVALID, HidFailure::Kind::Gone},         {ERROR_ACCESS_DENIED, HidFailure::Kind::Failed},
        {ERROR_INVALID_PARAMETER, HidFailure::Kind::Failed},  {ERROR_BROKEN_PIPE, HidFailure::Kind::Failed},
    };
    const std::vector<std::uint8_t> report = Report(0x01);
    std::vector<std::uint8_t> buffer(64, 0);
    for (const auto& c : cases) {
        calls.failWith = c.code;
        EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
        EXPECT_EQ(backend.LastError(handle).kind, c.kind) << "write, error " << c.code;
        // In the system's words when it has some, with the number always.
        EXPECT_NE(backend.LastError(handle).reason.find("error " + std::to_string(c.code)), std::string::npos)
            << backend.LastError(handle).reason;
        EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 100), -1);
        EXPECT_EQ(backend.LastError(handle).kind, c.kind) << "read, error " << c.code;
    }
    calls.failWith = ERROR_SUCCESS;
}

// Under wine a write to a pulled device fails with ERROR_GEN_FAILURE while
// the read that follows on the same handle still runs into its wait (wine's
// bus had not seen the device go): the wait must not hide that it is gone,
// or a pulled cable reads as a device refusing the data. A success clears it.
TEST_F(OverlappedIo, AWaitAfterTheDeviceWentDoesNotHideThatItIsGone)
{
    const std::vector<std::uint8_t> report = Report(0x03);
    std::vector<std::uint8_t> buffer(64, 0);
    calls.failWith = ERROR_GEN_FAILURE;
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    calls.failWith = ERROR_SUCCESS;
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 50), -1);  // nobody answers
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 0), -1);
    EXPECT_EQ(backend.LastError(handle).kind, HidFailure::Kind::Gone);
    EXPECT_NE(backend.LastError(handle).reason.find("error 31"), std::string::npos) << backend.LastError(handle).reason;

    ASSERT_TRUE(pipe.Send(Report(0x42)));
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 1000), 1);
    EXPECT_EQ(backend.LastError(handle).kind, HidFailure::Kind::None);
    // A device that said no stays one that said no, and a wait after it is a wait.
    calls.failWith = ERROR_ACCESS_DENIED;
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    calls.failWith = ERROR_SUCCESS;
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 50), -1);
    EXPECT_EQ(backend.LastError(handle).kind, HidFailure::Kind::TimedOut);
}

// Once wine's bus has seen the device go, every read and write on the
// handle left behind ends with STATUS_DELETE_PENDING (hidclass) or, later,
// STATUS_FILE_DELETED, both of which reach the caller as
// ERROR_ACCESS_DENIED: gone, though the same code of another origin stays a
// refusal.
TEST_F(OverlappedIo, AccessDeniedMadeOfADeparturesStatusSaysTheDeviceIsGone)
{
    struct Case {
        NTSTATUS status;
        HidFailure::Kind kind;
    };
    const Case cases[] = {
        {kStatusDeletePending, HidFailure::Kind::Gone},
        {kStatusFileDeleted, HidFailure::Kind::Gone},
        {static_cast<NTSTATUS>(0xC0000022L), HidFailure::Kind::Failed},  // STATUS_ACCESS_DENIED
    };
    const std::vector<std::uint8_t> report = Report(0x03);
    std::vector<std::uint8_t> buffer(64, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        calls.failWith = ERROR_ACCESS_DENIED;
        calls.failStatus = c.status;
        EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
        EXPECT_EQ(backend.LastError(handle).kind, c.kind);
        EXPECT_NE(backend.LastError(handle).reason.find("error 5"), std::string::npos)
            << backend.LastError(handle).reason;
        EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 100), -1);
        EXPECT_EQ(backend.LastError(handle).kind, c.kind);
        // A success in between: each row starts from a handle in good health.
        calls.failWith = ERROR_SUCCESS;
        calls.failStatus = 0;
        EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), 1);
        EXPECT_EQ(pipe.Receive(), report);
    }
}

TEST_F(OverlappedIo, AFinishedWriteDeliversTheReport)
{
    const std::vector<std::uint8_t> report = Report(0x81);
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), 1);
    EXPECT_EQ(pipe.Receive(), report);
    EXPECT_EQ(backend.PendingWriteCount(), 0u);
}

TEST_F(OverlappedIo, AWriteStillRunningAfterItsWaitKeepsItsOwnCopyUntilItEnds)
{
    calls.holdWrites = true;
    std::vector<std::uint8_t> report = Report(0x81);
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    ASSERT_EQ(calls.held.size(), 1u);
    EXPECT_EQ(backend.PendingWriteCount(), 1u);

    // The caller reuses its buffer at once; the running write still has the report.
    std::fill(report.begin(), report.end(), 0x00);
    EXPECT_NE(calls.held[0].bytes, report.data());
    EXPECT_EQ(std::vector<std::uint8_t>(calls.held[0].bytes, calls.held[0].bytes + 64), Report(0x81));

    // A read may run meanwhile on the same handle, and receives the reply.
    ASSERT_TRUE(pipe.Send(Report(0x22)));
    std::vector<std::uint8_t> reply(64, 0);
    EXPECT_EQ(backend.Read(handle, reply.data(), reply.size(), 1000), 1);
    EXPECT_EQ(reply, Report(0x22));

    calls.FinishHeldWrite(0);
    EXPECT_EQ(backend.PendingWriteCount(), 0u);  // freed once it has ended
}

// A reply's wait and then the dongle poll's 50 ms slices: every read times
// out and is cancelled while a write the same thread started is still
// running. The write is not cancelled with them: it ends well and is sent.
TEST_F(OverlappedIo, TimedOutReadsCancelOnlyThemselvesAndAWriteStillRunningReachesTheDevice)
{
    calls.holdWrites = true;
    const std::vector<std::uint8_t> report = Report(0x81);
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    std::vector<std::uint8_t> buffer(64, 0);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 100), -1);
    for (int slice = 0; slice < 3; ++slice) EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 50), -1);
    EXPECT_EQ(backend.PendingWriteCount(), 1u);  // still running

    calls.FinishHeldWrite(0);
    ASSERT_EQ(calls.held[0].endedWith, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(pipe.Receive(), report);
    EXPECT_EQ(backend.PendingWriteCount(), 0u);
}

// The read took a report off the device's queue just before the cancel
// reached it: that report is the answer, not lost.
TEST_F(OverlappedIo, AReportThatCompletesTheReadAsItIsCancelledIsReturned)
{
    calls.beforeCancel = [this](OVERLAPPED* read) {
        ASSERT_TRUE(pipe.Send(Report(0x55)));
        ASSERT_EQ(::WaitForSingleObject(read->hEvent, 1000), WAIT_OBJECT_0);
    };
    std::vector<std::uint8_t> buffer(64, 0);
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 20), 1);
    EXPECT_EQ(buffer, Report(0x55));
    calls.beforeCancel = nullptr;
    EXPECT_EQ(backend.Read(handle, buffer.data(), buffer.size(), 0), -1);  // it was read once, not left queued
}

TEST_F(OverlappedIo, ClosingAHandleEndsItsRunningWritesBeforeTheHandleGoes)
{
    calls.holdWrites = true;
    const std::vector<std::uint8_t> report = Report(0x81);
    EXPECT_EQ(backend.Write(handle, report.data(), report.size(), 10), -1);
    calls.log.clear();
    backend.Close(handle);
    handle = kNoDevice;
    EXPECT_EQ(calls.log, (std::vector<std::string>{"CancelIoEx", "GetOverlappedResult wait", "CloseHandle"}));
    EXPECT_EQ(backend.PendingWriteCount(), 0u);
}

}  // namespace
