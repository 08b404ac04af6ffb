#pragma once

// Holds off system sleep while an update runs: a keyboard whose flash is
// half written when the machine suspends may not start again.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Takes the lock. False when it cannot be had (no logind); the update
    // then goes on without it.
    virtual bool Acquire() = 0;
    // Lets go of it; harmless when not held.
    virtual void Release() = 0;
};
