#pragma once
#include <cstdint>

// How long the UI thread is held between the choice of a firmware file of
// `imageSize` bytes and the confirmation, with the dialog logic on the
// emulator.
struct FileChoiceHold {
    double longestMs = -1;  // the longest single stretch: the click's handler, or one piece of posted work
    double readMs = -1;     // reading the file and checking its signature, as once done on the UI thread
    bool answered = false;  // the box that ends the request came: the confirmation, or with a held file the refusal
};

// `heldByAnother`: another holder keeps the file locked, so the request
// tries again for its while and then refuses it.
FileChoiceHold MeasureFileChoiceHold(std::uint32_t imageSize, bool heldByAnother = false);
