/*
 * Keeps the bytes and the OVERLAPPED of unfinished writes alive for as long as Windows may use
 * them. Prepare makes a write, Keep stores one that is still running, and Reap, EndAllOn and the
 * destructor pass stored ones through EndOne to Free. One mutex guards the list.
 */
#include "hid/win32/PendingWrites.h"

#include <cstring>

PendingWrites::~PendingWrites()
{
    std::lock_guard lock(mutex_);
    for (auto& write : writes_) {
        // Cancelling only asks for an end; EndOne must still wait before the buffers may go.
        calls_.CancelIoEx(write->device, &write->overlapped);
        Free(EndOne(std::move(write)));
    }
    writes_.clear();
}

std::unique_ptr<OverlappedWrite> PendingWrites::Prepare(HANDLE device, const std::uint8_t* bytes, std::size_t length)
{
    auto write = std::make_unique<OverlappedWrite>();
    write->device = device;
    write->bytes.assign(bytes, bytes + length);
    // Manual reset: it stays signalled once the write has ended.
    write->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (write->overlapped.hEvent == nullptr) return nullptr;
    return write;
}

void PendingWrites::Keep(std::unique_ptr<OverlappedWrite> write)
{
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
}

void PendingWrites::Free(std::unique_ptr<OverlappedWrite> write)
{
    // Null is accepted. The record itself is freed when the parameter goes out of scope.
    if (write != nullptr && write->overlapped.hEvent != nullptr) ::CloseHandle(write->overlapped.hEvent);
}

void PendingWrites::Reap()
{
    std::lock_guard lock(mutex_);
    for (auto it = writes_.begin(); it != writes_.end();) {
        // A zero timeout only polls, so a write still running stays in the list.
        if (::WaitForSingleObject((*it)->overlapped.hEvent, 0) == WAIT_OBJECT_0) {
            Free(EndOne(std::move(*it)));
            it = writes_.erase(it);
        } else {
            ++it;
        }
    }
}

void PendingWrites::EndAllOn(HANDLE device)
{
    // The lock is held through the waits, so Keep, Reap and Count block until this device's writes
    // have ended.
    std::lock_guard lock(mutex_);
    for (auto it = writes_.begin(); it != writes_.end();) {
        if ((*it)->device != device) {
            ++it;
            continue;
        }
        calls_.CancelIoEx(device, &(*it)->overlapped);
        Free(EndOne(std::move(*it)));
        it = writes_.erase(it);
    }
}

std::size_t PendingWrites::Count()
{
    std::lock_guard lock(mutex_);
    return writes_.size();
}

// Waits for the write's end; Windows is done with its bytes afterwards.
std::unique_ptr<OverlappedWrite> PendingWrites::EndOne(std::unique_ptr<OverlappedWrite> write)
{
    DWORD transferred = 0;
    // TRUE blocks until the write ends. The result is ignored because a cancelled or failed write
    // has ended too.
    calls_.GetOverlappedResult(write->device, &write->overlapped, &transferred, TRUE);
    return write;
}
