#include "program/dialogs/QuitQuestion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
#include "base/testing/MOWriter.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

class QuitQuestion : public render::testing::DefaultMapSkinLook {
protected:
    QuitQuestion() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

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

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The question's texts are translated under the message box's name; a
// translation of the same words without it (another screen's) is not used.
TEST_F(QuitQuestion, TheTextsAreTranslatedInTheQuestionsContext) {
    root_.makeFolder("lang");
    root_.writeFile("lang/ru_RU.mo",
                    os::testing::moBytes(
                        {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                         {"Yes", "Plain yes"},
                         {"No", "Plain no"},
                         {std::string("QuitPromptMsgBox\x04") + "Exit application?", "Quit?"},
                         {std::string("QuitPromptMsgBox\x04") + "Yes", "Quit yes"},
                         {std::string("QuitPromptMsgBox\x04") + "No", "Quit no"},
                         {std::string("QuitPromptMsgBox\x04") + "Don't ask again", "Quit never"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    QuitQuestionDlg question;
    translator.unload();
    EXPECT_EQ(u16(question.text()), u"Quit?");
    EXPECT_EQ(u16(question.yesButton->button()->text()), u"Quit yes");
    EXPECT_EQ(u16(question.noButton->button()->text()), u"Quit no");
    EXPECT_EQ(u16(question.dontAskBox->text()), u"Quit never");
}

// The question as the user sees it (quit_question_look.png in the look
// folder): each answer's caption beside its icon, never over it, and the box
// as wide as its texts.
TEST_F(QuitQuestion, TheCaptionsStandBesideTheirIconsInABoxThatFitsThem) {
    QuitQuestionDlg question;
    question.setScreenSize(800, 480);
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, 800, 480);
    page.fillRect(graphics::Rect(0, 0, 800, 480), blank);
    question.paint(page);
    graphics::testing::saveForLooking(page, "quit_question_look");

    for (ui::CompoundButton* answer : {question.yesButton, question.noButton}) {
        ui::ImageButton& button = *answer->button();
        SCOPED_TRACE(os::toUtf8String(button.text()));
        // The face alone, then with its caption: the caption's pixels are
        // those that differ, and none of them lies on the icon.
        const ui::Rect box = button.bounds();
        ASSERT_GT(box.width(), 0);
        const os::String caption = button.text();
        const auto paintAlone = [&](graphics::Painter& target, const os::String& text) {
            target.fillRect(graphics::Rect(0, 0, 800, 480), blank);
            button.setText(text);
            graphics::PainterCanvas canvas(nullptr);
            canvas.attach(&target);
            button.paint(canvas);
            canvas.detach();
        };
        graphics::Painter bare(graphics::Argb32, 800, 480);
        paintAlone(bare, os::String());
        graphics::Painter captioned(graphics::Argb32, 800, 480);
        paintAlone(captioned, caption);
        std::int32_t captionPixels = 0;
        std::int32_t overIcon = 0;
        for (std::int32_t y = box.y0; y < box.y1; ++y)
            for (std::int32_t x = box.x0; x < box.x1; ++x) {
                const std::uint32_t face = bare.target->pixel32(x, y)[0];
                if (captioned.target->pixel32(x, y)[0] == face) continue;
                ++captionPixels;
                if (face != blank) ++overIcon;
            }
        EXPECT_GT(captionPixels, 20) << "no caption drawn";
        EXPECT_EQ(overIcon, 0) << "the caption is drawn over the icon";
        // Laid out whole: as wide as the icon and the caption on one line.
        EXPECT_GE(button.width(), button.invoke(false, 0).width);
    }
    // The box holds its question and its tick box without cutting them.
    const ui::Rect body = question.body()->bounds();
    for (const ui::Widget* part : {static_cast<const ui::Widget*>(question.textLabel()),
                                   static_cast<const ui::Widget*>(question.dontAskBox)}) {
        const ui::Rect r = part->bounds();
        EXPECT_GE(r.x0, body.x0);
        EXPECT_LE(r.x1, body.x1);
    }
    EXPECT_GE(question.dontAskBox->width(), question.dontAskBox->invoke(false, 0).width)
        << "the tick box's caption is cut";
}

struct QuitScreenSize {
    std::int32_t width;
    std::int32_t height;
};

// The question as a new user sees it at both screen sizes, saved full size
// as screen_quit_question_<width>x<height>.png in the look folder and
// compared, box filtered, with its golden in testdata/ (UPDATE_GOLDENS=1
// rewrites it).
class ScreenGoldensQuitQuestion : public render::testing::DefaultMapSkinLook,
                                  public ::testing::WithParamInterface<QuitScreenSize> {
protected:
    ScreenGoldensQuitQuestion()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, GetParam().width, GetParam().height) {}
};

TEST_P(ScreenGoldensQuitQuestion, MatchesItsGolden) {
    const QuitScreenSize size = GetParam();
    QuitQuestionDlg question;
    question.setScreenSize(size.width, size.height);
    graphics::Painter page(graphics::Argb32, size.width, size.height);
    page.fillRect(graphics::Rect(0, 0, size.width, size.height), 0xFF00FF00u);
    question.paint(page);
    const std::string name =
        "screen_quit_question_" + std::to_string(size.width) + "x" + std::to_string(size.height);
    graphics::testing::saveForLooking(page, name);
    // Within a step of the filter's rounding: a caption moved onto its icon
    // or an icon gone changes far more.
    EXPECT_EQ(graphics::testing::compareScreenWithGolden(page, __FILE__, name, 6, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenGoldensQuitQuestion,
                         ::testing::Values(QuitScreenSize{800, 480}, QuitScreenSize{480, 272}),
                         [](const ::testing::TestParamInfo<QuitScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

constexpr std::int32_t kProbeAndAnswer = 3;  // parameter: the answer

// The question asked while the splash is up (Escape during the start-up)
// puts the splash aside first: otherwise it runs where nobody can see it.
class QuitQuestionOverSplash : public QuitQuestion {
protected:
    QuitQuestionOverSplash() {
        app.host().start();
        app::testing::bringUp(window, app.host().pump(), 800, 480);
    }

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
    bool splashWhileAsked = true;
    bool questionOnTop = false;
    app.onCommand = [&](std::int32_t id, std::intptr_t parameter) {
        if (id != kProbeAndAnswer) return;
        splashWhileAsked = app.isSplashActive();
        auto* question = dynamic_cast<QuitQuestionDlg*>(app.topWindow());
        questionOnTop = question != nullptr;
        if (question == nullptr) return;
        click(*question, parameter != 0 ? question->yesButton : question->noButton);
    };
    app.postMessage(kProbeAndAnswer, 1);
    EXPECT_EQ(askQuit(), 1);
    EXPECT_TRUE(questionOnTop);
    EXPECT_FALSE(splashWhileAsked);
    app.host().stop();
}

}  // namespace
}  // namespace program
