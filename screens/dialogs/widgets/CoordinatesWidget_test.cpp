// The coordinates entry on a small coordinate keyboard of our own: the texts
// read as degrees and brought into range, pasting from the clipboard (SDL's
// own, under its offscreen driver), the keys moving between the fields, the
// 20-character limit, and the dialog's answers.
#include "screens/dialogs/widgets/CoordinatesWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "platform/SdlPresenter.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/richtext/Clipboard.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/KeyboardLayoutFile.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

namespace img = graphics::img;
using ui::testing::FixtureImageCache;
using ui::testing::NinePatchBuilder;

constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 272;

std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// One key for each character the tests type and four keys without text, which tapKey finds by
// type. A test that needs another character has to add it here, or tapKey fails.
const std::vector<ui::testing::LayoutKey> kCoordinateKeys = {
    {1, u"1", u""}, {1, u"5", u""}, {1, u"N", u""}, {1, u"-", u""},
    {3, u"", u""},  {9, u"", u""},  {10, u"", u""}, {20, u"", u""},
};

// Sets up the process-wide services that a dialog draws and types with, and opens one dialog at a
// time on them. The dialog has to be gone before these services are taken away.
class CoordinatesTest : public ::testing::Test {
protected:
    CoordinatesTest() : frames_(cache_) {
        application_.host().setScreenSize({kWidth, kHeight}, true);
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        // The button images are put in the cache before a dialog is built, so the buttons have a
        // real size.
        for (const graphics::ImageSpec* named : {&img::kTmOk, &img::kTmOkP, &img::kTmCancel, &img::kTmCancelP,
                                                 &img::kDsClipboardPaste, &img::kDsClipboardPasteP})
            cache_.add(named->named.id, NinePatchBuilder(40, 20).build());
        // The layout set has to be current before open(), since the widget creates its keyboard in
        // its constructor.
        ui::testing::loadLayouts(set_, {{ui::KeyboardLayout::kSpecial3, 0, kCoordinateKeys}});
        ui::KeyboardLayoutSet::setCurrent(&set_);
        // The format is global, so it is saved here and put back at the end; tests may change it
        // freely in between.
        savedFormat_ = os::Units::positionFormat;
        os::Units::positionFormat = 0;
    }
    ~CoordinatesTest() override {
        // Destroyed by hand while the layouts, images and frames it uses are still installed.
        dialog_.reset();
        os::Units::positionFormat = savedFormat_;
        ui::KeyboardLayoutSet::setCurrent(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Replaces the dialog opened before, so references to the earlier dialog or its widgets are no
    // longer valid. The screen size is set at once, which gives the keys the rectangles that
    // tapKey aims at.
    CoordinatesDlg& open(const char16_t* latitude, const char16_t* longitude, bool inLongitude = false,
                         const char16_t* caption = u"Coordinates") {
        dialog_ = std::make_unique<CoordinatesDlg>(os::TrText{caption, nullptr}, os::String(latitude),
                                                   os::String(longitude), inLongitude);
        dialog_->setScreenSize(kWidth, kHeight);
        return *dialog_;
    }
    CoordinatesWidget& widget() { return *dialog_->widget(); }

    // Taps the centre of the first key of the given type; c narrows it to the key with that
    // character, and 0 accepts any. The tap goes through the dialog, so it takes the same path as
    // a finger. A failed ASSERT leaves only this helper, and the test goes on.
    void tapKey(std::int32_t type, char16_t c = 0) {
        ui::Keyboard& board = *widget().keyboard();
        const ui::KeyboardLayout* layout = board.currentLayout();
        ASSERT_NE(layout, nullptr);
        std::int32_t key = -1;
        for (std::int32_t i = 0; i < layout->keyCount() && key < 0; ++i)
            if (layout->key(i)->type() == type && (c == 0 || layout->key(i)->plainChars().c_str()[0] == c))
                key = i;
        ASSERT_GE(key, 0) << type;
        const ui::Rect r = board.keyRects()[static_cast<std::size_t>(key)];
        ui::testing::tap(*dialog_, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    }
    // A tap on a field, as the dialog delivers it; the commands it left.
    ui::testing::Posted touch(ui::TextEdit* field) { return ui::testing::click(dialog_->root(), field); }
    // Sends the click event straight to the button without any pointer position, unlike tapKey.
    void click(ui::Widget* button) {
        ui::UIEvent event(ui::UIEvent::kClick);
        event.target = button;
        dialog_->dispatchEvent(event);
    }
    std::u16string latitude() { return u16(widget().latitudeField()->text()); }
    std::u16string longitude() { return u16(widget().longitudeField()->text()); }

    app::testing::TestApplication application_;
    graphics::testing::ScopedSkin skin_;
    // cache_ has to stand before frames_, which is constructed from it.
    FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    ui::testing::FakeDialogTimers timers_;
    ui::KeyboardLayoutSet set_;
    std::unique_ptr<CoordinatesDlg> dialog_;
    std::int32_t savedFormat_ = 0;
};

TEST_F(CoordinatesTest, TheTextsAreReadAsDegreesInTheirRanges) {
    struct Case {
        const char16_t* latitude;
        const char16_t* longitude;
        float latitudeDegrees;
        float longitudeDegrees;
    };
    // The cases cover wrapping, the excluded upper ends and the accepted notations. S33°30' is
    // -(33 + 30/60) = -33.5 and W10*15'36" is -(10 + 15/60 + 36/3600) = -10.26, with a star in
    // place of the degree sign. The last seconds mark may be left out, and -200 for latitude
    // leaves -20 once 180 is taken off.
    for (const Case& c : {
             Case{u"100", u"270", -80.0f, -90.0f},
             Case{u"", u"-190", 0.0f, 170.0f},
             Case{u"45", u"", 45.0f, 0.0f},
             Case{u"-90", u"180", -90.0f, -180.0f},
             Case{u"90", u"-180", -90.0f, -180.0f},
             Case{u"S33\u00b030'", u"W10*15'36\"", -33.5f, -10.26f},
             Case{u"N55*45", u"+37\u00b036'36", 55.75f, 37.61f},
             Case{u"-200", u"725", -20.0f, 5.0f},
         }) {
        // The trace shows the length of the latitude text, not the text itself.
        SCOPED_TRACE(u16(os::String(c.latitude)).size());
        CoordinatesDlg& dlg = open(c.latitude, c.longitude);
        EXPECT_NEAR(widget().latitudeDegrees(), c.latitudeDegrees, 1e-4);
        EXPECT_NEAR(widget().longitudeDegrees(), c.longitudeDegrees, 1e-4);
        // The dialog hands back the values in range, formatted again.
        os::String lat;
        os::String lon;
        os::Units::formatLatitude(lat, c.latitudeDegrees);
        os::Units::formatLongitude(lon, c.longitudeDegrees);
        // Comparing the texts is stricter than the check on the degrees, as format 0 shows five
        // decimals.
        EXPECT_EQ(dlg.latitudeText(), lat);
        EXPECT_EQ(dlg.longitudeText(), lon);
    }
    EXPECT_EQ(u16(open(u"100", u"270").latitudeText()), u"-80.00000");

    // The map point: x the longitude, y the latitude.
    open(u"100", u"-190");
    os::Point point;
    os::String text;
    widget().position(point, text);
    // Whole degrees are exact as floats, so the map units can be compared for equality.
    EXPECT_EQ(point.x, os::geo::degreesToUnits(170.0));
    EXPECT_EQ(point.y, os::geo::degreesToUnits(-80.0));
    EXPECT_EQ(u16(text), u"-80.00000 170.00000");
    // The arguments are x, then y, so the longitude of -10.5 goes first.
    widget().setPosition(os::geo::degreesToUnits(-10.5), os::geo::degreesToUnits(20.25));
    EXPECT_EQ(latitude(), u"20.25000");
    EXPECT_EQ(longitude(), u"-10.50000");
}

// SDL video under the offscreen driver, which keeps a clipboard in memory.
class CoordinatesPaste : public CoordinatesTest {
protected:
    CoordinatesPaste() {
        // Has to be set before the presenter starts SDL's video. The last argument 0 keeps a
        // driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        video_ = std::make_unique<platform::SdlPresenter>("coordinates");
    }
    ~CoordinatesPaste() override { video_.reset(); }

    std::unique_ptr<platform::SdlPresenter> video_;
};

TEST_F(CoordinatesPaste, TwoNumbersFillBothFieldsAndAnythingElseChangesNothing) {
    struct Case {
        const char16_t* clipboard;
        std::int32_t format;
        bool pasted;
        const char16_t* latitude;
        const char16_t* longitude;
    };
    // Without letters the first number is the latitude; with letters the order is free, so "E37.61
    // N55.75" gives the same position. Format 1 changes only how the result is written. A street
    // name, a single number and an empty clipboard are all refused.
    for (const Case& c : {
             Case{u"55.75,37.61", 0, true, u"55.75000", u"37.61000"},
             Case{u"55.75,37.61", 1, true, u"N55.75000\u00b0", u"E37.61000\u00b0"},
             Case{u"  -33.5   151.25 ", 0, true, u"-33.50000", u"151.25000"},
             Case{u"E37.61 N55.75", 0, true, u"55.75000", u"37.61000"},
             Case{u"Main Street 5", 0, false, u"1", u"2"},
             Case{u"55.75", 0, false, u"1", u"2"},
             Case{u"", 0, false, u"1", u"2"},
         }) {
        SCOPED_TRACE(u16(os::String(c.clipboard)).size());
        os::Units::positionFormat = c.format;
        ASSERT_TRUE(ui::Clipboard::instance().setText(os::String(c.clipboard)));
        // "1" and "2" are not in the written form, which has five decimals, so a refused paste
        // that still rewrote the texts would be noticed.
        os::String lat(u"1");
        os::String lon(u"2");
        EXPECT_EQ(pasteCoordinates(lat, lon), c.pasted);
        EXPECT_EQ(u16(lat), c.latitude);
        EXPECT_EQ(u16(lon), c.longitude);

        // The paste button does the same to the fields.
        open(u"1", u"2");
        // Clicks the button in a fresh dialog, so the same clipboard is also tested on its way
        // through handleEvent.
        ui::testing::click(dialog_->root(), widget().pasteButton());
        EXPECT_EQ(latitude(), c.latitude);
        EXPECT_EQ(longitude(), c.longitude);
    }
}

TEST_F(CoordinatesTest, TouchingTheOtherFieldMovesTheKeysThere) {
    open(u"", u"");
    CoordinatesWidget& w = widget();
    ASSERT_EQ(w.currentField(), w.latitudeField());
    tapKey(ui::kKeyChar, u'5');
    EXPECT_EQ(latitude(), u"5");

    ui::testing::Posted same = touch(w.latitudeField());
    EXPECT_EQ(w.currentField(), w.latitudeField()) << "touching the field that has the keys changes nothing";
    // The focus command is posted only on a switch, so a touch on the current field must not leave
    // one.
    for (std::size_t i = 0; i < same.size(); ++i) EXPECT_NE(same[i].id, ui::UIEvent::kFocusEnteredCommand);

    ui::testing::Posted other = touch(w.longitudeField());
    EXPECT_EQ(w.currentField(), w.longitudeField());
    ASSERT_GE(other.size(), 1u);
    // Only the last command is checked, since the touch itself may leave others before it.
    EXPECT_EQ(other[other.size() - 1].id, ui::UIEvent::kFocusEnteredCommand);
    EXPECT_EQ(reinterpret_cast<const ui::Widget*>(other[other.size() - 1].value), &w);
    // The caret can be followed through the keys: "15" with the caret at 2, left to 1, "-" makes
    // "1-5" with the caret at 2, right to 3, and backspace takes the 5.
    tapKey(ui::kKeyChar, u'1');
    tapKey(ui::kKeyChar, u'5');
    tapKey(ui::kKeyLeft);
    tapKey(ui::kKeyChar, u'-');
    EXPECT_EQ(longitude(), u"1-5");
    tapKey(ui::kKeyRight);
    tapKey(ui::kKeyBackspace);
    EXPECT_EQ(longitude(), u"1-");
    EXPECT_EQ(latitude(), u"5");
    // The caret stands after "1-" and so not at the start, which means mode 1.
    EXPECT_EQ(w.keyboard()->inputMode(), 1);

    // The keyboard's field key goes back.
    tapKey(ui::kKeyConfirm);
    EXPECT_EQ(w.currentField(), w.latitudeField());
    // The N lands behind the 5, so the latitude field kept its caret at the end while the keys
    // were in the other field.
    tapKey(ui::kKeyChar, u'N');
    EXPECT_EQ(latitude(), u"5N");
    EXPECT_EQ(longitude(), u"1-");

    // A dialog may start in the longitude field.
    open(u"1", u"", true);
    // The latitude holds "1" here, so mode 0 can only come from the empty longitude field.
    EXPECT_EQ(widget().currentField(), widget().longitudeField());
    EXPECT_EQ(widget().keyboard()->inputMode(), 0) << "the empty field's caret stands at the start";
}

TEST_F(CoordinatesTest, EachFieldTakesTwentyCharactersAtMost) {
    open(u"", u"");
    // Five taps more than fit: the extra ones are dropped and do not push out earlier characters.
    for (int i = 0; i < 25; ++i) tapKey(ui::kKeyChar, u'1');
    EXPECT_EQ(latitude(), std::u16string(20, u'1'));
    tapKey(ui::kKeyConfirm);
    for (int i = 0; i < 21; ++i) tapKey(ui::kKeyChar, u'5');
    EXPECT_EQ(longitude(), std::u16string(20, u'5'));
    // Nothing more fits anywhere in a full field.
    widget().longitudeField()->setCursor(0);
    tapKey(ui::kKeyChar, u'1');
    EXPECT_EQ(longitude(), std::u16string(20, u'5'));
    // Longer texts handed to the dialog are cut to the limit.
    const std::u16string longer(25, u'1');
    // The longitude text is 26 long and ends in a 5; the expected twenty ones show that the front
    // is kept and the end cut.
    open(longer.c_str(), (longer + u"5").c_str());
    EXPECT_EQ(latitude(), std::u16string(20, u'1'));
    EXPECT_EQ(longitude(), std::u16string(20, u'1'));
}

TEST_F(CoordinatesTest, OkAndCancelAnswerAndAnEmptyCaptionHasNoTitle) {
    for (const bool ok : {true, false}) {
        CoordinatesDlg& dlg = open(u"100", u"270");
        // A value that is neither answer, so the check below passes only if the button has set
        // one.
        dlg.answer = -1;
        click(ok ? dlg.rightButton() : dlg.leftButton());
        EXPECT_TRUE(dlg.closed);
        EXPECT_EQ(dlg.answer, ok ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
    }
    EXPECT_NE(open(u"", u"", false, u"Coordinates").titlePanel(), nullptr);
    CoordinatesDlg& bare = open(u"", u"", false, u"");
    // Both ways of having no title are accepted: no panel at all, or a hidden one.
    EXPECT_TRUE(bare.titlePanel() == nullptr || bare.titlePanel()->isHidden());
}

// The blink of the dialog reaches the field the keys type into, and only
// that one, also after the keys moved to the other field.
TEST_F(CoordinatesTest, TheCaretBlinksInTheFieldTheKeysTypeInto) {
    CoordinatesDlg& dlg = open(u"55", u"37");
    CoordinatesWidget& w = widget();
    // Starts the blinking with the caret on, so the first period turns it off.
    dlg.resume();
    EXPECT_TRUE(w.latitudeField()->isActive());
    timers_.advance(ui::BaseDlg::kBlinkPeriod);
    EXPECT_FALSE(w.latitudeField()->isActive());
    // Switched during the off phase. The blink keeps its rhythm, so the next period turns the
    // caret on, now in the longitude field, and the loop expects on, off, on.
    w.switchField();
    for (const bool on : {true, false, true}) {
        timers_.advance(ui::BaseDlg::kBlinkPeriod);
        EXPECT_EQ(w.longitudeField()->isActive(), on);
        EXPECT_FALSE(w.latitudeField()->isActive()) << "the field left is not blinked";
    }
    dlg.suspend();
}

}  // namespace
}  // namespace screens
