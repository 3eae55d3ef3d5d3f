// The quit question as the program asks it (ui::askQuit): its answers, its
// texts, its look with the default skin at both screen sizes, and the splash
// stepping aside for it.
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
#include "ui/dialogs/msgbox/MsgBox.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The box askQuit shows.
class QuitBox : public ui::QuestionMsgBox {
public:
    QuitBox()
        : ui::QuestionMsgBox(os::tr(u"Are you sure you want to exit?"), os::tr(u"Orvalis Navigator"),
                             u"QuitPromptMsgBox", kQuestion, 0) {
        create();
    }
    ui::CompoundButton* yes() const { return dynamic_cast<ui::CompoundButton*>(firstButton()); }
    ui::CompoundButton* no() const { return dynamic_cast<ui::CompoundButton*>(secondButton()); }
};

class QuitQuestion : public render::testing::DefaultMapSkinLook {
protected:
    QuitQuestion() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
};

// Without an application nothing can run the question: the quit is not
// confirmed.
TEST_F(QuitQuestion, WithoutAnApplicationTheAnswerIsNo) { EXPECT_EQ(ui::askQuit(), 0); }

// The question's texts are translated with no context: the box's name is
// no catalogue context.
TEST_F(QuitQuestion, TheTextsAreTranslatedWithoutAContext) {
    root_.makeFolder("lang");
    root_.writeFile("lang/ru_RU.mo",
                    os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                          {"Are you sure you want to exit?", "Quit?"},
                                          {"Yes", "Plain yes"},
                                          {"No", "Plain no"},
                                          {std::string("QuitPromptMsgBox\x04") + "Yes", "Quit yes"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));
    QuitBox question;
    translator.unload();
    EXPECT_EQ(u16(question.message()), u"Quit?");
    EXPECT_EQ(u16(question.yes()->button()->text()), u"Plain yes");
    EXPECT_EQ(u16(question.no()->button()->text()), u"Plain no");
}

// The question as the user sees it (quit_question_look.png in the look
// folder): each answer's caption beside its icon, never over it, and the box
// as wide as its texts.
TEST_F(QuitQuestion, TheCaptionsStandBesideTheirIconsInABoxThatFitsThem) {
    QuitBox question;
    question.setScreenSize(800, 480);
    const graphics::Color blank = 0xFF00FF00u;
    graphics::Painter page(graphics::Argb32, 800, 480);
    page.fillRect(graphics::Rect(0, 0, 800, 480), blank);
    question.paint(page);
    graphics::testing::saveForLooking(page, "quit_question_look");

    for (ui::CompoundButton* answer : {question.yes(), question.no()}) {
        ASSERT_NE(answer, nullptr);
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
    // The box holds its question without cutting it.
    const ui::Rect body = question.body()->bounds();
    const ui::Rect r = question.messageLabel()->bounds();
    EXPECT_GE(r.x0, body.x0);
    EXPECT_LE(r.x1, body.x1);
    ui::Rect measured{0, 0, r.width(), 10000};
    question.messageLabel()->measure(measured, true);
    EXPECT_LE(measured.height(), r.height()) << "the question is cut";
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
    QuitBox question;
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

// The question run by the application, answered by a tap in the middle of
// a button.
class QuitQuestionRun : public QuitQuestion {
protected:
    QuitQuestionRun() {
        app.host().start();
        app::testing::bringUp(window, app.host().pump(), 800, 480);
    }
    ~QuitQuestionRun() override { app.host().stop(); }

    static void tapMiddle(app::Window& top, const ui::Widget& button) {
        const ui::Rect r = button.bounds();
        top.pointerDown((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        top.pointerUp((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }

    std::vector<std::string> windowLog;
    app::testing::FakeNativeWindow window{800, 480};
    app::testing::FakeDisplay display{window, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform{&display};
    app::testing::TestApplication app;
};

// Yes answers 1 and No 0; the quit question stores nothing, the caller
// keeps QuitPromptDontAsk.
TEST_F(QuitQuestionRun, YesAndNoAnswerAndNothingIsStored) {
    settings::Settings& settings = settings::Settings::instance();
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        settings.QuitPromptDontAsk.set(false);
        std::u16string name;
        app.onCommand = [&](std::int32_t id, std::intptr_t) {
            if (id != kProbeAndAnswer) return;
            auto* question = dynamic_cast<ui::QuestionMsgBox*>(app.topWindow());
            if (question == nullptr) return;
            name = u16(question->name());
            tapMiddle(*question, yes ? *question->firstButton() : *question->secondButton());
        };
        app.postMessage(kProbeAndAnswer, 0);
        EXPECT_EQ(ui::askQuit(), yes ? 1 : 0);
        EXPECT_EQ(name, u"QuitPromptMsgBox");
        EXPECT_FALSE(settings.QuitPromptDontAsk.get());
    }
}

// The question asked while the splash is up (Escape during the start-up)
// puts the splash aside first: otherwise it runs where nobody can see it.
TEST_F(QuitQuestionRun, TheSplashStepsAsideBeforeTheQuestionRuns) {
    settings::Settings::instance().QuitPromptDontAsk.set(false);
    app.showSplash(new app::testing::FakeSplash(windowLog, 0xff0000u));
    ASSERT_TRUE(app.isSplashActive());
    bool splashWhileAsked = true;
    bool questionOnTop = false;
    app.onCommand = [&](std::int32_t id, std::intptr_t) {
        if (id != kProbeAndAnswer) return;
        splashWhileAsked = app.isSplashActive();
        auto* question = dynamic_cast<ui::QuestionMsgBox*>(app.topWindow());
        questionOnTop = question != nullptr;
        if (question == nullptr) return;
        tapMiddle(*question, *question->firstButton());
    };
    app.postMessage(kProbeAndAnswer, 1);
    EXPECT_EQ(ui::askQuit(), 1);
    EXPECT_TRUE(questionOnTop);
    EXPECT_FALSE(splashWhileAsked);
}

}  // namespace
}  // namespace program
