#pragma once
// Windows tests: the real file calls, written down in order; on request a
// write is held "in progress" until the test lets it finish.
#include <string>
#include <vector>

#include "hid/win32/Win32HidCalls.h"

class RecordingFileCalls : public SystemWin32HidCalls {
public:
    // "ReadFile", "CancelIo", "GetOverlappedResult wait", "WriteFile", "CancelIoEx", "CloseHandle", ...
    std::vector<std::string> log;

    // Writes from now on are held: WriteFile answers ERROR_IO_PENDING and
    // nothing is sent until FinishHeldWrite.
    bool holdWrites = false;
    struct HeldWrite {
        OVERLAPPED* overlapped = nullptr;
        const std::uint8_t* bytes = nullptr;
        DWORD length = 0;
    };
    std::vector<HeldWrite> held;

    // Lets a held write end, with success or with `error`.
    void FinishHeldWrite(std::size_t index, DWORD error = ERROR_SUCCESS);

    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) override;
    BOOL CancelIo(HANDLE file) override;
    BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE object) override;

private:
    HeldWrite* Held(OVERLAPPED* overlapped);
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
