// The record that describes one thing on the map for the cursor card, the
// balloons, the point-of-interest details and the lists of found objects:
// a map object, an address, a waypoint, a bare point or an online point of
// interest (a hotel of the booking service).  Cards are filled from the
// map's object records or from online points, carry a second line (their
// description) and named extra values, take the details of an online point
// into a map object's card, and can find the object behind them again.
//
// Vectors of cards hold them by value; copies share the shape.
//
// Application thread only (they read the settings and the current map).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"

namespace map {
struct ObjectInfo;
class ObjectTypeSet;
}  // namespace map

namespace screens {

class CardWaypoint;
class LabelObject;
class SearchAreas;
struct OnlinePOI;

// What a card stands for.
enum CardSource : std::int32_t {
    kCardMapObject = 0,
    kCardSearchItem6 = 1,
    kCardAddress = 2,
    kCardSearchItem8 = 3,
    kCardWaypoint = 4,
    kCardBarePoint = 5,
};

// The keys of the named extra values, all held as text.
struct CardAttributeKeys {
    // Unsigned decimal id of the online object.
    static const os::String& objectId();
    static const os::String& bookingUrl();
    // Unsigned decimal 0 to 5.
    static const os::String& starsRating();
    // A decimal number.
    static const os::String& reviewRating();
    // Unsigned decimal count of reviews.
    static const os::String& reviewVoices();
    static const os::String& onlineDescription();
};

class ObjectCard {
public:
    // flags bits.
    static constexpr std::uint8_t kChosen = 0x01;
    static constexpr std::uint8_t kMarine = 0x02;
    static constexpr std::uint8_t kMapCodeKnown = 0x04;

    static constexpr std::uint16_t kNoType = 0xFFFF;
    static constexpr std::uint16_t kAddressPointType = 0x2800;

    using Shape = std::vector<os::Point>;

    ObjectCard() = default;
    // Copies share the shape.
    ObjectCard(const ObjectCard&) = default;
    ObjectCard& operator=(const ObjectCard&) = default;
    static void swap(ObjectCard& a, ObjectCard& b);

    // --- fields -------------------------------------------------------------------------
    // 0 point, 1 line, 2 area, 3 (counted as 2 by the type sets).
    std::int32_t kind = 0;
    // Low 16 bits: the type code.
    std::uint32_t type = kNoType;
    std::int32_t source = kCardMapObject;
    // Squared distance from the cursor point (the cursor card sets it).
    std::int64_t distance = 0;
    os::Point position{0, 0};
    std::int32_t objectData[4] = {0, 0, 0, 0};
    os::String provider;
    os::String name;
    os::String region;
    os::String street;
    os::String house;
    os::String city;
    std::uint8_t flags = 0;
    map::ComposedText description;
    std::uint32_t mapCode = 0;
    os::StringMap attributes;
    // The waypoint list owns it; null unless a waypoint card.
    const CardWaypoint* waypoint = nullptr;
    std::shared_ptr<const Shape> shape;
    std::int32_t detail = 0;
    std::uint8_t scaleByte = 0;

    std::uint16_t typeCode() const { return static_cast<std::uint16_t>(type & 0xFFFF); }
    bool marine() const { return (flags & kMarine) != 0; }
    bool chosen() const { return (flags & kChosen) != 0; }

    // --- filling ------------------------------------------------------------------------
    static void fillFromObject(ObjectCard& card, const map::ObjectInfo& object, std::int32_t source);
    // The card's second line from its name and address parts: the name,
    // unless it is the house or the street or the region begins with it
    // followed at once by ','; then the street-and-house pair on a line of
    // its own.
    static void composeDescription(const os::String& name, const os::String& region, const os::String& street,
                                   const os::String& house, map::ComposedText& description);
    static bool isAddressPoint(const ObjectCard& card);
    static bool isStreet(const ObjectCard& card);
    // An address of source 2, or an area (kinds 2, 3) of a building type.
    static bool isAddressLike(const ObjectCard& card);

    // --- named extra values -------------------------------------------------------------
    // Each reads false unless the value is there, not empty and wholly a
    // number of its form.
    static bool objectId(const ObjectCard& card, std::uint32_t& out);
    // As objectId, and at most 5.
    static bool stars(const ObjectCard& card, std::uint32_t& out);
    static bool bookingUrl(const ObjectCard& card, os::String& out);
    static bool onlineDescription(const ObjectCard& card, os::String& out);
    // Both the rating and the count.
    static bool review(const ObjectCard& card, float& rating, std::uint32_t& count);
    static void setObjectId(ObjectCard& card, std::uint32_t id);
    static void setStars(ObjectCard& card, std::uint32_t stars);
    static void setBookingUrl(ObjectCard& card, const os::String& url);
    static void setOnlineDescription(ObjectCard& card, const os::String& text);
    static void setReview(ObjectCard& card, float rating, std::uint32_t count);
    // A copy of map; nothing when map is null.
    static void setAttributes(ObjectCard& card, const os::StringMap* map);

    // --- online points ------------------------------------------------------------------
    // The online card's details into card, when the online card has an
    // object id; a card that has one already takes them all.
    static void mergeOnline(const ObjectCard& online, ObjectCard& card);
    // The card's type is in the set, the two lie less than 50 m apart and
    // their names are equal ignoring case.
    static bool matchesOnline(const ObjectCard& online, const ObjectCard& card,
                              const map::ObjectTypeSet& types);
    // The card has an object id, lies less than 50 m from the object and
    // has its name ignoring case.
    static bool objectMatches(const ObjectCard& card, const map::ObjectInfo& object);
    // The online point's card; the map object of its name within 50 m takes
    // the point's details when there is one.
    static void fromOnlinePoi(const OnlinePOI& poi, ObjectCard& card);
    // The details of the online point of the card's name within 50 m, when
    // the card's type is an online point type.
    static void addOnlineDetails(ObjectCard& card);

    // --- the map object behind a card ---------------------------------------------------
    // The first object within radius metres of the point at the level (of
    // {kind, code} only when byType, else of that kind), with the name when
    // one is given; false without one.
    static bool fromMapObject(float radius, const os::Point& point, std::int32_t level, std::int32_t kind,
                              std::uint16_t code, const os::String& name, bool byType, ObjectCard& card);
    // Fills the card with the online point at the point, else with the map
    // object within 5 m at level 0; detailsKind is 1 point, 2 line, 3 area.
    // False, with the card unchanged, when neither is there.
    static bool fillFromSearchDetails(const os::Point& point, ObjectCard& card, std::int32_t detailsKind,
                                      std::uint16_t code, const os::String& name, bool byType);
    static std::uint16_t waypointTypeCode(const ObjectCard& card);

    // --- found items and their kinds ----------------------------------------------------
    static std::int32_t sourceOfItemType(std::int32_t itemType);
    static std::int32_t kindOfItemType(std::int32_t itemType);
    // The search details kind of a card kind: 1 point, 2 line, 3 area, 0.
    static std::int32_t detailsKindOf(std::int32_t kind);

    // --- showing on the map ------------------------------------------------------------
    static void showFoundItem(const os::String& name, const os::String& description, const os::Point& point,
                              std::int32_t itemType, std::uint16_t typeCode, const os::String& provider,
                              const std::vector<os::Point>& shape, const SearchAreas* areas,
                              LabelObject* label, const map::ObjectTypeSet* filter, bool byType);
    static void showWaypoint(const CardWaypoint& waypoint);
    static void showMapObject(const map::ObjectInfo& object, const os::StringMap* attributes,
                              const SearchAreas* areas, LabelObject* label, const map::ObjectTypeSet* filter);
    // Source 3 when flag is 1, else 2.
    static void showMapObjectAs(const map::ObjectInfo& object, std::int32_t flag);
};

// The card's address: the street-and-house pair, then the city and the
// region, each after ", " when not empty.
void formatAddress(const os::String& city, const os::String& region, const os::String& street,
                   const os::String& house, map::ComposedText& out);

}  // namespace screens
