// The status buttons the map screen can show over the map (compass, sound,
// GPS, battery and so on): one constant table that the map screen and the
// "Map buttons" list page both read.  Each group says which states its
// button can show, with their captions and pictures, and which setting
// switches the button (or each of its states) on or off.
#pragma once

#include <cstdint>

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
    std::int32_t id;             // the state's number as the button reports it
    std::int32_t defaultShown;   // 1 or 0: used while the setting holds nothing for the state
    const graphics::ImageSpec* image;
    os::TrText caption;          // text null for the single state of a one-state group
};

struct MapButtonGroup {
    std::int32_t id;  // 0 to 15, also the position in the table
    const graphics::ImageSpec* image;
    const graphics::ImageSpec* secondImage;
    std::int32_t flag;  // 1 for Talks, GPS and Weather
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

// The group with that id; null outside 0 to 15.
const MapButtonGroup* findGroup(std::int32_t groupId);
// The state with that id; the group's first state when none has it.
const MapButtonState& findState(const MapButtonGroup& group, std::int32_t stateId);
// The group's setting on settings::Settings::instance().
os::Setting& settingOf(const MapButtonGroup& group);
// Talks (2) needs the chat service, Battery (4) a known battery level and
// Jams (5) a traffic feed; every other group is always offered.
bool isOffered(const MapButtonGroup& group, const MapButtonAvailability& availability);

}  // namespace MapButtons

}  // namespace app
