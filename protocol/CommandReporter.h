#pragma once

// What the framed operations have to tell the user when an exchange fails.
// The wire layer shows nothing itself: the update procedure implements this
// with the window services (a message box that waits for OK).
class CommandReporter {
public:
    virtual ~CommandReporter() = default;
    // An erase was not accepted ("eraseFlash error").
    virtual void EraseRefused() = 0;
    // A chunk was not accepted; it goes out again ("writeFirmware error").
    virtual void ChunkRefused() = 0;
    // A block comparison got no accepted reply ("crc error").
    virtual void CrcExchangeFailed() = 0;
};
