// The "Map buttons" list against the map-button table: which groups get a
// row, the state rows under an expanded group, and the parts of each row.
#include "screens/settings/MapButtonListAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/ListSettings.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

using app::MapButtonSelection;

// Gives images a comparable name. A null image becomes the empty string, while an image that is
// not referred to by name becomes "<unnamed>", so it cannot pass for a missing one in the
// expectations.
std::u16string nameOf(const graphics::ImageSpec* image) {
    if (image == nullptr) return u"";
    if (image->kind != 1 || image->named.name == nullptr) return u"<unnamed>";
    return image->named.name;
}

// Availability with a switch for each condition, all on by default. The adapter asks during
// construction, so a test has to set the switches before it creates the list.
class Availability final : public app::MapButtonAvailability {
public:
    bool chat = true, battery = true, feed = true;
    bool chatAvailable() const override { return chat; }
    bool batteryLevelKnown() const override { return battery; }
    bool hasFeedSource() const override { return feed; }
};

// Gives each test fresh settings and installs its own availability object. MapButtons is handed a
// pointer to a fixture member, so TearDown takes it out again before the fixture is destroyed.
class MapButtonListTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        app::MapButtons::setAvailability(&availability);
    }
    void TearDown() override {
        app::MapButtons::setAvailability(nullptr);
        app::testing::dropSettings();
    }

    // Walks the rows until nodeAt returns null, so it collects what is listed at the moment: the
    // states of a collapsed group are not included.
    static std::vector<std::int32_t> ids(const MapButtonListAdapter& list) {
        std::vector<std::int32_t> out;
        for (std::int32_t row = 0; list.nodeAt(row); ++row) out.push_back(list.nodeAt(row)->id);
        return out;
    }
    // Returns -1 when no listed row has the id, which covers a group that is not offered as well
    // as a state under a collapsed group. Row numbers found earlier go stale once a group above
    // them is expanded.
    static std::int32_t rowOf(const MapButtonListAdapter& list, std::int32_t id) {
        for (std::int32_t row = 0; list.nodeAt(row); ++row)
            if (list.nodeAt(row)->id == id) return row;
        return -1;
    }
    // Flips the group's expansion rather than setting it, so the group must be offered and still
    // collapsed; a second call would close it again. toggleExpanded works on the current row,
    // which is why setCurrent comes first.
    static void expand(MapButtonListAdapter& list, std::int32_t groupId) {
        list.setCurrent(rowOf(list, groupId));
        list.toggleExpanded();
        list.endIteration();
    }
    // Stores the GPS choice of states 0 and 2 shown, the others hidden.
    static void storePartialGps() {
        // The cast is to a reference, so a setting of another type throws std::bad_cast instead of
        // giving a null pointer.
        auto& gps = dynamic_cast<os::BoolListSetting&>(app::MapButtons::settingOf(*app::mapButtonGroups[3]));
        const bool shown[] = {true, false, true, false, false};
        for (std::uint32_t i = 0; i < 5; ++i) gps.setAt(i, shown[i]);
    }

    Availability availability;
};

TEST_F(MapButtonListTest, EveryOfferedGroupIsACollapsedRow) {
    const struct {
        bool chat, battery, feed;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {true, true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {false, false, false, {0, 1, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {true, false, true, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    // With all three conditions off, groups 2, 4 and 5 disappear; with only the battery level
    // unknown, group 4 alone does. The other thirteen groups stay in all cases.
    for (const auto& c : cases) {
        // The row counts 16, 13 and 15 differ, so the count is enough to tell which case failed.
        SCOPED_TRACE(c.rows.size());
        availability.chat = c.chat;
        availability.battery = c.battery;
        availability.feed = c.feed;
        MapButtonListAdapter list;
        EXPECT_EQ(c.rows, ids(list)) << "no root row, groups collapsed";
        EXPECT_EQ(static_cast<std::int32_t>(c.rows.size()), list.count());
        std::size_t next = 0;
        for (std::int32_t group = 0; group < app::kMapButtonGroupCount; ++group) {
            const MapButtonSelection& selection = *list.selection(group);
            // The expected rows are in ascending order, so one cursor can follow the loop over all
            // groups. In the second case it waits at 3 while group 2 is passed as not offered,
            // then moves on when group 3 is reached.
            const bool offered = next < c.rows.size() && c.rows[next] == group;
            if (offered) ++next;
            EXPECT_EQ(offered ? group : -1, selection.groupId) << group;
            // From fresh settings an offered group starts all shown (1), except groups 2, 6 and
            // 12, which start partly shown (3). A group that is not offered was never loaded and
            // keeps mode 0.
            EXPECT_EQ(offered ? (group == 2 || group == 6 || group == 12 ? 3 : 1) : 0, selection.mode)
                << group;
        }
        // One step outside either end of the table has to give null.
        EXPECT_EQ(list.selection(-1), nullptr);
        EXPECT_EQ(list.selection(app::kMapButtonGroupCount), nullptr);
    }
}

TEST_F(MapButtonListTest, ApplyingSkipsTheGroupsNotOffered) {
    availability.battery = false;
    MapButtonListAdapter list;
    ASSERT_EQ(-1, rowOf(list, 4)) << "the battery group is missing";
    // The group has no row to tap, so the mode is changed directly. Its groupId is still -1, and
    // that has to keep apply from writing the setting.
    list.selection(4)->mode = MapButtonSelection::kAllHidden;  // as if it had been tapped
    // Group 8 has one state, so a single tap takes it from all shown to all hidden.
    list.toggleRow(rowOf(list, 8));
    // Applies the selections of all groups, the missing one included, since skipping it is up to
    // apply and not to the caller.
    for (std::int32_t group = 0; group < app::kMapButtonGroupCount; ++group) list.selection(group)->apply();
    EXPECT_FALSE(app::MapButtons::settingOf(*app::mapButtonGroups[4]).isModified());
    EXPECT_FALSE(app::isMapButtonVisible(8, -1));
    // Group 0 was applied without a tap and has to stay visible.
    EXPECT_TRUE(app::isMapButtonVisible(0, -1));
}

TEST_F(MapButtonListTest, ExpandingAGroupShowsItsStatesInTableOrder) {
    MapButtonListAdapter list;
    expand(list, 5);
    const std::int32_t jams = rowOf(list, 5);
    const std::int32_t stateIds[] = {4, 0, 1, 2, 3};  // "Turned off" first
    // Rows follow the order of the group's state table, not the state ids: id 4 comes first, so a
    // row offset cannot be used as a state id.
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t row = jams + 1 + i;
        EXPECT_EQ(MapButtonListAdapter::nodeId(5, stateIds[i]), list.nodeAt(row)->id);
        // Spells out the bit layout without nodeId, so that a change in the helper alone is
        // noticed. The shift is done before the or: state 4 gives 5 | 5 << 16.
        EXPECT_EQ(5 | (stateIds[i] + 1) << 16, list.nodeAt(row)->id);
        EXPECT_EQ(app::mapButtonGroups[5], list.groupAt(row));
        EXPECT_EQ(stateIds[i], list.positionAt(row));
    }
    EXPECT_EQ(6, list.nodeAt(jams + 6)->id) << "the next group follows the states";
    // The sixteen groups plus the five states of the one expanded group; the states of collapsed
    // groups are not counted.
    EXPECT_EQ(16 + 5, list.count());
    EXPECT_EQ(-1, list.positionAt(jams));

    // Hiding "Turned off" through its row reaches index 4 of the setting.
    list.toggleRow(jams + 1);
    // One state hidden out of five turns the group from all shown into partly shown.
    EXPECT_EQ(3, list.selection(5)->mode);
    list.selection(5)->apply();
    EXPECT_FALSE(app::isMapButtonVisible(5, 4));
    EXPECT_TRUE(app::isMapButtonVisible(5, 0));
    // Only 21 rows are listed at this point, so 99 lies well past the end.
    list.toggleRow(99);  // no such row: nothing happens
    EXPECT_EQ(nullptr, list.groupAt(99));
}

TEST_F(MapButtonListTest, EachRowKindHasItsParts) {
    MapButtonListAdapter list;
    expand(list, 3);
    // Rows are looked up after the expansion, because the five GPS states push later groups down:
    // group 8 moves from row 8 to row 13.
    const std::int32_t gps = rowOf(list, 3);
    const std::int32_t sound = rowOf(list, 1);
    struct Parts {
        std::int32_t row;
        const char16_t* leading;
        const char16_t* expander;
        const char16_t* expanderPressed;
        const char16_t* frame;
        const char16_t* framePressed;
        const char16_t* icon;
        const char16_t* check;
    };
    // An empty string means that the row has no such image. The cut frames go with rows that have
    // children, whether expanded or not, and the round ones with state rows and single-state
    // groups.
    const Parts cases[] = {
        // an expanded group
        {gps, u"", u"poi_group_tree_unfold.png", u"poi_group_tree_unfold_p.png", u"poi_group-bg_cut.png",
         u"poi_group-bg_cut_p.png", u"mb_satellites_off.png", u"interface_select_cut_on.png"},
        // a state row: "Stable connection", id 3
        {gps + 4, u"poi_group_space1.png", u"", u"", u"poi_group-bg_round.png", u"poi_group-bg_round_p.png",
         u"mb_satellites_connected.png", u"interface_select_round_on.png"},
        // a collapsed group
        {sound, u"", u"poi_group_tree_fold.png", u"poi_group_tree_fold_p.png", u"poi_group-bg_cut.png",
         u"poi_group-bg_cut_p.png", u"mb_sound_on.png", u"interface_select_cut_on.png"},
        // a group of one state
        {rowOf(list, 8), u"", u"", u"", u"poi_group-bg_round.png", u"poi_group-bg_round_p.png",
         u"mb_clock.png", u"interface_select_round_on.png"},
        // Talks starts partial: its idle state is hidden by default
        {rowOf(list, 2), u"", u"poi_group_tree_fold.png", u"poi_group_tree_fold_p.png",
         u"poi_group-bg_cut.png", u"poi_group-bg_cut_p.png", u"mb_sms_none.png",
         u"interface_select_cut_part.png"},
    };
    for (const Parts& c : cases) {
        SCOPED_TRACE(c.row);
        // The image methods take no row, so it has to be made current before they are asked.
        list.setCurrent(c.row);
        EXPECT_EQ(std::u16string(c.leading), nameOf(list.leadingImage()));
        EXPECT_EQ(std::u16string(c.expander), nameOf(list.checkImage(false)));
        EXPECT_EQ(std::u16string(c.expanderPressed), nameOf(list.checkImage(true)));
        EXPECT_EQ(std::u16string(c.frame), nameOf(list.rowFrame(false)));
        EXPECT_EQ(std::u16string(c.framePressed), nameOf(list.rowFrame(true)));
        EXPECT_EQ(std::u16string(c.icon), nameOf(list.icon()));
        EXPECT_EQ(nullptr, list.trailingImage());
        EXPECT_EQ(std::u16string(c.check), nameOf(list.innerFrame()));
        list.endIteration();
    }
}

TEST_F(MapButtonListTest, CheckLooksFollowThePartialChoiceThroughGroupTaps) {
    // Stored before the list is created, because the constructor is where the choice is loaded.
    storePartialGps();
    MapButtonListAdapter list;
    expand(list, 3);
    const std::int32_t gps = rowOf(list, 3);
    // Collects the check looks of the group row followed by its five state rows, in the order the
    // expected lists use.
    const auto looks = [&] {
        std::vector<std::u16string> out;
        for (std::int32_t row = gps; row <= gps + 5; ++row) {
            list.setCurrent(row);
            out.push_back(nameOf(list.innerFrame()));
        }
        list.endIteration();
        return out;
    };
    const std::u16string on = u"interface_select_round_on.png", off = u"interface_select_round_off.png";
    // Group taps go from partial to all hidden, to all shown, and back to partial. The last step
    // expects the same states as the first, so the partial choice must survive the two steps
    // between.
    const struct {
        std::int32_t mode;
        std::vector<std::u16string> looks;
    } steps[] = {
        {3, {u"interface_select_cut_part.png", on, off, on, off, off}},
        {2, {u"interface_select_cut_off.png", off, off, off, off, off}},
        {1, {u"interface_select_cut_on.png", on, on, on, on, on}},
        {3, {u"interface_select_cut_part.png", on, off, on, off, off}},
    };
    bool first = true;
    for (const auto& step : steps) {
        // The first step checks the choice as loaded; the later ones each follow one more tap on
        // the group row.
        if (!first) list.toggleRow(gps);
        first = false;
        EXPECT_EQ(step.mode, list.selection(3)->mode);
        EXPECT_EQ(step.looks, looks());
    }

    // A state tap while the group is all shown leaves only that state hidden.
    list.toggleRow(gps);
    // The list is back at the partial choice, so two taps are needed: the first hides everything,
    // the second shows everything.
    list.toggleRow(gps);
    ASSERT_EQ(1, list.selection(3)->mode);
    list.toggleRow(gps + 2);  // "No connection", id 1
    // The other four states stay on. Had the tap started from the remembered partial choice, the
    // last two would be off.
    EXPECT_EQ((std::vector<std::u16string>{u"interface_select_cut_part.png", on, off, on, on, on}), looks());

    // A selection that was never loaded has no check look.
    list.selection(3)->mode = MapButtonSelection::kNotLoaded;
    list.setCurrent(gps);
    EXPECT_EQ(nullptr, list.innerFrame());
    list.endIteration();
}

TEST_F(MapButtonListTest, RowTextsAreMeasuredInTheTreeRowFont) {
    // The fake fonts are size + 2 high: the list-row label font 12, the
    // tree-row label font 22.
    graphics::testing::ScopedSkin skin;
    // The two fonts get different heights, so measuring with the list-row font would give 12
    // instead of the expected 22.
    skin.skin().setFont(57, skin.skin().getFont(10, 0, 1, 0));
    skin.skin().setFont(60, skin.skin().getFont(20, 0, 1, 0));
    MapButtonListAdapter list;
    expand(list, 3);
    // A group with children, a state row and a single-state group all have to measure alike.
    for (const std::int32_t row : {rowOf(list, 3), rowOf(list, 3) + 1, rowOf(list, 8)}) {
        SCOPED_TRACE(row);
        list.setCurrent(row);
        // Starts with no height, so the result is the font height alone: the bottom edge moves
        // from 10 to 32.
        graphics::Rect flat(0, 10, 200, 10);
        list.drawText(nullptr, flat, true);
        EXPECT_EQ(22, flat.height());
        // Already 50 high and ending at 60, below the 32 that the font needs, so it must stay as
        // it is.
        graphics::Rect tall(0, 10, 200, 60);
        list.drawText(nullptr, tall, true);
        EXPECT_EQ(50, tall.height()) << "measuring only grows the rectangle";
        list.endIteration();
    }
}

TEST_F(MapButtonListTest, RowTextsSitInTheMiddleOnTheSideTheLanguageWritesFrom) {
    // The list's row backgrounds give the texts their colour, white.
    ui::testing::FixtureImageCache cache;
    ui::WidgetFrames frames(cache);
    // This and the image cache below are set globally but point at locals of this test, so both
    // are set back to null at the end.
    graphics::FrameServices::setCurrent(&frames);
    ui::Toolkit::setImageCache(&cache);
    namespace img = graphics::img;
    for (const graphics::ImageSpec* background : {&img::kPoiFilterBgRound, &img::kPoiFilterBgRoundP})
        cache.add(background->named.id, ui::testing::NinePatchBuilder(40, 30).build());
    // The fake font's glyphs are blocks one pixel in from each side of their
    // 20 pixel advance, 14 pixels high.
    graphics::testing::ScopedSkin skin;
    skin.skin().setFont(57, skin.skin().getFont(10, 0, 1, 0));
    skin.skin().setFont(60, skin.skin().getFont(20, 0, 1, 0));

    const graphics::Rect rect(10, 20, 510, 100);
    const struct {
        std::uint16_t language;
        std::int32_t id;  // node id
        std::int32_t letters;
        bool fromRight;
    } cases[] = {
        {1033, 3, 3, false},                                    // "GPS"
        {1033, MapButtonListAdapter::nodeId(3, 3), 17, false},  // "Stable connection"
        {1025, 3, 3, true},                                     // Arabic
        {1025, MapButtonListAdapter::nodeId(3, 3), 17, true},
    };
    for (const auto& c : cases) {
        // Language and letter count together make a distinct number for each case, such as 103303
        // for the first and 102517 for the last.
        SCOPED_TRACE(c.language * 100 + c.letters);
        // Set before the list is created and in force for this case only; drawText asks the locale
        // for the writing direction when it draws.
        os::testing::ScopedInterfaceLanguage language(c.language);
        MapButtonListAdapter list;
        expand(list, 3);
        graphics::Painter page(graphics::Argb32, 520, 120);
        // Filled with opaque black, so that any pixel of another colour counts as part of the
        // text.
        page.fillRect(graphics::Rect(0, 0, 520, 120), 0xFF000000u);
        graphics::PainterCanvas canvas(&page);
        list.setCurrent(rowOf(list, c.id));
        // drawText takes its rectangle by reference, so it gets a copy and rect stays fixed for
        // the comparisons below.
        graphics::Rect text = rect;
        list.drawText(&canvas, text, false);
        list.endIteration();

        // Starts inside out, so the first text pixel sets all four edges. If nothing is drawn, x0
        // stays 520 and x1 stays 0, which the assertion after the loop catches.
        graphics::Rect ink(520, 120, 0, 0);
        for (std::int32_t y = 0; y < 120; ++y) {
            for (std::int32_t x = 0; x < 520; ++x) {
                graphics::Color pixel = 0;
                page.getPixel(pixel, x, y);
                if (pixel == 0xFF000000u) continue;
                // The right and bottom edges are exclusive, hence the + 1.
                ink = graphics::Rect(std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1),
                                     std::max(ink.y1, y + 1));
            }
        }
        ASSERT_LT(ink.x0, ink.x1) << "the text was drawn";
        // The first glyph leaves one pixel free on its left and the last one on its right: 3
        // letters give 58 pixels, 17 give 338. The width thus tells the state's caption from its
        // group's.
        EXPECT_EQ(ink.width(), c.letters * 20 - 2) << "the row's own text";
        EXPECT_GE(ink.x0, rect.x0);
        EXPECT_LE(ink.x1, rect.x1);
        if (c.fromRight) {
            // Less than one glyph advance may remain on the side the text starts from. In a row
            // 500 pixels wide even the longer caption leaves over 160 pixels free, so the wrong
            // side fails clearly.
            EXPECT_LT(rect.x1 - ink.x1, 20) << "against the right side";
        } else {
            EXPECT_LT(ink.x0 - rect.x0, 20) << "against the left side";
        }
        // Halfway down the 80 pixel row, not at its top or bottom.
        EXPECT_GT(ink.y0, rect.y0 + 20);
        EXPECT_LT(ink.y1, rect.y1 - 20);
    }
    // Cleared while the cache and the frames still exist, so no later test finds a pointer to a
    // destroyed local.
    ui::Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
}

}  // namespace
}  // namespace screens
