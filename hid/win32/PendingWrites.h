#pragma once
// Windows only: the writes that WriteReport left in progress.
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "hid/win32/Win32HidCalls.h"

// An overlapped write owned by the backend: its bytes, its completion record
// and the record's own event stay put until the write has ended.
struct OverlappedWrite {
    HANDLE device = INVALID_HANDLE_VALUE;
    std::vector<std::uint8_t> bytes;
    OVERLAPPED overlapped{};
};

// Keeps writes that had not finished when their caller stopped waiting, and
// frees each once Windows is done with it. Thread-safe.
class PendingWrites {
public:
    explicit PendingWrites(Win32HidCalls& calls) : calls_(calls) {}
    // Cancels what is still running and waits for it, so that no write
    // outlives its buffer.
    ~PendingWrites();
    PendingWrites(const PendingWrites&) = delete;
    PendingWrites& operator=(const PendingWrites&) = delete;

    // A new write with a copy of `bytes` and a fresh event; nullptr when no
    // event can be had.
    std::unique_ptr<OverlappedWrite> Prepare(HANDLE device, const std::uint8_t* bytes, std::size_t length);

    // Takes over a write that is still running.
    void Keep(std::unique_ptr<OverlappedWrite> write);

    // Frees a write that has ended (its event is closed).
    void Free(std::unique_ptr<OverlappedWrite> write);

    // Frees the kept writes that have ended by now.
    void Reap();

    // Cancels the kept writes on `device` and waits for their end: call
    // before the device handle is closed.
    void EndAllOn(HANDLE device);

    // How many writes are kept (tests).
    std::size_t Count();

private:
    std::unique_ptr<OverlappedWrite> EndOne(std::unique_ptr<OverlappedWrite> write);

    Win32HidCalls& calls_;
    std::mutex mutex_;
    std::list<std::unique_ptr<OverlappedWrite>> writes_;
};
