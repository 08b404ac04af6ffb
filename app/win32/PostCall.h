#pragma once
#include "app/win32/WindowsHeaders.h"

// PostMessageW for the wake-ups the window's queues send, unless a test puts
// its own in to see a post fail (a full message queue: 10,000 messages).
using PostCall = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// Makes `call` the post of every wake-up from now on; returns the one it
// replaces. Safe from any thread.
PostCall ReplacePostCall(PostCall call);

BOOL PostWakeUp(HWND window, UINT message);
