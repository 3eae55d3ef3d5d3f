#include "program/QuitQuestion.h"

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"

namespace program {
namespace {

class QuitQuestion : public skin::testing::DefaultSkinLook {
protected:
    QuitQuestion() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    static void click(QuitQuestionDlg& question, ui::Widget* button) {
        ui::Command command(ui::CompoundButton::kClickCommand, button);
        question.onWidgetCommand(button, command);
    }
};

// Yes answers 1 and No 0; the "don't ask again" box counts only with Yes,
// and only when ticked.
TEST_F(QuitQuestion, YesAndNoAnswerAndOnlyATickedYesStopsTheQuestion) {
    struct Case {
        const char* name;
        bool yes;
        bool ticked;
        std::int32_t answer;
        bool dontAsk;
    };
    const Case cases[] = {
        {"yes", true, false, 1, false},
        {"yes, ticked", true, true, 1, true},
        {"no", false, false, 0, false},
        {"no, ticked", false, true, 0, false},
    };
    settings::Settings& settings = settings::Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.QuitPromptDontAsk.set(false);
        QuitQuestionDlg question;
        EXPECT_EQ(question.root()->focusedWidget(), question.yesButton) << "the question opens on Yes";
        question.dontAskBox->setChecked(c.ticked ? 1 : 0);
        question.answer = 7;
        click(question, c.yes ? question.yesButton : question.noButton);
        EXPECT_TRUE(question.closed);
        EXPECT_EQ(question.answer, c.answer);
        EXPECT_EQ(settings.QuitPromptDontAsk.get(), c.dontAsk);
    }
}

// Without an application nothing can run the question: the quit is not
// confirmed.
TEST_F(QuitQuestion, WithoutAnApplicationTheAnswerIsNo) { EXPECT_EQ(askQuit(), 0); }

}  // namespace
}  // namespace program
