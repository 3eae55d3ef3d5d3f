/*
 * Fills in the three balloons that show live service data: a friend, a road event and a dispatch
 * vehicle. The constructors choose images from the entry's state, build a middle item with the
 * texts and hand it with the side buttons to setContents. Later changes come by different ways: a
 * friend's balloon is told through update and also looks its friend up again while drawing, a
 * vehicle's balloon looks its vehicle up in reposition, and a road event's balloon keeps the copy
 * it was built from. Times go through secondsSince, so odd service values cannot overflow.
 */
#include "screens/mapscreen/balloons/BalloonKinds.h"

#include <algorithm>
#include <limits>

#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/balloons/RoadEventLaneText.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

bool isTopDown(const render::MapViewport& view) {
    return view.tilt() == graphics::MapViewportSeam::topDownTilt();
}

// Seconds from then to now.  The times come from the friends and road event
// services: one so far off that the difference leaves 64 bits counts as the
// oldest (or the most future) there is.
std::int64_t secondsSince(std::int64_t now, std::int64_t then) {
    // The builtin stores the difference and reports whether it wrapped, so a wrapped age is not
    // returned.
    std::int64_t age = 0;
    if (!__builtin_sub_overflow(now, then, &age)) return age;
    // With now at 0 or later, the difference can only overflow upwards, which takes a negative
    // then. The sign of then thus tells which end to return: now 1 and then at the 64-bit minimum
    // give the maximum, the oldest age.
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The text up to its first line break.
os::String firstLine(const os::String& text) {
    // A text that starts with a break gives an empty string, and one without a break comes back
    // whole. Either half of a "\r\n" pair ends the line.
    std::uint32_t end = 0;
    while (end < text.length() && text.c_str()[end] != u'\r' && text.c_str()[end] != u'\n') ++end;
    return os::String(text.c_str(), end);
}

}  // namespace

// --- Friend -----------------------------------------------------------------------------------------

FriendPanelItem::FriendPanelItem(const FriendEntry& entry, bool online)
    : PanelTextItem(online ? img::kNpFriendBalloonBodyOnline : img::kNpFriendBalloonBodyOffline,
                    online ? img::kNpFriendBalloonBodyOnlineP : img::kNpFriendBalloonBodyOfflineP,
                    kCaptionFont) {
    name_ = makeLabel(entry.name, kNameFont, 1, false);
    caption_ = makeLabel(entry.caption, kCaptionFont, 2, false);
    rows().addLabel(name_);
    rows().addLabel(caption_);
}

void FriendPanelItem::setTexts(const FriendEntry& entry) {
    name_->setText(entry.name);
    caption_->setText(entry.caption);
}

const os::String& FriendPanelItem::name() const { return name_->text(); }
const os::String& FriendPanelItem::caption() const { return caption_->text(); }

// Only state 1 counts as online. The flag has to be set before build runs, since build picks its
// images from online_ and not from the entry.
FriendPanel::FriendPanel(const BalloonArea& area, const FriendEntry& entry, bool device)
    : OverlayPanel(area, entry.position),
      idA_(entry.idA),
      idB_(entry.idB),
      userId_(entry.userId),
      name_(entry.name),
      device_(device ? 1 : 0),
      online_(entry.state == 1 ? 1 : 0) {
    build(entry);
}

void FriendPanel::build(const FriendEntry& entry) {
    const bool on = online_ != 0;
    setTailImages(on ? img::kNpFriendBalloonCursorOnlineL : img::kNpFriendBalloonCursorOfflineL,
                  on ? img::kNpFriendBalloonCursorOnlineR : img::kNpFriendBalloonCursorOfflineR);
    ui::Widget* right =
        makeFaceButton(on ? img::kNpFriendBalloonArrowOnline : img::kNpFriendBalloonArrowOffline,
                       on ? img::kNpFriendBalloonArrowOnlineP : img::kNpFriendBalloonArrowOfflineP);
    // The avatar button asks for its picture as it is constructed, so a rebuild also sends a new
    // request.
    ui::Widget* left = new FriendAvatarButton(entry.hasAvatar, entry.avatarId, on);
    setContents(new FriendPanelItem(entry, on), left, right);
}

void FriendPanel::onActivate() {
    // Asks for the picture again; the button ignores the call for a friend who has no avatar.
    if (auto* avatar = dynamic_cast<FriendAvatarButton*>(leftPart())) avatar->requestAvatar();
}

void FriendPanel::update(const FriendEntry& entry) {
    name_ = entry.name;
    userId_ = entry.userId;
    const std::uint8_t online = entry.state == 1 ? 1 : 0;
    // With the same online state the frames and arrow stay valid, so the middle item and the right
    // button are kept and only the texts and the avatar button change.
    if (online == online_) {
        if (auto* item = dynamic_cast<FriendPanelItem*>(middlePart())) item->setTexts(entry);
        // The avatar may be another one now.
        setContents(middlePart(), new FriendAvatarButton(entry.hasAvatar, entry.avatarId, online != 0),
                    rightPart());
        return;
    }
    // Must be stored before build, which would otherwise choose the images of the old state.
    online_ = online;
    build(entry);
}

void FriendPanel::draw(graphics::Canvas& canvas) {
    if (isHidden()) return;
    const render::MapViewport* view = area().view;
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    // The shadow belongs to a tilted view only, and it is drawn first so that the balloon covers
    // it.
    if (view != nullptr && !isTopDown(*view) && cache != nullptr) {
        const os::Point shadow = balloonFrameSize(img::kNpFriendOnMapShadow);
        // The shadow box is half the balloon's width, centred on the tip: width 200 gives q = 50
        // and a box from ax - 50 to ax + 50. A balloon under 4 pixels wide gives an empty box,
        // which is skipped below.
        const std::int32_t q = width() / 4;
        const std::int32_t ax = anchorOnScreen().x + (parent() ? parent()->x() : 0);
        // The box straddles the balloon's lower edge: with the edge at row 100 and a shadow 20
        // high it covers rows 90 to 110.
        const std::int32_t bottom = y() + height();
        const os::Rect box(ax - q, bottom - shadow.y / 2, ax + q, bottom - shadow.y / 2 + shadow.y);
        if (box.width() > 0) ui::Frame::drawBox(*cache, canvas, box, img::kNpFriendOnMapShadow);
    }
    OverlayPanel::draw(canvas);
    // Reset before the lookup, so a friend who is gone or has no position reports class 0 and not
    // the class of an earlier draw.
    drawnAgeClass_ = 0;
    FriendEntry entry;
    std::int32_t kind = 0;
    if (!FriendsAccess::current().findOnMap(idA_, idB_, entry, kind) || !entry.hasPosition) return;
    // The age is worked out anew at every draw, so the badge moves on with the clock even when
    // update is not called.
    const std::int64_t age = secondsSince(FriendsAccess::current().nowSeconds(), entry.positionTime);
    drawnAgeClass_ = PositionAgeBadge::classOf(age);
    PositionAgeBadge(drawnAgeClass_).draw(canvas, bounds(), online_ != 0);
}

// --- Road event -------------------------------------------------------------------------------------

os::String RoadEventPanelItem::textOf(const RoadEventSummary& event) {
    const RoadEventAccess& events = RoadEventAccess::current();
    os::String text;
    if (event.messageOnly == 0) {
        text.append(events.typeName(event.type));
        text.appendChars(u", ");
        // An event dated in the future counts as 0 seconds old.
        const std::int64_t age = std::max<std::int64_t>(0, secondsSince(events.nowSeconds(), event.created));
        os::String words;
        // The formatter takes 32 bits: a larger age is capped at 4294967295 first, because the
        // cast alone would keep just its low bits.
        os::Units::formatDurationWords(words,
                                       static_cast<std::uint32_t>(std::min<std::int64_t>(age, 0xFFFFFFFF)),
                                       false);
        text.append(words);
        const os::String lanes = roadEventLaneText(event);
        if (!lanes.isEmpty()) {
            text.appendChars(u"\r\n");
            text.append(lanes);
        }
    }
    if (!event.comment.isEmpty()) {
        // The break goes in only after earlier text, so a message-only event starts straight with
        // its comment and no blank row.
        if (!text.isEmpty()) text.appendChars(u"\r\n");
        text.append(firstLine(event.comment));
    }
    return text;
}

RoadEventPanelItem::RoadEventPanelItem(const RoadEventSummary& event)
    : PanelTextItem(event.messageOnly ? img::kNpEventMessageBodyOnly : img::kNpEventMessageBody,
                    event.messageOnly ? img::kNpEventMessageBodyOnlyP : img::kNpEventMessageBodyP, kFont) {
    setText(textOf(event));
}

RoadEventPanel::RoadEventPanel(const BalloonArea& area, const RoadEventSummary& event)
    : OverlayPanel(area, event.position), event_(event) {
    // A message-only event keeps both sides null and so has nothing to accept or reject.
    ui::Widget* left = nullptr;
    ui::Widget* right = nullptr;
    if (event.messageOnly == 0) {
        left = makeFaceButton(img::kNpEventMessageReject, img::kNpEventMessageRejectP);
        right = makeFaceButton(img::kNpEventMessageAccept, img::kNpEventMessageAcceptP);
    }
    setContents(new RoadEventPanelItem(event), left, right);
}

// --- Dispatch vehicle ---------------------------------------------------------------------------------

VehiclePanelItem::VehiclePanelItem(const DispatchVehicle& vehicle, const os::String& id)
    : PanelTextItem(img::kNpEventMessageBody, img::kNpEventMessageBodyP, kFont) {
    // The id is always shown, and the name stands above it when there is one. For a vehicle that
    // was not found the name is empty, which leaves the id alone.
    os::String text;
    if (!vehicle.name.isEmpty()) {
        text.append(vehicle.name);
        text.appendChars(u"\r\n");
    }
    text.append(id);
    // Kept in label_, so text() reads this label and a later setText changes it rather than adding
    // a second row.
    label_ = makeLabel(text, kFont, kLines, false);
    rows().addLabel(label_);
}

VehiclePanel::VehiclePanel(const BalloonArea& area, const os::String& id)
    : OverlayPanel(area, os::Point{0, 0}), id_(id) {
    DispatchVehicle vehicle;
    // When the lookup fails the anchor stays at (0, 0) and found_ at 0; reposition tries the
    // lookup again.
    if (DispatchAccess::current().findVehicle(id, vehicle)) {
        found_ = 1;
        setAnchor(vehicle.position);
    }
    setContents(new VehiclePanelItem(vehicle, id), new PanelIconButton(6, 0, os::String()),
                makeFaceButton(img::kNpPoiBalloonArrow, img::kNpPoiBalloonArrowP));
}

void VehiclePanel::reposition(const render::MapViewport& view) {
    DispatchVehicle vehicle;
    if (!DispatchAccess::current().findVehicle(id_, vehicle)) {
        found_ = 0;
        setHidden(true);
        return;
    }
    found_ = 1;
    const bool topDown = isTopDown(view);
    const os::Point picture = balloonImageSize(topDown ? img::kDispatchBg2d : img::kDispatchBg3d);
    view.mapToScreenInt(vehicle.position.x, vehicle.position.y, vehicleOnScreen_);
    // From above, the picture is centred on the vehicle; in a tilted view it stands on it. With a
    // picture 40 high and the vehicle at row 200, the tip goes to row 180 or row 160.
    const std::int32_t lift = topDown ? picture.y / 2 : picture.y;
    // The screen row of a far vehicle may lie at the low end of the 32-bit
    // range: the tip stays there rather than wrapping round.
    const auto top =
        static_cast<std::int32_t>(std::max<std::int64_t>(std::numeric_limits<std::int32_t>::min(),
                                                         std::int64_t{vehicleOnScreen_.y} - lift));
    os::Point anchor;
    // The anchor is a map position, so the lifted screen point is turned back into map units
    // before followAnchor places the balloon.
    view.screenToMap(vehicleOnScreen_.x, top, anchor);
    setAnchor(anchor);
    followAnchor(view);
}

}  // namespace screens
