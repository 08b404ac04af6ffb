#pragma once
// Windows tests: the real file calls, written down in order; on request a
// write is held "in progress" until the test lets it finish. CancelIoEx
// treats held writes as Windows documents: it ends only the I/O it names
// (wine's pipes cannot show that).
#include <functional>
#include <string>
#include <vector>

#include "hid/win32/Win32HidCalls.h"

class RecordingFileCalls : public SystemWin32HidCalls {
public:
    // "ReadFile", "CancelIoEx", "GetOverlappedResult wait", "WriteFile", "CancelIoEx", "CloseHandle", ...
    std::vector<std::string> log;

    // Writes from now on are held: WriteFile answers ERROR_IO_PENDING and
    // nothing is sent until FinishHeldWrite.
    bool holdWrites = false;
    struct HeldWrite {
        HANDLE file = INVALID_HANDLE_VALUE;
        DWORD thread = 0;  // the thread that started it
        OVERLAPPED* overlapped = nullptr;
        const std::uint8_t* bytes = nullptr;
        DWORD length = 0;
        DWORD endedWith = ERROR_IO_PENDING;  // how it ended, once it has
    };
    std::vector<HeldWrite> held;

    // When set, WriteFile and ReadFile fail at once with this code, as
    // Windows answers on a handle whose device was unplugged or removed.
    DWORD failWith = ERROR_SUCCESS;
    // When set, the NTSTATUS the system says failWith was made of.
    NTSTATUS failStatus = 0;

    // Lets a held write end, with success (its bytes then go to the device)
    // or with `error`. A write that has already ended stays as it ended.
    void FinishHeldWrite(std::size_t index, DWORD error = ERROR_SUCCESS);

    // Called with the last read's completion record just before a cancel
    // call (a test may let a report arrive there).
    std::function<void(OVERLAPPED*)> beforeCancel;

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) override;
    BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE object) override;
    NTSTATUS LastNtStatus() override;

private:
    HeldWrite* Held(OVERLAPPED* overlapped);
    static bool SendNow(HANDLE file, const std::uint8_t* bytes, DWORD length);

    OVERLAPPED* lastRead_ = nullptr;
};

// A named pipe, opened overlapped through the backend like a device: nobody
// writes to it unless the test sends a report from the server end.
class DevicePipe {
public:
    DevicePipe();
    ~DevicePipe();
    DevicePipe(const DevicePipe&) = delete;
    DevicePipe& operator=(const DevicePipe&) = delete;

    // The path to open (UTF-8).
    std::string Path() const { return path_; }
    // Sends one report to the client end.
    bool Send(const std::vector<std::uint8_t>& report);
    // Takes one message written by the client end (waits for it).
    std::vector<std::uint8_t> Receive();
    // Hangs up, as an unplugged device does.
    void HangUp();

private:
    std::string path_;
    HANDLE server_ = INVALID_HANDLE_VALUE;
};
