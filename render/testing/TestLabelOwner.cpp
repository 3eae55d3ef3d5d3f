/*
 * Stands in for the owner that label tiles talk to: requests are recorded in vectors, and answers
 * come from public fields the test sets beforehand. Icons are looked up by type in one map that
 * both icon functions share. LabelFrame supplies the begun render context that some of these calls
 * take, and ends it when it goes out of scope.
 */
#include "render/testing/TestLabelOwner.h"

namespace render::testing {

TestLabelOwner::TestLabelOwner() = default;
TestLabelOwner::~TestLabelOwner() = default;

bool TestLabelOwner::queueNeighbourLabel(LabelTile& from, const MapViewport&, const os::Rect& outside,
                                         std::int32_t direction, std::int32_t index, const MapLabel&,
                                         bool coarse) {
    // Only the tile's address is kept, so a test may follow it only while that tile lives.
    neighbourRequests.push_back(NeighbourRequest{&from, outside, direction, index, coarse});
    return acceptNeighbours;
}

bool TestLabelOwner::reserveLinePath(LabelTile& from, std::int32_t key, std::int32_t halfHeight,
                                     const PathPoint* points, std::uint32_t count, bool& suspended) {
    // The points are copied, so the record stays valid after the caller's array is gone.
    pathRequests.push_back(
        PathRequest{&from, key, halfHeight, std::vector<PathPoint>(points, points + count)});
    suspended = suspendPaths;
    // Suspension wins over acceptance: with both flags set, suspended is true and the result is
    // false.
    return acceptPaths && !suspendPaths;
}

std::uint32_t TestLabelOwner::mapStyleWord(std::int32_t word) const {
    const auto it = styleWords.find(word);
    return it == styleWords.end() ? 0 : it->second;
}

void TestLabelOwner::pointIcon(const MapViewport&, std::uint16_t type, const os::String&, std::uint8_t,
                               LabelIconSpec& out, bool& centered) {
    // The outputs are reset first, so a type without an entry reports no icon and not centred,
    // whatever the caller passed in.
    out = kNoLabelIcon;
    centered = false;
    const auto it = icons.find(type);
    if (it == icons.end()) return;
    out.iconB = static_cast<std::int16_t>(it->second.icon);
    centered = it->second.centered;
}

void TestLabelOwner::labelIcon(MapRenderContext&, std::uint16_t type, const os::String&, std::uint8_t,
                               std::int32_t, bool alternate, LabelIconSpec& out, bool& centered) {
    ++labelIconCalls;
    out = kNoLabelIcon;
    centered = false;
    const auto it = icons.find(type);
    if (it == icons.end()) return;
    // The alternate number replaces the icon only from 0 up; -1 keeps the type's own. The type
    // still needs an entry, and the centring stays that of the entry.
    out.iconB = static_cast<std::int16_t>(alternate && alternateIcon >= 0 ? alternateIcon : it->second.icon);
    centered = it->second.centered;
}

std::uint16_t TestLabelOwner::iconSizeClass(MapRenderContext&, std::int32_t) { return sizeClass; }

bool TestLabelOwner::hasOwnLabelIn(const os::String& text, const os::Rect& nameBox) const {
    for (const auto& own : ownLabels) {
        if (own.first == text && nameBox.containsPoint(own.second)) return true;
    }
    return false;
}

void TestLabelOwner::setScreen(std::int32_t width, std::int32_t height) {
    screen = os::Rect{0, 0, width, height};
    // The same rectangle in 16.16: a width of 480 becomes 31457280. Sizes up to 32767 fit in 32
    // bits.
    screen16 = os::Rect{0, 0, width << 16, height << 16};
}

void TestLabelOwner::setIcon(std::uint16_t type, std::int32_t icon, std::int32_t width, std::int32_t height,
                             bool centered) {
    icons[type] = IconChoice{icon, centered};
    // The size is filed under the icon number, not the type, so two types with the same icon give
    // their sizes to the same number.
    target.setIconSize(icon, width, height);
}

LabelFrame::LabelFrame(const MapViewport& view)
    : page(kFrameScreen.width, kFrameScreen.height), ctx(kFrameScreen, nullptr, &units, nullptr, false) {
    ctx.begin(&page, screenRectOf(kFrameScreen), view, nullptr, kFrameScreen, nullptr, false, false);
    ctx.beginDraw();
}

LabelFrame::~LabelFrame() {
    // A test may have ended the frame itself; then there is nothing left to end.
    if (ctx.isDrawing()) ctx.endFrame();
}

MapViewport LabelFrame::unitView() {
    MapViewport view = calibratedView();
    view.ratioNum = 1;
    view.ratioDen = 1;
    return view;
}

os::Point LabelFrame::viewCenter() { return degrees(37.6, 55.75); }

}  // namespace render::testing
