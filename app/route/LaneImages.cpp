#include "app/route/LaneImages.h"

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

std::int32_t laneImageNumber(const RouteLanes::Lane& lane, bool withRoute) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::Lanes);
    if (first < 0) return -1;
    const std::int32_t offset = shownArrows(lane, withRoute) * 2 + (withRoute ? 1 : 0);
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
