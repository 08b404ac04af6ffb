#pragma once
#include "app/win32/WindowsHeaders.h"

#include <string>

// While one lives, the next message box this thread opens is widened, its
// contents kept centred, when its title bar would cut `caption` short:
// Windows sizes a box by its text and buttons only, so a short message
// ("Update succeeded.") leaves no room for the application's name.
class CaptionFitting {
public:
    explicit CaptionFitting(const std::wstring& caption);
    ~CaptionFitting();
    CaptionFitting(const CaptionFitting&) = delete;
    CaptionFitting& operator=(const CaptionFitting&) = delete;

private:
    HHOOK hook_ = nullptr;
};

// The outer width a window needs for `caption` in its title bar: the
// caption in the system's caption font, the window icon, the close box and
// the frame.
int CaptionWindowWidth(HWND window, const std::wstring& caption);
