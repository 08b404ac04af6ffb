#pragma once
#include <cstdio>

// The update's progress on a stream: a bar redrawn in place when the
// stream is a terminal, else one line "progress N%" each time the position
// moves (once per block programmed), which logs and scripts can follow.
// Not thread-safe: its owner serialises calls.
class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* out, bool asBar) : out_(out), asBar_(asBar) {}

    // The update begins at 0: draws an empty bar (a line starts only once
    // the position moves).
    void Start();
    // Shows `position` (0..100) once started; ignored before.
    void Show(int position);
    // Ends a bar's line, so that other output starts on a line of its own.
    void EndLine();

private:
    void DrawBar(int position);

    std::FILE* out_;
    bool asBar_;
    bool started_ = false;
    bool lineOpen_ = false;
    int shown_ = 0;
};
