#include "program/dialogs/QuestionBox.h"

#include <gtest/gtest.h>

#include "render/testing/DefaultMapSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"

namespace program {
namespace {

class QuestionBox : public render::testing::DefaultMapSkinLook {
protected:
    QuestionBox() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    static void click(QuestionBoxDlg& question, ui::Widget* button) {
        ui::Command command(ui::CompoundButton::kClickCommand, button);
        question.onWidgetCommand(button, command);
    }
};

// Yes accepts and No rejects; the box opens on No, so a stray Enter does
// not leave the program.
TEST_F(QuestionBox, YesAcceptsNoRejectsAndTheBoxOpensOnNo) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        QuestionBoxDlg question(u"Open www.example.org in the browser?");
        EXPECT_EQ(question.root()->focusedWidget(), question.noButton);
        question.answer = 7;
        click(question, yes ? question.yesButton : question.noButton);
        EXPECT_TRUE(question.closed);
        EXPECT_EQ(question.answer, yes ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
    }
}

// Without an application nothing can run the question: nothing is agreed to.
TEST_F(QuestionBox, WithoutAnApplicationTheAnswerIsNo) {
    EXPECT_FALSE(askYesNo(u"Open www.example.org in the browser?"));
}

}  // namespace
}  // namespace program
