#pragma once
// The device commands and queries over a scripted backend: what they write,
// what they report, what they read of the image.
#include "hid/CHid.h"
#include "protocol/DeviceCommands.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingReporter.h"
#include "tests/support/ScriptedBackend.h"

struct ProtocolFixture {
    ScriptedBackend backend;
    CHid hid{backend};
    RecordingReporter reporter;
    FakeImageSource image;
    CommandContext ctx{hid, Route::Wired, reporter, image};
};
