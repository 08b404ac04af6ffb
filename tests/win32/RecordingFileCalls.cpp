#include "tests/win32/RecordingFileCalls.h"

#include <atomic>

#include "system/win32/WideText.h"

// Entries stay in `held` after they end, so a result can still be fetched. The pointer is good
// only until the next held write, which may move the vector.
RecordingFileCalls::HeldWrite* RecordingFileCalls::Held(OVERLAPPED* overlapped)
{
    for (HeldWrite& write : held)
        if (write.overlapped == overlapped) return &write;
    return nullptr;
}

void RecordingFileCalls::FinishHeldWrite(std::size_t index, DWORD error)
{
    HeldWrite& write = held.at(index);
    OVERLAPPED* overlapped = write.overlapped;
    if (overlapped->Internal != STATUS_PENDING) return;
    // The bytes are sent before the record is filled in, so a failed send can still turn success
    // into an error.
    if (error == ERROR_SUCCESS && !SendNow(write.file, write.bytes, write.length)) error = ERROR_GEN_FAILURE;
    // Holds a Win32 error code here, which GetOverlappedResult below hands to SetLastError
    // unchanged. The event is set last, so whoever it wakes finds the record complete.
    overlapped->Internal = error;
    overlapped->InternalHigh = error == ERROR_SUCCESS ? write.length : 0;
    write.endedWith = error;
    ::SetEvent(overlapped->hEvent);
}

// The held report goes out now, through a write of its own on the same handle.
bool RecordingFileCalls::SendNow(HANDLE file, const std::uint8_t* bytes, DWORD length)
{
    OVERLAPPED own{};
    // An event of its own keeps this wait apart from other I/O running on the handle, such as a
    // read.
    own.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD written = 0;
    const bool sent = (::WriteFile(file, bytes, length, nullptr, &own) || ::GetLastError() == ERROR_IO_PENDING) &&
                      ::GetOverlappedResult(file, &own, &written, TRUE) && written == length;
    ::CloseHandle(own.hEvent);
    return sent;
}

BOOL RecordingFileCalls::WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped)
{
    log.push_back("WriteFile");
    if (failWith != ERROR_SUCCESS) {
        ::SetLastError(failWith);
        return FALSE;
    }
    if (!holdWrites) return SystemWin32HidCalls::WriteFile(file, bytes, length, overlapped);
    overlapped->Internal = STATUS_PENDING;
    held.push_back({file, ::GetCurrentThreadId(), overlapped, static_cast<const std::uint8_t*>(bytes), length});
    ::SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL RecordingFileCalls::ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped)
{
    log.push_back("ReadFile");
    if (failWith != ERROR_SUCCESS) {
        ::SetLastError(failWith);
        return FALSE;
    }
    lastRead_ = overlapped;
    return SystemWin32HidCalls::ReadFile(file, bytes, length, overlapped);
}

BOOL RecordingFileCalls::GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    log.push_back(wait ? "GetOverlappedResult wait" : "GetOverlappedResult");
    HeldWrite* write = Held(overlapped);
    if (write == nullptr) return SystemWin32HidCalls::GetOverlappedResult(file, overlapped, transferred, wait);
    if (overlapped->Internal == STATUS_PENDING) {
        if (!wait) {
            ::SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Nothing would end a held write while this thread waits, so the wait ends it as aborted
        // instead of blocking forever.
        FinishHeldWrite(static_cast<std::size_t>(write - held.data()), ERROR_OPERATION_ABORTED);
    }
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    ::SetLastError(static_cast<DWORD>(overlapped->Internal));
    return overlapped->Internal == ERROR_SUCCESS;
}

// Only the I/O whose completion record is given.
BOOL RecordingFileCalls::CancelIoEx(HANDLE file, OVERLAPPED* overlapped)
{
    log.push_back("CancelIoEx");
    HeldWrite* write = Held(overlapped);
    if (write == nullptr) {
        if (beforeCancel) beforeCancel(lastRead_);
        return SystemWin32HidCalls::CancelIoEx(file, overlapped);
    }
    // A write that has already ended keeps its result; cancelling it changes nothing.
    if (overlapped->Internal == STATUS_PENDING)
        FinishHeldWrite(static_cast<std::size_t>(write - held.data()), ERROR_OPERATION_ABORTED);
    return TRUE;
}

BOOL RecordingFileCalls::CloseHandle(HANDLE object)
{
    log.push_back("CloseHandle");
    return SystemWin32HidCalls::CloseHandle(object);
}

DevicePipe::DevicePipe()
{
    // Together with the process id this gives each pipe its own name, also across test processes.
    static std::atomic<int> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\corvane-hid-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++);
    path_ = Utf8FromWide(name);
    // Message mode: one read takes one report, as on a HID interface.
    server_ = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                 1, 4096, 4096, 0, nullptr);
}

DevicePipe::~DevicePipe()
{
    if (server_ != INVALID_HANDLE_VALUE) ::CloseHandle(server_);
}

bool DevicePipe::Send(const std::vector<std::uint8_t>& report)
{
    DWORD written = 0;
    // The server end is not opened overlapped, so this call and the read in Receive block until
    // done.
    return ::WriteFile(server_, report.data(), static_cast<DWORD>(report.size()), &written, nullptr) &&
           written == report.size();
}

std::vector<std::uint8_t> DevicePipe::Receive()
{
    std::vector<std::uint8_t> message(4096);
    DWORD got = 0;
    // A failed read gives an empty vector, as does a message longer than 4096 bytes, which
    // ReadFile reports as ERROR_MORE_DATA.
    if (!::ReadFile(server_, message.data(), static_cast<DWORD>(message.size()), &got, nullptr)) return {};
    message.resize(got);
    return message;
}

void DevicePipe::HangUp()
{
    ::DisconnectNamedPipe(server_);
}

NTSTATUS RecordingFileCalls::LastNtStatus()
{
    return failStatus != 0 ? failStatus : SystemWin32HidCalls::LastNtStatus();
}
