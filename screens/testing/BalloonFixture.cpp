/*
 * Lets balloons be laid out and drawn with generated pictures and logged text. The fixture fills
 * the image cache with plain nine-patches, replaces the panel text layouts with logging ones and
 * installs fakes for friends, dispatch, road events and place search; its destructor takes these
 * out again. Text drawn through the logging layouts collects in one list shared by the whole file,
 * which tests read with drawnTexts and empty with clearDrawnTexts. The fakes answer from fields
 * the test fills, and a lookup that finds nothing returns false and leaves its output alone.
 */
#include "screens/testing/BalloonFixture.h"

#include <memory>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "render/testing/ViewFixtures.h"
#include "screens/mapscreen/balloons/BalloonParts.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens::testing {

namespace {

namespace img = graphics::img;
using ui::testing::NinePatchBuilder;

std::vector<std::u16string> gDrawn;

// Fixed metrics; every text drawn goes to one log, which outlives the
// layouts (the labels own theirs, some drawers live for one draw).
class LoggingLayout final : public ui::testing::FixedTextLayout {
public:
    void drawIn(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                graphics::Color text, graphics::Color shadow, graphics::Color outline,
                const graphics::TextRange& range, std::uint32_t flags) override {
        // The base class records its draws in a list, so its length before the call marks where
        // the new entries begin.
        const std::size_t before = draws.size();
        FixedTextLayout::drawIn(pen, rect, font, text, shadow, outline, range, flags);
        log(before);
    }
    void drawOnCanvas(graphics::Canvas& canvas, const graphics::Rect& rect, graphics::Font& font,
                      graphics::Color text, graphics::Color shadow, graphics::Color outline,
                      const graphics::TextRange& range, std::uint32_t flags) override {
        const std::size_t before = draws.size();
        FixedTextLayout::drawOnCanvas(canvas, rect, font, text, shadow, outline, range, flags);
        log(before);
    }
    void drawString(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                    graphics::Color text, graphics::Color shadow, graphics::Color outline,
                    const os::String& string, std::uint32_t flags) override {
        const std::size_t before = draws.size();
        FixedTextLayout::drawString(pen, rect, font, text, shadow, outline, string, flags);
        log(before);
    }

private:
    void log(std::size_t before) {
        // Copies only what the last call added. If the layout had 2 draws and the call made a
        // third, before is 2 and just entry 2 is logged; a call that recorded nothing logs
        // nothing.
        for (std::size_t i = before; i < draws.size(); ++i) gDrawn.push_back(draws[i].text);
    }
};

// A frame of the given natural size that stretches over its middle, in a
// colour of its own so that the goldens show which picture lies where.
os::RefPtr<graphics::Bitmap> frame(std::int32_t width, std::int32_t height, graphics::Color colour,
                                   std::int32_t margin = 0) {
    // The margins lie outside the stretching middle, so they keep their size.
    const std::int32_t edge = margin > 0 ? margin : 1;
    NinePatchBuilder b(width, height, colour);
    // The size must be more than twice the edge, or no middle is left to stretch. A 12 by 8 frame
    // without a margin has an edge of 1 and stretches 10 columns and 6 rows.
    b.stretchColumns(edge, width - 2 * edge).stretchRows(edge, height - 2 * edge);
    // Without a margin no content area is set at all; with one, it is the same middle part that
    // stretches.
    if (margin > 0) b.contentColumns(margin, width - 2 * margin).contentRows(margin, height - 2 * margin);
    return b.build();
}

}  // namespace

// Ignores both arguments and hands a new layout to the caller, since nothing here keeps the
// pointer.
graphics::TextLayoutBase* recordingLayout(std::int32_t, bool) { return new LoggingLayout(); }

const std::vector<std::u16string>& drawnTexts() { return gDrawn; }

void clearDrawnTexts() { gDrawn.clear(); }

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// --- Fakes -------------------------------------------------------------------------------------------

bool FakeFriends::findOnMap(std::int32_t idA, std::int32_t idB, FriendEntry& out, std::int32_t& kind) const {
    for (const FriendEntry& e : entries) {
        // Both ids have to match, and the first such entry wins.
        if (e.idA != idA || e.idB != idB) continue;
        out = e;
        kind = kFriendEntry;
        // deviceIds changes only the reported kind; the data still comes from entries. An entry
        // (1, 2) that is also listed in deviceIds comes back as kDeviceEntry.
        for (const auto& d : deviceIds)
            if (d.first == idA && d.second == idB) kind = kDeviceEntry;
        return true;
    }
    return false;
}

bool FakeFriends::findDevice(std::int32_t idA, std::int32_t idB, FriendEntry& out) const {
    // Searches devices, a list separate from entries, so a friend marked in deviceIds is not found
    // here unless the test adds it to devices too.
    for (const FriendEntry& e : devices) {
        if (e.idA != idA || e.idB != idB) continue;
        out = e;
        return true;
    }
    return false;
}

bool FakeFriends::friendAt(const os::Point&, std::int32_t& idA, std::int32_t& idB) const {
    // The point is ignored: tapHits alone decides, so a test can tap anywhere and get the ids in
    // tapped.
    if (!tapHits) return false;
    idA = tapped.first;
    idB = tapped.second;
    return true;
}

bool FakeDispatch::findVehicle(const os::String& id, DispatchVehicle& out) const {
    for (const DispatchVehicle& v : vehicles) {
        if (!(v.id == id)) continue;
        out = v;
        return true;
    }
    return false;
}

bool FakeDispatch::vehicleAt(const os::Point&, float, os::String& id) const {
    // Any point hits the first vehicle as long as there is one; neither the position nor the float
    // matters.
    if (vehicles.empty()) return false;
    id = vehicles.front().id;
    return true;
}

bool FakeRoadEvents::cardEvent(const CursorCard&, RoadEventSummary& out) const {
    // Gives the same event for every card while hasEvent is set.
    if (!hasEvent) return false;
    out = event;
    return true;
}

os::String FakeRoadEvents::typeName(std::int32_t type) const {
    // Only type 3 is an accident; every other number reads as road works.
    return type == 3 ? os::String(u"Accident") : os::String(u"Road works");
}

// Installs itself as the online place service, so the hotel can be found just as long as this
// object lives.
FakeHotel::FakeHotel(const os::Point& point, const char16_t* name, std::uint32_t stars) : at(point) {
    poi.objectId = 77;
    poi.type = OnlinePOI::kTypeCode;
    poi.x = point.x;
    poi.y = point.y;
    poi.name = os::String(name);
    poi.stars = stars;
    OnlinePoiService::install(this);
}

FakeHotel::~FakeHotel() { OnlinePoiService::install(nullptr); }

void FakeHotel::pointsAt(const os::Point& point, std::vector<OnlinePOI>& out) {
    // The question is noted even when it finds nothing. A hit needs exactly the hotel's point,
    // with no tolerance, and is appended to what out already holds.
    asked.push_back(point);
    if (point == at) out.push_back(poi);
}

bool FakeHotel::isOnlinePoiType(std::int32_t kind, std::uint16_t code) {
    return kind == 0 && code == OnlinePOI::kTypeCode;
}

// --- Fixture -------------------------------------------------------------------------------------------

BalloonFixture::BalloonFixture() {
    auto labels = std::make_unique<render::testing::RecordingLabelLayout>();
    // The pointer is taken before ownership moves to frame_, and is valid only while frame_ keeps
    // this layout.
    labels_ = labels.get();
    frame_.setLabelLayout(std::move(labels));
    // The list outlives single tests, so texts from an earlier one are dropped before anything is
    // drawn.
    gDrawn.clear();
    PanelTextItem::setLayoutMaker(&recordingLayout);
    // The halves in two shades, so that a picture shows where the tip is.
    for (const graphics::ImageSpec* tail :
         {&img::kNpBalloonCursorL, &img::kNpFriendBalloonCursorOnlineL, &img::kNpFriendBalloonCursorOfflineL})
        cache_.add(tail->named.id, frame(kTailWidth, kTailHeight, 0xFF3060C0u));
    for (const graphics::ImageSpec* tail :
         {&img::kNpBalloonCursorR, &img::kNpFriendBalloonCursorOnlineR, &img::kNpFriendBalloonCursorOfflineR})
        cache_.add(tail->named.id, frame(kTailWidth, kTailHeight, 0xFF90C0F0u));
    // Bodies are 16 by 16 with kBodyMargin on each side as both fixed edge and content inset. The
    // offline pair below gets a grey of its own, so a picture tells it from the others.
    for (const graphics::ImageSpec* body :
         {&img::kNpEventMessageBody, &img::kNpEventMessageBodyP, &img::kNpEventMessageBodyOnly,
          &img::kNpEventMessageBodyOnlyP, &img::kNpFriendBalloonBodyOnline,
          &img::kNpFriendBalloonBodyOnlineP})
        cache_.add(body->named.id, frame(16, 16, 0xFFF0F0E0u, kBodyMargin));
    for (const graphics::ImageSpec* body :
         {&img::kNpFriendBalloonBodyOffline, &img::kNpFriendBalloonBodyOfflineP})
        cache_.add(body->named.id, frame(16, 16, 0xFFB0B0B0u, kBodyMargin));
    // The margin of 4 keeps the corners unstretched and leaves a content area of kFaceSide less 8
    // each way.
    for (const graphics::ImageSpec* face :
         {&img::kNpPoiBalloonIcon, &img::kNpPoiBalloonIconP, &img::kNpFriendBalloonIconOnline,
          &img::kNpFriendBalloonIconOnlineP, &img::kNpFriendBalloonIconOffline,
          &img::kNpFriendBalloonIconOfflineP})
        cache_.add(face->named.id, frame(kFaceSide, kFaceSide, 0xFF40A040u, 4));
    // Both reject pictures look the same under different ids, so a saved picture does not show
    // which one was drawn.
    cache_.add(img::kNpEventMessageReject.named.id, frame(kFaceSide, kFaceSide, 0xFFC03030u, 4));
    cache_.add(img::kNpEventMessageRejectP.named.id, frame(kFaceSide, kFaceSide, 0xFFC03030u, 4));
    for (const graphics::ImageSpec* arrow :
         {&img::kNpPoiBalloonArrow, &img::kNpPoiBalloonArrowP, &img::kNpFriendBalloonArrowOnline,
          &img::kNpFriendBalloonArrowOnlineP, &img::kNpFriendBalloonArrowOffline,
          &img::kNpFriendBalloonArrowOfflineP, &img::kNpEventMessageAccept, &img::kNpEventMessageAcceptP})
        cache_.add(arrow->named.id, frame(kArrowWidth, kFaceSide, 0xFFE08020u, 4));
    // Icons, badges and stars have a fixed size and no stretch area, unlike the frames above.
    for (const graphics::ImageSpec* icon :
         {&img::kPoiUnknown, &img::kPoiBuilding, &img::kPoiCrossroad, &img::kDispatchCar,
          &img::kNpAvatarNoOnlineSmall, &img::kNpAvatarNoOfflineSmall})
        cache_.add(icon->named.id, NinePatchBuilder(10, 10, 0xFF802080u).build());
    for (const graphics::ImageSpec* badge :
         {&img::kPmFriendsPositionAgeOld, &img::kPmFriendsPositionAgeOlder, &img::kPmFriendsPositionAgeOldest,
          &img::kPmFriendsPositionAgeGray})
        cache_.add(badge->named.id, NinePatchBuilder(10, 10, 0xFFFFFF00u).build());
    // The alpha of 0x80 makes the shadow half transparent, so what lies below it still shows in a
    // picture.
    cache_.add(img::kNpFriendOnMapShadow.named.id, frame(12, 8, 0x80000000u));
    cache_.add(img::kDispatchBg2d.named.id, NinePatchBuilder(18, 18).build());
    cache_.add(img::kDispatchBg3d.named.id, NinePatchBuilder(18, 38).build());
    for (const graphics::ImageSpec* stars :
         {&img::kDsRatingStars0, &img::kDsRatingStars1, &img::kDsRatingStars2, &img::kDsRatingStars3,
          &img::kDsRatingStars4, &img::kDsRatingStars5})
        cache_.add(stars->named.id, NinePatchBuilder(48, 8, 0xFFFFC000u).build());
    graphics::testing::FakeSkin& skin = skin_.skin();
    // Ids 7, 8 and 21 share font 10, so a request for one of them gets a font and there is no
    // difference between their texts.
    for (std::int32_t id : {7, 8, 21}) skin.setFont(id, skin.getFont(10, 0, 0, 0));

    view_ = render::testing::calibratedView();
    const os::Point size{320, 240};
    view_.setScreenRect(size, 0);
    // Read after the screen size has been set, so that it belongs to the 320 by 240 view the tests
    // use.
    centre_ = view_.center;
    // The area points to view_ instead of copying it: later changes to the view show through, and
    // the area must not outlive the fixture.
    area_ = BalloonArea{size.x, size.y, &view_};
    // These slots point to members of the fixture, so only one fixture can be in use at a time.
    FriendsAccess::install(&friends_);
    DispatchAccess::install(&dispatch_);
    RoadEventAccess::install(&events_);
    PlaceSearch::install(&details_);
}

BalloonFixture::~BalloonFixture() {
    // The slots are emptied in the destructor's body, which runs before the fakes they point to
    // are destroyed.
    FriendsAccess::install(nullptr);
    DispatchAccess::install(nullptr);
    RoadEventAccess::install(nullptr);
    PlaceSearch::install(nullptr);
    PanelTextItem::setLayoutMaker(nullptr);
    gDrawn.clear();
}

}  // namespace screens::testing
