// The "Map buttons" dialog: how it is built, the rows it offers, what row
// taps and the two title buttons write to the settings, and the way back to
// the map, run modally through the window layer with real taps.  Drawn with
// fixture pictures, it is saved as map_buttons_dialog.png in the look folder.
#include "screens/settings/MapButtonsDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mapbuttons/MapButtons.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/Setting.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "screens/settings/MapButtonListAdapter.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListView.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

namespace img = graphics::img;
using ui::testing::NinePatchBuilder;

// The three check looks get colours that differ from each other and from the other pictures here,
// so a single pixel read from the painted page tells which check state a row shows.
constexpr graphics::Color kShownLook = 0xFF20C020u;
constexpr graphics::Color kHiddenLook = 0xFFC02020u;
constexpr graphics::Color kMixedLook = 0xFFE0C020u;

// Pictures for the title band, the title buttons and every part of the
// list's rows; the check looks have a colour per check state.
class MapButtonsDlgPictures {
public:
    // The image cache and the frame services are process-wide pointers, so building this object is
    // enough to make every widget created afterwards draw from the fixture pictures. It has to
    // exist before the first dialog is built or laid out.
    MapButtonsDlgPictures() : frames_(cache_) {
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        graphics::testing::FakeSkin& skin = skin_.skin();
        skin.iconMarker = 0xFF303030u;  // the dialog background
        skin.setFont(MapButtonListAdapter::kTreeLabelFont, skin.getFont(12, 0, 1, 0));
        skin.setFont(ui::BaseDlg::kTitleFont, skin.getFont(24, 0, 1, 0));
        skin.setFont(ui::BaseDlg::kTitleButtonFont, skin.getFont(12, 0, 1, 0));

        // The arguments are a start and a length: 10, 20 stretches columns 10 to 29 of the 40,
        // while the content takes in the whole picture and so leaves no margin round the caption.
        cache_.add(img::kDlgTitle.named.id, NinePatchBuilder(40, 30, 0xFF505060u)
                                                .stretchColumns(10, 20)
                                                .contentColumns(0, 40)
                                                .contentRows(0, 30)
                                                .build());
        for (const graphics::ImageSpec* button :
             {&img::kTmBack, &img::kTmBackP, &img::kTmBackD, &img::kTmMap, &img::kTmMapP, &img::kTmMapD})
            cache_.add(button->named.id, NinePatchBuilder(60, 30, 0xFF8080A0u).build());
        for (const graphics::ImageSpec* frame :
             {&img::kPoiGroupBgCut, &img::kPoiGroupBgCutP, &img::kPoiGroupBgRound, &img::kPoiGroupBgRoundP})
            cache_.add(frame->named.id, framed(40, 24, 0xFF909090u, 2));
        // The rows' backgrounds, which give the texts their colour (white).
        for (const graphics::ImageSpec* background : {&img::kPoiFilterBgRound, &img::kPoiFilterBgRoundP})
            cache_.add(background->named.id, framed(40, 24, 0xFF202020u, 1));
        for (const graphics::ImageSpec* part : {&img::kPoiGroupTreeFold, &img::kPoiGroupTreeFoldP,
                                                &img::kPoiGroupTreeUnfold, &img::kPoiGroupTreeUnfoldP})
            cache_.add(part->named.id, NinePatchBuilder(16, 16, 0xFFE0E0E0u).build());
        cache_.add(img::kPoiGroupSpace1.named.id, NinePatchBuilder(16, 16, 0xFF606060u).build());
        // The cut and the round shape of one check state share a colour, so a test can compare
        // looks without knowing which shape a row was given by its place in the list.
        const struct {
            const graphics::ImageSpec* image;
            graphics::Color colour;
        } looks[] = {
            {&img::kInterfaceSelectCutOn, kShownLook},   {&img::kInterfaceSelectRoundOn, kShownLook},
            {&img::kInterfaceSelectCutOff, kHiddenLook}, {&img::kInterfaceSelectRoundOff, kHiddenLook},
            {&img::kInterfaceSelectCutPart, kMixedLook}, {&img::kInterfaceSelectRoundPart, kMixedLook},
        };
        for (const auto& look : looks) cache_.add(look.image->named.id, framed(40, 20, look.colour, 2));
        // The icons follow the button table itself, so a button added there gets its picture
        // without a change here. State pictures whose kind is not 1 are passed over and stay out
        // of the cache.
        for (const app::MapButtonGroup* group : app::mapButtonGroups) {
            cache_.add(group->image->named.id, NinePatchBuilder(16, 16, 0xFF2040C0u).build());
            for (std::uint32_t i = 0; i < group->stateCount; ++i)
                if (group->states[i].image->kind == 1)
                    cache_.add(group->states[i].image->named.id,
                               NinePatchBuilder(16, 16, 0xFF40A0E0u).build());
        }
    }
    // Both pointers lead into members of this object, so they are cleared in the destructor body,
    // before those members are destroyed.
    ~MapButtonsDlgPictures() {
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

private:
    // A stretching frame whose content leaves margin pixels on every side.
    static os::RefPtr<graphics::Bitmap> framed(std::int32_t width, std::int32_t height, graphics::Color fill,
                                               std::int32_t margin) {
        // With a size of 40 by 24 and a margin of 2, columns 2 to 37 and rows 2 to 21 both stretch
        // and hold the content, which leaves a fixed border of 2 pixels on each side.
        return NinePatchBuilder(width, height, fill)
            .stretchColumns(margin, width - 2 * margin)
            .stretchRows(margin, height - 2 * margin)
            .contentColumns(margin, width - 2 * margin)
            .contentRows(margin, height - 2 * margin)
            .build();
    }

    // The order of the members matters: frames_ is built on cache_, so cache_ must be declared
    // first, and it is then also destroyed after frames_.
    graphics::testing::ScopedSkin skin_;
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
};

// Stands in for the services some buttons depend on. Everything is on offer by default, and a test
// changes the fields before it builds the dialog whose rows it wants to see.
class Offers final : public app::MapButtonAvailability {
public:
    bool chat = true, battery = true, feed = true;
    bool chatAvailable() const override { return chat; }
    bool batteryLevelKnown() const override { return battery; }
    bool hasFeedSource() const override { return feed; }
};

// Messages the test posts into the modal loops; each runs on the innermost.
constexpr std::int32_t kRunPage = 1;  // parameter: the Window*
constexpr std::int32_t kOpenMapButtons = 2;
constexpr std::int32_t kTapRowOf = 3;  // parameter: the row's node id
constexpr std::int32_t kTapBack = 4;
constexpr std::int32_t kTapMap = 5;
constexpr std::int32_t kNoteTop = 6;
constexpr std::int32_t kCloseTopWith = 7;  // parameter: the result

// Tests work in two ways. Some build a dialog on the stack and hand it commands directly through
// activate() and click(). Others post a script of messages, then start a modal loop, and
// onCommand() carries out each message in whichever loop is innermost at that moment, using real
// taps.
class MapButtonsDlgTest : public app::testing::HostTest {
protected:
    // Settings are reset and the availability is installed before bringUp(), so nothing started
    // there sees values left by an earlier test. The command hook is also in place before any
    // message can arrive.
    MapButtonsDlgTest() {
        app::testing::freshSettings();
        app::MapButtons::setAvailability(&offers);
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
        bringUp();
    }
    // The availability pointer leads to the member offers, which is destroyed once this body ends,
    // so it is taken back here first.
    ~MapButtonsDlgTest() override {
        app::MapButtons::setAvailability(nullptr);
        app::testing::dropSettings();
    }

    // Only for buttons stored as a list of states, such as 3 and 5. The cast is to a reference, so
    // a button stored as one flag makes it throw std::bad_cast instead of giving a null.
    static os::BoolListSetting& states(std::int32_t id) {
        return dynamic_cast<os::BoolListSetting&>(app::MapButtons::settingOf(*app::mapButtonGroups[id]));
    }
    // The counterpart of states() for a button stored as one flag, such as 8; a button with a list
    // of states makes this cast throw.
    static os::BoolSetting& single(std::int32_t id) {
        return dynamic_cast<os::BoolSetting&>(app::MapButtons::settingOf(*app::mapButtonGroups[id]));
    }
    // Writes as many entries as there are bytes and leaves later ones alone, so a test that wants
    // a fully known setting passes one byte for each state.
    static void store(std::int32_t id, const std::vector<std::uint8_t>& bytes) {
        for (std::uint32_t i = 0; i < bytes.size(); ++i) states(id).setAt(i, bytes[i] != 0);
    }
    static std::vector<std::uint8_t> stored(std::int32_t id) {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < app::mapButtonGroups[id]->stateCount; ++i)
            out.push_back(states(id).getAt(i, true) ? 1 : 0);
        return out;
    }
    // The buttons shown otherwise than fresh settings show them in some state.
    static std::vector<std::int32_t> changedButtons() {
        // Asks the same visibility function for every state and compares it with the table's
        // default. The break after the first difference keeps an id from appearing twice, so the
        // result lists ids once and in table order.
        std::vector<std::int32_t> out;
        for (const app::MapButtonGroup* group : app::mapButtonGroups) {
            for (std::uint32_t i = 0; i < group->stateCount; ++i) {
                const app::MapButtonState& state = group->states[i];
                if (app::isMapButtonVisible(group->id, state.id) != (state.defaultShown != 0)) {
                    out.push_back(group->id);
                    break;
                }
            }
        }
        return out;
    }
    // The adapter has no row count to ask for here; the walk ends at the first row for which
    // nodeAt() gives null.
    static std::vector<std::int32_t> rowIds(MapButtonListAdapter& adapter) {
        std::vector<std::int32_t> out;
        for (std::int32_t row = 0; adapter.nodeAt(row); ++row) out.push_back(adapter.nodeAt(row)->id);
        return out;
    }
    // Gives -1 for a node that has no row at present. That includes the state rows of a button
    // that is still folded, so expand() has to come before a state row is looked up.
    static std::int32_t rowOf(MapButtonListAdapter& adapter, std::int32_t nodeId) {
        for (std::int32_t row = 0; adapter.nodeAt(row); ++row)
            if (adapter.nodeAt(row)->id == nodeId) return row;
        return -1;
    }
    // The adapter folds and unfolds its current row, so the button's row is made current first.
    // This is a toggle: a second call for the same button would fold it again.
    static void expand(MapButtonsDlg& dlg, std::int32_t id) {
        dlg.adapter().setCurrent(rowOf(dlg.adapter(), id));
        dlg.adapter().toggleExpanded();
        dlg.adapter().endIteration();
    }
    // The list posts the row it activates, and the dialog gets the command
    // with its value where a widget's command has the widget.
    static void activate(MapButtonsDlg& dlg, std::int32_t nodeId) {
        // The row is looked up for every activation, because unfolding a button moves all the rows
        // below it.
        const std::int32_t row = rowOf(dlg.adapter(), nodeId);
        // A failed ASSERT leaves only this helper, not the test that called it, but it does keep a
        // row of -1 from reaching the dialog.
        ASSERT_GE(row, 0) << nodeId;
        ui::Command command(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(row));
        // For row 8 the widget argument is a pointer with the numeric value 8 and no object behind
        // it. A handler must therefore look at the command id before it uses the widget.
        dlg.onWidgetCommand(reinterpret_cast<ui::Widget*>(command.value), command);
    }
    // Delivers the click command straight to the dialog, without layout, hit testing or a modal
    // loop, so it also works on a dialog that has never been given a screen size.
    static void click(MapButtonsDlg& dlg, ui::Widget* button) {
        ui::Command command(ui::ClickableImage::kClickCommand, button);
        dlg.onWidgetCommand(button, command);
    }
    // A finger down and up in the middle of the area.
    void tap(const ui::Rect& area) {
        const std::int32_t x = (area.x0 + area.x1) / 2, y = (area.y0 + area.y1) / 2;
        // The top window is fetched once, so the release goes to the window that got the press
        // even if the press changes the window stack.
        app::Window* top = app.topWindow();
        top->pointerDown(x, y);
        top->pointerUp(x, y);
    }
    // The row's body as the list lays it out now.
    static ui::Rect rowArea(MapButtonsDlg& dlg, std::int32_t nodeId) {
        const std::int32_t row = rowOf(dlg.adapter(), nodeId);
        const ui::Rect list = dlg.list()->bounds();
        const std::int32_t x = (list.x0 + list.x1) / 2;
        // The area starts upside down, with its top at the list's bottom and its bottom at the
        // list's top. If no line belongs to the row it stays that way, which is what the check of
        // y0 against y1 before a tap detects. It is one pixel wide, so its middle is x itself.
        ui::Rect area(x, list.y1, x + 1, list.y0);
        for (std::int32_t y = list.y0; y < list.y1; ++y) {
            if (dlg.list()->rowAt(ui::Point{x, y}, nullptr) != row) continue;
            area.y0 = std::min(area.y0, y);
            // The lower edge is exclusive, hence the one added to the last matching line.
            area.y1 = std::max(area.y1, y + 1);
        }
        return area;
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        // Null whenever another window is on top, so only the messages that need the dialog insist
        // on it.
        auto* dlg = dynamic_cast<MapButtonsDlg*>(app.topWindow());
        switch (id) {
        case kRunPage:
            // This call does not return until the page has closed. The messages posted after it
            // are handled by the page's own loop, nested inside this one.
            app.runModal(reinterpret_cast<app::Window*>(parameter));
            break;
        case kOpenMapButtons:
            // Called without an argument, so the test also covers show() finding the running
            // application by itself.
            MapButtonsDlg::show();
            break;
        case kTapRowOf: {
            ASSERT_NE(dlg, nullptr);
            const ui::Rect area = rowArea(*dlg, static_cast<std::int32_t>(parameter));
            // A row scrolled out of view would give an empty area, and the tap would hit something
            // else without any notice.
            ASSERT_LT(area.y0, area.y1) << "row " << parameter << " is on the screen";
            tap(area);
            break;
        }
        case kTapBack:
        case kTapMap:
            ASSERT_NE(dlg, nullptr);
            // The caption is copied before the tap, because the tap closes the dialog and show()
            // destroys it as soon as its loop ends.
            captions.push_back(std::u16string(dlg->caption().c_str(), dlg->caption().length()));
            tap((id == kTapBack ? dlg->leftButton() : dlg->rightButton())->bounds());
            break;
        case kNoteTop:
            // The pointers are kept to be compared with the addresses of the test's own windows
            // and are not followed later.
            tops.push_back(app.topWindow());
            break;
        case kCloseTopWith:
            // Closes a window the way the dialog closes itself, by setting the flag and the result
            // that its modal loop reads.
            app.topWindow()->closed = true;
            app.topWindow()->result = static_cast<std::int32_t>(parameter);
            break;
        default:
            break;
        }
    }
    void post(std::int32_t id, std::intptr_t parameter = 0) { app.postMessage(id, parameter); }

    // As a member it is built before the fixture's constructor body runs, so the pictures are
    // installed by the time bringUp() is called.
    MapButtonsDlgPictures pictures_;
    Offers offers;
    std::vector<const app::Window*> tops;
    std::vector<std::u16string> captions;
};

TEST_F(MapButtonsDlgTest, TheDialogIsAStandardPageWithBackAndMapButtons) {
    MapButtonsDlg dlg;
    // Gives the dialog its layout without a modal loop; the check that the list has a height
    // depends on it.
    dlg.setScreenSize(800, 480);
    EXPECT_EQ(std::u16string(dlg.caption().c_str()), u"Map buttons");
    EXPECT_EQ(std::u16string(dlg.sourceCaption().c_str()), u"Map buttons");
    ASSERT_NE(dlg.leftButton(), nullptr);
    ASSERT_NE(dlg.rightButton(), nullptr);
    EXPECT_EQ(dlg.leftButton()->image().named.id, img::kTmBack.named.id);
    EXPECT_EQ(dlg.rightButton()->image().named.id, img::kTmMap.named.id);
    // No text of their own: each shows what its kind shows.
    EXPECT_TRUE(dlg.leftButton()->text().equals(ui::BaseDlg::leftButtonLook(1, os::String()).caption));
    EXPECT_TRUE(dlg.rightButton()->text().equals(ui::BaseDlg::rightButtonLook(1, os::String()).caption));
    EXPECT_EQ(dlg.focusedWidget(), dlg.leftButton());
    EXPECT_NE(dlg.buttonBar(), nullptr);
    EXPECT_TRUE(dlg.dialogButtons().isEmpty());
    ASSERT_NE(dlg.list(), nullptr);
    EXPECT_EQ(dlg.list()->arrayAdapter(), &dlg.adapter());
    EXPECT_GT(dlg.list()->height(), 0);
    EXPECT_FALSE(dlg.closed);
}

// A button whose service is missing must have no row, and the other rows keep their order. Without
// the battery level button 4 goes, and without chat and feed together buttons 2 and 5 go, which
// leaves 15 and 14 of the 16 rows.
TEST_F(MapButtonsDlgTest, ButtonsNeedingAMissingServiceHaveNoRow) {
    const struct {
        bool chat, battery, feed;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {true, true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {true, false, true, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {false, true, false, {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.size());
        // Each case presses a title button and so writes settings, which must not carry over into
        // the next case.
        app::testing::freshSettings();
        offers.chat = c.chat;
        offers.battery = c.battery;
        offers.feed = c.feed;
        MapButtonsDlg dlg;
        EXPECT_EQ(rowIds(dlg.adapter()), c.rows);
        // The battery button is never shown while its level cannot be read,
        // whatever is stored, and pressing a button writes nothing for it.
        for (std::int32_t state = -1; state <= 5; ++state)
            EXPECT_EQ(app::isMapButtonVisible(4, state), c.battery) << state;
        // Pressing the button applies the choice of every id, including those without a row, so
        // this is what shows that applying a button that is not on offer leaves its setting
        // unmodified.
        click(dlg, dlg.rightButton());
        if (!c.battery) {
            EXPECT_FALSE(app::MapButtons::settingOf(*app::mapButtonGroups[4]).isModified());
        }
    }
}

// Three things are covered: the cycle of a button's own row, the effect of a state row, and the
// moment of writing. From the stored mix 1 0 1 0 0, one tap on the row gives all off, a second all
// on, and a third brings the mix back.
TEST_F(MapButtonsDlgTest, RowTapsAreWrittenOnlyWhenATitleButtonIsPressed) {
    const std::int32_t gps = 3, jams = 5;
    const struct {
        const char* what;
        std::vector<std::int32_t> taps;  // node ids
        bool back;                       // Back, else the map button
        std::int32_t button;
        std::vector<std::uint8_t> written;
    } cases[] = {
        {"the GPS row with some states on: all off", {gps}, true, gps, {0, 0, 0, 0, 0}},
        {"then all on", {gps, gps}, false, gps, {1, 1, 1, 1, 1}},
        {"then the mix chosen before", {gps, gps, gps}, true, gps, {1, 0, 1, 0, 0}},
        {"a state row of a hidden button: only that state on",
         {gps, MapButtonListAdapter::nodeId(gps, 1)},
         false,
         gps,
         {0, 1, 0, 0, 0}},
        {"the jams' first state row is \"Turned off\", stored at index 4",
         {MapButtonListAdapter::nodeId(jams, 4)},
         true,
         jams,
         {1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app::testing::freshSettings();
        store(gps, {1, 0, 1, 0, 0});
        // Read after the mix is stored, so it holds what the settings must still contain once the
        // taps are done.
        const std::vector<std::uint8_t> before = stored(c.button);
        MapButtonsDlg dlg;
        // Both buttons are unfolded before any tap, since their state rows can only be found while
        // they are in the list.
        expand(dlg, gps);
        expand(dlg, jams);
        // Rows follow their display order, not the stored one: the first row under button 5
        // belongs to the state at index 4. Tapping it must therefore change the last byte, not the
        // first.
        ASSERT_EQ(dlg.adapter().nodeAt(rowOf(dlg.adapter(), jams) + 1)->id,
                  MapButtonListAdapter::nodeId(jams, 4));
        for (const std::int32_t node : c.taps) activate(dlg, node);
        EXPECT_EQ(stored(c.button), before) << "nothing is written while the rows are tapped";
        click(dlg, c.back ? dlg.leftButton() : dlg.rightButton());
        EXPECT_TRUE(dlg.closed);
        // Back leaves the result at 0, so the window beneath stays open; the map button gives the
        // result that closes the windows beneath too.
        EXPECT_EQ(dlg.result, c.back ? 0 : app::Window::kCloseAll);
        EXPECT_EQ(stored(c.button), c.written);
    }

    // A button with one state flips between shown and hidden.
    app::testing::freshSettings();
    // The settings are not reset between the two passes. The first dialog turns the button off and
    // Back stores that; the second starts from the stored value, so its one tap turns the button
    // on again.
    for (const bool back : {true, false}) {
        MapButtonsDlg dlg;
        activate(dlg, 8);
        click(dlg, back ? dlg.leftButton() : dlg.rightButton());
        EXPECT_EQ(single(8).get(true), !back) << "the clock after " << (back ? "one tap" : "two taps");
    }
}

// The whole script is posted before any loop runs. The map's loop then opens the page, the page's
// loop opens the dialog, and the dialog's loop takes the taps. After Back, the remaining messages
// fall to the page and then to the map.
TEST_F(MapButtonsDlgTest, BackAfterChangesKeepsThemAndReturnsToThePageBeneath) {
    app::testing::RecordingWindow map("map", windowLog);
    // Makes the map refuse to close along with a window above it, as the dialog expects of the map
    // screen.
    map.closesWithChild(false);
    app::testing::RecordingWindow page("settings page", windowLog);
    post(kRunPage, reinterpret_cast<std::intptr_t>(&page));
    post(kOpenMapButtons);
    post(kTapRowOf, 8);  // the clock: off
    post(kTapRowOf, 3);  // GPS, all shown: all off
    post(kTapBack);
    post(kNoteTop);
    post(kCloseTopWith, 5);  // the page
    post(kNoteTop);
    post(kCloseTopWith, 0);  // the map
    app.runModal(&map);

    EXPECT_EQ(captions, std::vector<std::u16string>{u"Map buttons"});
    // The page is on top right after Back, and the map only after the page has been closed by its
    // own message.
    EXPECT_EQ(tops, (std::vector<const app::Window*>{&page, &map}));
    EXPECT_EQ(page.result, 5) << "Back closes the dialog alone";
    EXPECT_FALSE(single(8).get(true));
    EXPECT_EQ(stored(3), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    // Every button is applied on leaving, so this also shows that buttons nobody tapped still look
    // as they do with fresh settings.
    EXPECT_EQ(changedButtons(), (std::vector<std::int32_t>{3, 8}));
    EXPECT_TRUE(app.windowStack().isEmpty());
}

// The script has no message that closes the page. It must close through the result passed down
// from the dialog, so the first window noted after the tap is already the map.
TEST_F(MapButtonsDlgTest, TheMapButtonKeepsTheChangesAndGoesStraightBackToTheMap) {
    app::testing::RecordingWindow map("map", windowLog);
    map.closesWithChild(false);
    app::testing::RecordingWindow page("settings page", windowLog);
    post(kRunPage, reinterpret_cast<std::intptr_t>(&page));
    post(kOpenMapButtons);
    post(kTapRowOf, 0);  // the compass: off
    post(kTapMap);
    post(kNoteTop);
    post(kCloseTopWith, 0);  // the map, which refused to close
    app.runModal(&map);

    EXPECT_EQ(captions, std::vector<std::u16string>{u"Map buttons"});
    EXPECT_EQ(tops, (std::vector<const app::Window*>{&map}));
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.result, app::Window::kCloseAll) << "the dialog closed with -2";
    EXPECT_FALSE(app::isMapButtonVisible(0, -1));
    // Button 0 alone differs from its defaults, although the map button applies the choices of all
    // of them.
    EXPECT_EQ(changedButtons(), std::vector<std::int32_t>{0});
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(MapButtonsDlgTest, TheDrawnDialogShowsEachCheckState) {
    store(3, {1, 0, 1, 0, 0});
    MapButtonsDlg dlg;
    // Unfolded before the screen size is set, so that the layout and the painting below already
    // include the state rows.
    expand(dlg, 3);
    dlg.setScreenSize(800, 480);
    graphics::Painter page(graphics::Argb32, 800, 480);
    // The page gets an opaque background first, so parts the dialog leaves unpainted have a known
    // colour in the saved picture.
    page.fillRect(graphics::Rect(0, 0, 800, 480), 0xFF000000u);
    dlg.paint(page);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "map_buttons_dialog").empty());

    // The colour of the check look towards the right of a row, past its text.
    const auto lookOf = [&](std::int32_t nodeId) {
        const ui::Rect area = rowArea(dlg, nodeId);
        const ui::Rect list = dlg.list()->bounds();
        graphics::Color c = 0;
        // Seven eighths across is clear of the label: in a list 800 pixels wide starting at 0 this
        // reads column 700, at mid-height of the row.
        page.getPixel(c, list.x0 + list.width() * 7 / 8, (area.y0 + area.y1) / 2);
        return c;
    };
    EXPECT_EQ(lookOf(0), kShownLook);
    // The stored mix has states 0 and 2 on and the others off, so the button's own row is mixed
    // while its first two state rows show one clear look each.
    EXPECT_EQ(lookOf(3), kMixedLook) << "GPS with some states on";
    EXPECT_EQ(lookOf(MapButtonListAdapter::nodeId(3, 0)), kShownLook);
    EXPECT_EQ(lookOf(MapButtonListAdapter::nodeId(3, 1)), kHiddenLook);
    // Nothing was stored for this button, so its mixed look comes from the defaults alone.
    EXPECT_EQ(lookOf(2), kMixedLook) << "Talks without new messages is hidden at first";
}

}  // namespace
}  // namespace screens
