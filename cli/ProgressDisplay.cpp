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
    words_.clear();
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
        PrintLine(position);
    }
}

void ProgressDisplay::ShowStatus(const std::string& status)
{
    if (!started_ || status.empty()) return;
    // A status without a percent is news of its own (a device unplugged
    // during the update): said at once, on a line of its own.
    if (status.back() != '%') {
        if (status == words_) return;
        words_ = status;
        EndLine();
        std::fprintf(out_, "%s%s\n", label_.c_str(), status.c_str());
        std::fflush(out_);
        return;
    }
    const std::size_t percentAt = status.rfind("  ");
    const std::string words = status.substr(0, percentAt);
    if (words == words_) return;
    words_ = words;
    if (asBar_) DrawBar(shown_);
    else if (shown_ == 100) PrintLine(shown_);  // verifying, restarting: the bar stays full
}

void ProgressDisplay::PrintLine(int position)
{
    if (words_.empty()) std::fprintf(out_, "%sprogress %d%%\n", label_.c_str(), position);
    else std::fprintf(out_, "%sprogress %d%% %s\n", label_.c_str(), position, words_.c_str());
    std::fflush(out_);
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
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", position);
    std::string line = "[" + bar + "] " + percent;
    if (!words_.empty()) line += " " + words_;
    const std::size_t length = line.size();
    if (length < drawnLength_) line += std::string(drawnLength_ - length, ' ');  // what the last line left
    drawnLength_ = length;
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}
