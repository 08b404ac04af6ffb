#include "cli/ProgressDisplay.h"

#include <algorithm>
#include <string>

namespace {
constexpr int BarWidth = 40;
}

void ProgressDisplay::Start()
{
    started_ = true;
    shown_ = 0;
    if (asBar_) DrawBar(0);
}

void ProgressDisplay::Show(int position)
{
    if (!started_) return;  // the dialog's set-up resets the bar before any update
    position = std::clamp(position, 0, 100);
    // A retried erase sends the same position again: nothing moved. A bar
    // that a message has interrupted is drawn again all the same.
    const bool redrawBar = asBar_ && !lineOpen_;
    if (position == shown_ && !redrawBar) return;
    shown_ = position;
    if (asBar_) {
        DrawBar(position);
    } else {
        std::fprintf(out_, "progress %d%%\n", position);
        std::fflush(out_);
    }
}

void ProgressDisplay::EndLine()
{
    if (!lineOpen_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
}

void ProgressDisplay::DrawBar(int position)
{
    const int filled = position * BarWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(BarWidth - filled), '.');
    std::fprintf(out_, "\r[%s] %3d%%", bar.c_str(), position);
    std::fflush(out_);
    lineOpen_ = true;
}
