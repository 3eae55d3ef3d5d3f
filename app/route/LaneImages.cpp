#include "app/route/LaneImages.h"

#include <iterator>

#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"

namespace app {

namespace {

constexpr const char16_t* kArrowParts[8] = {u"uturn_left", u"sharp_left",   u"left",  u"slight_left",
                                            u"straight",   u"slight_right", u"right", u"sharp_right"};

// The arrows of the lane the picture shows: all of them, or with the route
// part only those the route takes.
std::uint8_t shownArrows(const RouteLanes::Lane& lane, bool withRoute) {
    return withRoute ? static_cast<std::uint8_t>(lane.route & 0x7F) : lane.arrows;
}

}  // namespace

os::String laneImageName(const RouteLanes::Lane& lane, bool withRoute) {
    os::String name(u"mb_lanes");
    const std::uint8_t arrows = shownArrows(lane, withRoute);
    for (std::int32_t bit = 0; bit < 8; ++bit) {
        if ((arrows & (1u << bit)) == 0) continue;
        name.appendChar(u'_');
        name.appendChars(kArrowParts[bit]);
    }
    name.appendChars(withRoute ? u"_our.png" : u"_noroute.png");
    return name;
}

bool parseLaneImageName(const os::String& name, std::uint8_t& arrows, bool& withRoute) {
    static constexpr char16_t kPrefix[] = u"mb_lanes";
    if (!name.startsWith(kPrefix)) return false;
    std::uint32_t at = static_cast<std::uint32_t>(std::size(kPrefix) - 1);
    std::uint32_t mask = 0;
    std::int32_t nextBit = 0;
    for (;;) {
        const os::String rest = name.substr(at);
        if (rest.equals(u"_our.png") || rest.equals(u"_noroute.png")) {
            if (mask == 0) return false;
            withRoute = rest.equals(u"_our.png");
            // The route's variant shows only the arrows the route can take.
            if (withRoute && (mask & 0x80) != 0) return false;
            arrows = static_cast<std::uint8_t>(mask);
            return true;
        }
        if (rest.length() == 0 || rest.c_str()[0] != u'_') return false;
        // The longest part first: "left" is also the end of "sharp_left".
        std::int32_t found = -1;
        std::uint32_t foundLength = 0;
        for (std::int32_t bit = nextBit; bit < 8; ++bit) {
            const os::String part(kArrowParts[bit]);
            const os::String piece = rest.substr(1, part.length());
            if (!piece.equals(part)) continue;
            const std::uint32_t end = 1 + part.length();
            // A part ends at the next separator.
            if (end < rest.length() && rest.c_str()[end] != u'_') continue;
            if (part.length() > foundLength) {
                found = bit;
                foundLength = part.length();
            }
        }
        if (found < 0) return false;
        mask |= 1u << found;
        nextBit = found + 1;
        at += 1 + foundLength;
    }
}

std::int32_t laneImageSlot(std::uint8_t arrows, bool withRoute) { return arrows * 2 + (withRoute ? 1 : 0); }

std::int32_t laneImageNumber(const RouteLanes::Lane& lane, bool withRoute) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Lanes);
    if (first < 0) return -1;
    const std::int32_t offset = laneImageSlot(shownArrows(lane, withRoute), withRoute);
    if (offset >= graphics::skinImageBlockSize(graphics::SkinImageBlock::Lanes)) return -1;
    return first + offset;
}

graphics::ImageSpec laneImage(const RouteLanes::Lane& lane, bool withRoute) {
    graphics::ImageSpec image;
    const std::int32_t number = laneImageNumber(lane, withRoute);
    if (number >= 0) image.initNamedById(number, 0, 1, nullptr);
    return image;
}

float laneProgress(const RouteLanes& lanes) {
    const float d = lanes.announceDistance;
    if (d == 0.0f) return 0.0f;
    const float progress = (d - lanes.remainingDistance) / d * 100.0f;
    if (progress < 0.0f) return 0.0f;
    return progress > 100.0f ? 100.0f : progress;
}

}  // namespace app
