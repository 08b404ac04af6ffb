#pragma once
#include <array>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"

// A rectangle in dialog units: x and y of the top-left corner, then size.
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class ControlKind { ProgressBar, PushButton, CentredText, LeftText, AutoRadioButton };

// One control of the template, as the window creates it.
struct ControlTemplate {
    ControlKind kind;
    ControlHandle id;
    const char* text;  // UTF-8, shown until the dialog's set-up replaces it
    DialogRect rect;
    bool tabStop;
};

// Template 102: the main dialog before its set-up runs. The controls are
// listed in creation order, which is also their tab order and z-order
// (the first lies on top).
struct DialogTemplate {
    static constexpr const char* caption = "s";
    static constexpr int width = 311;   // client area, dialog units
    static constexpr int height = 164;  // 154, and a line of status
    static constexpr int fontPoints = 9;
    // "宋体" where it is installed, else a CJK font that draws the same texts.
    static constexpr std::array<const char*, 4> fontFamilies = {"宋体", "SimSun", "WenQuanYi Micro Hei",
                                                                "Noto Sans CJK SC"};
    static const std::array<ControlTemplate, 8> controls;
};
