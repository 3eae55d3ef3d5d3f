// The device's power-off request in the running program: the countdown
// dialog comes up over the map window, counts down on the program's own
// timer, and a choice closes it and ends the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/text/Encoding.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/testing/DrivenRun.h"
#include "screens/device/ShutdownCountdownDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

using testing::Verdict;

screens::ShutdownCountdownDlg* countdownOnTop() {
    return dynamic_cast<screens::ShutdownCountdownDlg*>(Navigator::instance()->topWindow());
}

void chooseSleepAfterTheCountHasMoved(Verdict& verdict) {
    testing::onApplication([] { Navigator::instance()->postMessage(command::kPowerOff, 0); },
                           "the power-off");
    std::string first;
    testing::waitOnApplication(
        [&] {
            screens::ShutdownCountdownDlg* dialog = countdownOnTop();
            if (dialog != nullptr) first = os::toUtf8String(dialog->text()->text());
            return dialog != nullptr;
        },
        "the countdown dialog");
    verdict.check(first == "Shut down in 5 seconds" || first == "Shut down in 4 seconds",
                  "the count begins at five seconds, not at \"" + first + "\"");
    testing::waitOnApplication(
        [] { return os::toUtf8String(countdownOnTop()->text()->text()) == "Shut down in 3 seconds"; },
        "the count to reach three seconds");
    // The tap's command; the program ends once the dialog has closed.
    testing::onApplication(
        [] {
            screens::ShutdownCountdownDlg* dialog = countdownOnTop();
            ui::Command click(ui::ClickableImage::kClickCommand, dialog->sleepButton());
            dialog->onWidgetCommand(dialog->sleepButton(), click);
        },
        "the sleep button");
}

TEST(ProgramPowerOff, TheCountdownRunsOnTheProgramsTimerAndAChoiceEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, chooseSleepAfterTheCountHasMoved)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
