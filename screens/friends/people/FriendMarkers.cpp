/*
 * Draws the devices of friends on the map as framed markers and tells which devices lie under a
 * point of the screen. A rebuild takes the positions kept for the map, looks up who owns each
 * device, merges devices whose boxes overlap and puts the markers in drawing order. Drawing
 * rebuilds when asked to, when the highlight has changed or when there is no valid state, and then
 * stores each drawn marker's box at its present place. The hit tests read these stored boxes, so
 * they depend on an earlier drawing. A device id is one 64-bit number here and a pair of 32-bit
 * halves in the overloads at the end.
 */
#include "screens/friends/people/FriendMarkers.h"

#include <algorithm>
#include <limits>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextTypes.h"
#include "render/context/MapRenderContext.h"
#include "render/view/MapViewport.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/people/FriendsLists.h"
#include "screens/mapscreen/balloons/BalloonParts.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsOnMap.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"
#include "services/friends/service/UserProfile.h"
#include "settings/Settings.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListRowHelpers.h"

namespace screens::people {

namespace {

namespace img = graphics::img;
using graphics::ImageSpec;

// Room between the avatar and the name.
constexpr std::int32_t kNameGap = 3;

// idB becomes the upper half and idA the lower. Both go through an unsigned type first, as a
// negative idA would otherwise spread its sign over the upper half: idA -1 with idB 1 gives
// 0x00000001FFFFFFFF.
std::uint64_t deviceIdOf(std::int32_t idA, std::int32_t idB) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(idB)) << 32) |
           static_cast<std::uint32_t>(idA);
}

// Seconds from then to now; a difference beyond 64 bits counts as the
// oldest (or the most future) there is.
std::int64_t secondsSince(std::int64_t now, std::int64_t then) {
    std::int64_t age = 0;
    // The builtin returns true on overflow, so the difference is used only when it fits.
    if (!__builtin_sub_overflow(now, then, &age)) return age;
    // Subtracting a negative time can only overflow upwards and a positive one only downwards, so
    // the sign of then picks the limit.
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Chooses among four frames by two questions: several devices or one, and online or not.
const ImageSpec& frameOf(bool group, bool online) {
    if (group) return online ? img::kNpFriendOnMapMultiframeOnline : img::kNpFriendOnMapMultiframeOffline;
    return online ? img::kNpFriendOnMapFrameOnline : img::kNpFriendOnMapFrameOffline;
}

bool isTopDown(const render::MapViewport& view) {
    return view.tilt() == graphics::MapViewportSeam::topDownTilt();
}

// A device as the rebuild met it, with its box on the screen.
struct Placed {
    std::uint64_t id = 0;
    // Borrowed from the lookup. Placed values stay inside the block of rebuild() that holds the
    // lookup, and markerOf() carries over names and keys, not this pointer.
    const services::Device* device = nullptr;
    os::Point point{0, 0};
    os::DateTime time;
    os::Rect box{0, 0, 0, 0};
};

// Needs a device that is not null. The marker takes its name, avatar, place, time and online state
// from this one device; those that join later only add their ids.
FriendMarkers::Marker markerOf(const Placed& placed) {
    FriendMarkers::Marker marker;
    marker.deviceIds.push_back(placed.id);
    marker.firstDevice = placed.id;
    marker.online = placed.device->online() != 0;
    marker.point = placed.point;
    marker.box = placed.box;
    marker.time = placed.time;
    // Without an owner there is only the device's own name and no avatar. This happens for a
    // highlighted device, as other ownerless devices do not get a marker of their own.
    if (const services::User* user = placed.device->owner()) {
        marker.name = user->displayName();
        marker.hasAvatar = user->profile().hasField(services::kAvatarUrlField) != 0;
        marker.avatarKey = user->avatarKey();
    } else {
        marker.name = placed.device->displayName();
    }
    return marker;
}

// The first marker whose box overlaps box; null when none does.
FriendMarkers::Marker* overlapping(std::vector<FriendMarkers::Marker>& markers, const os::Rect& box) {
    // The order of the list decides: a box that touches two markers joins the one created earlier.
    for (FriendMarkers::Marker& marker : markers)
        if (marker.box.overlapsPixels(box)) return &marker;
    return nullptr;
}

// The avatar's picture once its file is there; kind 0 (the default
// picture) until then, after asking for it.
ImageSpec avatarPicture(const FriendMarkers::Marker& marker) {
    ImageSpec picture;
    // A key of 0 counts as having no avatar even when the profile has the field.
    if (!marker.hasAvatar || marker.avatarKey == 0) return picture;
    FriendsAccess& access = FriendsAccess::current();
    const auto key = static_cast<std::int32_t>(marker.avatarKey);
    if (!access.avatarImage(key, picture)) {
        access.requestAvatar(key);
        // Returns a new, empty picture, so nothing the failed call may have written is used. As
        // this runs for each marker drawn, the file is asked for again on later drawings until it
        // has come.
        return ImageSpec();
    }
    // The avatar drawing shows only what the cache already keeps.
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) cache->get(picture, 1);
    return picture;
}

// Null when there is no current skin; the caller then takes the name's width as 0.
graphics::Font* nameFont() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(FriendMarkers::kNameFont) : nullptr;
}

}  // namespace

// Uses the badge's own classes, so the choice made in drawMarker() fits what the badge can draw.
// Class 0 means no badge.
std::int32_t friendMarkerAgeClass(std::int64_t ageSeconds) { return PositionAgeBadge::classOf(ageSeconds); }

FriendMarkers::FriendMarkers(services::FriendsService& service, services::FriendsOnMap& onMap)
    : service_(service), onMap_(onMap) {}

FriendMarkers::~FriendMarkers() = default;

// The setting is read on each call, so a change takes effect at the next rebuild. The screens::
// prefix is needed to reach the shared rule, because inside the class the plain name means this
// method.
bool FriendMarkers::isDeviceShown(const services::Device& device) {
    return screens::isDeviceShown(device, settings::Settings::instance().FriendsHideOffline.get());
}

std::int32_t FriendMarkers::shownDeviceCount(const services::User& user) {
    std::int32_t count = 0;
    for (const services::Device* device : user.devices())
        if (device != nullptr && isDeviceShown(*device)) ++count;
    return count;
}

void FriendMarkers::measure() {
    // Every box is the single online frame's size, whatever the name: a
    // name too long for it is faded out at the end.
    const graphics::Picture frame = ui::loadPicture(img::kNpFriendOnMapFrameOnline);
    markerWidth_ = frame.naturalWidth;
    markerHeight_ = frame.naturalHeight;
}

// The point lies at the middle of the bottom edge. With a frame of 61 x 40 and the point (200,
// 150), left is 200 - 30 = 170 and the box is 170, 110, 231, 150.
os::Rect FriendMarkers::boxAt(const os::Point& screen) const {
    const std::int32_t left = screen.x - markerWidth_ / 2;
    return os::Rect{left, screen.y - markerHeight_, left + markerWidth_, screen.y};
}

// Works in two passes. The first makes markers of the highlighted device and of devices with an
// owner; the second lets ownerless devices join these markers or collects them for a request. The
// sizes must be measured first, because the grouping compares boxes.
void FriendMarkers::rebuild(const render::MapViewport& view, const os::Point& screenSize) {
    measure();
    os::Rect shown{0, 0, 0, 0};
    view.visibleMapRect(screenSize, shown);
    markers_.clear();
    regroup_ = false;

    std::vector<std::uint64_t> ids;
    onMap_.getDeviceKeys(ids);
    std::vector<std::uint64_t> askOwners;
    {
        services::UserDirectory* directory = service_.userDirectory();
        // Without a directory there is no lookup, each device then stays null and is skipped, and
        // the map shows no markers.
        const std::shared_ptr<services::UserLookup> lookup = directory ? directory->createLookup() : nullptr;
        const bool hideOwn = settings::Settings::instance().FriendsHideOwnDevices.get();
        std::vector<Placed> ownerless;
        for (const std::uint64_t id : ids) {
            Placed placed;
            placed.id = id;
            // Devices without a position or outside the visible part are dropped before the
            // lookup, so they neither make a group larger nor have their owners asked for.
            if (!onMap_.getPoint(id, placed.point) || !view.isPointVisible(shown, placed.point)) continue;
            onMap_.getTime(id, placed.time);
            std::int32_t source = -1;
            placed.device = lookup ? lookup->findDevice(static_cast<std::uint32_t>(id),
                                                        static_cast<std::uint32_t>(id >> 32), &source)
                                   : nullptr;
            if (placed.device == nullptr) continue;
            // Stands before the highlight branch, so the user's own hidden device stays hidden
            // even when it is highlighted.
            if (source == services::UserLookup::kOwnSource && hideOwn) continue;
            os::Point screen;
            view.mapToScreenInt(placed.point.x, placed.point.y, screen);
            placed.box = boxAt(screen);
            // This branch does not ask isDeviceShown(), so a highlighted device keeps its marker
            // even when the offline ones are hidden.
            if (highlighted_ && id == highlightedDevice_) {
                // The highlighted device swallows whatever its box covers and
                // lies on top of the others.
                Marker top = markerOf(placed);
                for (auto it = markers_.begin(); it != markers_.end();) {
                    if (!it->box.overlapsPixels(top.box)) {
                        ++it;
                        continue;
                    }
                    // Takes over all ids of the swallowed marker, which may be a group already.
                    // Only markers made so far are looked at; devices that come later join through
                    // overlapping().
                    top.deviceIds.insert(top.deviceIds.end(), it->deviceIds.begin(), it->deviceIds.end());
                    // erase() returns the next element, so the iterator is moved on only in the
                    // branch that keeps the marker.
                    it = markers_.erase(it);
                }
                markers_.push_back(std::move(top));
            } else if (placed.device->owner() != nullptr) {
                if (!isDeviceShown(*placed.device)) continue;
                // A marker's box does not grow when a device joins it, so groups do not form
                // chains. With boxes 60 wide starting at 0, 40 and 80, the second joins the first,
                // while the third touches only the second and gets a marker of its own.
                if (Marker* taker = overlapping(markers_, placed.box))
                    taker->deviceIds.push_back(id);
                else
                    markers_.push_back(markerOf(placed));
            } else {
                // Held back until all markers exist; otherwise the order of the ids would decide
                // whether the device finds one to join.
                ownerless.push_back(placed);
            }
        }
        // A device of nobody known joins a marker it touches; alone it waits
        // for its owner, asked for once per place.
        std::vector<os::Rect> asked;
        for (const Placed& placed : ownerless) {
            if (Marker* taker = overlapping(markers_, placed.box)) {
                taker->deviceIds.push_back(placed.id);
                continue;
            }
            // Only boxes already asked for are compared, so of several strangers' devices in one
            // spot the first alone goes into the request.
            const bool near = std::any_of(asked.begin(), asked.end(), [&](const os::Rect& box) {
                return box.overlapsPixels(placed.box);
            });
            if (near) continue;
            asked.push_back(placed.box);
            askOwners.push_back(placed.id);
        }
    }
    // Sorting loses the order of joining; firstDevice still tells which device gave the marker its
    // name and place.
    for (Marker& marker : markers_) std::sort(marker.deviceIds.begin(), marker.deviceIds.end());
    // North first, so that the southern boxes are drawn over the northern
    // ones; the highlighted marker stays last, on top.
    const auto highlightedFirst =
        std::stable_partition(markers_.begin(), markers_.end(),
                              [this](const Marker& marker) { return !isHighlightedMarker(marker); });
    // A greater y is further north and drawn earlier: 300 comes before 200. Only the part before
    // the highlighted marker is sorted, and markers with equal y keep their order.
    std::stable_sort(markers_.begin(), highlightedFirst,
                     [](const Marker& a, const Marker& b) { return a.point.y > b.point.y; });
    lastView_ = std::make_unique<render::MapViewport>(view);
    // The list is declared outside the block above, so the request goes out after that block has
    // let go of the lookup.
    if (!askOwners.empty())
        if (services::DevicesAroundDirectory* around = service_.devicesAround())
            around->requestOwners(askOwners);
}

// Looks through all ids of the marker and not just firstDevice, so a group counts as highlighted
// whichever of its devices is meant.
bool FriendMarkers::isHighlightedMarker(const Marker& marker) const {
    return highlighted_ && std::find(marker.deviceIds.begin(), marker.deviceIds.end(), highlightedDevice_) !=
                               marker.deviceIds.end();
}

void FriendMarkers::draw(graphics::Canvas& canvas, render::MapRenderContext& ctx, const os::Point& offset,
                         bool rebuild) {
    const render::MapViewport& view = ctx.view();
    // The parameter hides the method of the same name, hence this->. A rebuild on a mere change of
    // highlight is needed because the highlight decides which markers are merged.
    if (rebuild || regroup_ || !valid()) this->rebuild(view, ctx.screenSize());
    // Read once, so all markers of one drawing are aged against the same moment.
    const std::int64_t now = FriendsAccess::current().nowSeconds();
    for (Marker& marker : markers_) {
        // The markers may stem from a rebuild for an earlier view, so each is checked against the
        // present one.
        if (!ctx.isPointVisible(marker.point)) continue;
        const std::int64_t age = secondsSince(now, static_cast<std::int64_t>(marker.time.toUnixTime()));
        const auto count = static_cast<std::int32_t>(marker.deviceIds.size());
        // A single device is passed as -1 and a group as its size, so drawMarker() can take any
        // count from 1 up as a group: three devices give 3 and the group frame, one gives -1 and
        // the single frame.
        drawMarker(canvas, view, offset, marker, age, count >= 2 ? count : -1, isHighlightedMarker(marker));
    }
    lastView_ = std::make_unique<render::MapViewport>(view);
}

void FriendMarkers::drawMarker(graphics::Canvas& canvas, const render::MapViewport& view,
                               const os::Point& offset, Marker& marker, std::int64_t age, std::int32_t count,
                               bool highlighted) {
    os::Point screen;
    view.mapToScreenInt(marker.point.x, marker.point.y, screen);
    // The offset goes into the stored box as well as the picture, so hit tests match what is on
    // the screen.
    screen.x += offset.x;
    screen.y += offset.y;
    const ImageSpec& frame = frameOf(count >= 1, marker.online);
    const graphics::Picture picture = ui::loadPicture(frame);
    const std::int32_t width = picture.naturalWidth, height = picture.naturalHeight;
    const std::int32_t left = screen.x - width / 2;
    // Computed from the frame really drawn, not from the size measure() took for grouping. It is
    // stored before the early returns below, so a highlighted marker can still be hit and its box
    // asked for.
    marker.box = os::Rect{left, screen.y - height, left + width, screen.y};
    // The balloon over the highlighted device stands in for its box.
    if (highlighted) return;
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return;

    // Only a tilted map gets the shadow. It is centred on the box's bottom edge: with a height of
    // 20 and the edge at 150 it reaches from 140 to 160. Being drawn first, it lies under the
    // frame.
    if (!isTopDown(view)) {
        const graphics::Picture shadow = ui::loadPicture(img::kNpFriendOnMapShadow);
        const std::int32_t top = marker.box.y1 - shadow.naturalHeight / 2;
        const std::int32_t shadowLeft = screen.x - shadow.naturalWidth / 2;
        ui::Frame::drawBox(*cache, canvas,
                           graphics::Rect(shadowLeft, top, shadowLeft + shadow.naturalWidth,
                                          top + shadow.naturalHeight),
                           img::kNpFriendOnMapShadow);
    }
    const graphics::Rect box(marker.box.x0, marker.box.y0, marker.box.x1, marker.box.y1);
    ui::Frame::drawBox(*cache, canvas, box, frame);
    const graphics::Rect inner = ui::Frame::innerRect(picture, box, 0);

    // The avatar at the left of the frame's content, the name beside it.
    const ImageSpec avatar = avatarPicture(marker);
    // Starts as an empty box in the corner. The call without a canvas draws nothing and only gives
    // the box its size, which is needed to place it for the second call.
    graphics::Rect avatarBox(inner.x0, inner.y0, inner.x0, inner.y0);
    drawUserAvatar(nullptr, avatarBox, avatar, marker.online, nullptr, kAvatarSmallLook);
    // Centres the avatar in the frame's content: 24 in a height of 30 starts 3 lower.
    const std::int32_t avatarTop = inner.y0 + (inner.height() - avatarBox.height()) / 2;
    avatarBox =
        graphics::Rect(inner.x0, avatarTop, inner.x0 + avatarBox.width(), avatarTop + avatarBox.height());
    drawUserAvatar(&canvas, avatarBox, avatar, marker.online, nullptr, kAvatarSmallLook);

    // The limit keeps the left edge from passing the right one when the avatar fills the content;
    // the width is then 0 and no name is drawn.
    const graphics::Rect text(std::min(inner.x1, avatarBox.x1 + kNameGap), inner.y0, inner.x1, inner.y1);
    if (text.width() > 0 && !marker.name.isEmpty()) {
        ui::TextStyle style;
        // The colours come with the frame's picture, so the name follows whichever frame was
        // chosen.
        style.colours.text = picture.colours[0];
        style.colours.outline = picture.colours[1];
        style.colours.shadow = picture.colours[2];
        style.alignment = graphics::kTextMiddle | graphics::kTextSingleLine;
        const graphics::Rect clip = canvas.getClip();
        // Narrows the clip already set and does not replace it, so a long name leaves neither its
        // own box nor the area being drawn. The old clip is put back right after the text.
        canvas.setClip(os::Rect::intersection(text, clip));
        ui::drawStyledText(canvas, text, marker.name, style, kNameFont, 0);
        canvas.setClip(clip);
        graphics::Font* font = nameFont();
        const std::int32_t nameWidth =
            font != nullptr ? font->measureText(marker.name.c_str(),
                                                static_cast<std::int32_t>(marker.name.length()), true)
                                  .width
                            : 0;
        // The name was cut by the clip, and the fade covers its end so that the cut does not show.
        // With text 50 wide and a fade of 12 it lies over the last 12; it is never wider than the
        // text. Without a font the width is 0 and there is no fade.
        if (nameWidth > text.width()) {
            const graphics::Picture fade = ui::loadPicture(img::kNpFriendOnMapExcessHider);
            const std::int32_t fadeWidth = std::min(fade.naturalWidth, text.width());
            ui::Frame::drawBox(*cache, canvas, graphics::Rect(text.x1 - fadeWidth, text.y0, text.x1, text.y1),
                               img::kNpFriendOnMapExcessHider);
        }
    }
    const std::int32_t ageClass = friendMarkerAgeClass(age);
    // Drawn last, so that the badge lies over the frame, the avatar and the name.
    if (ageClass != 0) PositionAgeBadge(ageClass).draw(canvas, marker.box, marker.online);
}

// When there is no valid state this returns at once, and a highlight set before the first drawing
// stays in place.
void FriendMarkers::clear() {
    if (!valid()) return;
    markers_.clear();
    lastView_.reset();
    highlighted_ = false;
    highlightedDevice_ = kNoDevice;
}

// Goes backwards, because the marker drawn last lies on top and should get the tap. The pointer
// leads into markers_ and holds only until the next rebuild or clear().
const FriendMarkers::Marker* FriendMarkers::markerAt(const os::Point& screen) const {
    if (!valid()) return nullptr;
    for (auto it = markers_.rbegin(); it != markers_.rend(); ++it)
        if (it->box.containsPixel(screen.x, screen.y)) return &*it;
    return nullptr;
}

// Gives the device the marker is named after, which need not be the first in the sorted id list.
// On false deviceId is left as it was.
bool FriendMarkers::getCoordinates(const os::Point& screen, std::uint64_t& deviceId) const {
    const Marker* marker = markerAt(screen);
    if (marker == nullptr) return false;
    deviceId = marker->firstDevice;
    return true;
}

// Copies the ids, sorted in ascending order, so the caller's list survives a later rebuild.
bool FriendMarkers::devicesAt(const os::Point& screen, std::vector<std::uint64_t>& deviceIds) const {
    const Marker* marker = markerAt(screen);
    if (marker == nullptr) return false;
    deviceIds = marker->deviceIds;
    return true;
}

// Only notes the wish; the grouping changes at the next drawing. Setting the same device again
// returns early and so costs no rebuild.
void FriendMarkers::setHighlight(std::uint64_t deviceId) {
    if (highlighted_ && highlightedDevice_ == deviceId) return;
    highlighted_ = true;
    highlightedDevice_ = deviceId;
    regroup_ = true;
}

void FriendMarkers::clearHighlight() {
    if (!highlighted_) return;
    highlighted_ = false;
    highlightedDevice_ = kNoDevice;
    // The devices swallowed by the highlighted marker have to be grouped afresh, which the next
    // drawing does.
    regroup_ = true;
}

bool FriendMarkers::isHighlighted(std::uint64_t deviceId) const {
    return highlighted_ && highlightedDevice_ == deviceId;
}

// Finds the marker by any device in it, so one hidden in a group gets the group's box. On false
// box is not changed.
bool FriendMarkers::markerBoxOf(const std::vector<Marker>& markers, std::uint64_t deviceId, os::Rect& box) {
    for (const Marker& marker : markers)
        if (std::find(marker.deviceIds.begin(), marker.deviceIds.end(), deviceId) != marker.deviceIds.end()) {
            box = marker.box;
            return true;
        }
    return false;
}

void FriendMarkers::highlight(std::int32_t idA, std::int32_t idB) { setHighlight(deviceIdOf(idA, idB)); }

void FriendMarkers::draw(graphics::Canvas& canvas, render::MapRenderContext& ctx, bool quickOff) {
    // quickOff goes on as the rebuild flag, and the zero offset draws the markers at their plain
    // screen positions.
    draw(canvas, ctx, os::Point{0, 0}, quickOff);
}

bool FriendMarkers::friendAt(const os::Point& screen, std::int32_t& idA, std::int32_t& idB) const {
    std::uint64_t id = 0;
    if (!getCoordinates(screen, id)) return false;
    // The reverse of deviceIdOf(): the lower half goes to idA and the upper to idB, both through
    // an unsigned type so that the bits stay the same.
    idA = static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
    idB = static_cast<std::int32_t>(static_cast<std::uint32_t>(id >> 32));
    return true;
}

void FriendMarkers::friendsAt(const os::Point& screen, std::vector<FriendEntry>& out) const {
    // Emptied before the hit test, so a tap beside all markers leaves an empty list and not the
    // previous one.
    out.clear();
    std::vector<std::uint64_t> ids;
    if (!devicesAt(screen, ids)) return;
    const FriendsAccess& access = FriendsAccess::current();
    for (const std::uint64_t id : ids) {
        FriendEntry entry;
        std::int32_t kind = 0;
        // A device that is not found is left out, so the result can be shorter than the marker's
        // list of ids. The kind is required by the call but not used here.
        if (access.findOnMap(static_cast<std::int32_t>(static_cast<std::uint32_t>(id)),
                             static_cast<std::int32_t>(static_cast<std::uint32_t>(id >> 32)), entry, kind))
            out.push_back(entry);
    }
}

}  // namespace screens::people
