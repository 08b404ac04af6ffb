#pragma once
// The threading contract of WindowServices, as one suite that every window
// toolkit's test program runs with a rig of its own: the services on a real
// window, a way to pump the UI thread, a user in front of the boxes, and
// the controls' state as shown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/WindowServices.h"

class ServicesRig {
public:
    virtual ~ServicesRig() = default;

    // The services, attached to a shown dialog made on this (the UI) thread.
    virtual WindowServices& Services() = 0;
    // What the dialog logic hands MessageBox as the box's owner.
    virtual const void* BoxOwner() = 0;
    // The caption of a box that has none of its own: the program's name.
    virtual std::string ProgramName() = 0;

    // Processes the UI thread's events until `done` answers true, or gives
    // up after a guard of many seconds (against a hang, not a timing
    // check). Returns what `done` answers last.
    virtual bool PumpUntil(const std::function<bool()>& done) = 0;
    // Processes what is waiting on the UI thread now.
    virtual void PumpPending() = 0;

    // The controls as shown. On the UI thread only.
    virtual bool Enabled(ControlHandle control) = 0;
    virtual bool Visible(ControlHandle control) = 0;
    virtual bool Checked(ControlHandle control) = 0;
    virtual std::string Text(ControlHandle control) = 0;
    virtual int ProgressPos(ControlHandle control) = 0;

    // The user in front of the next box: once the box has been open a
    // while, they note what it shows and whether `workerWentOn` already
    // answers true, then answer it. Returns at once; the box is answered
    // while the UI thread pumps (or waits for the worker).
    enum class Answer { Ok, Cancel, CloseBox };
    struct SeenBox {
        bool shown = false;
        bool ownedByDialog = false;
        bool hasCancel = false;
        bool workerWentOn = true;
        std::string caption;
        std::string text;
    };
    virtual void AnswerNextBox(Answer answer, std::function<bool()> workerWentOn) = 0;
    // What the user saw, once they are done with the box.
    virtual SeenBox BoxSeen() = 0;
};

// A toolkit's rig, made fresh for each test.
struct RigMaker {
    const char* toolkit;
    std::unique_ptr<ServicesRig> (*make)();
};

inline void PrintTo(const RigMaker& maker, std::ostream* out) { *out << maker.toolkit; }

class ServicesThreadingContract : public ::testing::TestWithParam<RigMaker> {
protected:
    void SetUp() override { rig = GetParam().make(); }
    void TearDown() override { rig.reset(); }

    WindowServices& Ui() { return rig->Services(); }

    std::unique_ptr<ServicesRig> rig;
};

// In a toolkit's test program: INSTANTIATE_SERVICES_CONTRACT(Qt, &MakeQtServicesRig);
#define INSTANTIATE_SERVICES_CONTRACT(kit, maker)                                            \
    INSTANTIATE_TEST_SUITE_P(kit, ServicesThreadingContract, ::testing::Values(RigMaker{#kit, maker}), \
                             [](const ::testing::TestParamInfo<RigMaker>& rig) { return std::string(rig.param.toolkit); })
