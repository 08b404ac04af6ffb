#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

// The update's progress on a stream: a bar redrawn in place when the
// stream is a terminal, else one line "progress N%" each time the position
// moves (once per block programmed), which logs and scripts can follow.
// Both carry the words of the dialog's status line ("progress 33% Writing:
// do not unplug the keyboard"); after 100 % each new stage gets its line.
// Not thread-safe: its owner serialises calls.
class ProgressDisplay {
public:
    // `label` ("1-4.2: ") starts each line, so that several updates at once
    // can be told apart; a bar never has one.
    ProgressDisplay(std::FILE* out, bool asBar, std::string label = {})
        : out_(out), asBar_(asBar), label_(std::move(label))
    {
    }

    // The update begins at 0: draws an empty bar (a line starts only once
    // the position moves).
    void Start();
    // Shows `position` (0..100) once started; ignored before.
    void Show(int position);
    // The dialog's status line, "WORDS  N %": its words go with the
    // progress from now on. An empty one is ignored.
    void ShowStatus(const std::string& status);
    // Ends a bar's line, so that other output starts on a line of its own.
    void EndLine();

private:
    void DrawBar(int position);
    void PrintLine(int position);

    std::FILE* out_;
    bool asBar_;
    std::string label_;
    bool started_ = false;
    bool lineOpen_ = false;
    int shown_ = 0;
    std::string words_;
    std::size_t drawnLength_ = 0;  // of the bar's line, to clear what a shorter one leaves
};
