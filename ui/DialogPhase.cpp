/*
 * Keeps the dialog's phase rules in one stateless function and applies them under the lock that
 * Locked also takes, so a phase seen inside Locked holds until its action returns.
 */
#include "ui/DialogPhase.h"

std::optional<DialogPhase> NextPhase(DialogPhase from, DialogEvent event)
{
    using P = DialogPhase;
    // Tested before the phase, so closing succeeds from everywhere, a second close included.
    if (event == DialogEvent::WindowClosed) return P::Closing;
    if (from == P::Closing) {
        // A request or an update still under way ends into the closing.
        if (event == DialogEvent::RequestStopped || event == DialogEvent::UpdateEnded) return P::Closing;
        return std::nullopt;
    }
    switch (event) {
    case DialogEvent::UpdateClicked:
        if (from == P::Idle) return P::AskingDevice;
        break;
    case DialogEvent::UserConfirmed:
    case DialogEvent::RequestStopped:
        if (from == P::AskingDevice) return event == DialogEvent::UserConfirmed ? P::Updating : P::Idle;
        break;
    case DialogEvent::UpdateEnded:
        if (from == P::Updating) return P::Idle;
        break;
    case DialogEvent::WindowClosed:
        break;
    }
    return std::nullopt;
}

bool DialogLife::Apply(DialogEvent event)
{
    std::lock_guard lock(mutex_);
    // Of two racing clicks, the first moves Idle to AskingDevice; the second then finds
    // AskingDevice and gets false.
    const std::optional<DialogPhase> next = NextPhase(phase_.load(), event);
    if (!next) return false;
    phase_ = *next;
    return true;
}
