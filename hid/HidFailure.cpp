#include "hid/HidFailure.h"

std::string FailureText(const char* call, const HidFailure& failure)
{
    switch (failure.kind) {
    case HidFailure::Kind::None:  // the backend keeps no reasons
        return std::string(call) + " failed";
    case HidFailure::Kind::TimedOut:
        return std::string(call) + " timed out: " + failure.reason;
    case HidFailure::Kind::Failed:
    case HidFailure::Kind::Gone:  // the same words: the reason says the device has gone
        return std::string(call) + " failed: " + failure.reason;
    }
    return call;
}
