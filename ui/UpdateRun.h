#pragma once
#include <atomic>

#include "ui/ThreadHandle.h"

// The update under way, owned by the dialog logic: whether one runs (from the
// confirmation until its end hands the controls back) and its worker thread.
struct UpdateRun {
    std::atomic<bool> updating{false};
    std::atomic<ThreadHandle> worker{kNoThread};
};
