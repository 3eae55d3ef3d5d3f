/*
 * Checks the button table against a written-out copy, then the stored choices and the selection
 * that edits them. The tests on the MapButtonChoices fixture start from empty settings and an
 * installed availability, because both are shared by the whole process. Choices are set up with
 * writeSelection, hideAll or showAll, edited through MapButtonSelection and, after apply, looked
 * up in the setting objects themselves. Group 3, with five states, serves for partial choices,
 * group 5 for the case where row order and state id differ, and group 8 for a one-state button.
 */
#include "app/mapbuttons/MapButtons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/Setting.h"
#include "graphics/skin/ImageSpec.h"
#include "settings/Settings.h"

namespace app {
namespace {

std::u16string nameOf(const graphics::ImageSpec* image) {
    if (image == nullptr) return u"<null>";
    if (image->kind != 1 || image->named.name == nullptr) return u"";
    return image->named.name;
}

// A std::u16string must not be built from a null pointer, so null becomes a marker, which also
// differs from an empty caption.
std::u16string text(const char16_t* t) { return t ? t : u"<null>"; }

struct ExpectedState {
    std::int32_t id;
    const char16_t* caption;
    const char16_t* image;
    std::int32_t defaultShown;
};

struct ExpectedGroup {
    const char16_t* caption;
    const char16_t* settingKey;
    const char16_t* image;
    std::vector<ExpectedState> states;  // empty: the single state without caption
};

// Entries stand in id order and their states in row order, which puts id 4 first for Orvalis.Jams.
// The values are written out instead of taken from the table, so a changed caption, picture, key
// or default there shows up as a difference. The local static keeps the returned reference valid.
const std::vector<ExpectedGroup>& expectedGroups() {
    static const std::vector<ExpectedGroup> groups = {
        {u"Compass", u"MapButtonOpt_Compass", u"mb_compass_0.png", {}},
        {u"Sound",
         u"MapButtonOpt_Sound",
         u"mb_sound_on.png",
         {{0, u"On", u"mb_sound_on.png", 1}, {1, u"Off", u"mb_sound_off.png", 1}}},
        {u"Orvalis.Talks",
         u"MapButtonOpt_OrvalisSMS",
         u"mb_sms_none.png",
         {{0, u"No new messages", u"mb_sms_none.png", 0}, {1, u"Unread messages", u"mb_sms_unread.png", 1}}},
        {u"GPS",
         u"MapButtonOpt_GPS",
         u"mb_satellites_off.png",
         {{0, u"Off", u"mb_satellites_off.png", 1},
          {1, u"No connection", u"mb_satellites_on.png", 1},
          {2, u"Unstable connection", u"mb_satellites_bad.png", 1},
          {3, u"Stable connection", u"mb_satellites_connected.png", 1},
          {4, u"Simulation of positioning", u"mb_satellites_demo.png", 1}}},
        {u"Battery",
         u"MapButtonOpt_Battery",
         u"mb_battery_100.png",
         {{0, u"0%", u"mb_battery_0.png", 1},
          {1, u"25%", u"mb_battery_25.png", 1},
          {2, u"50%", u"mb_battery_50.png", 1},
          {3, u"75%", u"mb_battery_75.png", 1},
          {4, u"100%", u"mb_battery_100.png", 1},
          {5, u"Charging", u"mb_battery_charging.png", 1}}},
        {u"Orvalis.Jams",
         u"MapButtonOpt_OrvalisJams",
         u"mb_jam_green.png",
         {{4, u"Turned off", u"mb_jam_disabled.png", 1},
          {0, u"No data", u"mb_jam_expired.png", 1},
          {1, u"Outdated data", u"mb_jam_old.png", 1},
          {2, u"Loading data", u"mb_jam_load_a.png", 1},
          {3, u"Up to date data", u"mb_jam_green.png", 1}}},
        {u"My Orvalis",
         u"MapButtonOpt_Market",
         u"mb_orvalis_update_running.png",
         {{0, u"Nothing is loading now", u"mb_orvalis_update_idle.png", 0},
          {1, u"Product is loading", u"mb_orvalis_update_running.png", 1},
          {2, u"Load paused", u"mb_orvalis_update_paused.png", 1},
          {3, u"Product ready to install", u"mb_orvalis_update_install.png", 1},
          {4, u"Load errors", u"mb_orvalis_update_error.png", 1},
          {5, u"Update available", u"mb_orvalis_update_found.png", 1}}},
        {u"Weather", u"MapButtonOpt_Weather", u"mb_weather_fair.png", {}},
        {u"Clock", u"MapButtonOpt_Clock", u"mb_clock.png", {}},
        {u"Orvalis.Events", u"MapButtonOpt_OrvalisEvents", u"mb_event_onmap.png", {}},
        {u"Orvalis.Friends",
         u"MapButtonOpt_OrvalisFriends",
         u"mb_friends_on.png",
         {{0, u"Turned off", u"mb_friends_off.png", 1},
          {1, u"Turned on", u"mb_friends_on.png", 1},
          {2, u"Friendship request pending", u"mb_friends_having_news_sample.png", 1},
          {3, u"Service is unavailable", u"mb_friends_having_troubles.png", 1}}},
        {u"Orvalis.Cloud",
         u"MapButtonOpt_OrvalisCloud",
         u"mb_cloud_synced.png",
         {{0, u"Turned off", u"mb_cloud_off.png", 1},
          {1, u"Synchronized", u"mb_cloud_synced.png", 1},
          {2, u"Synchronization in progress", u"mb_cloud_sync_in_progress_a.png", 1},
          {3, u"Synchronization problems", u"mb_cloud_having_troubles.png", 1}}},
        {u"Orvalis.News",
         u"MapButtonOpt_OrvalisNews",
         u"mb_news_none.png",
         {{0, u"No unread news", u"mb_news_none.png", 0},
          {1, u"You have unread news", u"mb_news_unread.png", 1}}},
        {u"Route", u"MapButtonOpt_Route", u"mb_route_icon.png", {}},
        {u"Zoom", u"MapButtonOpt_Scale", u"mb_zoom_in_out_onmap.png", {}},
        {u"Switch 3D/2D", u"MapButtonOpt_Switch3D", u"mb_2d_3d_onmap.png", {}},
    };
    return groups;
}

TEST(MapButtons, TheTableHoldsEveryGroupWithItsStatesPicturesAndSetting) {
    const auto& expected = expectedGroups();
    // Stops the test when the counts differ, since expected[id] below relies on one entry for each
    // group.
    ASSERT_EQ(static_cast<std::size_t>(kMapButtonGroupCount), expected.size());
    for (std::int32_t id = 0; id < kMapButtonGroupCount; ++id) {
        SCOPED_TRACE(id);
        const ExpectedGroup& want = expected[id];
        const MapButtonGroup* group = mapButtonGroups[id];
        ASSERT_NE(nullptr, group);
        EXPECT_EQ(group, MapButtons::findGroup(id));
        EXPECT_EQ(id, group->id);
        EXPECT_EQ(std::u16string(want.caption), text(group->caption.text));
        EXPECT_EQ(nullptr, group->caption.context);
        EXPECT_EQ(std::u16string(want.image), nameOf(group->image));
        // Compares addresses, so both fields must point to the same ImageSpec object; an equal
        // file name would not be enough.
        EXPECT_EQ(group->image, group->secondImage);

        os::Setting& setting = MapButtons::settingOf(*group);
        // The key shows that the getter picked the right member, which the type checks below
        // cannot tell for two settings of one kind.
        EXPECT_EQ(os::String(want.settingKey), setting.key());
        if (want.states.empty()) {
            ASSERT_EQ(1u, group->stateCount);
            const MapButtonState& single = group->states[0];
            EXPECT_EQ(0, single.id);
            EXPECT_EQ(1, single.defaultShown);
            EXPECT_EQ(&graphics::ImageSpec::noImage(), single.image);
            EXPECT_EQ(nullptr, single.caption.text);
            // Backs the unchecked static_cast in singleSetting: a one-state group tied to another
            // kind of setting fails here. The list check below does the same for listSetting.
            EXPECT_NE(nullptr, dynamic_cast<os::BoolSetting*>(&setting));
            continue;
        }
        EXPECT_NE(nullptr, dynamic_cast<os::BoolListSetting*>(&setting));
        ASSERT_EQ(want.states.size(), group->stateCount);
        std::uint32_t seen = 0;  // the ids are exactly 0 to stateCount - 1
        for (std::size_t i = 0; i < want.states.size(); ++i) {
            SCOPED_TRACE(i);
            const MapButtonState& state = group->states[i];
            EXPECT_EQ(want.states[i].id, state.id);
            EXPECT_EQ(std::u16string(want.states[i].caption), text(state.caption.text));
            EXPECT_EQ(nullptr, state.caption.context);
            EXPECT_EQ(std::u16string(want.states[i].image), nameOf(state.image));
            EXPECT_EQ(want.states[i].defaultShown, state.defaultShown);
            // A negative id turns into a large unsigned number and fails as well. This has to stop
            // the test before the shift below, which needs a bit number inside the word.
            ASSERT_LT(static_cast<std::uint32_t>(state.id), group->stateCount);
            seen |= 1u << state.id;
        }
        // Each id sets its own bit, so a repeated id leaves a gap: five states need 31, while ids
        // 0, 1, 1, 3, 4 would give 27.
        EXPECT_EQ((1u << group->stateCount) - 1, seen);
    }
}

TEST(MapButtons, TheTrackRecordingSettingHasNoGroup) {
    settings::Settings& settings = settings::Settings::instance();
    // Compares addresses: the member exists on the settings object, but none of the getters may
    // return it.
    for (const MapButtonGroup* group : mapButtonGroups)
        EXPECT_NE(&settings.MapButtonOpt_TrackRec, &MapButtons::settingOf(*group)) << group->id;
}

TEST(MapButtons, LookupsOutsideTheTable) {
    EXPECT_EQ(nullptr, MapButtons::findGroup(-1));
    EXPECT_EQ(nullptr, MapButtons::findGroup(kMapButtonGroupCount));

    const MapButtonGroup& jams = *MapButtons::findGroup(5);
    // A lookup by row would give "Up to date data" for 4 and "Turned off" for 0, so both lines
    // hold only when the search goes by id.
    EXPECT_EQ(std::u16string(u"Turned off"), text(MapButtons::findState(jams, 4).caption.text));
    EXPECT_EQ(std::u16string(u"No data"), text(MapButtons::findState(jams, 0).caption.text));
    // A state the group does not have reads as its first state.
    EXPECT_EQ(&jams.states[0], &MapButtons::findState(jams, 9));
    const MapButtonGroup& clock = *MapButtons::findGroup(8);
    EXPECT_EQ(&clock.states[0], &MapButtons::findState(clock, -1));
}

// Starts with nothing available. Tests change the fields while the object is installed, and the
// next query sees the new value.
class Availability final : public MapButtonAvailability {
public:
    bool chat = false, battery = false, feed = false;
    bool chatAvailable() const override { return chat; }
    bool batteryLevelKnown() const override { return battery; }
    bool hasFeedSource() const override { return feed; }
};

TEST(MapButtons, TalksBatteryAndJamsAreOfferedOnlyWithTheirService) {
    const struct {
        bool chat, battery, feed;
        // Ids of the groups not offered, in ascending order, as the loop over the table collects
        // them.
        std::vector<std::int32_t> missing;
    } cases[] = {
        {false, false, false, {2, 4, 5}}, {true, false, false, {4, 5}}, {false, true, false, {2, 5}},
        {false, false, true, {2, 4}},     {true, true, true, {}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        Availability availability;
        availability.chat = c.chat;
        availability.battery = c.battery;
        availability.feed = c.feed;
        std::vector<std::int32_t> missing;
        for (const MapButtonGroup* group : mapButtonGroups)
            if (!MapButtons::isOffered(*group, availability)) missing.push_back(group->id);
        EXPECT_EQ(c.missing, missing);
    }
}

// ---- The stored choices ----

// Every test starts on settings that hold nothing and with the battery
// level known, unless it says otherwise.
class MapButtonChoices : public ::testing::Test {
protected:
    void SetUp() override {
        testing::freshSettings();
        // Without a known level isMapButtonVisible would be false for each battery state, and the
        // test of the defaults would fail.
        availability.battery = true;
        MapButtons::setAvailability(&availability);
    }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture and would dangle once the
        // fixture is gone.
        MapButtons::setAvailability(nullptr);
        testing::dropSettings();
    }

    static const MapButtonGroup& group(std::int32_t id) { return *MapButtons::findGroup(id); }
    static os::BoolListSetting& list(std::int32_t id) {
        // A dynamic_cast to a reference throws std::bad_cast on the wrong kind, so a one-state
        // group passed here fails the test instead of being misread.
        return dynamic_cast<os::BoolListSetting&>(MapButtons::settingOf(group(id)));
    }
    static os::BoolSetting& single(std::int32_t id) {
        return dynamic_cast<os::BoolSetting&>(MapButtons::settingOf(group(id)));
    }
    static os::Vector<std::uint8_t> bytes(std::initializer_list<std::uint8_t> values) {
        os::Vector<std::uint8_t> out;
        for (std::uint8_t v : values) out.pushBack(v);
        return out;
    }
    static std::vector<std::uint8_t> stored(std::int32_t id) {
        std::vector<std::uint8_t> out;
        // Reads by state id, the index the setting uses, not by row. An index the list does not
        // hold counts as 1, so a 0 in the result must have been stored.
        for (std::uint32_t i = 0; i < group(id).stateCount; ++i)
            out.push_back(list(id).getAt(i, true) ? 1 : 0);
        return out;
    }
    static std::vector<std::uint8_t> held(const MapButtonSelection& selection) {
        return std::vector<std::uint8_t>(selection.shown.begin(), selection.shown.end());
    }

    Availability availability;
};

TEST_F(MapButtonChoices, WithNothingStoredEveryButtonIsShownButThreeIdleStates) {
    // Talks without new messages, My Orvalis with nothing loading and News
    // without unread news.
    const std::vector<std::pair<std::int32_t, std::int32_t>> hidden = {{2, 0}, {6, 0}, {12, 0}};
    for (const MapButtonGroup* g : mapButtonGroups) {
        for (std::uint32_t i = 0; i < g->stateCount; ++i) {
            const std::int32_t state = g->states[i].id;
            const bool expectHidden =
                std::find(hidden.begin(), hidden.end(), std::make_pair(g->id, state)) != hidden.end();
            EXPECT_EQ(!expectHidden, isMapButtonVisible(g->id, state)) << g->id << "/" << state;
        }
        if (g->stateCount == 1) {
            // -1 is clamped to state 0, whose default in the table is 1.
            EXPECT_TRUE(isMapButtonVisible(g->id, -1)) << g->id << " as a whole";
        }
    }
}

TEST_F(MapButtonChoices, ReadingFallsBackToTheStatesDefaultAndStoredValuesWin) {
    const struct {
        std::int32_t group, state;
        std::uint8_t expected;
    } cases[] = {
        {2, 7, 0},               // Talks has no state 7: its first state ("No new messages") says hidden
        {6, 6, 0},               // My Orvalis likewise ("Nothing is loading now")
        {1, 9, 1},               // Sound's first state is shown
        {12, -1, 0},             // below 1 reads position 0
        {12, 1, 1},  {8, 3, 1},  // a one-state group reads its boolean whatever the state
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MapButtons::readShown(group(c.group), c.state)) << c.group << "/" << c.state;

    MapButtons::writeShown(group(2), 1, -3);  // a position below 0 is 0
    // The fallback is the opposite of the expected value, so a value that was not stored would
    // fail. get(true) below does the same for a stored false.
    EXPECT_TRUE(list(2).getAt(0, false));
    EXPECT_EQ(1, MapButtons::readShown(group(2), 0));
    MapButtons::writeShown(group(8), 0, 4);
    EXPECT_FALSE(single(8).get(true));
    EXPECT_FALSE(isMapButtonVisible(8, -1));
}

TEST_F(MapButtonChoices, TheBatteryButtonIsHiddenWhileTheLevelCannotBeTold) {
    MapButtons::setAvailability(nullptr);  // the program installed nothing
    // Runs past both ends of the battery's states 0 to 5. -1 and 6 are refused too, since the
    // level is asked for before the state is looked at.
    for (std::int32_t state = -1; state <= 6; ++state) EXPECT_FALSE(isMapButtonVisible(4, state)) << state;
    availability.battery = false;
    MapButtons::setAvailability(&availability);
    EXPECT_FALSE(isMapButtonVisible(4, 2));
    // readShown does not ask the availability, so it still gives the default 1, which nothing has
    // overwritten.
    EXPECT_EQ(1, MapButtons::readShown(group(4), 2)) << "the choice itself is kept";
    // Changed in place without installing it again: each query reads the object through the
    // pointer.
    availability.battery = true;
    EXPECT_TRUE(isMapButtonVisible(4, 2));
    // Outside the table nothing is shown.
    EXPECT_FALSE(isMapButtonVisible(-1, 0));
    EXPECT_FALSE(isMapButtonVisible(kMapButtonGroupCount, 0));
}

TEST_F(MapButtonChoices, WholeGroupWritesReachEveryStateAndSelectionsGoByStateId) {
    MapButtons::hideAll(3);
    EXPECT_EQ(stored(3), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    MapButtons::showAll(3);
    EXPECT_EQ(stored(3), (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));
    MapButtons::hideAll(0);
    EXPECT_FALSE(single(0).get(true));
    MapButtons::showAll(0);
    EXPECT_TRUE(single(0).get(false));

    // Jams lists "Turned off" (id 4) first; its byte and its value are at index 4.
    MapButtons::writeSelection(5, bytes({1, 1, 1, 1, 0}));
    // If the bytes went by row, the last one would hide row 4, which is id 3, and the 0 would
    // stand at index 3.
    EXPECT_EQ(stored(5), (std::vector<std::uint8_t>{1, 1, 1, 1, 0}));
    EXPECT_FALSE(isMapButtonVisible(5, 4));

    // Too few bytes: the states without one keep their stored value.
    MapButtons::writeSelection(3, bytes({0, 0}));
    // Two bytes cover ids 0 and 1; ids 2 to 4 keep the 1 that showAll stored above.
    EXPECT_EQ(stored(3), (std::vector<std::uint8_t>{0, 0, 1, 1, 1}));
    MapButtons::showAll(99);  // outside the table: nothing to write
    MapButtons::writeSelection(-1, bytes({0}));
}

TEST_F(MapButtonChoices, APartialChoiceSurvivesTheGroupRowCycle) {
    MapButtons::writeSelection(3, bytes({1, 0, 1, 0, 0}));
    MapButtonSelection gps;
    EXPECT_EQ(3, gps.load(3));
    EXPECT_EQ(3, gps.groupId);
    EXPECT_EQ(3, gps.summary());
    const std::vector<std::uint8_t> partial = {1, 0, 1, 0, 0};
    ASSERT_EQ(held(gps), partial);
    EXPECT_EQ(3, gps.stateOf(-1));
    // The parentheses keep the commas inside the braces from splitting the macro's arguments. A
    // shown byte reads as 1 and a hidden one as 2, so {1, 0, 1, 0, 0} becomes {1, 2, 1, 2, 2}.
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 1, 2, 2}),
              (std::vector<std::int32_t>{gps.stateOf(0), gps.stateOf(1), gps.stateOf(2), gps.stateOf(3),
                                         gps.stateOf(4)}));

    // Tap, tap, tap on the group row: all hidden, all shown, the partial choice again.
    for (const std::int32_t expected : {2, 1, 3, 2}) {
        // From mode 3 the taps give 2, 1, 3 and 2; the fourth one shows that the cycle starts
        // over.
        gps.toggle(-1);
        EXPECT_EQ(expected, gps.mode);
        EXPECT_EQ(held(gps), partial) << "the bytes are untouched";
        if (expected == 3) continue;
        for (std::int32_t s = 0; s < 5; ++s)
            EXPECT_EQ(expected, gps.stateOf(s)) << "every row follows the group";
    }
}

TEST_F(MapButtonChoices, StateTapsStartFromWhatTheRowsShow) {
    const struct {
        std::int32_t groupTaps;  // from the partial choice {1,0,1,0,0}
        std::int32_t state;
        std::int32_t mode;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        // all shown: only the tapped state ends hidden
        {2, 3, 3, {1, 1, 1, 0, 1}},
        // all hidden: only the tapped state ends shown
        {1, 1, 3, {0, 1, 0, 0, 0}},
        // partial: the tapped byte flips
        {0, 0, 3, {0, 0, 1, 0, 0}},
        {0, 3, 3, {1, 0, 1, 1, 0}},
        // out of the group's states: nothing changes
        {0, 5, 3, {1, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        // Packs both numbers into one label: two group taps and state 3 print as 23.
        SCOPED_TRACE(c.groupTaps * 10 + c.state);
        MapButtons::writeSelection(3, bytes({1, 0, 1, 0, 0}));
        MapButtonSelection gps;
        gps.load(3);
        for (std::int32_t i = 0; i < c.groupTaps; ++i) gps.toggle(-1);
        // In the first row the two group taps leave mode 1 with the bytes still {1, 0, 1, 0, 0}.
        // This tap sets them all to 1, then flips byte 3, which gives {1, 1, 1, 0, 1}.
        gps.toggle(c.state);
        EXPECT_EQ(c.mode, gps.mode);
        EXPECT_EQ(c.bytes, held(gps));
    }

    // Showing the last hidden state makes the group all shown.
    MapButtons::writeSelection(3, bytes({1, 1, 1, 0, 1}));
    MapButtonSelection gps;
    ASSERT_EQ(3, gps.load(3));
    gps.toggle(3);
    EXPECT_EQ(1, gps.mode);
    EXPECT_EQ(1, gps.stateOf(3));
}

TEST_F(MapButtonChoices, OneStateGroupsFlipBetweenShownAndHidden) {
    MapButtonSelection fresh;
    EXPECT_EQ(-1, fresh.groupId);
    EXPECT_EQ(0, fresh.mode);
    EXPECT_TRUE(fresh.shown.isEmpty());
    EXPECT_EQ(0, fresh.summary());
    fresh.toggle(-1);
    EXPECT_EQ(1, fresh.mode) << "an unloaded record becomes shown";
    // The refused load changes no field, so the mode 1 from the tap stays as well.
    EXPECT_EQ(0, fresh.load(kMapButtonGroupCount));
    EXPECT_EQ(-1, fresh.groupId) << "an id outside the table is not taken";

    MapButtons::hideAll(8);
    MapButtonSelection clock;
    // For a one-state group load gives the stored boolean, 0 for hidden, while the mode is 2.
    EXPECT_EQ(0, clock.load(8)) << "the value read";
    EXPECT_EQ(2, clock.mode);
    EXPECT_TRUE(clock.shown.isEmpty());
    for (const std::int32_t expected : {1, 2, 1}) {
        // The position is ignored while there are no bytes, so 0 acts like -1.
        clock.toggle(0);
        EXPECT_EQ(expected, clock.mode);
        EXPECT_EQ(expected, clock.stateOf(-1));
        EXPECT_EQ(expected, clock.summary());
    }
    MapButtons::showAll(8);
    // A record can be loaded again and takes its value from the settings; the flips above were
    // never applied.
    EXPECT_EQ(1, clock.load(8));
}

TEST_F(MapButtonChoices, ApplyWritesEachModeBack) {
    const struct {
        std::int32_t groupTaps;  // from the partial choice {1,0,1,0,0}
        std::vector<std::uint8_t> written;
    } cases[] = {
        {0, {1, 0, 1, 0, 0}},
        {1, {0, 0, 0, 0, 0}},
        {2, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groupTaps);
        MapButtons::writeSelection(3, bytes({1, 0, 1, 0, 0}));
        MapButtonSelection gps;
        gps.load(3);
        for (std::int32_t i = 0; i < c.groupTaps; ++i) gps.toggle(-1);
        // Mode 3 goes through writeSelection, mode 2 through hideAll and mode 1 through showAll,
        // so the three rows take the three branches of apply.
        gps.apply();
        EXPECT_EQ(c.written, stored(3));
    }

    // Hiding "Turned off" of the jams writes index 4 and nothing else.
    MapButtonSelection jams;
    // 1, because nothing is stored for the jams yet and each of their defaults is 1.
    ASSERT_EQ(1, jams.load(5));
    // The mode is not partial, so the bytes are first all set to 1, then byte 4 goes to 0.
    jams.toggle(4);
    EXPECT_EQ(held(jams), (std::vector<std::uint8_t>{1, 1, 1, 1, 0}));
    jams.apply();
    EXPECT_EQ(stored(5), (std::vector<std::uint8_t>{1, 1, 1, 1, 0}));

    MapButtonSelection clock;
    clock.load(8);
    clock.toggle(-1);
    clock.apply();
    EXPECT_FALSE(isMapButtonVisible(8, -1));

    // A record without a group writes nothing.
    MapButtonSelection none;
    // Mode 2 would hide a whole group, but groupId is still -1, so apply returns before it looks
    // at the mode.
    none.mode = 2;
    none.apply();
    for (const MapButtonGroup* g : mapButtonGroups) {
        // These three were written earlier in this test; the other thirteen settings have to be
        // unmodified.
        if (g->id == 3 || g->id == 5 || g->id == 8) continue;
        EXPECT_FALSE(MapButtons::settingOf(*g).isModified()) << g->id;
    }
}

}  // namespace
}  // namespace app
