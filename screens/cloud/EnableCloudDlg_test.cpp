// The first start's cloud offer: its layouts by screen shape (side by side
// on a landscape or square screen, one under the other in portrait), the
// buttons made again for a rotation with their captions kept, the answer of
// each button, and the first-start rule that asks once and only while the
// service is off.
#include "screens/cloud/EnableCloudDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "screens/cloud/CloudSettingsPage.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/LabeledRow.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// The two forms keep their text in different places: a CompoundButton on its inner button, a plain
// ImageButton on itself. Null or another kind of widget gives "?", which equals none of the
// captions expected here, so the comparison fails instead of crashing.
std::string captionOf(ui::Widget* widget) {
    if (auto* compound = dynamic_cast<ui::CompoundButton*>(widget)) return toUtf8(compound->button()->text());
    if (auto* button = dynamic_cast<ui::ImageButton*>(widget)) return toUtf8(button->text());
    return "?";
}

class EnableCloudDlgTest : public testing::PageFixture {
protected:
    // Settings::instance() is shared by all tests of the process, so each test starts from fresh
    // settings and leaves fresh ones behind.
    EnableCloudDlgTest() { app::testing::freshSettings(); }
    ~EnableCloudDlgTest() override {
        // The hook is global as well; left set, it would answer the questions of later tests
        // through answerUnseen.
        ui::setUnseenQuestions(nullptr);
        app::testing::freshSettings();
    }

    // Checks the whole arrangement for one form. An ASSERT that fails here ends only this helper;
    // the calling test goes on with its next line.
    static void expectLayout(EnableCloudDlg& dialog, bool landscape) {
        EXPECT_EQ(dialog.landscape(), landscape);
        ui::Widget* first = dialog.firstButton();
        ui::Widget* second = dialog.secondButton();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(captionOf(first), "Synchronize");
        EXPECT_EQ(captionOf(second), "Do not synchronize");
        // Large image buttons side by side, or plain ones one under the other.
        EXPECT_EQ(dynamic_cast<ui::CompoundButton*>(first) != nullptr, landscape);
        EXPECT_EQ(dynamic_cast<ui::CompoundButton*>(second) != nullptr, landscape);
        if (landscape) {
            // Side by side means the same top edge, with the first button ending no later than the
            // second begins; touching edges pass.
            EXPECT_EQ(first->bounds().y0, second->bounds().y0);
            EXPECT_LE(first->bounds().x1, second->bounds().x0);
        } else {
            // In portrait the same rule is turned by a quarter: one left edge, and the first ends
            // above the second.
            EXPECT_LE(first->bounds().y1, second->bounds().y0);
            EXPECT_EQ(first->bounds().x0, second->bounds().x0);
        }
        // The question, then the kinds across both columns, then the buttons.
        EXPECT_LE(dialog.panel()->bounds().y1, dialog.optionsRow()->bounds().y0);
        EXPECT_LE(dialog.optionsRow()->bounds().y1, first->bounds().y0);
        // In landscape this is the width over both buttons with the gap between them; in portrait,
        // where the left edges agree, it is the width of the second button alone.
        EXPECT_GE(dialog.optionsRow()->bounds().width(), second->bounds().x1 - first->bounds().x0);
        EXPECT_TRUE(first->isDescendantOf(dialog.root()));
        // The helper runs after each change of size, so this also requires the focus to move to
        // the first button of the new form.
        EXPECT_EQ(dialog.focusedWidget(), first);
    }
};

// 600x600 is the boundary: equal sides count as landscape. Each case has its own dialog, so no
// buttons made for an earlier shape are used again.
TEST_F(EnableCloudDlgTest, TheScreenShapeChoosesTheLayout) {
    const struct Case {
        std::int32_t width;
        std::int32_t height;
        bool landscape;
    } cases[] = {{800, 480, true}, {480, 800, false}, {600, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EnableCloudDlg dialog;
        EXPECT_EQ(toUtf8(dialog.name()), "EnableCloudDlg");
        EXPECT_EQ(toUtf8(dialog.text()), "Orvalis.Cloud");
        EXPECT_EQ(toUtf8(dialog.message()), "Choose synchronization options:");
        dialog.setScreenSize(c.width, c.height);
        expectLayout(dialog, c.landscape);
        const CloudSyncOptionsList& options = *dialog.optionsList();
        EXPECT_EQ(options.optionCount(), 3u);
    }
}

TEST_F(EnableCloudDlgTest, ARotationMakesTheButtonsAgainAndKeepsTheirCaptions) {
    EnableCloudDlg dialog;
    dialog.setScreenSize(800, 480);
    expectLayout(dialog, true);
    // Kept across the rotation to show that this very widget leaves the tree. The dialog keeps
    // both pairs, so the pointer stays valid while the other form is shown.
    ui::Widget* landscapeFirst = dialog.firstButton();
    dialog.setScreenSize(480, 800);
    expectLayout(dialog, false);
    EXPECT_FALSE(landscapeFirst->isDescendantOf(dialog.root())) << "the other form is out of the box";
    dialog.setScreenSize(800, 480);
    expectLayout(dialog, true);

    // Captions set again go to the buttons of either form.
    dialog.setButtonCaptions(os::String(u"A"), os::String(u"B"));
    EXPECT_EQ(captionOf(dialog.firstButton()), "A");
    // The portrait pair was made earlier with the default captions, so "A" and "B" can appear on
    // it only if the rotation passes on the current captions.
    dialog.setScreenSize(480, 800);
    EXPECT_EQ(captionOf(dialog.firstButton()), "A");
    EXPECT_EQ(captionOf(dialog.secondButton()), "B");
}

// Four runs, two shapes by two buttons: the first button answers 1 and the second 0 in either
// form, and each closes the dialog.
TEST_F(EnableCloudDlgTest, TheFirstButtonAnswersSynchronize) {
    for (const bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        for (const bool first : {true, false}) {
            EnableCloudDlg dialog;
            dialog.setScreenSize(landscape ? 800 : 480, landscape ? 480 : 800);
            clickOn(dialog, first ? dialog.firstButton() : dialog.secondButton());
            EXPECT_TRUE(dialog.closed);
            EXPECT_EQ(dialog.answer, first ? 1 : 0);
        }
    }
}

// answerUnseen is a free function, so what it records and what it answers live at namespace scope;
// the test sets both again for each case.
std::vector<std::string> asked;
std::int32_t unseenAnswer = 0;

// Records the question as one string, such as "EnableCloudDlg: Synchronize / Do not synchronize",
// so that the dialog's name and both captions are compared at once.
std::int32_t answerUnseen(const ui::UnseenQuestion& question) {
    asked.push_back(toUtf8(question.name) + ": " + toUtf8(question.yes) + " / " + toUtf8(question.no));
    return unseenAnswer;
}

TEST_F(EnableCloudDlgTest, TheFirstStartAsksOnceAndOnlyWhileTheServiceIsOff) {
    // "offered" and "enabled" are the settings before the call. The last two rows carry the answer
    // 1 although nobody should be asked: a question put by mistake would then also show in the
    // returned value.
    const struct Case {
        const char* what;
        bool offered;
        bool enabled;
        std::int32_t answer;
        bool asks;
        bool enabledAfter;
    } cases[] = {
        {"first start, Synchronize", false, false, 1, true, true},
        {"first start, Do not synchronize", false, false, 0, true, false},
        {"first start with the service on", false, true, 1, false, true},
        {"asked before", true, false, 1, false, false},
    };
    // With the hook set the question is answered by the function and no modal dialog waits for a
    // click.
    ui::setUnseenQuestions(&answerUnseen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings& s = settings::Settings::instance();
        s.EnableOrvalisCloud.set(c.offered);
        s.CloudServiceEnabled.set(c.enabled);
        // Switched off beforehand so that the check below can tell whether "Synchronize" changes
        // the kinds along with the service.
        s.CloudSyncWaypoints.set(false);
        asked.clear();
        unseenAnswer = c.answer;
        // True is expected in the first row only: it needs both a question and the answer 1.
        EXPECT_EQ(offerCloudOnFirstStart(), c.asks && c.answer == 1);
        EXPECT_EQ(asked, c.asks ? std::vector<std::string>{"EnableCloudDlg: Synchronize / Do not synchronize"}
                                : std::vector<std::string>{});
        // The mark is set even where no question was put: the third row starts with it off and the
        // service on, and ends with it on.
        EXPECT_TRUE(s.EnableOrvalisCloud.get());
        EXPECT_EQ(s.CloudServiceEnabled.get(), c.enabledAfter);
        EXPECT_FALSE(s.CloudSyncWaypoints.get()) << "the kinds keep what they were";
        // Never again.
        asked.clear();
        // In the second row the service is still off at this point, so the mark alone keeps the
        // question from coming back.
        EXPECT_FALSE(offerCloudOnFirstStart());
        EXPECT_TRUE(asked.empty());
    }
}

}  // namespace
}  // namespace screens
