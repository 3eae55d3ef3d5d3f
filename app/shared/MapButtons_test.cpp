/*
 * Checks the button table against a second, hand-written copy of its contents, then the lookups at
 * their limits and the rule for offering groups. The expected list carries no ids: the position in
 * it is the group id, as in the table itself. Pictures are compared by name through nameOf,
 * captions through text, and settings by key and by type. A change to the table therefore has to
 * be repeated in expectedGroups.
 */
#include "app/shared/MapButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/Setting.h"
#include "graphics/images/ImageSpec.h"
#include "settings/Settings.h"

namespace app {
namespace {

// Turns a picture into something that can be compared and printed. A null pointer and a picture
// without a name give different results, so a failure shows which of the two it was.
std::u16string nameOf(const graphics::ImageSpec* image) {
    if (image == nullptr) return u"<null>";
    // The kind is tested first, so the name is read only for pictures of kind 1.
    if (image->kind != 1 || image->named.name == nullptr) return u"";
    return image->named.name;
}

// Building a std::u16string from a null pointer is undefined, so null becomes a visible marker
// instead.
std::u16string text(const char16_t* t) { return t ? t : u"<null>"; }

// The fields follow a different order from MapButtonState: caption, picture, then default.
struct ExpectedState {
    std::int32_t id;
    const char16_t* caption;
    const char16_t* image;
    std::int32_t defaultShown;
};

struct ExpectedGroup {
    const char16_t* caption;
    const char16_t* settingKey;
    std::int32_t flag;
    const char16_t* image;
    std::vector<ExpectedState> states;  // empty: the single state without caption
};

// Built on the first call and kept, so the returned reference stays valid. The states stand in
// table order, not id order, because the test compares row by row; Jams therefore begins with id 4
// here too.
const std::vector<ExpectedGroup>& expectedGroups() {
    static const std::vector<ExpectedGroup> groups = {
        {u"Compass", u"MapButtonOpt_Compass", 0, u"mb_compass_0.png", {}},
        {u"Sound", u"MapButtonOpt_Sound", 0, u"mb_sound_on.png",
         {{0, u"On", u"mb_sound_on.png", 1}, {1, u"Off", u"mb_sound_off.png", 1}}},
        {u"Orvalis.Talks", u"MapButtonOpt_OrvalisSMS", 1, u"mb_sms_none.png",
         {{0, u"No new messages", u"mb_sms_none.png", 0}, {1, u"Unread messages", u"mb_sms_unread.png", 1}}},
        {u"GPS", u"MapButtonOpt_GPS", 1, u"mb_satellites_off.png",
         {{0, u"Off", u"mb_satellites_off.png", 1},
          {1, u"No connection", u"mb_satellites_on.png", 1},
          {2, u"Unstable connection", u"mb_satellites_bad.png", 1},
          {3, u"Stable connection", u"mb_satellites_connected.png", 1},
          {4, u"Simulation of positioning", u"mb_satellites_demo.png", 1}}},
        {u"Battery", u"MapButtonOpt_Battery", 0, u"mb_battery_100.png",
         {{0, u"0%", u"mb_battery_0.png", 1},
          {1, u"25%", u"mb_battery_25.png", 1},
          {2, u"50%", u"mb_battery_50.png", 1},
          {3, u"75%", u"mb_battery_75.png", 1},
          {4, u"100%", u"mb_battery_100.png", 1},
          {5, u"Charging", u"mb_battery_charging.png", 1}}},
        {u"Orvalis.Jams", u"MapButtonOpt_OrvalisJams", 0, u"mb_jam_green.png",
         {{4, u"Turned off", u"mb_jam_disabled.png", 1},
          {0, u"No data", u"mb_jam_expired.png", 1},
          {1, u"Outdated data", u"mb_jam_old.png", 1},
          {2, u"Loading data", u"mb_jam_load_a.png", 1},
          {3, u"Up to date data", u"mb_jam_green.png", 1}}},
        {u"My Orvalis", u"MapButtonOpt_Market", 0, u"mb_orvalis_update_running.png",
         {{0, u"Nothing is loading now", u"mb_orvalis_update_idle.png", 0},
          {1, u"Product is loading", u"mb_orvalis_update_running.png", 1},
          {2, u"Load paused", u"mb_orvalis_update_paused.png", 1},
          {3, u"Product ready to install", u"mb_orvalis_update_install.png", 1},
          {4, u"Load errors", u"mb_orvalis_update_error.png", 1},
          {5, u"Update available", u"mb_orvalis_update_found.png", 1}}},
        {u"Weather", u"MapButtonOpt_Weather", 1, u"mb_weather_fair.png", {}},
        {u"Clock", u"MapButtonOpt_Clock", 0, u"mb_clock.png", {}},
        {u"Orvalis.Events", u"MapButtonOpt_OrvalisEvents", 0, u"mb_event_onmap.png", {}},
        {u"Orvalis.Friends", u"MapButtonOpt_OrvalisFriends", 0, u"mb_friends_on.png",
         {{0, u"Turned off", u"mb_friends_off.png", 1},
          {1, u"Turned on", u"mb_friends_on.png", 1},
          {2, u"Friendship request pending", u"mb_friends_having_news_sample.png", 1},
          {3, u"Service is unavailable", u"mb_friends_having_troubles.png", 1}}},
        {u"Orvalis.Cloud", u"MapButtonOpt_OrvalisCloud", 0, u"mb_ycloud_synced.png",
         {{0, u"Turned off", u"mb_ycloud_off.png", 1},
          {1, u"Synchronized", u"mb_ycloud_synced.png", 1},
          {2, u"Synchronization in progress", u"mb_ycloud_sync_in_progress_a.png", 1},
          {3, u"Synchronization problems", u"mb_ycloud_having_troubles.png", 1}}},
        {u"Orvalis.News", u"MapButtonOpt_OrvalisNews", 0, u"mb_news_none.png",
         {{0, u"No unread news", u"mb_news_none.png", 0}, {1, u"You have unread news", u"mb_news_unread.png", 1}}},
        {u"Route", u"MapButtonOpt_Route", 0, u"mb_route_icon.png", {}},
        {u"Zoom", u"MapButtonOpt_Scale", 0, u"mb_zoom_in_out_onmap.png", {}},
        {u"Switch 3D/2D", u"MapButtonOpt_Switch3D", 0, u"mb_2d_3d_onmap.png", {}},
    };
    return groups;
}

TEST(MapButtons, TheTableHoldsEveryGroupWithItsStatesPicturesAndSetting) {
    const auto& expected = expectedGroups();
    // Must stop the test on failure, since the loop below indexes expected with every id up to the
    // count.
    ASSERT_EQ(static_cast<std::size_t>(kMapButtonGroupCount), expected.size());
    for (std::int32_t id = 0; id < kMapButtonGroupCount; ++id) {
        SCOPED_TRACE(id);
        const ExpectedGroup& want = expected[id];
        const MapButtonGroup* group = mapButtonGroups[id];
        ASSERT_NE(nullptr, group);
        // Compares addresses: findGroup has to hand out the table's own entry.
        EXPECT_EQ(group, MapButtons::findGroup(id));
        EXPECT_EQ(id, group->id);
        EXPECT_EQ(std::u16string(want.caption), text(group->caption.text));
        EXPECT_EQ(nullptr, group->caption.context);
        EXPECT_EQ(want.flag, group->flag);
        EXPECT_EQ(std::u16string(want.image), nameOf(group->image));
        EXPECT_EQ(group->image, group->secondImage);

        os::Setting& setting = MapButtons::settingOf(*group);
        // Any member of the settings object that is an os::Setting would compile in the group's
        // function, so only the key shows that the right one was picked.
        EXPECT_EQ(os::String(want.settingKey), setting.key());
        if (want.states.empty()) {
            ASSERT_EQ(1u, group->stateCount);
            const MapButtonState& single = group->states[0];
            EXPECT_EQ(0, single.id);
            EXPECT_EQ(1, single.defaultShown);
            // Compares addresses, not contents: the single state has to point at the shared
            // no-picture object.
            EXPECT_EQ(&graphics::ImageSpec::noImage(), single.image);
            EXPECT_EQ(nullptr, single.caption.text);
            // dynamic_cast gives null for the wrong type. The type must follow the number of
            // states: one value for a one-state group, a list of values otherwise.
            EXPECT_NE(nullptr, dynamic_cast<os::BoolSetting*>(&setting));
            continue;
        }
        EXPECT_NE(nullptr, dynamic_cast<os::BoolListSetting*>(&setting));
        // Stops on a mismatch because the loop runs over the expected rows and would read past the
        // group's states if there were fewer.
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
            // Keeps the shift below within range. The cast turns a negative id into a huge value,
            // so this one comparison rejects ids that are too small as well as too large.
            ASSERT_LT(static_cast<std::uint32_t>(state.id), group->stateCount);
            seen |= 1u << state.id;
        }
        // With five states the mask is (1 << 5) - 1 = 31. Ids 0, 1, 2, 3, 3 would give only 15, so
        // a duplicate shows up as a missing bit.
        EXPECT_EQ((1u << group->stateCount) - 1, seen);
    }
}

// The settings object has a MapButtonOpt_TrackRec member, but no group may lead to it. The
// addresses are compared, and the id of an offending group is printed.
TEST(MapButtons, TheTrackRecordingSettingHasNoGroup) {
    settings::Settings& settings = settings::Settings::instance();
    for (const MapButtonGroup* group : mapButtonGroups)
        EXPECT_NE(&settings.MapButtonOpt_TrackRec, &MapButtons::settingOf(*group)) << group->id;
}

TEST(MapButtons, LookupsOutsideTheTable) {
    // -1 and 16 are the nearest ids outside the table on either side.
    EXPECT_EQ(nullptr, MapButtons::findGroup(-1));
    EXPECT_EQ(nullptr, MapButtons::findGroup(kMapButtonGroupCount));

    // Jams is used because its rows are out of id order. A lookup by position would give "Up to
    // date data" for id 4 and "Turned off" for id 0.
    const MapButtonGroup& jams = *MapButtons::findGroup(5);
    EXPECT_EQ(std::u16string(u"Turned off"), text(MapButtons::findState(jams, 4).caption.text));
    EXPECT_EQ(std::u16string(u"No data"), text(MapButtons::findState(jams, 0).caption.text));
    // A state the group does not have reads as its first state.
    EXPECT_EQ(&jams.states[0], &MapButtons::findState(jams, 9));
    const MapButtonGroup& clock = *MapButtons::findGroup(8);
    // The fallback also has to hold for a negative id and for a group with a single state.
    EXPECT_EQ(&clock.states[0], &MapButtons::findState(clock, -1));
}

// Stands in for the real services: each answer is a public field the test sets, and all start as
// unavailable.
class Availability final : public MapButtonAvailability {
public:
    bool chat = false, battery = false, feed = false;
    bool chatAvailable() const override { return chat; }
    bool batteryLevelKnown() const override { return battery; }
    bool hasFeedSource() const override { return feed; }
};

// Runs with no service, with each one alone and with all three. The single cases show that a
// service brings in its own group and leaves the other two out.
TEST(MapButtons, TalksBatteryAndJamsAreOfferedOnlyWithTheirService) {
    const struct {
        bool chat, battery, feed;
        std::vector<std::int32_t> missing;
    } cases[] = {
        {false, false, false, {2, 4, 5}},
        {true, false, false, {4, 5}},
        {false, true, false, {2, 5}},
        {false, false, true, {2, 4}},
        {true, true, true, {}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        Availability availability;
        availability.chat = c.chat;
        availability.battery = c.battery;
        availability.feed = c.feed;
        // Filled in table order, so the expected lists must be ascending. Comparing the whole list
        // also catches a group that should always be offered but was refused.
        std::vector<std::int32_t> missing;
        for (const MapButtonGroup* group : mapButtonGroups)
            if (!MapButtons::isOffered(*group, availability)) missing.push_back(group->id);
        EXPECT_EQ(c.missing, missing);
    }
}

}  // namespace
}  // namespace app
