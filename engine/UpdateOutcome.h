#pragma once

// How the last update request, or the update it started, ended. The dialog
// tells the user through its message boxes; the command line also turns
// this into its exit status.
enum class UpdateOutcome {
    None,                  // no request yet
    FileDialogCancelled,   // the user chose no file
    FileUnreadable,        // the chosen file could not be opened
    FileDamaged,           // shorter than its header, or than the image it announces
    // Refused for whom the file comes from or what the administrator allows.
    SignatureRefused,      // its signature is damaged or does not match it
    SignatureRequired,     // the policy requires a trusted signature, and it has none
    WirelessRefused,       // the policy allows no wireless updates
    KeyboardNotConnected,  // wireless route: the dongle reports no linked keyboard
    NotSupported,          // wired route: no attached device for the file's product
    DeviceBusy,            // another update (another window, the command line) is writing into the device
    Cancelled,             // the user answered Cancel to the confirmation
    StartFailed,           // the worker thread could not be started
    Running,               // the worker runs
    BeginRefused,          // the device did not open the update
    FileReadFailed,        // the file could not be read during the update
    EraseRefused,          // a block's erase kept failing
    ChunkRefused,          // one chunk kept being refused (bounded front ends only)
    VerifyFailed,          // a block's CRC differed in the verify pass
    Unplugged,             // the device left the bus during the update and was not plugged in again in time
    DeviceNotBack,         // the device did not come back after the restart
    VersionMismatch,       // it came back with another version than the file's
    Succeeded,             // it came back with the file's version
};
