// The status buttons the map screen can show over the map (compass, sound,
// GPS, battery and so on): one constant table that the map screen and the
// "Map buttons" list page both read.  Each group says which states its
// button can show, with their captions and pictures, and which setting
// switches the button (or each of its states) on or off.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/Translate.h"

namespace graphics {
struct ImageSpec;
}

namespace os {
class Setting;
}

namespace settings {
class Settings;
}

namespace app {

struct MapButtonState {
    std::int32_t id;            // the state's number as the button reports it
    std::int32_t defaultShown;  // 1 or 0: used while the setting holds nothing for the state
    const graphics::ImageSpec* image;
    os::TrText caption;  // text null for the single state of a one-state group
};

struct MapButtonGroup {
    std::int32_t id;  // 0 to 15, also the position in the table
    const graphics::ImageSpec* image;
    const graphics::ImageSpec* secondImage;
    os::TrText caption;
    std::uint32_t stateCount;
    const MapButtonState* states;
    // The group's visibility setting on the settings object: an
    // os::BoolSetting for a one-state group, an os::BoolListSetting (one
    // value per state id) otherwise.  Looked up on the object at hand, so a
    // settings object made again never leaves a stale reference here.
    os::Setting& (*setting)(settings::Settings& settings);
};

constexpr std::int32_t kMapButtonGroupCount = 16;

// The table in id order.
extern const MapButtonGroup* const mapButtonGroups[kMapButtonGroupCount];

// What decides whether a group is offered on the list page at all.
class MapButtonAvailability {
public:
    virtual ~MapButtonAvailability() = default;
    // The chat service reports that it is available.
    virtual bool chatAvailable() const = 0;
    // The power monitor can tell the battery level.
    virtual bool batteryLevelKnown() const = 0;
    // The traffic source set holds a feed source.
    virtual bool hasFeedSource() const = 0;
};

namespace MapButtons {

// What isMapButtonVisible and the "Map buttons" list ask about the device and its
// services.  The program installs one (not owned; it must outlive its use,
// null takes it out again); without one nothing is available: no chat
// service, no known battery level, no traffic feed.
void setAvailability(const MapButtonAvailability* availability);
const MapButtonAvailability& availability();
// The installed one, null while nothing is available.
const MapButtonAvailability* installedAvailability();

// The group with that id; null outside 0 to 15.
const MapButtonGroup* findGroup(std::int32_t groupId);
// The state with that id; the group's first state when none has it.
const MapButtonState& findState(const MapButtonGroup& group, std::int32_t stateId);
// The group's setting on settings::Settings::instance().
os::Setting& settingOf(const MapButtonGroup& group);
// Talks (2) needs the chat service, Battery (4) a known battery level and
// Jams (5) a traffic feed; every other group is always offered.
bool isOffered(const MapButtonGroup& group, const MapButtonAvailability& availability);

// The stored choice for the state (1 shown, 0 hidden); a state id below 1
// reads position 0.  What the setting does not hold yet reads as the
// state's defaultShown, a state id the group lacks as its first state's.
std::uint8_t readShown(const MapButtonGroup& group, std::int32_t stateId);
// Stores value (non-zero: shown) at position; a position below 0 is 0.
// Saving and telling listeners are the setting's.
void writeShown(const MapButtonGroup& group, std::uint8_t value, std::int32_t position);
// Every state of the group shown, or every state hidden.
void showAll(std::int32_t groupId);
void hideAll(std::int32_t groupId);
// shown[state id] for each state of the group in table order; a state
// without a byte in shown is left as stored.
void writeSelection(std::int32_t groupId, const os::Vector<std::uint8_t>& shown);

}  // namespace MapButtons

// Whether the map screen shows the button in that state; state -1 asks for
// a one-state button as a whole.  The battery button counts as hidden while
// the battery level cannot be told (the choice stored for it is kept), and
// an id outside the table as hidden too.
bool isMapButtonVisible(std::int32_t id, std::int32_t state);

// The choice the "Map buttons" list edits for one group: loaded from the
// settings once, changed in memory and written back by apply.  A group row
// tap cycles all shown, all hidden and the partial choice, which the bytes
// keep while the group is shown or hidden whole.
struct MapButtonSelection {
    static constexpr std::int32_t kNotLoaded = 0;
    static constexpr std::int32_t kAllShown = 1;
    static constexpr std::int32_t kAllHidden = 2;
    static constexpr std::int32_t kSomeShown = 3;

    std::int32_t groupId = -1;  // -1 while no group is assigned
    std::int32_t mode = kNotLoaded;
    // One byte per state id (non-zero: shown); empty for a one-state group.
    os::Vector<std::uint8_t> shown;

    // Fills the record from the settings; the value read for a one-state
    // group, else the new mode.  An id outside the table leaves the record
    // as it is and gives 0.
    std::int32_t load(std::int32_t groupId);
    // 1 when every byte is non-zero, 2 when every byte is zero, 3 when
    // mixed; the mode itself while there are no bytes.
    std::int32_t summary() const;
    // position -1 taps the group row, a state id that state's row.  A state
    // id without a byte changes nothing.
    void toggle(std::int32_t position);
    // The mode a row shows: the group row (position < 0) the mode; a state
    // row of a partial group its own byte, else the group's mode.
    std::int32_t stateOf(std::int32_t position) const;
    // Writes the choice back to the settings; nothing while no group is
    // assigned.
    void apply() const;
};

}  // namespace app
