// The record of one point, icon, area or user-point label of a label tile.
// Records come from the layout's pool; grid cells name them by their
// index in the tile's label list, so a record stays in place (dead or
// alive) until the tile is reset.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/skin/SkinData.h"
#include "render/labels/LabelDrawTarget.h"

namespace graphics {
class Bitmap;
}

namespace render {

// The skin's icon descriptor of a label: when iconB and iconA are both
// negative there is no icon.
using LabelIconSpec = graphics::IconDescription;

// The descriptor that names no icon.
inline constexpr LabelIconSpec kNoLabelIcon{-1, -1, 0, 0, 0, 0};
// Two descriptors name the same icon when their four 16-bit words agree.
bool sameIcon(const LabelIconSpec& a, const LabelIconSpec& b);
inline bool hasIcon(const LabelIconSpec& icon) { return icon.iconB >= 0 || icon.iconA >= 0; }

struct MapLabel {
    // kind
    static constexpr std::int32_t kPoint = 0;
    static constexpr std::int32_t kArea = 2;
    static constexpr std::int32_t kUserPoint = 3;

    // flags: the text's place beside the anchor (bits 0-3) and the state.
    static constexpr std::uint8_t kTextRight = 0x01;
    static constexpr std::uint8_t kTextLeft = 0x02;
    static constexpr std::uint8_t kTextBelow = 0x04;
    static constexpr std::uint8_t kTextAbove = 0x08;
    static constexpr std::uint8_t kTextPositionMask = 0x0F;
    // Its icon pushed another label away, or was refused somewhere.
    static constexpr std::uint8_t kContested = 0x10;
    static constexpr std::uint8_t kAlive = 0x20;
    // The icon is centred on the anchor; otherwise it stands on it.
    static constexpr std::uint8_t kIconCentered = 0x40;
    // The screen box or icon must be refreshed (an earlier box collided).
    static constexpr std::uint8_t kStale = 0x80;

    static constexpr std::uint16_t kNoPriority = 0xFFFF;
    static constexpr std::uint16_t kUnknownSizeClass = 0xFFFF;
    static constexpr std::int16_t kNotListed = -1;
    static constexpr std::uint16_t kTextHeightMask = 0x3FFF;

    MapLabel();
    ~MapLabel();
    MapLabel(const MapLabel&) = delete;
    MapLabel& operator=(const MapLabel&) = delete;

    bool alive() const { return (flags & kAlive) != 0; }
    bool contested() const { return (flags & kContested) != 0; }
    bool iconCentered() const { return (flags & kIconCentered) != 0; }
    bool stale() const { return (flags & kStale) != 0; }
    void setFlag(std::uint8_t bit, bool on) {
        flags = static_cast<std::uint8_t>(on ? (flags | bit) : (flags & ~bit));
    }
    bool showsText() const { return textStyle >= 0; }

    std::int32_t kind = kPoint;
    std::uint16_t type = 0;
    // Smaller wins.
    std::uint16_t priority = kNoPriority;
    os::String text;
    // Point labels: the object's text style while the text shows, -1 when it
    // shows none.  Area labels: the key of the outline in the tile's area
    // shapes.  User points: 0.
    std::int32_t textStyle = -1;
    // The anchor in tile pixels.
    std::int16_t pixelX = 0;
    std::int16_t pixelY = 0;
    // The anchor in map units.
    std::int32_t mapX = 0;
    std::int32_t mapY = 0;
    // The anchor on the screen in this frame, 16.16.
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    // The icon's box (point labels) or the marker's (user points), 16.16.
    os::Rect screenBox;
    LabelTextLook style;
    os::RefPtr<graphics::Bitmap> iconImage;
    LabelIconSpec iconSpec = kNoLabelIcon;
    // The size class the icon was chosen for in a tilted view.
    std::uint16_t iconKey = kUnknownSizeClass;
    std::uint16_t textWidth = 0;
    // 14 bits.
    std::uint16_t textHeight = 0;
    // Taken over by one of the layout's own labels, which draws it instead.
    bool claimed = false;
    // The icon lost its place on the screen in the last frame.
    bool iconHidden = false;
    // The text was refused on the screen in the last frame.
    bool textHidden = false;
    std::uint8_t level = 0;
    std::uint8_t flags = 0;
    // Wins ties of priority.
    std::uint8_t insists = 0;
    std::uint8_t iconVariant = 0;
    // 0 until the icon's image has been measured.
    std::uint8_t iconWidth = 0;
    std::uint8_t iconHeight = 0;
    // The place in the layout's draw list, -1 when not listed.
    std::int16_t drawIndex = kNotListed;
    // The largest distance in tile pixels from the anchor to an edge of the
    // label's box, icon and text together.
    std::int16_t radius = 0;
    // The key text with which the skin picks the icon.
    os::String iconName;
    // The object was highlighted by the user; the layout draws such icons
    // first.
    std::uint8_t highlighted = 0;
    // The icon is drawn only when both are set.
    std::uint8_t hasIcon[2] = {0, 0};
};

// The priority order: true when the newcomer takes the existing label's
// place (a smaller priority number, or an equal one while the newcomer
// insists and the existing label does not).
bool compareLabels(const MapLabel& existing, const MapLabel& newcomer);

// Tells whether an existing label shows the same object as a new one, so
// that the new one replaces it.
class LabelDuplicateMatcher {
public:
    virtual ~LabelDuplicateMatcher() = default;
    virtual bool matches(const os::String& text, const os::Point& mapPoint, std::uint16_t type) const = 0;
};

// What the decoder hands over of a labelled point object.
struct PointLabelObject {
    os::String iconName;
    os::String name;
    os::Point point{0, 0};
    std::int32_t textStyle = 0;
    std::uint16_t type = 0;
    std::uint8_t level = 0;
    std::uint8_t iconVariant = 0;
    std::uint8_t showName = 1;
    std::uint8_t contested = 0;
    std::uint8_t insists = 0;
    // Lets the label into a tile that is closed to new labels.
    std::uint8_t entersClosedTile = 0;
    std::uint8_t highlighted = 0;
    const LabelDuplicateMatcher* duplicates = nullptr;
};

}  // namespace render
