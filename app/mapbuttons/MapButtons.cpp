/*
 * Holds the constant table of sixteen map button groups and turns it into reads and writes of the
 * visibility settings. A group is found by id, its setting is fetched from the current settings
 * object, and the value goes through a boolean for a one-state group or a boolean list indexed by
 * state id for the others. MapButtonSelection sits on top: load copies the stored choices, toggle
 * and stateOf work on that copy, and apply stores it, so load has to come first. The installed
 * availability is the mutable state kept here; it gates the battery button and leaves stored
 * choices alone.
 */
#include "app/mapbuttons/MapButtons.h"

#include <iterator>

#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/Setting.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"

namespace app {

namespace {

namespace img = graphics::img;
using settings::Settings;

// The single state of a one-state group: shown by default, no picture of
// its own and no caption.
const MapButtonState kSingleState[] = {{0, 1, &img::kNoImage, {nullptr, nullptr}}};

// The id, not the row's place, is the index of the state's value in the list setting, so changing
// an id would apply stored choices to another state.
const MapButtonState kStates1[] = {
    {0, 1, &img::kMbSoundOn, {u"On", nullptr}},
    {1, 1, &img::kMbSoundOff, {u"Off", nullptr}},
};
// Default 0 on the idle state keeps the button hidden while there are no messages; a stored value
// overrides it.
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
const MapButtonState kStates4[] = {
    {0, 1, &img::kMbBattery0, {u"0%", nullptr}},     {1, 1, &img::kMbBattery25, {u"25%", nullptr}},
    {2, 1, &img::kMbBattery50, {u"50%", nullptr}},   {3, 1, &img::kMbBattery75, {u"75%", nullptr}},
    {4, 1, &img::kMbBattery100, {u"100%", nullptr}}, {5, 1, &img::kMbBatteryCharging, {u"Charging", nullptr}},
};
// Row and id differ here: row 0 is id 4 and row 1 is id 0. An unknown id such as 9 therefore falls
// back to "Turned off", the first row.
const MapButtonState kStates5[] = {
    {4, 1, &img::kMbJamDisabled, {u"Turned off", nullptr}},
    {0, 1, &img::kMbJamExpired, {u"No data", nullptr}},
    {1, 1, &img::kMbJamOld, {u"Outdated data", nullptr}},
    {2, 1, &img::kMbJamLoadA, {u"Loading data", nullptr}},
    {3, 1, &img::kMbJamGreen, {u"Up to date data", nullptr}},
};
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
    {0, 1, &img::kMbCloudOff, {u"Turned off", nullptr}},
    {1, 1, &img::kMbCloudSynced, {u"Synchronized", nullptr}},
    {2, 1, &img::kMbCloudSyncInProgressA, {u"Synchronization in progress", nullptr}},
    {3, 1, &img::kMbCloudHavingTroubles, {u"Synchronization problems", nullptr}},
};
const MapButtonState kStates12[] = {
    {0, 0, &img::kMbNewsNone, {u"No unread news", nullptr}},
    {1, 1, &img::kMbNewsUnread, {u"You have unread news", nullptr}},
};

// The lambda captures nothing, so it converts to the plain function pointer of the field.
// kSingleState makes stateCount 1, which in turn demands an os::BoolSetting from the getter.
const MapButtonGroup kGroup0 = {0,
                                &img::kMbCompass0,
                                &img::kMbCompass0,
                                {u"Compass", nullptr},
                                std::size(kSingleState),
                                kSingleState,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Compass; }};
// std::size keeps stateCount in step with the array. A count above 1 sends reads and writes to the
// list setting, so this getter has to return an os::BoolListSetting.
const MapButtonGroup kGroup1 = {1,
                                &img::kMbSoundOn,
                                &img::kMbSoundOn,
                                {u"Sound", nullptr},
                                std::size(kStates1),
                                kStates1,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Sound; }};
const MapButtonGroup kGroup2 = {2,
                                &img::kMbSmsNone,
                                &img::kMbSmsNone,
                                {u"Orvalis.Talks", nullptr},
                                std::size(kStates2),
                                kStates2,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisSMS; }};
const MapButtonGroup kGroup3 = {3,
                                &img::kMbSatellitesOff,
                                &img::kMbSatellitesOff,
                                {u"GPS", nullptr},
                                std::size(kStates3),
                                kStates3,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_GPS; }};
const MapButtonGroup kGroup4 = {4,
                                &img::kMbBattery100,
                                &img::kMbBattery100,
                                {u"Battery", nullptr},
                                std::size(kStates4),
                                kStates4,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Battery; }};
const MapButtonGroup kGroup5 = {5,
                                &img::kMbJamGreen,
                                &img::kMbJamGreen,
                                {u"Orvalis.Jams", nullptr},
                                std::size(kStates5),
                                kStates5,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisJams; }};
const MapButtonGroup kGroup6 = {6,
                                &img::kMbOrvalisUpdateRunning,
                                &img::kMbOrvalisUpdateRunning,
                                {u"My Orvalis", nullptr},
                                std::size(kStates6),
                                kStates6,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Market; }};
const MapButtonGroup kGroup7 = {7,
                                &img::kMbWeatherFair,
                                &img::kMbWeatherFair,
                                {u"Weather", nullptr},
                                std::size(kSingleState),
                                kSingleState,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Weather; }};
const MapButtonGroup kGroup8 = {8,
                                &img::kMbClock,
                                &img::kMbClock,
                                {u"Clock", nullptr},
                                std::size(kSingleState),
                                kSingleState,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Clock; }};
const MapButtonGroup kGroup9 = {9,
                                &img::kMbEventOnmap,
                                &img::kMbEventOnmap,
                                {u"Orvalis.Events", nullptr},
                                std::size(kSingleState),
                                kSingleState,
                                [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisEvents; }};
const MapButtonGroup kGroup10 = {10,
                                 &img::kMbFriendsOn,
                                 &img::kMbFriendsOn,
                                 {u"Orvalis.Friends", nullptr},
                                 std::size(kStates10),
                                 kStates10,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisFriends; }};
const MapButtonGroup kGroup11 = {11,
                                 &img::kMbCloudSynced,
                                 &img::kMbCloudSynced,
                                 {u"Orvalis.Cloud", nullptr},
                                 std::size(kStates11),
                                 kStates11,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisCloud; }};
const MapButtonGroup kGroup12 = {12,
                                 &img::kMbNewsNone,
                                 &img::kMbNewsNone,
                                 {u"Orvalis.News", nullptr},
                                 std::size(kStates12),
                                 kStates12,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_OrvalisNews; }};
const MapButtonGroup kGroup13 = {13,
                                 &img::kMbRouteIcon,
                                 &img::kMbRouteIcon,
                                 {u"Route", nullptr},
                                 std::size(kSingleState),
                                 kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Route; }};
const MapButtonGroup kGroup14 = {14,
                                 &img::kMbZoomInOutOnmap,
                                 &img::kMbZoomInOutOnmap,
                                 {u"Zoom", nullptr},
                                 std::size(kSingleState),
                                 kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Scale; }};
const MapButtonGroup kGroup15 = {15,
                                 &img::kMb2d3dOnmap,
                                 &img::kMb2d3dOnmap,
                                 {u"Switch 3D/2D", nullptr},
                                 std::size(kSingleState),
                                 kSingleState,
                                 [](Settings& s) -> os::Setting& { return s.MapButtonOpt_Switch3D; }};

}  // namespace

// findGroup indexes this array directly with the id, so the entry at position n must be the group
// whose id is n. A new group also needs kMapButtonGroupCount raised.
const MapButtonGroup* const mapButtonGroups[kMapButtonGroupCount] = {
    &kGroup0, &kGroup1, &kGroup2,  &kGroup3,  &kGroup4,  &kGroup5,  &kGroup6,  &kGroup7,
    &kGroup8, &kGroup9, &kGroup10, &kGroup11, &kGroup12, &kGroup13, &kGroup14, &kGroup15,
};

namespace MapButtons {

namespace {

// Until the program says otherwise nothing is available.
class NothingAvailable final : public MapButtonAvailability {
public:
    bool chatAvailable() const override { return false; }
    bool batteryLevelKnown() const override { return false; }
    bool hasFeedSource() const override { return false; }
};

const NothingAvailable kNothingAvailable;
// Read anew at each query, so a change takes effect on the next call. Whoever installed the object
// has to take it out before destroying it.
const MapButtonAvailability* gAvailability = nullptr;

// The table pairs a one-state group with a boolean setting and every other
// group with a boolean list (the table test checks the kinds).
os::BoolSetting& singleSetting(const MapButtonGroup& group) {
    // The cast is unchecked, and on a group with several states it would be undefined behaviour,
    // so callers look at stateCount first.
    return static_cast<os::BoolSetting&>(settingOf(group));
}
os::BoolListSetting& listSetting(const MapButtonGroup& group) {
    return static_cast<os::BoolListSetting&>(settingOf(group));
}

}  // namespace

void setAvailability(const MapButtonAvailability* availability) { gAvailability = availability; }

const MapButtonAvailability& availability() { return gAvailability ? *gAvailability : kNothingAvailable; }

const MapButtonAvailability* installedAvailability() { return gAvailability; }

const MapButtonGroup* findGroup(std::int32_t groupId) {
    // Both ends are tested before the id becomes an index: -1 and 16 give null, 0 and 15 still
    // give a group.
    if (groupId < 0 || groupId >= kMapButtonGroupCount) return nullptr;
    return mapButtonGroups[groupId];
}

const MapButtonState& findState(const MapButtonGroup& group, std::int32_t stateId) {
    for (std::uint32_t i = 0; i < group.stateCount; ++i)
        if (group.states[i].id == stateId) return group.states[i];
    // Needs at least one row, which each group in the table has. For group 2 an unknown id 7 ends
    // on "No new messages".
    return group.states[0];
}

os::Setting& settingOf(const MapButtonGroup& group) { return group.setting(Settings::instance()); }

bool isOffered(const MapButtonGroup& group, const MapButtonAvailability& availability) {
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

std::uint8_t readShown(const MapButtonGroup& group, std::int32_t stateId) {
    // -1, which asks for a button as a whole, becomes 0 here, so the cast to unsigned below never
    // sees a negative number.
    const std::int32_t position = stateId < 1 ? 0 : stateId;
    // The default is found by state id and the setting is read at the same number. For group 2,
    // state 0 with nothing stored, the fallback is false and the result 0.
    const bool fallback = findState(group, position).defaultShown != 0;
    if (group.stateCount > 1)
        return listSetting(group).getAt(static_cast<std::uint32_t>(position), fallback) ? 1 : 0;
    return singleSetting(group).get(fallback) ? 1 : 0;
}

void writeShown(const MapButtonGroup& group, std::uint8_t value, std::int32_t position) {
    if (position < 0) position = 0;
    if (group.stateCount > 1)
        listSetting(group).setAt(static_cast<std::uint32_t>(position), value != 0);
    else
        singleSetting(group).set(value != 0);
}

namespace {
void writeAll(std::int32_t groupId, std::uint8_t value) {
    const MapButtonGroup* group = findGroup(groupId);
    if (group == nullptr) return;
    // The loop counts state ids, not rows. It still reaches every state because a group's ids are
    // 0 to stateCount - 1 in some order: for kStates5 it writes 0, 1, 2, 3, 4 although id 4 is
    // listed first.
    for (std::uint32_t i = 0; i < group->stateCount; ++i)
        writeShown(*group, value, static_cast<std::int32_t>(i));
}
}  // namespace

void showAll(std::int32_t groupId) { writeAll(groupId, 1); }

void hideAll(std::int32_t groupId) { writeAll(groupId, 0); }

void writeSelection(std::int32_t groupId, const os::Vector<std::uint8_t>& shown) {
    const MapButtonGroup* group = findGroup(groupId);
    if (group == nullptr) return;
    for (std::uint32_t i = 0; i < group->stateCount; ++i) {
        const std::int32_t id = group->states[i].id;
        // The sign is tested before the cast, since a negative id would turn into a huge unsigned
        // number. With two bytes and five states, ids 2, 3 and 4 are skipped.
        if (id < 0 || static_cast<std::uint32_t>(id) >= shown.size()) continue;
        writeShown(*group, shown[static_cast<std::uint32_t>(id)], id);
    }
}

}  // namespace MapButtons

bool isMapButtonVisible(std::int32_t id, std::int32_t state) {
    const MapButtonGroup* group = MapButtons::findGroup(id);
    if (group == nullptr) return false;
    // Decided before the settings are read, and for the battery alone. Groups 2 and 5, which
    // isOffered also ties to a service, are judged here by the stored choice.
    if (id == 4 && !MapButtons::availability().batteryLevelKnown()) return false;
    return MapButtons::readShown(*group, state) != 0;
}

// ---- MapButtonSelection ----

std::int32_t MapButtonSelection::load(std::int32_t id) {
    const MapButtonGroup* group = MapButtons::findGroup(id);
    if (group == nullptr) return 0;
    // Assigned after the lookup succeeded, so a failed load keeps the earlier group and a later
    // apply still writes to that one.
    groupId = id;
    if (group->stateCount < 2) {
        // Empty bytes tell summary and toggle that this is a one-state group; bytes left from an
        // earlier load would make them treat it as a list.
        shown.clearAndFree();
        const std::uint8_t value = MapButtons::readShown(*group, 0);
        mode = value ? kAllShown : kAllHidden;
        // The raw value, not the mode: a hidden button gives 0 while mode becomes 2.
        return value;
    }
    // Sized before the loop because bytes are placed by state id, not appended: in group 5 the
    // first row fills byte 4.
    shown.resize(group->stateCount);
    for (std::uint32_t i = 0; i < group->stateCount; ++i) {
        const std::int32_t stateId = group->states[i].id;
        // The table's state ids are 0 to stateCount - 1; keep within the bytes all the same.
        if (stateId >= 0 && static_cast<std::uint32_t>(stateId) < shown.size())
            shown[static_cast<std::uint32_t>(stateId)] = MapButtons::readShown(*group, stateId);
    }
    mode = summary();
    return mode;
}

std::int32_t MapButtonSelection::summary() const {
    if (shown.isEmpty()) return mode;
    std::int32_t bits = 0;
    // kAllShown is 1 and kAllHidden is 2, so OR-ing them collects both kinds: {1, 1} gives 1, {0,
    // 0} gives 2 and {1, 0} gives 3, which is kSomeShown. Other values for these constants would
    // break the sum.
    for (const std::uint8_t byte : shown) bits |= byte ? kAllShown : kAllHidden;
    return bits;
}

void MapButtonSelection::toggle(std::int32_t position) {
    if (shown.isEmpty()) {
        // Any mode but kAllShown turns into kAllShown, so a record that was never loaded becomes
        // shown on its first tap.
        mode = mode == kAllShown ? kAllHidden : kAllShown;
        return;
    }
    if (position < 0) {
        // Only mode changes in this switch. The bytes stay so that a later tap can bring the
        // partial choice back: from {1, 0, 1, 0, 0} three taps give the modes 2, 1 and 3.
        switch (mode) {
        case kAllHidden:
            mode = kAllShown;
            break;
        case kAllShown:
            // Bytes that all agree hold no partial choice to return to, so the cycle then has just
            // two steps, shown and hidden.
            mode = summary() == kSomeShown ? kSomeShown : kAllHidden;
            break;
        case kSomeShown:
            mode = kAllHidden;
            break;
        default:
            break;
        }
        return;
    }
    // Comes before the bytes are rewritten, so an id out of range leaves the remembered choice
    // intact too.
    if (static_cast<std::uint32_t>(position) >= shown.size()) return;
    if (mode != kSomeShown) {
        // The row shows the group's mode, not the remembered partial choice:
        // the tap starts from what the user sees.
        const std::uint8_t all = mode == kAllShown ? 1 : 0;
        // After two group taps on {1, 0, 1, 0, 0} the mode is 1, so the bytes become {1, 1, 1, 1,
        // 1} and the earlier partial choice is gone.
        for (std::uint8_t& byte : shown) byte = all;
    }
    std::uint8_t& byte = shown[static_cast<std::uint32_t>(position)];
    byte = byte ? 0 : 1;
    mode = summary();
}

std::int32_t MapButtonSelection::stateOf(std::int32_t position) const {
    if (position < 0) return mode;
    // Bytes count in partial mode alone; in the other modes they may hold a remembered choice that
    // the rows must not show.
    if (mode == kSomeShown && static_cast<std::uint32_t>(position) < shown.size())
        return shown[static_cast<std::uint32_t>(position)] ? kAllShown : kAllHidden;
    return mode;
}

void MapButtonSelection::apply() const {
    if (groupId == -1) return;
    // The mode decides, not the bytes: after one group tap they may still be {1, 0, 1, 0, 0}, yet
    // five zeros are stored.
    switch (mode) {
    case kAllShown:
        MapButtons::showAll(groupId);
        break;
    case kAllHidden:
        MapButtons::hideAll(groupId);
        break;
    default:
        // Also reached in mode kNotLoaded. Without bytes writeSelection finds no id within shown
        // and stores nothing.
        MapButtons::writeSelection(groupId, shown);
        break;
    }
}

}  // namespace app
