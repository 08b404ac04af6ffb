#pragma once

// How long one click on a radio button holds the UI thread while the dongle,
// present but silent (it takes requests and answers none), is being probed:
// by the poll thread of the wireless route, or at a wireless update's end.
// Real time, the emulator at scale 1: a link query that gets no answer waits
// five times 1000 ms. Figures in milliseconds; -1 where no probe began.
struct ClickBlocks {
    double wiredDuringPoll = 0;
    double wirelessDuringPoll = 0;
    double wiredAtUpdateEnd = 0;
    double wirelessAtUpdateEnd = 0;

    double Longest() const;  // -1 when one of them is -1
};

ClickBlocks MeasureClicksDuringSilentProbe();

// How long the UI thread is held, at most, from a click on the update button
// in the wireless route to the box that answers it (the confirmation, or
// here "keyboard not connected"), while the dongle is present but silent:
// the click's handler and each piece of work it posts back to the UI thread,
// the box's own wait for the user not counted. Real time, the emulator at
// scale 1; in milliseconds, -1 when no box came.
double MeasureUpdateClickWithSilentDongle();
