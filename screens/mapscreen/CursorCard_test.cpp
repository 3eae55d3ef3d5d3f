// The cursor card against a map and an online service of the test's making:
// how far it looks, which objects become cards and in what order, the
// building that takes its address from an address point inside it, the
// online hotels, the bare point, the route point of "Go!", the map's error
// and the room it gives back when memory runs short (from any thread).
#include "screens/mapscreen/CursorCard.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/geometry/MapUnits.h"
#include "base/memory/MemoryPressure.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "render/testing/ViewFixtures.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/testing/NinePatchBuilder.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

constexpr std::uint16_t kBuildingType = 0x1300;
constexpr std::uint16_t kShopType = 0x2e00;

// An object of the test's map, dy metres north of the cursor.
map::ObjectInfo object(const char16_t* name, float dy, std::int32_t id, std::uint16_t type = kShopType) {
    map::ObjectInfo info;
    info.kind = 0;
    info.typeCode = type;
    info.name = os::String(name);
    info.position = render::testing::calibratedView().center;
    info.position.y += os::geo::metresToUnits(dy);
    info.objectRef[2] = id;
    info.objectRef[3] = 1;
    return info;
}

class FakeList final : public ObjectList {
public:
    FakeList(std::vector<map::ObjectInfo> objects, std::vector<std::uint32_t>& flags,
             std::map<std::int32_t, os::StringMap> attributes)
        : objects_(std::move(objects)), flags_(flags), attributes_(std::move(attributes)) {}
    std::uint32_t count() override { return static_cast<std::uint32_t>(objects_.size()); }
    bool read(std::uint32_t index, map::ObjectInfo& out, std::uint32_t fieldFlags) override {
        flags_.push_back(fieldFlags);
        if (index >= objects_.size() || objects_[index].objectRef[2] < 0) return false;
        out = objects_[index];
        return true;
    }
    void setReference(const os::Point& point) override { reference = point; }
    std::unique_ptr<os::StringMap> attributes(const map::ObjectInfo& object) override {
        auto found = attributes_.find(object.objectRef[2]);
        if (found == attributes_.end()) return nullptr;
        return std::make_unique<os::StringMap>(found->second);
    }
    os::Point reference{0, 0};

private:
    std::vector<map::ObjectInfo> objects_;
    std::vector<std::uint32_t>& flags_;
    std::map<std::int32_t, os::StringMap> attributes_;
};

// The map: what lies within 100 m and within 500 m of the cursor.
class FakeMap final : public CardMapQueries, public CursorMapAccess {
public:
    bool hasMap() override { return open; }
    std::unique_ptr<ObjectList> objectsNear(const NearQuery& query) override {
        radii.push_back(query.radius);
        levels.push_back(query.lowLevel * 1000 + query.highLevel);
        if (fails) throw os::Exception(u"bad block");
        const std::vector<map::ObjectInfo>& objects = query.radius <= 100.0f ? near : far;
        if (objects.empty()) return nullptr;
        return std::make_unique<FakeList>(objects, readFlags, attributes);
    }
    void nearestObjects(const os::Point&, map::ObjectTypeSet&, std::uint32_t,
                        std::vector<map::ObjectInfo>&) override {}
    std::uint32_t mapCodeAt(const os::Point&) override { return mapCode; }

    bool outline(const ObjectCard& card, std::vector<os::Point>& points,
                 std::vector<std::uint32_t>& rings) override {
        if (card.objectRef[2] != outlineOf) return false;
        points = outlinePoints;
        rings = {static_cast<std::uint32_t>(outlinePoints.size())};
        return true;
    }
    bool snapToRoad(const os::Point& point, std::int32_t level, os::Point& out,
                    std::int32_t& flags) override {
        snapLevels.push_back(level);
        if (!road) return false;
        out = os::Point{point.x + 7, point.y - 3};
        flags = 0x55;
        return true;
    }
    os::String mapFileName() override { return os::String(u"Town.map"); }

    bool open = true;
    bool fails = false;
    bool road = true;
    std::uint32_t mapCode = 0;
    std::vector<map::ObjectInfo> near;
    std::vector<map::ObjectInfo> far;
    std::map<std::int32_t, os::StringMap> attributes;
    std::vector<float> radii;
    std::vector<std::uint32_t> levels;
    std::vector<std::uint32_t> readFlags;
    std::vector<std::int32_t> snapLevels;
    std::int32_t outlineOf = -1;
    std::vector<os::Point> outlinePoints;
};

class FakeOnline final : public OnlinePoiService {
public:
    void pointsAt(const os::Point&, std::vector<OnlinePOI>&) override {}
    void pointsIn(const os::Rect& rect, std::vector<OnlinePOI>& out) override {
        boxes.push_back(rect);
        out.insert(out.end(), points.begin(), points.end());
    }
    bool isOnlinePoiType(std::int32_t, std::uint16_t code) override { return code == OnlinePOI::kTypeCode; }
    void addTypes(map::ObjectTypeSet& out) override { out.add(0, OnlinePOI::kTypeCode, 0); }
    std::vector<OnlinePOI> points;
    std::vector<os::Rect> boxes;
};

class FakeTypes final : public ObjectTypeTexts {
public:
    os::String typeName(std::int32_t, std::uint16_t, bool, std::uint32_t) override { return os::String(); }
    bool isBuildingType(std::uint16_t code) override { return code == kBuildingType; }
};

class FakeWaypoint final : public CardWaypoint {
public:
    explicit FakeWaypoint(os::Point at) : at_(at) {}
    os::String displayName() const override { return os::String(u"Camp"); }
    os::String description() const override { return os::String(); }
    os::Point position() const override { return at_; }
    std::uint8_t typeByte() const override { return 0; }
    std::uint8_t secondTypeByte() const override { return 0; }

private:
    os::Point at_;
};

class FakeWaypoints final : public CursorWaypoints {
public:
    void waypoints(std::vector<const CardWaypoint*>& out) override { out = list; }
    bool isRemoved(const CardWaypoint& w) override { return &w == removed; }
    std::vector<const CardWaypoint*> list;
    const CardWaypoint* removed = nullptr;
};

std::string u8(const os::String& text) { return os::toUtf8String(text); }

bool holds(const os::String& text, const char16_t* part) { return text.findString(os::String(part)) >= 0; }

std::vector<std::string> names(const std::vector<ObjectCard>& cards) {
    std::vector<std::string> out;
    for (const ObjectCard& card : cards) out.push_back(u8(card.name));
    return out;
}

class CursorCardTest : public testing::PageFixture {
protected:
    CursorCardTest() {
        CardMapQueries::install(&map_);
        CursorMapAccess::install(&map_);
        OnlinePoiService::install(&online_);
        ObjectTypeTexts::install(&types_);
        CursorWaypoints::install(&waypoints_);
    }
    ~CursorCardTest() override {
        CardMapQueries::install(nullptr);
        CursorMapAccess::install(nullptr);
        OnlinePoiService::install(nullptr);
        ObjectTypeTexts::install(nullptr);
        CursorWaypoints::install(nullptr);
    }
    // The card at the view's centre.
    void place(CursorCard& card, const ObjectCard* picked = nullptr) {
        card.set(view_.center, view_, picked);
        card.setRadius(20.0f);
    }

    render::MapViewport view_ = render::testing::calibratedView();
    FakeMap map_;
    FakeOnline online_;
    FakeTypes types_;
    FakeWaypoints waypoints_;
};

// The first query stops at the tenth distinct named object within 100 m;
// unnamed, unreadable and repeated objects do not count, and without ten the
// card looks again within 500 m, whose objects become the cards.  Every
// object is read with the same field flags, at the view's level.
TEST_F(CursorCardTest, TenDistinctNamedObjectsWithin100MetresStopTheQueryElse500Metres) {
    struct Case {
        const char* name;
        std::int32_t distinctNamed;
        bool withNoise;  // an unnamed, an unreadable and a repeated object first
        std::vector<float> radii;
    };
    for (const Case& c :
         {Case{"ten named", 10, false, {100.0f}}, Case{"ten among noise", 10, true, {100.0f}},
          Case{"nine and noise", 9, true, {100.0f, 500.0f}}, Case{"none", 0, false, {100.0f, 500.0f}}}) {
        SCOPED_TRACE(c.name);
        map_ = FakeMap();
        if (c.withNoise) {
            map_.near.push_back(object(u"", 1.0f, 900));
            map::ObjectInfo unreadable = object(u"Broken", 2.0f, -1);
            map_.near.push_back(unreadable);
            map_.near.push_back(object(u"Bakery 0", 3.0f, 100));
        }
        for (std::int32_t i = 0; i < c.distinctNamed; ++i) {
            const os::String name = os::String::format(u"Bakery %d", i);
            map_.near.push_back(object(name.c_str(), 3.0f + static_cast<float>(i), 100 + i));
        }
        map_.far = {object(u"Far Mill", 300.0f, 500), object(u"Far Farm", 400.0f, 501)};
        CursorCard card;
        place(card);
        const std::vector<ObjectCard>& cards = card.cards();
        EXPECT_EQ(map_.radii, c.radii);
        for (std::uint32_t flags : map_.readFlags) {
            EXPECT_EQ(flags, CursorCard::kFieldFlags);
        }
        EXPECT_EQ(map_.levels.front(), static_cast<std::uint32_t>(view_.scaleLevel()) * 1001);
        if (c.radii.size() == 2) {
            EXPECT_EQ(names(cards), (std::vector<std::string>{"Far Mill", "Far Farm"}));
        } else {
            ASSERT_EQ(cards.size(), CursorCard::kMaxCards);
            EXPECT_EQ(u8(cards.front().name), "Bakery 0");
        }
        // The online points are asked for within the radius used.
        ASSERT_EQ(online_.boxes.size(), 1u);
        const std::int32_t half = os::geo::metresToUnits(c.radii.back());
        EXPECT_EQ(online_.boxes[0].y1 - view_.center.y, half);
        EXPECT_GT(online_.boxes[0].x1 - view_.center.x, half) << "wider by the latitude";
        online_.boxes.clear();
    }
}

// The card list keeps ten cards, nearest first; after the first it sorts
// only a list of more than three (a short one keeps the order the nearest-
// first pass left).
TEST_F(CursorCardTest, KeepsTenAndSortsOnlyListsOfMoreThanThree) {
    struct Case {
        std::vector<float> metres;  // as the map hands them out
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{30, 20, 10}, {"m10", "m30", "m20"}},
        {{40, 30, 20, 10}, {"m10", "m20", "m30", "m40"}},
        {{120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10},
         {"m10", "m20", "m30", "m40", "m50", "m60", "m70", "m80", "m90", "m100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres.size());
        map_ = FakeMap();
        std::int32_t id = 1;
        for (float m : c.metres) {
            const os::String name = os::String::format(u"m%d", static_cast<int>(m));
            map_.far.push_back(object(name.c_str(), m, id++));
        }
        CursorCard card;
        place(card);
        EXPECT_EQ(names(card.cards()), c.expected);
    }
}

TEST_F(CursorCardTest, EmptyGroundGivesOneBarePointCard) {
    struct Case {
        const char* name;
        bool open;
        bool unnamedOnly;
    };
    for (const Case& c : {Case{"nothing near", true, false}, Case{"no map", false, false},
                          Case{"only unnamed objects", true, true}}) {
        SCOPED_TRACE(c.name);
        map_ = FakeMap();
        map_.open = c.open;
        if (c.unnamedOnly) map_.far = {object(u"", 10.0f, 1), object(u"", 20.0f, 2)};
        CursorCard card;
        place(card);
        const std::vector<ObjectCard>& cards = card.cards();
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].source, kCardBarePoint);
        EXPECT_EQ(cards[0].kind, 0);
        EXPECT_EQ(cards[0].typeCode, ObjectCard::kNoType);
        EXPECT_EQ(cards[0].position, view_.center);
        EXPECT_EQ(cards[0].routePoint, nullptr);
        EXPECT_FALSE(card.isEmpty());
    }
}

// A building without name or address that holds an address point inside
// its outline takes the address, and the address point's card goes; one
// outside the outline stays an address card of its own.
TEST_F(CursorCardTest, ABuildingTakesTheAddressOfTheAddressPointInsideIt) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        map_ = FakeMap();
        map::ObjectInfo building = object(u"", 0.0f, 7, kBuildingType);
        building.kind = 2;
        map::ObjectInfo address = object(u"", inside ? 5.0f : 40.0f, 8, ObjectCard::kAddressPointType);
        address.street = os::String(u"Mill Lane");
        address.houseNumber = os::String(u"12");
        address.place = os::String(u"Town");
        address.address = os::String(u"Shire");
        map_.far = {building, address, object(u"Kiosk", 60.0f, 9)};
        map_.outlineOf = 7;
        const os::Point c = view_.center;
        const std::int32_t r = os::geo::metresToUnits(20.0f);
        map_.outlinePoints = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
        CursorCard card;
        place(card);
        const std::vector<ObjectCard>& cards = card.cards();
        if (inside) {
            ASSERT_EQ(cards.size(), 2u);
            EXPECT_EQ(cards[0].typeCode, kBuildingType);
            EXPECT_EQ(u8(cards[0].street), "Mill Lane");
            EXPECT_EQ(u8(cards[0].houseNumber), "12");
            EXPECT_EQ(u8(cards[0].place), "Town");
            EXPECT_EQ(u8(cards[0].address), "Shire");
            EXPECT_TRUE(holds(cards[0].addressLine.text(), u"Mill Lane"));
            EXPECT_EQ(u8(cards[1].name), "Kiosk");
        } else {
            // The nameless building goes; the address point is named by its
            // house number.
            ASSERT_EQ(cards.size(), 2u);
            EXPECT_EQ(cards[0].source, kCardAddress);
            EXPECT_EQ(u8(cards[0].name), "12");
        }
    }
}

// An online hotel with the id of a card listed already only moves that
// card's distance; one of the same name and type beside a map object merges
// into it; any other joins the list.
TEST_F(CursorCardTest, OnlineHotelsUpdateMergeOrJoinTheCards) {
    map::ObjectInfo listed = object(u"Grand", 10.0f, 31, OnlinePOI::kTypeCode);
    os::StringMap ids;
    ids.set(CardAttributeKeys::objectId(), os::String(u"77"));
    map_.attributes[31] = ids;
    map::ObjectInfo lodge = object(u"Lodge", 30.0f, 32, OnlinePOI::kTypeCode);
    map_.far = {listed, lodge};

    auto hotel = [&](std::uint32_t id, const char16_t* name, float dy) {
        OnlinePOI poi;
        poi.objectId = id;
        poi.name = os::String(name);
        poi.x = view_.center.x;
        poi.y = view_.center.y + os::geo::metresToUnits(dy);
        poi.description = os::String(u"Breakfast included");
        return poi;
    };
    online_.points = {hotel(77, u"Grand Hotel", 90.0f), hotel(80, u"lodge", 32.0f),
                      hotel(81, u"Hostel", 200.0f)};
    CursorCard card;
    place(card);
    const std::vector<ObjectCard>& cards = card.cards();
    ASSERT_EQ(names(cards), (std::vector<std::string>{"Lodge", "Grand", "Hostel"}));
    // The Grand keeps its own name and place; only its distance moved to
    // the hotel's 90 m.
    EXPECT_EQ(cards[1].position, listed.position);
    const std::int64_t d90 = os::geo::metresToUnits(90.0f);
    EXPECT_EQ(cards[1].squaredDistance, d90 * d90);
    std::uint32_t id = 0;
    EXPECT_TRUE(ObjectCard::objectId(cards[0], id));
    EXPECT_EQ(id, 80u) << "the lodge took the online point's details";
    EXPECT_TRUE(ObjectCard::objectId(cards[2], id));
    EXPECT_EQ(id, 81u);
}

// A picked card shows at once, without a query; setting the same point
// again changes nothing; moving the point starts over.
TEST_F(CursorCardTest, APickedCardShowsWithoutAQueryAndTheSamePointChangesNothing) {
    map_.far = {object(u"Mill", 50.0f, 3)};
    ObjectCard picked;
    picked.name = os::String(u"Picked Pub");
    picked.typeCode = kShopType;
    picked.position = view_.center;
    CursorCard card;
    place(card, &picked);
    const ObjectCard* first = card.firstCard();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(u8(first->name), "Picked Pub");
    EXPECT_TRUE(first->chosen());
    EXPECT_TRUE(map_.radii.empty()) << "no query for a picked card";
    os::String text;
    card.text(text);
    EXPECT_TRUE(holds(text, u"Picked Pub"));

    // The list, when asked for, keeps the picked card first.
    EXPECT_EQ(names(card.cards()), (std::vector<std::string>{"Picked Pub", "Mill"}));
    const std::size_t queries = map_.radii.size();
    place(card);
    place(card, &card.cards().front());
    EXPECT_TRUE(card.built()) << "the same point and the same first card change nothing";
    EXPECT_EQ(card.cards().size(), 2u);
    EXPECT_EQ(map_.radii.size(), queries);

    // The list's own first card, picked again elsewhere, survives the
    // clearing of the list.
    card.set(os::Point{view_.center.x + 500, view_.center.y}, view_, card.firstCard());
    ASSERT_NE(card.firstCard(), nullptr);
    EXPECT_EQ(u8(card.firstCard()->name), "Picked Pub");

    card.set(os::Point{view_.center.x + 1000, view_.center.y}, view_, nullptr);
    EXPECT_FALSE(card.built());
    EXPECT_EQ(names(card.cards()), (std::vector<std::string>{"Mill"}));
    card.setHidden(true);
    EXPECT_TRUE(card.hidden());
    EXPECT_FALSE(card.built());
}

// "Go!" turns the cursor into a route target: named by the picked card's
// address (or its name, else what the map says, else the coordinates),
// moved onto the road once, and shaped like the card.
TEST_F(CursorCardTest, TheRoutePointOfGoIsNamedAndOnTheRoad) {
    ObjectCard picked;
    picked.name = os::String(u"Town Hall");
    picked.street = os::String(u"Market Street");
    picked.houseNumber = os::String(u"1");
    picked.typeCode = kBuildingType;
    picked.level = 9;
    picked.shape = std::make_shared<const ObjectCard::Shape>(ObjectCard::Shape{{1, 2}, {3, 4}});
    CursorCard card;
    place(card, &picked);
    const os::Point tapped = card.point();
    const app::RoutePlanPoint& target = card.routePoint(view_);
    EXPECT_TRUE(holds(target.name, u"Market Street")) << u8(target.name);
    EXPECT_EQ(target.type, 9);
    EXPECT_EQ(target.tag, static_cast<std::int16_t>(kBuildingType));
    EXPECT_EQ(target.position(), (os::Point{tapped.x + 7, tapped.y - 3}));
    EXPECT_EQ(target.flags, 0x55);
    ASSERT_EQ(target.candidates.size(), 2u);
    EXPECT_EQ(target.candidates[1], (os::Point{3, 4}));
    EXPECT_TRUE(card.snapped());
    card.routePoint(view_);
    EXPECT_EQ(map_.snapLevels.size(), 1u) << "snapped once";

    // Beyond the snapping levels the point stays where it was tapped.
    render::MapViewport coarse = view_;
    coarse.setScale(render::testing::kScreen, render::testing::FixedUnits(), nullptr, 9.0f);
    ASSERT_TRUE(render::MapViewport::isCoarseLevel(static_cast<std::uint32_t>(coarse.scaleLevel())));
    CursorCard far;
    far.set(view_.center, coarse, &picked);
    const app::RoutePlanPoint& unsnapped = far.routePoint(coarse);
    EXPECT_EQ(unsnapped.position(), view_.center);
    EXPECT_EQ(unsnapped.flags, 0);
    EXPECT_TRUE(far.snapped());
    EXPECT_EQ(map_.snapLevels.size(), 1u) << "the map is not asked";

    // Without a picked card the map names the point at the main view's
    // level, with the type of what it named.
    {
        const render::MapViewport mainBefore = render::MapViewport::main();
        render::MapViewport::main() = view_;
        map_.near = {object(u"Clock Tower", 3.0f, 40)};
        CursorCard named;
        place(named);
        const app::RoutePlanPoint& point = named.routePoint(view_);
        render::MapViewport::main() = mainBefore;
        map_.near.clear();
        EXPECT_TRUE(holds(point.name, u"Clock Tower")) << u8(point.name);
        EXPECT_EQ(point.tag, static_cast<std::int16_t>(kShopType));
        EXPECT_EQ(point.type, view_.scaleLevel());
    }

    // A point without a picked card, nothing named near and no road: its
    // coordinates, or nothing where the map hides them.
    for (const std::uint32_t code : {0u, 1u}) {
        map_.road = false;
        map_.mapCode = code;
        CursorCard bare;
        place(bare);
        const app::RoutePlanPoint& point = bare.routePoint(view_);
        EXPECT_EQ(point.name.isEmpty(), code == 1u) << u8(point.name);
        EXPECT_EQ(point.tag, -1);
        EXPECT_EQ(point.type, 0);
        EXPECT_EQ(point.flags, 0);
        EXPECT_EQ(point.position(), view_.center);
    }
}

// A map that throws while it is asked shows its error with the map's file
// name, and the card is built from the online points alone.
TEST_F(CursorCardTest, AFailingMapShowsItsErrorAndLeavesTheOnlinePoints) {
    map_.fails = true;
    OnlinePOI poi;
    poi.objectId = 5;
    poi.name = os::String(u"Inn");
    poi.x = view_.center.x;
    poi.y = view_.center.y;
    online_.points = {poi};
    CursorCard card;
    place(card);
    EXPECT_EQ(names(card.cards()), (std::vector<std::string>{"Inn"}));
    ASSERT_EQ(platform_.boxes.size(), 1u);
    EXPECT_EQ(u8(os::String(platform_.boxes[0].second.c_str())),
              "Internal error while rendering map (the file is probably damaged):\nTown.map");

    online_.points.clear();
    CursorCard bare;
    bare.set(os::Point{view_.center.x + 5, view_.center.y}, view_, nullptr);
    ASSERT_EQ(bare.cards().size(), 1u);
    EXPECT_EQ(bare.cards()[0].source, kCardBarePoint);
}

TEST_F(CursorCardTest, TheNearestWaypointNeedsShowWaypointsUnlessItWasPicked) {
    settings::Settings& s = settings::Settings::instance();
    // Without a skin the tap radius is a single unit: only a waypoint right
    // at the point is near.
    const FakeWaypoint near(view_.center);
    const FakeWaypoint gone(view_.center);
    const FakeWaypoint far(os::Point{view_.center.x, view_.center.y + 100000});
    waypoints_.list = {&far, &gone, &near};
    waypoints_.removed = &gone;

    CursorCard card;
    place(card);
    ASSERT_EQ(card.tapRadiusSquared(), 1);
    s.ShowWaypoints.set(false);
    EXPECT_EQ(card.nearestWaypoint(), nullptr);
    s.ShowWaypoints.set(true);
    EXPECT_EQ(card.nearestWaypoint(), &near);

    s.ShowWaypoints.set(false);
    ObjectCard picked;
    picked.source = kCardWaypoint;
    picked.routePoint = &far;
    CursorCard onWaypoint;
    place(onWaypoint, &picked);
    EXPECT_EQ(onWaypoint.nearestWaypoint(), &far);
}

TEST_F(CursorCardTest, RoadEventsAreLookedUpOnlyWhileEventsAreOn) {
    struct Events final : CursorRoadEvents {
        bool eventAt(const os::Point& at, os::String& text) override {
            asked.push_back(at);
            text = os::String(u"Road works");
            return true;
        }
        std::vector<os::Point> asked;
    } events;
    CursorRoadEvents::install(&events);
    settings::Settings& s = settings::Settings::instance();
    CursorCard card;
    place(card);
    s.EnableEvents.set(false);
    card.lookUpRoadEvent();
    EXPECT_FALSE(card.roadEventFound());
    EXPECT_TRUE(events.asked.empty());
    s.EnableEvents.set(true);
    card.lookUpRoadEvent();
    EXPECT_TRUE(card.roadEventLookedUp());
    EXPECT_TRUE(card.roadEventFound());
    EXPECT_EQ(u8(card.roadEventText()), "Road works");
    EXPECT_EQ(events.asked, (std::vector<os::Point>{view_.center}));
    // Hiding the card forgets the event.
    card.setHidden(true);
    EXPECT_FALSE(card.roadEventFound());
    EXPECT_FALSE(card.roadEventLookedUp());
    CursorRoadEvents::install(nullptr);
}

// releaseMemory(-1) always shrinks the list to its size; a request larger
// than the spare room gives nothing back.
TEST_F(CursorCardTest, ReleaseMemoryGivesBackTheSpareRoom) {
    std::vector<map::ObjectInfo> five;
    for (std::int32_t i = 0; i < 5; ++i) {
        const os::String name = os::String::format(u"Stall %d", i);
        five.push_back(object(name.c_str(), 10.0f + static_cast<float>(i), i + 1));
    }
    map_.far = five;
    CursorCard card;
    place(card);
    // Five cards in room for eight: three cards' room is spare.
    ASSERT_EQ(card.cards().size(), 5u);
    const auto three = static_cast<std::uint32_t>(3 * sizeof(ObjectCard));
    EXPECT_EQ(card.releaseMemory(three + 1), 0u) << "more than the spare room was asked";
    EXPECT_EQ(card.releaseMemory(three), three);
    EXPECT_EQ(card.releaseMemory(os::MemoryPressure::Everything), 0u) << "nothing spare any more";
    EXPECT_EQ(card.cards().size(), 5u) << "the cards stay";

    // Six cards in room for ten: -1 takes the four cards' room whatever it is.
    map_.far.push_back(object(u"Stall 5", 30.0f, 6));
    card.clear();
    card.cards();
    EXPECT_EQ(card.releaseMemory(os::MemoryPressure::Everything),
              static_cast<std::uint32_t>(4 * sizeof(ObjectCard)));
    card.setHidden(true);
    EXPECT_EQ(card.releaseMemory(os::MemoryPressure::Everything),
              static_cast<std::uint32_t>(6 * sizeof(ObjectCard)))
        << "an empty list frees its storage";
}

// The allocator's release reaches the card from another thread through the
// memory-pressure registry, which takes the card list's lock; while the
// application thread holds it, the release passes the card by.
TEST_F(CursorCardTest, TheRegistryReleasesTheListUnderItsLockFromAnyThread) {
    std::vector<map::ObjectInfo> many;
    for (std::int32_t i = 0; i < 9; ++i) {
        const os::String name = os::String::format(u"Shop %d", i);
        many.push_back(object(name.c_str(), 10.0f + static_cast<float>(i), i + 1));
    }
    map_.far = many;
    CursorCard card;
    place(card);
    // Nine cards in room for sixteen.
    ASSERT_EQ(card.cards().size(), 9u);

    auto releaseElsewhere = [] {
        std::thread other([] { os::MemoryPressure::instance().release(os::MemoryPressure::Everything); });
        other.join();
    };
    const auto seven = static_cast<std::uint32_t>(7 * sizeof(ObjectCard));
    {
        os::MutexLock held(card.listLock());
        releaseElsewhere();
        // The card was passed by: its spare room is still there to give.
        EXPECT_EQ(card.releaseMemory(os::MemoryPressure::Everything), seven);
    }
    card.clear();
    card.cards();
    releaseElsewhere();
    EXPECT_EQ(card.releaseMemory(os::MemoryPressure::Everything), 0u) << "the other thread took it";
    EXPECT_EQ(card.cards().size(), 9u);
}

TEST_F(CursorCardTest, TheMarkerIsCentredOnThePointOnlyWhileItIsInView) {
    cache_.add(graphics::img::kMbContext.named.id, ui::testing::NinePatchBuilder(18, 10).build());
    CursorCard card;
    place(card);
    ui::testing::RecordingCanvas canvas;
    card.drawMarker(canvas, view_, 3, -4);
    os::Point screen;
    view_.mapToScreenInt(view_.center.x, view_.center.y, screen);
    const std::vector<ui::testing::RecordingCanvas::Call> images = canvas.callsOf("image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ((images[0].rect.x0 + images[0].rect.x1) / 2, screen.x + 3);
    EXPECT_EQ((images[0].rect.y0 + images[0].rect.y1) / 2, screen.y - 4);
    EXPECT_GT(images[0].rect.x1 - images[0].rect.x0, 0);
    EXPECT_EQ(images[0].extra, 255u);

    CursorCard away;
    away.set(os::Point{view_.center.x + 0x1000000, view_.center.y}, view_, nullptr);
    away.drawMarker(canvas, view_, 0, 0);
    EXPECT_EQ(canvas.callsOf("image").size(), 1u);
}

// The default skin's marker over a blank page, for a look: it covers the
// point and nothing far from it.
class CursorMarkerLook : public skin::testing::DefaultSkinLook {
protected:
    CursorMarkerLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 480, 272) {}
};

TEST_F(CursorMarkerLook, TheDefaultSkinsMarkerSitsOnThePoint) {
    constexpr graphics::Color kBlank = 0xFFFFFFFFu;
    graphics::Painter page(graphics::Argb32, 480, 272);
    page.fillRect({0, 0, 480, 272}, kBlank);
    const render::MapViewport view = render::testing::calibratedView();
    CursorCard card;
    card.set(view.center, view, nullptr);
    card.drawMarkerOnPainter(page, view, 0, 0);
    graphics::testing::saveForLooking(page, "cursor_marker");
    os::Point at;
    view.mapToScreenInt(view.center.x, view.center.y, at);
    EXPECT_GT(pixelsOtherThan(page, {at.x - 2, at.y - 2, at.x + 3, at.y + 3}, kBlank), 0);
    EXPECT_EQ(pixelsOtherThan(page, {0, 0, 480, 40}, kBlank), 0);
}

}  // namespace
}  // namespace screens
