// The Qt front end as corvane-update builds it (CUpdateApp): the
// administrator's policy holds in it, and the emulated devices' state is
// written as an update ends, not only when the dialog ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "DialogHarness.h"
#include "ModalAnswerer.h"
#include "app/qt/CUpdateApp.h"
#include "assembly/UpdateAssembly.h"
#include "devices/EmulatorState.h"
#include "tests/support/FirmwareFiles.h"

namespace {

// A test's own trust root (the policy file) and state folder (the records),
// where the test programs' SystemTrustLocations() and the record store look.
class FrontEnd {
public:
    explicit FrontEnd(const char* keepRecords, int keyboards = 1)
    {
        std::filesystem::create_directories(root.Path("trust/trusted-keys"));
        if (keepRecords != nullptr) std::ofstream(root.Path("trust/policy.conf")) << "KeepUpdateRecords = " << keepRecords << "\n";
        setenv("CORVANE_TEST_TRUST_ROOT", root.Path("trust").c_str(), 1);
        setenv("XDG_STATE_HOME", root.Path("state").c_str(), 1);
        std::ofstream scenario(root.Path("fast.scn"));
        scenario << "time.scale = 0.001\n";
        for (int more = 1; more < keyboards; ++more) scenario << "link = next\n";  // one more keyboard and dongle
        choice.emulate = true;
        choice.scenarioPath = root.Path("fast.scn");
        choice.statePath = root.Path("devices.state");
    }
    ~FrontEnd()
    {
        unsetenv("CORVANE_TEST_TRUST_ROOT");
        unsetenv("XDG_STATE_HOME");
    }

    // Files in the record folder, whatever their names.
    std::size_t RecordFiles() const
    {
        std::error_code error;
        std::size_t files = 0;
        for (std::filesystem::directory_iterator it(root.Path("state/corvane-keyboard-update"), error), end;
             !error && it != end; it.increment(error))
            ++files;
        return files;
    }

    TempFolder root;
    DeviceChoice choice;
};

// Runs one wired update through the app's window, every box answered OK,
// and waits for its end; `onBox` sees each box before it is answered.
void UpdateThroughTheWindow(CUpdateApp& app, const std::string& file,
                            const std::function<void(const QMessageBox&)>& onBox = {})
{
    app.Window().InitDialog();
    app.Window().show();
    auto* button = static_cast<QPushButton*>(app.Window().Control(IDC_UPDATE));
    ASSERT_TRUE(PumpUntil([&] { return button->isEnabled(); }));
    ModalAnswerer fileDialog;
    fileDialog.SetPassive(true);  // the boxes are answered below
    fileDialog.AnswerFileDialog(file);
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        if (onBox) onBox(*box);
        box->button(QMessageBox::Ok)->click();
    });
    user.start(5);
    button->click();
    CUpdateDlg& logic = app.Assembly().Logic();
    ASSERT_TRUE(PumpUntil([&] {
        return logic.Outcome() != UpdateOutcome::None && logic.Outcome() != UpdateOutcome::Running;
    }));
    logic.WaitForUpdate();
    logic.OnDestroy();
    logic.OnClose();
}

struct PolicyCase {
    const char* name;
    const char* keepUpdateRecords;  // the policy file's value; null: no policy file
    int keyboards;                  // on their cables, all updated at once
    std::size_t recordFiles;
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << c.name; }

class QtFrontEndPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(QtFrontEndPolicy, KeepsRecordsOnlyWhereThePolicyAllowsThem)
{
    EnsureApplication();
    UseLocale("en_US.UTF-8");
    FrontEnd frontEnd(GetParam().keepUpdateRecords, GetParam().keyboards);
    const auto file = WriteFirmwareFile(frontEnd.root, "fw.dat", 101, 0x7A11, PatternImage(2 * 4096, 3));
    CUpdateApp app(frontEnd.choice);
    std::string error;
    ASSERT_TRUE(app.Build(error)) << error;
    EXPECT_EQ(app.Assembly().Trust().policy.keepUpdateRecords.value, GetParam().recordFiles != 0);
    UpdateThroughTheWindow(app, file);
    EXPECT_EQ(app.Assembly().Logic().Outcome(), UpdateOutcome::Succeeded);
    EXPECT_EQ(frontEnd.RecordFiles(), GetParam().recordFiles);
}

INSTANTIATE_TEST_SUITE_P(Policy, QtFrontEndPolicy,
                         ::testing::Values(PolicyCase{"NoRecords", "no", 1, 0}, PolicyCase{"Records", "yes", 1, 1},
                                           PolicyCase{"NoPolicyFile", nullptr, 1, 1},
                                           // a record for each keyboard, or none for any
                                           PolicyCase{"TwoKeyboardsNoRecords", "no", 2, 0},
                                           PolicyCase{"TwoKeyboardsRecords", "yes", 2, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

// The state file holds the new firmware while the result box still waits:
// a dialog killed then keeps what the device was given.
TEST(QtFrontEndState, EmulatorStateIsWrittenWhenTheUpdateEnds)
{
    EnsureApplication();
    UseLocale("en_US.UTF-8");
    FrontEnd frontEnd("no");
    const auto image = PatternImage(2 * 4096, 9);
    const auto file = WriteFirmwareFile(frontEnd.root, "fw.dat", 105, 0x7A11, image);
    CUpdateApp app(frontEnd.choice);
    std::string error;
    ASSERT_TRUE(app.Build(error)) << error;
    std::optional<Scenario> savedWhileResultShown;
    UpdateThroughTheWindow(app, file, [&](const QMessageBox& box) {
        if (box.text() != "Update succeeded.\n") return;
        Scenario saved;
        EXPECT_TRUE(LoadEmulatorState(frontEnd.choice.statePath, saved, error)) << error;
        savedWhileResultShown = saved;
    });
    ASSERT_TRUE(savedWhileResultShown) << "no result box";
    EXPECT_EQ(savedWhileResultShown->keyboard.version, app.Assembly().Logic().Header().versionWord());
    const std::vector<std::uint8_t>& flash = savedWhileResultShown->keyboard.flash;
    ASSERT_GE(flash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

}  // namespace
