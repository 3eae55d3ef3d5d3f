// The standard dialogs: the translated caption, the keys that end a
// dialog, the two-button page with its return to the map through the
// window stack, the message box's size and place, the date picker and the
// date field that opens it.
#include "ui/dialogs/StdDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/AppListener.h"
#include "app/testing/HostFakes.h"
#include "base/datetime/DateTime.h"
#include "base/testing/MOWriter.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/controls/CalendarControl.h"
#include "ui/controls/DateTextEdit.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/MessageBoxDlg.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/TestWidget.h"

namespace ui {
namespace {

namespace img = graphics::img;
using testing::FixtureImageCache;
using testing::NinePatchBuilder;
using testing::TestWidget;

// Copies by length rather than up to a terminator, and gives the tests a type that compares and
// joins with plain literals.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Builds a key as StdDlg::keyUp takes it apart: the code goes into the high byte, so 3 becomes
// 0x0301. The low byte is dropped again by the shift there.
std::uint16_t named(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// The error boxes shown, as "caption|text".
std::vector<std::u16string> gErrors;

// The fixture pictures every dialog here draws, and the error box recorder.
class Pictures {
public:
    // bodyWidth: the natural width of "mb_body.png", whose content margins
    // are 4 left, 6 right, 3 above and 5 below.
    explicit Pictures(std::int32_t bodyWidth = 100) : frames_(cache_) {
        // The frames and the cache are installed for the whole process, so only one Pictures
        // should be alive at a time; a second one would replace the first and clear both on its
        // way out.
        graphics::FrameServices::setCurrent(&frames_);
        Toolkit::setImageCache(&cache_);
        skin_.skin().setLogPixel(2);
        for (const graphics::ImageSpec* named :
             {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, &img::kTmBack, &img::kTmBackP, &img::kTmBackD,
              &img::kTmMap, &img::kTmMapP, &img::kTmMapD, &img::kTmCancel, &img::kTmCancelP,
              &img::kTmCancelD})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        // The title band stretches across the screen, as a skin's does.
        cache_.add(
            img::kDlgTitle.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(0, 40).contentRows(0, 20).build());
        cache_.add(
            img::kMbHeader.named.id,
            NinePatchBuilder(40, 20).stretchColumns(10, 20).contentColumns(2, 36).contentRows(2, 16).build());
        // The margins follow from start and length: for a width of 100 the content starts at 4 and
        // is 90 long, which leaves 6 on the right; of 30 rows it takes 22 from row 3, which leaves
        // 5 below.
        cache_.add(img::kMbBody.named.id, NinePatchBuilder(bodyWidth, 30)
                                              .stretchColumns(10, 2)
                                              .stretchRows(10, 2)
                                              .contentColumns(4, bodyWidth - 10)
                                              .contentRows(3, 22)
                                              .build());
        // The list is shared by all tests of the file, so each fixture starts it empty.
        gErrors.clear();
        setErrorBox([](const os::String& caption, const os::String& text) {
            gErrors.push_back(u16(caption) + u"|" + u16(text));
        });
    }
    // The members are destroyed after this body has run. The global pointers to them are therefore
    // dropped here, while the cache and the frames still exist.
    ~Pictures() {
        setErrorBox(nullptr);
        Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

private:
    graphics::testing::ScopedSkin skin_;
    // Must stay above frames_, which is constructed from it and, being declared later, is
    // destroyed before it.
    FixtureImageCache cache_;
    WidgetFrames frames_;
};

// --- StdDlg ---------------------------------------------------------------------------------

class StdDlgTest : public ::testing::Test {
protected:
    Pictures pictures_;
};

TEST_F(StdDlgTest, TheCaptionIsTranslatedInItsContextAndTheSourceKept) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The same source text is stored twice, once plain and once behind its context and the byte 4,
    // which is how gettext files join the two. A lookup that ignored the context would give
    // "Plain". The escape ends before the S, since S is no hexadecimal digit.
    root.writeFile("lang/ru_RU.mo",
                   os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                         {"Settings", "Plain"},
                                         {std::string("MainMenu\x04Settings"), "Menu settings"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));

    StdDlg dlg({u"Settings", u"MainMenu"}, true, true, false, false);
    // Unloading before the checks shows that the dialog took its translation while it was built,
    // and leaves no language loaded for the tests that follow.
    translator.unload();

    EXPECT_EQ(u16(dlg.sourceCaption()), u"Settings");
    EXPECT_EQ(u16(dlg.caption()), u"Menu settings");
    EXPECT_EQ(u16(dlg.titleLabel()->text()), u"Menu settings");
    EXPECT_EQ(dlg.answer, 0);
}

TEST_F(StdDlgTest, KeysThatTheWidgetsLeaveEndTheDialogByTheirCode) {
    const struct Case {
        const char* what;
        std::uint8_t code;
        bool handled;
        bool closed;
        std::int32_t answer;  // 7: untouched
    } cases[] = {
        {"Escape rejects", StdDlg::kRejectKey, true, true, 0},
        {"159 accepts", StdDlg::kAcceptKey2, true, true, 1},
        {"Space accepts", StdDlg::kAcceptKey, true, true, 1},
        {"Back goes back, which rejects", StdDlg::kBackKey, true, true, 0},
        {"any other key is left alone", 40, false, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StdDlg dlg({u"A", nullptr}, true, true, false, false);
        dlg.setScreenSize(800, 480);
        // The value 7 is none of the real answers. Without it an untouched answer would still be 0
        // and could not be told from kRejected.
        dlg.answer = 7;
        // The press has to come first, because keyUp ignores a code that differs from the pressed
        // one.
        dlg.keyDown(named(c.code));
        EXPECT_EQ(dlg.keyUp(named(c.code)), c.handled);
        EXPECT_EQ(dlg.closed, c.closed);
        EXPECT_EQ(dlg.answer, c.answer);
        EXPECT_EQ(dlg.result, 0);
    }
}

TEST_F(StdDlgTest, AKeyTheFocusedWidgetTakesOrWhoseDownWasNotSeenClosesNothing) {
    TestWidget::Log log;  // outlives the dialog, whose widgets write to it
    StdDlg dlg({u"A", nullptr}, true, true, false, false);
    dlg.setScreenSize(800, 480);
    auto* field = new TestWidget(dlg.contentWidget(), "field", &log);
    // The focused field now takes key events, so BaseDlg::keyUp returns true and StdDlg never gets
    // to its own list of codes. The release counts as handled, yet the dialog stays open.
    field->handles = TestWidget::bit(UIEvent::kKey);
    field->focusable = true;
    ASSERT_TRUE(dlg.setFocus(field));

    dlg.keyDown(named(StdDlg::kRejectKey));
    EXPECT_TRUE(dlg.keyUp(named(StdDlg::kRejectKey)));
    EXPECT_FALSE(dlg.closed);
    EXPECT_FALSE(log.empty());

    // Up without its down (the down went to another window).
    field->handles = 0;
    // The press carries 40 and the release 159. Code 159 would accept the dialog on its own, so
    // only the comparison with the pressed key can keep it open.
    dlg.keyDown(named(40));
    EXPECT_FALSE(dlg.keyUp(named(StdDlg::kAcceptKey2)));
    EXPECT_FALSE(dlg.closed);
}

TEST_F(StdDlgTest, AcceptRejectAndBackSetTheAnswerAndCloseWithResultZero) {
    StdDlg dlg({u"A", nullptr}, false, false, false, false);
    dlg.accept();
    EXPECT_EQ(dlg.answer, 1);
    EXPECT_TRUE(dlg.closed);
    dlg.closed = false;
    // Set to something other than 0, so that the last check proves that back() writes the result
    // and does not merely find it unchanged.
    dlg.result = 9;
    dlg.back();
    EXPECT_EQ(dlg.answer, 0);
    EXPECT_TRUE(dlg.closed);
    EXPECT_EQ(dlg.result, 0);
}

// Cancel and Ok appear with okCancel set, Back and Map without it. The pictures' ids tell which
// kind each button was built as.
TEST_F(StdDlgTest, OkCancelDlgButtonsFollowTheMode) {
    const struct Case {
        bool okCancel;
        std::int32_t left, right;
    } cases[] = {{true, img::kTmCancel.named.id, img::kTmOk.named.id},
                 {false, img::kTmBack.named.id, img::kTmMap.named.id}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.okCancel);
        OkCancelDlg dlg({u"A", nullptr}, true, c.okCancel, false);
        ASSERT_NE(dlg.leftButton, nullptr);
        ASSERT_NE(dlg.rightButton, nullptr);
        EXPECT_EQ(dlg.leftButton->image().named.id, c.left);
        EXPECT_EQ(dlg.rightButton->image().named.id, c.right);
        // The left button goes to 3 and the right one to 4, so the next free position is 5.
        EXPECT_EQ(dlg.addButtonsToFocusOrder(3), 5);
        // The left button rejects whatever the mode.
        dlg.answer = 7;
        // The command is handed over directly, without a tap, so the dialog needs no screen size
        // or layout here.
        Command tap(ClickableImage::kClickCommand, dlg.leftButton);
        dlg.onWidgetCommand(dlg.leftButton, tap);
        EXPECT_TRUE(dlg.closed);
        EXPECT_EQ(dlg.answer, 0);
    }
}

// --- OkCancelDlg through the window stack -------------------------------------------------------

constexpr std::int32_t kRunWindow = 1;  // parameter: the Window*
// These ids travel through the application's message queue and are acted on in
// ModalTest::onCommand.
constexpr std::int32_t kTapRight = 2;   // parameter: the OkCancelDlg*
constexpr std::int32_t kCloseTop = 3;   // parameter: the result
// Takes no parameter; it notes which window is on top at that moment.
constexpr std::int32_t kProbeTop = 4;

// Scripts a modal session ahead of time. A test posts all its steps first and then runs the map
// window; each kRunWindow step starts a nested run, and the steps still queued are handled inside
// that run. The order of the posts is therefore the order of the story, and the script has to
// close every window it opened, or runModal(&map) would not return.
class ModalTest : public app::testing::HostTest {
protected:
    ModalTest() {
        // The lambda goes through the virtual onCommand, so a derived fixture can add steps of its
        // own. It is installed before the application is brought up.
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
        bringUp();
    }
    // A hook set by one test would otherwise still be in place for the next one.
    ~ModalTest() override { MapWindowHooks::setShowOnTop(nullptr); }

    virtual void onCommand(std::int32_t id, std::intptr_t parameter) {
        // Does not return until that window is closed; the following steps run while this call is
        // still on the stack.
        if (id == kRunWindow) app.runModal(reinterpret_cast<app::Window*>(parameter));
        if (id == kTapRight) {
            // A real tap in the middle of the button.
            const Rect r = reinterpret_cast<OkCancelDlg*>(parameter)->rightButton->bounds();
            // The middle is taken from the button's bounds, so its dialog must already be running
            // and laid out. The tap itself goes to whatever window is on top, which makes a wrong
            // stacking order show up as a failure.
            const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
            app::Window* top = app.topWindow();
            EXPECT_TRUE(top->pointerDown(x, y));
            top->pointerUp(x, y);
        }
        if (id == kCloseTop) {
            app::Window* top = app.topWindow();
            // Closes the window from outside, by the same two fields that accept() and reject()
            // set, but leaves the answer alone.
            top->closed = true;
            top->result = static_cast<std::int32_t>(parameter);
        }
        if (id == kProbeTop) tops.push_back(app.topWindow());
    }
    void post(std::int32_t id, const void* parameter) {
        app.postMessage(id, reinterpret_cast<std::intptr_t>(parameter));
    }

    // Built before the constructor's body runs, so the images and the error recorder are in place
    // when the application comes up.
    Pictures pictures_;
    std::vector<const app::Window*> tops;
};

// The top dialog has Back and Map, so the tap on its right button ends it with kToMap. With no
// hook installed, the close-all result passes from it to the dialog beneath and stops at the map,
// which refuses to close with its child. The probe then finds the map on top, and the last step
// closes it.
TEST_F(ModalTest, TheMapButtonClosesEveryDialogDownToTheMap) {
    app::testing::RecordingWindow map("map", windowLog);
    map.closesWithChild(false);
    OkCancelDlg beneath({u"Beneath", nullptr}, true, true, false);
    OkCancelDlg top({u"Top", nullptr}, true, false, false);
    post(kRunWindow, &beneath);
    post(kRunWindow, &top);
    post(kTapRight, &top);
    post(kProbeTop, nullptr);
    app.postMessage(kCloseTop, 0);  // the map, which refused
    app.runModal(&map);

    EXPECT_EQ(top.answer, StdDlg::kToMap);
    EXPECT_EQ(top.result, app::Window::kCloseAll);
    EXPECT_TRUE(beneath.closed);
    EXPECT_EQ(beneath.result, app::Window::kCloseAll);
    // Nobody answered this dialog. Its answer is still the initial 0, which equals kRejected, so
    // its caller sees it as not accepted.
    EXPECT_EQ(beneath.answer, 0);
    EXPECT_EQ(tops, (std::vector<const app::Window*>{&map}));
    EXPECT_EQ(map.result, 0);
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(ModalTest, AnInstalledMapHookReplacesTheCascade) {
    // Static, because the hook's lambda captures nothing. A static keeps its value when the test
    // is repeated, hence the reset on the next line.
    static std::int32_t calls;
    calls = 0;
    MapWindowHooks::setShowOnTop([] { ++calls; });
    app::testing::RecordingWindow map("map", windowLog);
    map.closesWithChild(false);
    OkCancelDlg beneath({u"Beneath", nullptr}, true, true, false);
    OkCancelDlg top({u"Top", nullptr}, true, false, false);
    post(kRunWindow, &beneath);
    post(kRunWindow, &top);
    post(kTapRight, &top);
    post(kProbeTop, nullptr);
    // One more close than in the cascade test, since the dialog beneath survives. The 5 is an
    // arbitrary mark that is looked for at the end.
    app.postMessage(kCloseTop, 5);  // beneath, still open
    app.postMessage(kCloseTop, 0);  // the map
    app.runModal(&map);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(top.answer, StdDlg::kToMap);
    // The hook left the result at the 0 written before it was called, so nothing was passed down
    // and the dialog beneath stayed open.
    EXPECT_EQ(top.result, 0);
    EXPECT_EQ(tops, (std::vector<const app::Window*>{&beneath}));
    EXPECT_EQ(beneath.result, 5);
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(ModalTest, TheOkButtonClosesOnlyItsDialog) {
    app::testing::RecordingWindow map("map", windowLog);
    map.closesWithChild(false);
    OkCancelDlg beneath({u"Beneath", nullptr}, true, true, false);
    // The only difference from the map tests is okCancel, which turns the same tap on the right
    // button into accept() and leaves the map hooks out of it.
    OkCancelDlg top({u"Top", nullptr}, true, true, false);
    post(kRunWindow, &beneath);
    post(kRunWindow, &top);
    post(kTapRight, &top);
    post(kProbeTop, nullptr);
    app.postMessage(kCloseTop, 5);  // beneath
    app.postMessage(kCloseTop, 0);  // the map
    app.runModal(&map);

    EXPECT_EQ(top.answer, StdDlg::kAccepted);
    EXPECT_EQ(top.result, 0);
    EXPECT_EQ(tops, (std::vector<const app::Window*>{&beneath}));
    EXPECT_EQ(beneath.result, 5);
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(ModalTest, WithoutAHookErrorsGoToTheApplicationsBoxNamedForTheProgram) {
    setErrorBox(nullptr);  // the fixture's recorder
    // Before a skin exists the default is the platform's box.
    Toolkit::setImageCache(nullptr);
    // With an empty caption the application's box falls back to the program's name; the next call
    // shows that a given caption is kept.
    showError(os::String(), os::String(u"Enter correct date."));
    showError(os::String(u"Friends"), os::String(u"Offline"));
    setErrorBox(&applicationErrorBox);
    showError(os::String(u"Asked"), os::String(u"for"));
    // An installed box replaces the application's.
    gErrors.clear();
    setErrorBox([](const os::String& caption, const os::String& text) {
        gErrors.push_back(u16(caption) + u"|" + u16(text));
    });
    // Must show up only in gErrors. The list of platform boxes below is compared as a whole, so a
    // fourth entry there would fail the test.
    showError(os::String(u"Recorded"), os::String(u"only"));
    using Box = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(platform.boxes, (std::vector<Box>{{u"Orvalis Navigator", u"Enter correct date."},
                                                {u"Friends", u"Offline"},
                                                {u"Asked", u"for"}}));
    EXPECT_EQ(gErrors, (std::vector<std::u16string>{u"Recorded|only"}));
}

// --- MessageBoxDlg ------------------------------------------------------------------------------

class Box : public MessageBoxDlg {
public:
    // The 3 is simply a value to be read back through kind().
    Box() : MessageBoxDlg(u"Short", 3) {}
    using MessageBoxDlg::content_;
};

// Three quarters of 800 is 600. A body 100 wide is below that, so the box takes 600; one 700 wide
// is above it and sets the width itself.
TEST(MessageBoxDlgTest, TheBoxIsThreeQuartersWideOrTheBodysWidthAndCentredByItsHeight) {
    const struct Case {
        std::int32_t bodyWidth;
        std::int32_t boxWidth;
    } cases[] = {{100, 600}, {700, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodyWidth);
        Pictures pictures(c.bodyWidth);
        Box box;
        // Its fixed height of 50 makes the box's height predictable, and kFillWidth lets its width
        // report the room inside the body. It is added before the screen size is set, so that the
        // layout includes it.
        auto* row = new TestWidget(box.contentWidget(), "row", nullptr, Widget::kFillWidth);
        row->keptSize = Size{0, 50};
        box.setScreenSize(800, 480);

        const graphics::Picture& body = box.body()->picture();
        ASSERT_EQ(body.left, 4);
        ASSERT_EQ(body.right, 6);
        // The inside is the box less the side margins: 600 - 4 - 6 = 590, and 690 for the wide
        // body.
        EXPECT_EQ(row->width(), c.boxWidth - body.left - body.right);
        const std::int32_t headerHeight = box.header()->height();
        ASSERT_GT(headerHeight, 0);
        const std::int32_t boxHeight = 50 + body.top + body.bottom + headerHeight;
        // The far edges are written as near edge plus size. An odd remainder would be lost in the
        // halving, so mirroring the near edge could be off by one. Across, the box spans 100 to
        // 700, or 50 to 750 for the wide body.
        EXPECT_EQ(box.content_->bounds(),
                  Rect((800 - c.boxWidth) / 2, (480 - boxHeight) / 2, (800 - c.boxWidth) / 2 + c.boxWidth,
                       (480 - boxHeight) / 2 + boxHeight));
        EXPECT_EQ(box.header()->width(), c.boxWidth);
        EXPECT_EQ(u16(box.sourceCaption()), u"Short");
        EXPECT_EQ(u16(box.textLabel()->text()), u"Short");
        EXPECT_EQ(box.kind(), 3);
    }
}

TEST(MessageBoxDlgTest, AZeroScreenSideChangesNothingAndTheBackgroundFollowsStartUp) {
    Pictures pictures;
    {
        Box box;
        box.setScreenSize(800, 480);
        const Rect before = box.content_->bounds();
        // One side of 0 is enough for the whole call to be ignored; the valid 480 is not applied
        // either.
        box.setScreenSize(0, 480);
        EXPECT_EQ(box.content_->bounds(), before);
        EXPECT_EQ(box.root()->width(), 800);
        // Shown during start-up: the dialog background.
        EXPECT_NE(dynamic_cast<DialogBackground*>(box.root()->childAt(0)), nullptr);
    }
    // The state matters only while the box is built, so it is set just around the constructor and
    // put back before the check.
    StartupState::setComplete(true);
    Box box;
    StartupState::setComplete(false);
    EXPECT_NE(dynamic_cast<ScreenBackground*>(box.root()->childAt(0)), nullptr);
}

TEST(MessageBoxDlgTest, ASkinChangeRestylesTheMessageFromTheHeaderFrame) {
    Pictures pictures;
    Box box;
    box.setScreenSize(800, 480);
    const std::int32_t styled = box.textLabel()->getFlags();
    // Wiping the flags first means that only the skin notification can bring them back.
    box.textLabel()->setFlags(0);
    app::AppListener::notifySkinChanged();
    EXPECT_EQ(box.textLabel()->getFlags(), styled);
    // Guards the comparison above: if the styled flags were 0 to begin with, that check would pass
    // without any restyling.
    EXPECT_NE(styled & Widget::kFillWidth, 0);
}

// --- DatePickerDlg ------------------------------------------------------------------------------

os::DateTime today() { return os::DateTime(false); }

TEST(DatePickerDlgTest, CheckNotFutureRefusesTomorrowWithAnErrorAndAcceptsToday) {
    Pictures pictures;
    const os::DateTime now = today();
    // A full day of 86400 seconds. Day, month and year are then read from the new value, so the
    // ends of months and years need no care here.
    const os::DateTime tomorrow = now.addSeconds(24 * 60 * 60);
    {
        DatePickerDlg picker(u"Birthday", tomorrow.day, tomorrow.month, tomorrow.year, true);
        picker.accept();
        EXPECT_FALSE(picker.closed);
        // The recorder gets the caption as it was passed. Nothing stands before the bar, because
        // the picker leaves it empty.
        EXPECT_EQ(gErrors, std::vector<std::u16string>{u"|Enter correct date."});
    }
    gErrors.clear();
    {
        DatePickerDlg picker(u"Birthday", now.day, now.month, now.year, true);
        picker.accept();
        EXPECT_TRUE(picker.closed);
        EXPECT_EQ(picker.answer, 1);
        EXPECT_EQ(picker.day(), now.day);
        EXPECT_EQ(picker.month(), now.month);
        EXPECT_EQ(picker.year(), now.year);
    }
    {
        // The same date as in the refused case, with only the last argument changed, so the check
        // applies only when asked for.
        DatePickerDlg picker(u"Birthday", tomorrow.day, tomorrow.month, tomorrow.year, false);
        picker.accept();
        EXPECT_TRUE(picker.closed);
    }
    EXPECT_TRUE(gErrors.empty());
}

TEST(DatePickerDlgTest, TheButtonsAcceptAndRejectAndADayOutsideTheMonthIsNotSelected) {
    Pictures pictures;
    DatePickerDlg picker(u"When", 31, 2, 2010, false);
    EXPECT_EQ(picker.kind(), DatePickerDlg::kKind);
    EXPECT_EQ(picker.okButton->root()->focusedWidget(), picker.okButton) << "the picker opens on Ok";
    EXPECT_EQ(picker.month(), 2);
    EXPECT_EQ(picker.year(), 2010);
    // 31 was selectable in the calendar's first month and is cut to February's end.
    EXPECT_EQ(picker.day(), 28);

    // No such day: the calendar keeps the selection it starts with.
    DatePickerDlg none(u"When", 40, 2, 2010, false);
    EXPECT_EQ(none.day(), 10);

    // The picker's buttons report CompoundButton::kClickCommand, not the ClickableImage command of
    // the title buttons.
    Command cancel(CompoundButton::kClickCommand, picker.cancelButton);
    picker.answer = 7;
    picker.onWidgetCommand(picker.cancelButton, cancel);
    EXPECT_TRUE(picker.closed);
    EXPECT_EQ(picker.answer, 0);

    // Reopened by hand so that the same picker can show the Ok path; otherwise closed would still
    // be true from the cancel.
    picker.closed = false;
    Command ok(CompoundButton::kClickCommand, picker.okButton);
    picker.onWidgetCommand(picker.okButton, ok);
    EXPECT_TRUE(picker.closed);
    EXPECT_EQ(picker.answer, 1);
}

// --- DateTextEdit ---------------------------------------------------------------------------------

constexpr std::int32_t kClickField = 10;  // parameter: the DateTextEdit*
// Both ids lie beyond those of ModalTest, whose onCommand sees every message first. A shared
// number would trigger two steps at once.
constexpr std::int32_t kPick = 11;        // parameter: the day to pick; 0 cancels

class DateTextEditTest : public ModalTest {
protected:
    void onCommand(std::int32_t id, std::intptr_t parameter) override {
        ModalTest::onCommand(id, parameter);
        if (id == kClickField) {
            UIEvent event(UIEvent::kClick);
            // The picker runs inside this call, so it returns only after a later kPick step has
            // closed the picker. The lines below therefore record the state after the choice.
            reinterpret_cast<DateTextEdit*>(parameter)->onClick(event);
            handled.push_back(event.handled != 0);
            // The event and its commands end with this block, so id and value are copied out for
            // the checks after the run.
            for (std::uint32_t i = 0; i < event.commands.size(); ++i)
                commands.push_back({event.commands[i]->id, event.commands[i]->value});
        }
        if (id == kPick) {
            auto* picker = dynamic_cast<DatePickerDlg*>(app.topWindow());
            ASSERT_NE(picker, nullptr);
            shown.push_back(u16(picker->text()));
            CompoundButton* button = parameter ? picker->okButton : picker->cancelButton;
            // The day is written straight into the calendar in place of a tap on a cell. When
            // cancelling it becomes 0, which must not reach the field.
            picker->calendar->days->selectedDay = static_cast<std::uint8_t>(parameter);
            Command tap(CompoundButton::kClickCommand, button);
            picker->onWidgetCommand(button, tap);
        }
    }

    std::vector<bool> handled;
    std::vector<std::pair<std::int32_t, std::intptr_t>> commands;
    std::vector<std::u16string> shown;
};

TEST_F(DateTextEditTest, ATapRunsThePickerAndAnAcceptedDateIsShownAndReported) {
    // Fixes the date order: in English the month comes first, so day 10 of month 3 reads
    // 3/10/2009.
    os::testing::ScopedInterfaceLanguage english(1033);
    app::testing::RecordingWindow map("map", windowLog);
    DateTextEdit field(nullptr, u"Birthday", 10, 3, 2009, false, 0, nullptr);
    EXPECT_EQ(u16(field.text()), u"3/10/2009");

    post(kClickField, &field);
    // Each pick belongs to the click posted just before it: the first run is cancelled, the second
    // accepts day 5.
    app.postMessage(kPick, 0);  // cancelled
    post(kClickField, &field);
    app.postMessage(kPick, 5);
    app.postMessage(kCloseTop, 0);
    app.runModal(&map);

    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Birthday", u"Birthday"}));
    // The tap counts as handled even when the picker was cancelled.
    EXPECT_EQ(handled, (std::vector<bool>{true, true}));
    // Two runs give one command, so the cancelled one reported no change. The command's value is
    // the field itself.
    EXPECT_EQ(commands, (std::vector<std::pair<std::int32_t, std::intptr_t>>{
                            {TextEdit::kChangedCommand, reinterpret_cast<std::intptr_t>(&field)}}));
    EXPECT_EQ(field.day(), 5);
    EXPECT_EQ(field.month(), 3);
    EXPECT_EQ(field.year(), 2009);
    EXPECT_EQ(u16(field.text()), u"3/5/2009");
}

TEST(DateTextEditFormat, TheDateIsWrittenInTheInterfaceLanguage) {
    Pictures pictures;
    os::testing::ScopedInterfaceLanguage german(1031);
    DateTextEdit field(nullptr, u"", 1, 1, 2000, true, 0, nullptr);
    // Day 24 cannot be a month, so the expected text also proves the order, and it differs from
    // the date the field was built with.
    field.setDate(24, 12, 2010);
    EXPECT_EQ(u16(field.text()), u"24.12.2010");
    EXPECT_TRUE(field.checksNotFuture());
}

}  // namespace
}  // namespace ui
