/*
 * Posts wake-ups with zero parameters through an atomically swappable function pointer.
 */
#include "app/win32/PostCall.h"

#include <atomic>

namespace {

std::atomic<PostCall> g_post{::PostMessageW};

}  // namespace

PostCall ReplacePostCall(PostCall call) { return g_post.exchange(call); }

BOOL PostWakeUp(HWND window, UINT message) { return g_post.load()(window, message, 0, 0); }
