// The dialog's life: which event moves it where, and which it refuses.
#include <gtest/gtest.h>

#include <optional>

#include "ui/DialogPhase.h"

namespace {

using P = DialogPhase;
using E = DialogEvent;

struct Step {
    P from;
    E event;
    std::optional<P> to;  // nothing: refused, the phase stays
};

const Step Steps[] = {
    {P::Idle, E::UpdateClicked, P::AskingDevice},
    {P::Idle, E::UserConfirmed, std::nullopt},  // no request to confirm
    {P::Idle, E::RequestStopped, std::nullopt},
    {P::Idle, E::UpdateEnded, std::nullopt},
    {P::Idle, E::WindowClosed, P::Closing},
    {P::AskingDevice, E::UpdateClicked, std::nullopt},  // a click that slipped through
    {P::AskingDevice, E::UserConfirmed, P::Updating},
    {P::AskingDevice, E::RequestStopped, P::Idle},
    {P::AskingDevice, E::UpdateEnded, std::nullopt},
    {P::AskingDevice, E::WindowClosed, P::Closing},
    {P::Updating, E::UpdateClicked, std::nullopt},
    {P::Updating, E::UserConfirmed, std::nullopt},
    {P::Updating, E::RequestStopped, std::nullopt},
    {P::Updating, E::UpdateEnded, P::Idle},
    {P::Updating, E::WindowClosed, P::Closing},
    {P::Closing, E::UpdateClicked, std::nullopt},
    {P::Closing, E::UserConfirmed, std::nullopt},  // an answer after the close starts no worker
    {P::Closing, E::RequestStopped, P::Closing},
    {P::Closing, E::UpdateEnded, P::Closing},      // the worker that went on ends into the close
    {P::Closing, E::WindowClosed, P::Closing},
};

TEST(DialogPhase, EveryEventInEveryPhase)
{
    for (const Step& step : Steps) {
        SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(step.from) << " on "
                                        << static_cast<int>(step.event));
        EXPECT_EQ(NextPhase(step.from, step.event), step.to);
    }
}

TEST(DialogLife, ARefusedEventLeavesThePhase)
{
    DialogLife life;
    EXPECT_FALSE(life.Apply(E::UserConfirmed));
    EXPECT_EQ(life.Phase(), P::Idle);
    EXPECT_TRUE(life.Apply(E::UpdateClicked));
    EXPECT_FALSE(life.Apply(E::UpdateClicked));
    EXPECT_EQ(life.Phase(), P::AskingDevice);
    EXPECT_TRUE(life.Apply(E::UserConfirmed));
    EXPECT_EQ(life.PhaseValue().load(), P::Updating);
    EXPECT_EQ(life.Locked([](P phase) { return phase; }), P::Updating);
}

}  // namespace
