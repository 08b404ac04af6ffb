#pragma once
#include "records/ForwardingServices.h"
#include "records/UpdateRecorder.h"

// Tells the recorder every message the user was shown and how it was answered.
class RecordingServices : public ForwardingServices {
public:
    RecordingServices(WindowServices& inner, UpdateRecorder& recorder)
        : ForwardingServices(inner), recorder_(recorder)
    {
    }

    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override
    {
        const int answer = Inner().MessageBox(owner, text, caption, buttons, kind);
        recorder_.MessageShown(text, answer == IDOK);
        return answer;
    }

private:
    UpdateRecorder& recorder_;
};
