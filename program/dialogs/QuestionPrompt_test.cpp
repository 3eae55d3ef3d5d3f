// The program's Yes or No question (ui::askYesNo) with the default skin.
#include <gtest/gtest.h>

#include "render/testing/DefaultMapSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {
namespace {

class QuestionBox : public render::testing::DefaultMapSkinLook {
protected:
    QuestionBox() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    static void click(ui::QuestionMsgBox& question, ui::Widget* button) {
        ui::Command command(ui::CompoundButton::kClickCommand, button);
        question.onWidgetCommand(button, command);
    }
};

// Yes accepts and No rejects; the box opens on its first answer.
TEST_F(QuestionBox, YesAcceptsNoRejectsAndTheBoxOpensOnYes) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ui::QuestionMsgBox question(u"Open www.example.org in the browser?", u"Orvalis Navigator",
                                    u"YesNoMsgBox", ui::MsgBox::kQuestion, 0);
        question.create();
        EXPECT_EQ(question.root()->focusedWidget(), question.firstButton());
        question.answer = 7;
        click(question, yes ? question.firstButton() : question.secondButton());
        EXPECT_TRUE(question.closed);
        EXPECT_EQ(question.answer, yes ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
    }
}

// Without an application nothing can run the question: nothing is agreed to.
TEST_F(QuestionBox, WithoutAnApplicationTheAnswerIsNo) {
    EXPECT_FALSE(ui::askYesNo(u"Open www.example.org in the browser?"));
}

}  // namespace
}  // namespace program
