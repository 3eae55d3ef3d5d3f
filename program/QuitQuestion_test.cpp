/*
 * Checks the quit question at three levels: the dialog alone with simulated clicks, its texts
 * under a loaded translation, and askQuit running it modally over a splash. The settings and the
 * translator are shared instances, so the tests set or unload them themselves instead of relying
 * on a fresh state.
 */
#include "program/QuitQuestion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "base/text/testdata/MOWriter.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"

namespace program {
namespace {

// Supplies the skin the dialog's images and fonts come from, but no application, which the test of
// askQuit without one depends on.
class QuitQuestion : public skin::testing::DefaultSkinLook {
protected:
    QuitQuestion() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    // Calls the dialog's handler directly, so no window, layout or touch position is needed to
    // press a button.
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
    // The last row is the telling one: the box is ticked, yet No must leave the setting false,
    // because only accept() stores it.
    const Case cases[] = {
        {"yes", true, false, 1, false},
        {"yes, ticked", true, true, 1, true},
        {"no", false, false, 0, false},
        {"no, ticked", false, true, 0, false},
    };
    settings::Settings& settings = settings::Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting outlives each dialog; without this reset the true stored by "yes, ticked"
        // would still be there for the two No cases.
        settings.QuitPromptDontAsk.set(false);
        QuitQuestionDlg question;
        EXPECT_EQ(question.root()->focusedWidget(), question.yesButton) << "the question opens on Yes";
        question.dontAskBox->setChecked(c.ticked ? 1 : 0);
        // 7 is neither of the expected answers, so a click that left the answer untouched would
        // show.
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

// Converts to a standard string by length, for comparison with the literals below.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The question's texts are translated under the message box's name; a
// translation of the same words without it (another screen's) is not used.
TEST_F(QuitQuestion, TheTextsAreTranslatedInTheQuestionsContext) {
    root_.makeFolder("lang");
    // In a MO file the byte 4 separates a message's context from its text. The literal ends right
    // after \x04 because a hex escape takes in every hex digit that follows, and the E of "Exit"
    // is one. The plain "Yes" and "No" entries are decoys that a lookup without context would
    // find.
    root_.writeFile("lang/ru_RU.mo",
                    os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                          {"Yes", "Plain yes"},
                                          {"No", "Plain no"},
                                          {std::string("QuitPromptMsgBox\x04") + "Exit application?", "Quit?"},
                                          {std::string("QuitPromptMsgBox\x04") + "Yes", "Quit yes"},
                                          {std::string("QuitPromptMsgBox\x04") + "No", "Quit no"},
                                          {std::string("QuitPromptMsgBox\x04") + "Don't ask again", "Quit never"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    QuitQuestionDlg question;
    // The dialog fetched its texts while it was constructed, so the translator can go before they
    // are checked, and later tests run untranslated.
    translator.unload();
    EXPECT_EQ(u16(question.text()), u"Quit?");
    EXPECT_EQ(u16(question.yesButton->button()->text()), u"Quit yes");
    EXPECT_EQ(u16(question.noButton->button()->text()), u"Quit no");
    EXPECT_EQ(u16(question.dontAskBox->text()), u"Quit never");
}

// A command of the test's own: its handler looks at the screen from inside the modal run, then
// clicks Yes for a nonzero parameter and No for 0.
constexpr std::int32_t kProbeAndAnswer = 3;  // parameter: the answer

// The question asked while the splash is up (Escape during the start-up)
// puts the splash aside first: otherwise it runs where nobody can see it.
class QuitQuestionOverSplash : public QuitQuestion {
protected:
    // Brings the application to a running state with a surface and an active 800 by 480 window,
    // then pumps the queue so that nothing from the start is left for the test.
    QuitQuestionOverSplash() {
        app.host().start();
        app::SurfaceCreatedEvent created;
        window.eventDispatcher().dispatch(created);
        app::WindowActivatedEvent activated(800, 480);
        window.eventDispatcher().dispatch(activated);
        app::testing::pumpAll(app.host().pump());
    }

    // Members are built in this order and destroyed in reverse: the display needs the window, and
    // the platform window needs the display.
    std::vector<std::string> windowLog;
    app::testing::FakeNativeWindow window{800, 480};
    app::testing::FakeDisplay display{window, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform{&display};
    app::testing::TestApplication app;
};

TEST_F(QuitQuestionOverSplash, TheSplashStepsAsideBeforeTheQuestionRuns) {
    settings::Settings::instance().QuitPromptDontAsk.set(false);
    app.showSplash(new app::testing::FakeSplash(windowLog, 0xff0000u));
    ASSERT_TRUE(app.isSplashActive());
    // Both flags start at the value that fails the test, so a probe that never runs cannot pass
    // for a good result.
    bool splashWhileAsked = true;
    bool questionOnTop = false;
    app.onCommand = [&](std::int32_t id, std::intptr_t parameter) {
        if (id != kProbeAndAnswer) return;
        splashWhileAsked = app.isSplashActive();
        // The cast tells whether the window on top is the question itself and not the splash or
        // another window.
        auto* question = dynamic_cast<QuitQuestionDlg*>(app.topWindow());
        questionOnTop = question != nullptr;
        if (question == nullptr) return;
        click(*question, parameter != 0 ? question->yesButton : question->noButton);
    };
    // Posted beforehand because askQuit does not return until the question is answered; the
    // command waits in the queue and is handled inside the modal run.
    app.postMessage(kProbeAndAnswer, 1);
    EXPECT_EQ(askQuit(), 1);
    EXPECT_TRUE(questionOnTop);
    EXPECT_FALSE(splashWhileAsked);
    app.host().stop();
}

}  // namespace
}  // namespace program
