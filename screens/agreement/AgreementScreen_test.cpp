// The agreement and copyrights screens run through the window stack: which
// file's text they show for the interface language, what the missing text
// does, what each title button answers and closes, and the panel's picture
// taken again on activation.
#include "screens/agreement/AgreementScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/files/Path.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

namespace img = graphics::img;
using ui::testing::FixtureImageCache;
using ui::testing::NinePatchBuilder;

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The error box handler installed by Pictures captures nothing, so what it receives has to live
// outside the fixture. Each entry is the caption, a bar and the text.
std::vector<std::u16string> gErrors;

constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;

// The leading bar means an empty caption. German runs expect this message too, because their
// lookup ends at the English file.
const std::u16string kMissingEnglish =
    u"|Incomplete setup!\nNo file License Agreement (en).txt\nPlease reinstall application.";

// Title buttons, the title band and the text panel as small nine-patches.
class Pictures {
public:
    // Puts this object's cache and frames into the global services, so it has to be created before
    // a screen that draws from them and outlive that screen.
    Pictures() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(1);
        for (const graphics::ImageSpec* named :
             {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmBack, &img::kTmBackP, &img::kTmBackD,
              &img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        cache_.add(
            img::kDlgTitle.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(0, 40).contentRows(0, 20).build());
        cache_.add(img::kMbDownloadDetail.named.id, panelImage(40));
        // The list outlives each fixture, so boxes recorded by an earlier test are dropped here.
        gErrors.clear();
        ui::setErrorBox([](const os::String& caption, const os::String& text) {
            gErrors.push_back(u16(caption) + u"|" + u16(text));
        });
    }
    ~Pictures() {
        // The globals are released in the reverse order of the constructor and before the members
        // they point to are destroyed.
        ui::setErrorBox(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // The top left corner carries the text colour.
    static os::RefPtr<graphics::Bitmap> panelImage(std::int32_t width, graphics::Color text = 0xFF0000FFu) {
        // The tests tell skins apart by this width, 40 for the first and 64 for the other. The
        // content columns follow it: the second argument is 30 for a width of 40 and 54 for 64.
        return NinePatchBuilder(width, 30)
            .stretchColumns(10, 2)
            .stretchRows(10, 2)
            .contentColumns(4, width - 10)
            .contentRows(3, 22)
            .corner(NinePatchBuilder::Corner::TopLeft, text)
            .build();
    }

private:
    graphics::testing::ScopedSkin skin_;
    // Declared before frames_, which is built from it and therefore destroyed first.
    FixtureImageCache cache_;
    ui::WidgetFrames frames_;
};

// Commands of the scripted runs.
constexpr std::int32_t kShowAgreement = 1;
constexpr std::int32_t kShowCopyrights = 2;
constexpr std::int32_t kAct = 3;  // parameter: an Action
constexpr std::int32_t kCloseTop = 4;
constexpr std::int32_t kRunWindow = 5;    // parameter: the Window*
constexpr std::int32_t kCloseWindow = 6;  // parameter: the Window* (a no-op once it is closed)

// The underlying type matches the message parameter, so an action travels through postMessage and
// is cast back without loss.
enum Action : std::intptr_t { kNothing, kTapRight, kTapLeft, kEscape };

// Plays a list of posted commands through nested modal runs. A command that shows a screen does
// not return until that screen closes, so the next command is handled while the screen is on top.
class AgreementRun : public app::testing::HostTest {
protected:
    AgreementRun() {
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
        bringUp();
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        switch (id) {
        case kShowAgreement:
            // The answer is appended when the screen has closed, which is after the kAct that
            // closed it; with no text it is appended at once.
            answers.push_back(showAgreement());
            break;
        case kShowCopyrights:
            showCopyrights();
            break;
        case kRunWindow:
            app.runModal(reinterpret_cast<app::Window*>(parameter));
            break;
        case kCloseTop:
            app.topWindow()->closed = true;
            break;
        case kCloseWindow:
            // The window object must still exist, even if it is already closed. The menu passed
            // here is declared outside the run, so it does.
            reinterpret_cast<app::Window*>(parameter)->closed = true;
            break;
        case kAct:
            act(static_cast<Action>(parameter));
            break;
        default:
            break;
        }
    }

    void act(Action action) {
        // When no text was found the map is still on top and the cast gives null. The marker
        // records that, and the map is left open for the closing command at the end of the script.
        auto* screen = dynamic_cast<AgreementScreen*>(app.topWindow());
        if (!screen) {
            shown.push_back(u"<no screen>");
            return;
        }
        // Text, caption and picture are read before any input, so they describe the screen as the
        // user first sees it.
        shown.push_back(u16(screen->textLabel()->text()));
        captions.push_back(u16(screen->caption()));
        rightImages.push_back(screen->rightButton()->image().named.id);
        // The press goes to the screen and not to the button, so the button must really lie where
        // its bounds say and be found there by the screen.
        const auto tap = [&](ui::Widget* button) {
            // A real tap in the middle of the button.
            const ui::Rect r = button->bounds();
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            screen->pointerDown(x, y);
            screen->pointerUp(x, y);
        };
        switch (action) {
        case kTapRight:
            tap(screen->rightButton());
            break;
        case kTapLeft:
            tap(screen->leftButton());
            break;
        case kEscape: {
            // The key code goes into the high byte and 1 into the low byte; the shift binds before
            // the or, so a code of 0x20 would give 0x2001. Both the down and the up are sent,
            // since the dialog acts on the release.
            const std::uint16_t key = static_cast<std::uint16_t>(ui::StdDlg::kRejectKey << 8 | 1);
            screen->keyDown(key);
            screen->keyUp(key);
            break;
        }
        case kNothing:
            break;
        }
        if (!screen->closed) screen->closed = true;  // never leave a run hanging
    }

    // Runs the commands over a map window that refuses cascading closes.
    void runOverMap(const std::vector<std::pair<std::int32_t, std::intptr_t>>& commands) {
        app::testing::RecordingWindow map("map", windowLog);
        // When OK cascades through the menu, the map must survive it; otherwise the final
        // kCloseTop would have no window left to close.
        map.closesWithChild(false);
        // All commands are queued before the first loop starts and are handled in order by
        // whichever modal run is innermost at that moment.
        for (const auto& [id, parameter] : commands) app.postMessage(id, parameter);
        // Comes last, when the scripted windows are gone and the map is on top, so it ends the
        // outer run.
        app.postMessage(kCloseTop, 0);
        app.runModal(&map);
        EXPECT_TRUE(app.windowStack().isEmpty());
    }

    os::testing::TempDeviceRoot root_;
    Pictures pictures_;
    std::vector<std::int32_t> answers;
    // Gets one entry per kAct, with a marker when there is no screen; captions and rightImages
    // grow only when a screen was found.
    std::vector<std::u16string> shown;
    std::vector<std::u16string> captions;
    std::vector<std::int32_t> rightImages;
};

TEST_F(AgreementRun, TheAnswerFollowsTheLanguagesFileAndTheButtonPressed) {
    const std::string english = "Provided as is.\nMaps carry their own terms.";
    // C3 A4 is the UTF-8 form of U+00E4, which the case expects back. The h after it is no hex
    // digit, so the escape ends where it should.
    const std::string german = "Ohne Gew\xC3\xA4hr.";
    // The answers are the header's constants as numbers: 0 declined, 1 accepted, 2 missing. In the
    // case that is not UTF-8, E9 opens a three-byte sequence with nothing after it, which makes
    // the bytes invalid. The large file has 4,194,305 bytes, one more than 4 MiB.
    const struct Case {
        const char* what;
        std::uint16_t language;
        std::map<std::string, std::string> files;
        Action action;
        std::int32_t answer;
        std::u16string shown;
        std::vector<std::u16string> errors;
    } cases[] = {
        {"the language's own file",
         kGerman,
         {{"License Agreement (de).txt", german}, {"License Agreement (en).txt", english}},
         kTapRight,
         1,
         u"Ohne Gew\u00E4hr.",
         {}},
        {"German falls back to English",
         kGerman,
         {{"License Agreement (en).txt", english}},
         kTapRight,
         1,
         u"Provided as is.\nMaps carry their own terms.",
         {}},
        {"Back declines",
         kEnglish,
         {{"License Agreement (en).txt", english}},
         kTapLeft,
         0,
         u"Provided as is.\nMaps carry their own terms.",
         {}},
        {"Escape declines",
         kEnglish,
         {{"License Agreement (en).txt", english}},
         kEscape,
         0,
         u"Provided as is.\nMaps carry their own terms.",
         {}},
        {"no file in English: the box names it, nothing shows",
         kEnglish,
         {},
         kNothing,
         2,
         u"<no screen>",
         {kMissingEnglish}},
        {"no file in German: the box names the English one",
         kGerman,
         {},
         kNothing,
         2,
         u"<no screen>",
         {kMissingEnglish}},
        {"English never looks for another file",
         kEnglish,
         {{"License Agreement (de).txt", german}},
         kNothing,
         2,
         u"<no screen>",
         {kMissingEnglish}},
        {"a file that is not UTF-8 gives no text and no box",
         kEnglish,
         {{"License Agreement (en).txt", "caf\xE9"}},
         kNothing,
         2,
         u"<no screen>",
         {}},
        {"an empty file likewise",
         kEnglish,
         {{"License Agreement (en).txt", ""}},
         kNothing,
         2,
         u"<no screen>",
         {}},
        {"and one too large to be the text",
         kEnglish,
         {{"License Agreement (en).txt", std::string(4 * 1024 * 1024 + 1, 'a')}},
         kNothing,
         2,
         u"<no screen>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.files) root_.writeFile(name, bytes);
        // Lives for one pass of the loop, so each case sets its own language.
        os::testing::ScopedInterfaceLanguage language(c.language);
        answers.clear();
        shown.clear();
        gErrors.clear();

        // With a text, kAct arrives inside the agreement's run and closes it, showAgreement
        // returns, and the closing command ends the map. Without one, showAgreement returns first
        // and kAct finds the map.
        runOverMap({{kShowAgreement, 0}, {kAct, c.action}});

        EXPECT_EQ(answers, std::vector<std::int32_t>{c.answer});
        EXPECT_EQ(shown, std::vector<std::u16string>{c.shown});
        EXPECT_EQ(gErrors, c.errors);
        // Removed again so that a German file from one case cannot satisfy the fallback case after
        // it.
        for (const auto& [name, bytes] : c.files) std::filesystem::remove(root_.hostOf(name));
    }
}

// A start that cannot show the agreement tells why, naming the file: the
// answer alone (no text) does not say what to mend.
TEST_F(AgreementRun, TellsWhatIsWrongWithTheFileThatGaveNoText) {
    const struct Case {
        const char* what;
        std::uint16_t language;
        std::map<std::string, std::string> files;
        const char* problem;  // null: a text loads
        // Expected in every case, even when a text loads. With no files, German ends at the
        // English name; a broken German file is reported itself, and the search does not go on to
        // English.
        const char16_t* path;
    } cases[] = {
        {"a text",
         kEnglish,
         {{"License Agreement (en).txt", "Terms."}},
         nullptr,
         u"\\License Agreement (en).txt"},
        {"the English one after the German", kGerman, {}, "is missing", u"\\License Agreement (en).txt"},
        {"not UTF-8",
         kEnglish,
         {{"License Agreement (en).txt", "caf\xE9"}},
         "is not UTF-8 text",
         u"\\License Agreement (en).txt"},
        {"the German one is read",
         kGerman,
         {{"License Agreement (de).txt", "\xFF"}},
         "is not UTF-8 text",
         u"\\License Agreement (de).txt"},
        {"empty",
         kEnglish,
         {{"License Agreement (en).txt", ""}},
         "is empty",
         u"\\License Agreement (en).txt"},
        {"too large",
         kEnglish,
         {{"License Agreement (en).txt", std::string(4 * 1024 * 1024 + 1, 'a')}},
         "is too large to be the text",
         u"\\License Agreement (en).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.files) root_.writeFile(name, bytes);
        os::testing::ScopedInterfaceLanguage language(c.language);
        os::Path path;
        const char* problem = ui::languageTextFileProblem(os::String(kAgreementFileBase), path);
        // Null is turned into a word first: a std::string must not be built from a null pointer,
        // and comparing the two char pointers directly would compare addresses instead of text.
        EXPECT_EQ(problem == nullptr ? std::string("<none>") : std::string(problem),
                  c.problem == nullptr ? std::string("<none>") : std::string(c.problem));
        EXPECT_EQ(u16(path.text()), c.path);
        for (const auto& [name, bytes] : c.files) std::filesystem::remove(root_.hostOf(name));
    }
    EXPECT_TRUE(gErrors.empty()) << "the question shows no box";
}

TEST_F(AgreementRun, CopyrightsOkClosesTheMenuBeneathAndBackOnlyItself) {
    root_.writeFile("License Agreement (en).txt", "Terms.");
    os::testing::ScopedInterfaceLanguage language(kEnglish);
    const struct Case {
        const char* what;
        Action action;
        std::int32_t result;
        bool menuClosed;
    } cases[] = {
        {"OK", kTapRight, app::Window::kCloseAll, true},
        {"Back", kTapLeft, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        captions.clear();
        rightImages.clear();
        app::testing::RecordingWindow menu("menu", windowLog);
        app::Window* closedScreen = nullptr;
        // Stays 99 if kAct is not handled, so a skipped action cannot pass for the 0 that Back
        // expects.
        std::int32_t screenResult = 99;
        // The screen's own result, read as the stack pops it: the menu's
        // state then tells whether the cascade reached it.
        app.onCommand = [&](std::int32_t id, std::intptr_t parameter) {
            if (id == kAct) {
                closedScreen = app.topWindow();
                act(static_cast<Action>(parameter));
                // The screen is a local of showCopyrights, which is still waiting in its modal run
                // while this handler works. The pointer is good here but would dangle after the
                // run, so the result is copied now.
                screenResult = closedScreen->result;
                return;
            }
            onCommand(id, parameter);
        };
        // After OK the cascade has already closed the menu, and kCloseWindow changes nothing.
        // After Back the menu is still open, and kCloseWindow ends it so that the last kCloseTop
        // reaches the map.
        runOverMap({{kRunWindow, reinterpret_cast<std::intptr_t>(&menu)},
                    {kShowCopyrights, 0},
                    {kAct, c.action},
                    {kCloseWindow, reinterpret_cast<std::intptr_t>(&menu)}});
        EXPECT_EQ(screenResult, c.result);
        EXPECT_EQ(captions, std::vector<std::u16string>{u"Copyrights"});
        EXPECT_EQ(rightImages, std::vector<std::int32_t>{img::kTmOk.named.id});
        // kCloseWindow sets closed but leaves result alone, so a menu closed by the script keeps 0
        // and kCloseAll can come only from the cascade.
        EXPECT_EQ(menu.result, c.menuClosed ? app::Window::kCloseAll : 0);
        // The handler above refers to locals of this pass, so the fixture's own is put back before
        // they go out of scope.
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(AgreementRun, CopyrightsWithoutAFileStillShowAnEmptyText) {
    os::testing::ScopedInterfaceLanguage language(kEnglish);
    runOverMap({{kShowCopyrights, 0}, {kAct, kTapLeft}});
    // One empty entry, and not the no-screen marker, shows that the window did open.
    EXPECT_EQ(shown, std::vector<std::u16string>{u""});
    EXPECT_EQ(captions, std::vector<std::u16string>{u"Copyrights"});
    // A single box, for the agreement; the notices are missing as well but are checked quietly
    // before loading.
    EXPECT_EQ(gErrors, std::vector<std::u16string>{kMissingEnglish});
}

// The licence notices of what the program ships are part of the copyrights,
// after the agreement, and never of the agreement a first start asks for.
TEST_F(AgreementRun, CopyrightsShowTheLicenceNoticesAfterTheAgreement) {
    os::testing::ScopedInterfaceLanguage language(kEnglish);
    const struct Case {
        const char* what;
        const char* agreement;  // null: no file
        const char* notices;    // null: no file
        std::int32_t show;
        std::u16string expected;
        // Counts boxes: a missing agreement gives 1, missing notices give 0.
        std::size_t errors;
    } cases[] = {
        {"copyrights with both", "Terms.", "Font licence.", kShowCopyrights, u"Terms.\n\nFont licence.", 0},
        {"an agreement ending in line breaks", "Terms.\r\n\n", "Font licence.", kShowCopyrights,
         u"Terms.\n\nFont licence.", 0},
        {"copyrights without notices", "Terms.", nullptr, kShowCopyrights, u"Terms.", 0},
        {"copyrights without the agreement", nullptr, "Font licence.", kShowCopyrights, u"Font licence.", 1},
        {"the agreement", "Terms.", "Font licence.", kShowAgreement, u"Terms.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        gErrors.clear();
        // The case before may have left either file behind. Removing one that does not exist is no
        // error; it just returns false.
        std::filesystem::remove(root_.hostOf("License Agreement (en).txt"));
        std::filesystem::remove(root_.hostOf("Licences (en).txt"));
        if (c.agreement != nullptr) root_.writeFile("License Agreement (en).txt", c.agreement);
        if (c.notices != nullptr) root_.writeFile("Licences (en).txt", c.notices);
        // Back closes the screen without touching the text, which kAct has recorded by then.
        runOverMap({{c.show, 0}, {kAct, kTapLeft}});
        EXPECT_EQ(shown, std::vector<std::u16string>{c.expected});
        EXPECT_EQ(gErrors.size(), c.errors) << "only a missing agreement is an error";
    }
}

TEST_F(AgreementRun, TheAgreementOffersAcceptBesideBack) {
    // Built but not run: the caption and both button pictures are already set by the constructors,
    // from the pictures the fixture provides.
    AgreementScreen screen(u"Terms.");
    EXPECT_EQ(u16(screen.caption()), u"License agreement");
    EXPECT_EQ(screen.leftButton()->image().named.id, img::kTmBack.named.id);
    EXPECT_EQ(screen.rightButton()->image().named.id, img::kTmBoxRight.named.id);
}

TEST(AgreementScreenActivation, EachActivationTakesThePanelFromTheSkinInUse) {
    // This test has no fixture, so it brings its own pictures. They are declared before the screen
    // and so are destroyed after it.
    Pictures pictures;
    AgreementScreen screen(u"Terms.");
    screen.setScreenSize(800, 480);
    // The fixture's "mb_download_detail.png" is 40 wide.
    ASSERT_EQ(screen.panel()->picture().naturalWidth, 40);

    // Another skin: the same name, another image.
    FixtureImageCache other;
    other.add(img::kMbDownloadDetail.named.id, Pictures::panelImage(64));
    ui::WidgetFrames otherFrames(other);
    // The frames and the image cache are two separate globals, and a change of skin has to switch
    // both.
    graphics::FrameServices::setCurrent(&otherFrames);
    ui::Toolkit::setImageCache(&other);
    // Called directly in place of a real activation; the picture must now come from the second
    // cache, 64 wide instead of 40.
    screen.resume();
    EXPECT_EQ(screen.panel()->picture().naturalWidth, 64);
    screen.resume();
    EXPECT_EQ(screen.panel()->picture().naturalWidth, 64) << "a second activation keeps the skin's image";
    // other and otherFrames are destroyed before screen and pictures, so the globals must let go
    // of them here. The destructor of pictures sets the same nulls again, which does no harm.
    ui::Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
}

TEST(AgreementScreenSkin, ASkinChangeGivesTheTextThePanelsNewStyle) {
    Pictures pictures;
    AgreementScreen screen(u"Terms.");
    screen.setScreenSize(800, 480);
    // Opaque blue, the default corner colour of panelImage, which reached the label through the
    // panel's style.
    ASSERT_EQ(screen.textLabel()->colour(), 0xFF0000FFu);

    FixtureImageCache other;
    // Both the width and the corner colour differ from the first panel, so the test can check the
    // picture and the text style separately.
    other.add(img::kMbDownloadDetail.named.id, Pictures::panelImage(64, 0xFFFF0000u));
    ui::WidgetFrames otherFrames(other);
    graphics::FrameServices::setCurrent(&otherFrames);
    ui::Toolkit::setImageCache(&other);
    // There is no resume() here: the skin change alone has to bring the new picture and then the
    // colours read from it, red in place of blue.
    screen.onSkinChanged();
    EXPECT_EQ(screen.panel()->picture().naturalWidth, 64);
    EXPECT_EQ(screen.textLabel()->colour(), 0xFFFF0000u);
    // Released before the second cache and its frames go out of scope.
    ui::Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
}

}  // namespace
}  // namespace screens
