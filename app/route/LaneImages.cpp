#include "app/route/LaneImages.h"

#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"

namespace app {

namespace {

// The name part of each direction, from the leftmost (0x40) to the
// rightmost (0x01).
constexpr const char16_t* kLaneParts[7] = {u"utl", u"left", u"kl", u"straight", u"kr", u"right", u"utr"};

constexpr std::uint8_t laneBitAt(std::int32_t index) { return static_cast<std::uint8_t>(0x40u >> index); }

// The place of a direction's part in kLaneParts, -1 unless bits holds
// exactly one direction.
std::int32_t singleDirection(std::uint8_t bits) {
    for (std::int32_t i = 0; i < 7; ++i)
        if (bits == laneBitAt(i)) return i;
    return -1;
}

// The place of the route's variant among a mask's eight: the bit number of
// the route's highest direction (1 to 6); the U-turn to the right, whose
// bit number 0 is the plain picture's place, takes the eighth.
std::int32_t routeVariant(std::uint8_t ours) {
    const std::uint8_t bits = ours & LaneDescriptor::kDirections;
    if (bits == 0) return 0;
    std::int32_t bit = 6;
    while ((bits & (1u << bit)) == 0) --bit;
    return bit == 0 ? 7 : bit;
}

}  // namespace

os::String laneImageName(const LaneDescriptor& lane, bool withRoute) {
    os::String name(u"mb_lanes_");
    for (std::int32_t i = 0; i < 7; ++i)
        if ((lane.mask & laneBitAt(i)) != 0) name.appendChars(kLaneParts[i]);
    if ((lane.ours & LaneDescriptor::kNoRoute) != 0) {
        name.appendChars(u"_noroute");
    } else if (withRoute) {
        const std::int32_t direction = singleDirection(lane.ours & LaneDescriptor::kDirections);
        if (direction >= 0) {
            name.appendChars(u"_our");
            name.appendChars(kLaneParts[direction]);
        }
    }
    name.appendChars(u".png");
    return name;
}

bool parseLaneImageName(const os::String& name, LaneDescriptor& out) {
    if (!name.startsWith(u"mb_lanes")) return false;
    // The gauge's strip and progress pictures share the prefix.
    if (name.findString(u"bg") >= 0 || name.findString(u"progress") >= 0) return false;
    LaneDescriptor lane;
    for (std::int32_t i = 0; i < 7; ++i)
        if (name.findString(kLaneParts[i]) >= 0) lane.mask |= laneBitAt(i);
    if (lane.mask == 0) return false;
    const int our = name.findString(u"_our");
    if (our < 0) {
        if (name.findString(u"_noroute") >= 0) lane.ours |= LaneDescriptor::kNoRoute;
        out = lane;
        return true;
    }
    for (std::int32_t i = 0; i < 7; ++i) {
        if (name.findString(kLaneParts[i], static_cast<std::uint32_t>(our)) < 0) continue;
        lane.ours |= laneBitAt(i);
        out = lane;
        return true;
    }
    return false;
}

std::int32_t laneImageId(const LaneDescriptor& lane, bool withRoute) {
    const std::int32_t mask = lane.mask & LaneDescriptor::kDirections;
    if ((lane.ours & LaneDescriptor::kNoRoute) != 0) return 1024 + mask;
    return mask * 8 + (withRoute ? routeVariant(lane.ours) : 0);
}

std::int32_t laneImageNumber(const LaneDescriptor& lane, bool withRoute) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Lanes);
    if (first < 0) return -1;
    const std::int32_t offset = laneImageId(lane, withRoute);
    if (offset >= graphics::skinImageBlockSize(graphics::SkinImageBlock::Lanes)) return -1;
    return first + offset;
}

graphics::ImageSpec laneImage(const LaneDescriptor& lane, bool withRoute) {
    graphics::ImageSpec image;
    const std::int32_t number = laneImageNumber(lane, withRoute);
    if (number >= 0) image.initNamedById(number, 0, 1, nullptr);
    return image;
}

float laneProgress(float totalDistance, float remainingDistance) {
    if (totalDistance == 0.0f) return 0.0f;
    const float progress = (totalDistance - remainingDistance) / totalDistance * 100.0f;
    if (!(progress > 0.0f)) return 0.0f;
    return progress > 100.0f ? 100.0f : progress;
}

float laneProgress(const RouteLanes& lanes) {
    return laneProgress(lanes.totalDistance, lanes.remainingDistance);
}

}  // namespace app
