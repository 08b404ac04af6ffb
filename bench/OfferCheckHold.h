#pragma once

// How long the UI thread is held while the dialog looks for newer firmware
// in a catalogue whose server answers after 5 s: a real HTTPS server on
// 127.0.0.1 (the online tests' script, with a CA made for the run), the
// dialog logic on the emulator, the bench's own UI thread running what the
// look posts back.
struct OfferCheckHold {
    double longestMs = -1;  // the longest single stretch on the UI thread
    double checkMs = -1;    // from the dialog's start to the look's end
    bool ended = false;     // the look came back (the server's answer, refused: no key is trusted)
};

OfferCheckHold MeasureOfferCheckHold();
