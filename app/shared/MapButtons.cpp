/*
 * Holds the constant table of sixteen button groups and the lookups over it. Each group points to
 * an array of its states and carries a small function that picks its setting out of a Settings
 * object; the groups with nothing to distinguish share kSingleState. findGroup turns an id into a
 * table entry, and findState, settingOf and isOffered then work on that entry. Nothing in the
 * table changes at run time. A group's id is also its position, so the id fields and the order of
 * mapButtonGroups have to change together.
 */
#include "app/shared/MapButtons.h"

#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"

namespace app {

namespace {

namespace img = graphics::img;
using settings::Settings;

// The single state of a one-state group: shown by default, no picture of
// its own and no caption.
const MapButtonState kSingleState[] = {{0, 1, &img::kNoImage, {nullptr, nullptr}}};

// Each row gives the state id, the default for being shown, the picture and the caption. The group
// that points here states the number of rows by hand, so adding or removing a row means changing
// the count in kGroup1 as well: findState trusts that count and would read past the array if it
// were too large.
const MapButtonState kStates1[] = {
    {0, 1, &img::kMbSoundOn, {u"On", nullptr}},
    {1, 1, &img::kMbSoundOff, {u"Off", nullptr}},
};
// State 0 defaults to 0, so while the setting holds nothing the button stays away when there are
// no messages and shows up only for state 1.
const MapButtonState kStates2[] = {
    {0, 0, &img::kMbSmsNone, {u"No new messages", nullptr}},
    {1, 1, &img::kMbSmsUnread, {u"Unread messages", nullptr}},
};
const MapButtonState kStates3[] = {
    {0, 1, &img::kMbSatellitesOff, {u"Off", nullptr}},
    {1, 1, &img::kMbSatellitesOn, {u"No connection", nullptr}},
    {2, 1, &img::kMbSatellitesBad, {u"Unstable connection", nullptr}},
    {3, 1, &img::kMbSatellitesConnected, {u"Stable connection", nullptr}},
    {4, 1, &img::kMbSatellitesDemo, {u"Simulation of positioning", nullptr}},
};
// Ids 0 to 4 are steps of 25%, so id 3 reads 75%. Id 5 is not a level but stands for charging.
const MapButtonState kStates4[] = {
    {0, 1, &img::kMbBattery0, {u"0%", nullptr}},
    {1, 1, &img::kMbBattery25, {u"25%", nullptr}},
    {2, 1, &img::kMbBattery50, {u"50%", nullptr}},
    {3, 1, &img::kMbBattery75, {u"75%", nullptr}},
    {4, 1, &img::kMbBattery100, {u"100%", nullptr}},
    {5, 1, &img::kMbBatteryCharging, {u"Charging", nullptr}},
};
// The rows are not in id order: id 4 comes first, so id 3 sits at position 4. The state has to be
// looked up by id, never by index, and the first row makes "Turned off" the answer for an unknown
// id.
const MapButtonState kStates5[] = {
    {4, 1, &img::kMbJamDisabled, {u"Turned off", nullptr}},
    {0, 1, &img::kMbJamExpired, {u"No data", nullptr}},
    {1, 1, &img::kMbJamOld, {u"Outdated data", nullptr}},
    {2, 1, &img::kMbJamLoadA, {u"Loading data", nullptr}},
    {3, 1, &img::kMbJamGreen, {u"Up to date data", nullptr}},
};
// Only the idle state is hidden by default; the other five call for the user's notice and default
// to shown.
const MapButtonState kStates6[] = {
    {0, 0, &img::kMbOrvalisUpdateIdle, {u"Nothing is loading now", nullptr}},
    {1, 1, &img::kMbOrvalisUpdateRunning, {u"Product is loading", nullptr}},
    {2, 1, &img::kMbOrvalisUpdatePaused, {u"Load paused", nullptr}},
    {3, 1, &img::kMbOrvalisUpdateInstall, {u"Product ready to install", nullptr}},
    {4, 1, &img::kMbOrvalisUpdateError, {u"Load errors", nullptr}},
    {5, 1, &img::kMbOrvalisUpdateFound, {u"Update available", nullptr}},
};
const MapButtonState kStates10[] = {
    {0, 1, &img::kMbFriendsOff, {u"Turned off", nullptr}},
    {1, 1, &img::kMbFriendsOn, {u"Turned on", nullptr}},
    {2, 1, &img::kMbFriendsHavingNewsSample, {u"Friendship request pending", nullptr}},
    {3, 1, &img::kMbFriendsHavingTroubles, {u"Service is unavailable", nullptr}},
};
const MapButtonState kStates11[] = {
    {0, 1, &img::kMbYcloudOff, {u"Turned off", nullptr}},
    {1, 1, &img::kMbYcloudSynced, {u"Synchronized", nullptr}},
    {2, 1, &img::kMbYcloudSyncInProgressA, {u"Synchronization in progress", nullptr}},
    {3, 1, &img::kMbYcloudHavingTroubles, {u"Synchronization problems", nullptr}},
};
const MapButtonState kStates12[] = {
    {0, 0, &img::kMbNewsNone, {u"No unread news", nullptr}},
    {1, 1, &img::kMbNewsUnread, {u"You have unread news", nullptr}},
};

// The function at the end captures nothing, which is what lets it convert to the plain function
// pointer in MapButtonGroup. It receives the settings object on each call instead of remembering
// one.
const MapButtonGroup kGroup0 = {0, &img::kMbCompass0, &img::kMbCompass0, 0, {u"Compass", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Compass; }};
const MapButtonGroup kGroup1 = {1, &img::kMbSoundOn, &img::kMbSoundOn, 0, {u"Sound", nullptr}, 2, kStates1,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Sound; }};
const MapButtonGroup kGroup2 = {2, &img::kMbSmsNone, &img::kMbSmsNone, 1, {u"Orvalis.Talks", nullptr}, 2, kStates2,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisSMS; }};
const MapButtonGroup kGroup3 = {3, &img::kMbSatellitesOff, &img::kMbSatellitesOff, 1, {u"GPS", nullptr}, 5, kStates3,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_GPS; }};
const MapButtonGroup kGroup4 = {4, &img::kMbBattery100, &img::kMbBattery100, 0, {u"Battery", nullptr}, 6, kStates4,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Battery; }};
const MapButtonGroup kGroup5 = {5, &img::kMbJamGreen, &img::kMbJamGreen, 0, {u"Orvalis.Jams", nullptr}, 5, kStates5,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisJams; }};
// The caption and the setting differ in name: this group is stored under MapButtonOpt_Market, just
// as Talks uses MapButtonOpt_OrvalisSMS and Zoom uses MapButtonOpt_Scale.
const MapButtonGroup kGroup6 = {6, &img::kMbOrvalisUpdateRunning, &img::kMbOrvalisUpdateRunning, 0, {u"My Orvalis", nullptr}, 6, kStates6,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Market; }};
const MapButtonGroup kGroup7 = {7, &img::kMbWeatherFair, &img::kMbWeatherFair, 1, {u"Weather", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Weather; }};
const MapButtonGroup kGroup8 = {8, &img::kMbClock, &img::kMbClock, 0, {u"Clock", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Clock; }};
const MapButtonGroup kGroup9 = {9, &img::kMbEventOnmap, &img::kMbEventOnmap, 0, {u"Orvalis.Events", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisEvents; }};
const MapButtonGroup kGroup10 = {10, &img::kMbFriendsOn, &img::kMbFriendsOn, 0, {u"Orvalis.Friends", nullptr}, 4, kStates10,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisFriends; }};
const MapButtonGroup kGroup11 = {11, &img::kMbYcloudSynced, &img::kMbYcloudSynced, 0, {u"Orvalis.Cloud", nullptr}, 4, kStates11,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisCloud; }};
const MapButtonGroup kGroup12 = {12, &img::kMbNewsNone, &img::kMbNewsNone, 0, {u"Orvalis.News", nullptr}, 2, kStates12,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisNews; }};
const MapButtonGroup kGroup13 = {13, &img::kMbRouteIcon, &img::kMbRouteIcon, 0, {u"Route", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Route; }};
const MapButtonGroup kGroup14 = {14, &img::kMbZoomInOutOnmap, &img::kMbZoomInOutOnmap, 0, {u"Zoom", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Scale; }};
const MapButtonGroup kGroup15 = {15, &img::kMb2d3dOnmap, &img::kMb2d3dOnmap, 0, {u"Switch 3D/2D", nullptr}, 1, kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Switch3D; }};

}  // namespace

// findGroup indexes this array with the id, so the group with id N must stand at position N. The
// size is fixed by kMapButtonGroupCount: an extra entry does not compile, but a forgotten one
// leaves a null pointer at the end.
const MapButtonGroup* const mapButtonGroups[kMapButtonGroupCount] = {
    &kGroup0, &kGroup1, &kGroup2, &kGroup3, &kGroup4, &kGroup5, &kGroup6, &kGroup7,
    &kGroup8, &kGroup9, &kGroup10, &kGroup11, &kGroup12, &kGroup13, &kGroup14, &kGroup15,
};

namespace MapButtons {

const MapButtonGroup* findGroup(std::int32_t groupId) {
    // The id is signed, so both ends need a check: -1 would index before the table and 16 just
    // past it.
    if (groupId < 0 || groupId >= kMapButtonGroupCount) return nullptr;
    return mapButtonGroups[groupId];
}

// Searches by id and returns a reference into the constant table, which stays valid for the whole
// run.
const MapButtonState& findState(const MapButtonGroup& group, std::int32_t stateId) {
    for (std::uint32_t i = 0; i < group.stateCount; ++i)
        if (group.states[i].id == stateId) return group.states[i];
    // Relies on every group having at least one state. For Sound, id 9 matches no row and gives
    // state 0, "On".
    return group.states[0];
}

// Fetches the settings object anew on each call and lets the group's function pick the member, so
// the caller gets a reference to the setting itself, not a copy of its value.
os::Setting& settingOf(const MapButtonGroup& group) { return group.setting(Settings::instance()); }

bool isOffered(const MapButtonGroup& group, const MapButtonAvailability& availability) {
    // The cases are bare group ids, so renumbering the table means changing them too. Only the one
    // query that matters for the group is made.
    switch (group.id) {
    case 2:
        return availability.chatAvailable();
    case 4:
        return availability.batteryLevelKnown();
    case 5:
        return availability.hasFeedSource();
    default:
        return true;
    }
}

}  // namespace MapButtons

}  // namespace app
