#pragma once
// Message boxes held against a record while it is replayed in a test.
#include <optional>
#include <string>

#include "records/ForwardingServices.h"
#include "records/ReplayBackend.h"

// Each box is answered as it was then (OK), or Cancel where the record
// shows another text, which the player notes as the difference.
class ReplayedBoxes : public ForwardingServices {
public:
    ReplayedBoxes(WindowServices& inner, ReplayBackend& player) : ForwardingServices(inner), player_(player) {}
    int MessageBox(const void*, const std::string& text, const std::optional<std::string>&, MsgButtons,
                   MessageKind) override
    {
        return player_.Message(text) ? IDOK : IDCANCEL;
    }

private:
    ReplayBackend& player_;
};
