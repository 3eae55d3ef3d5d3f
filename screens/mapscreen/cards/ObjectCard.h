// The record that describes one thing on the map for the cursor card, the
// balloons, the point-of-interest details and the lists of found objects:
// a map object, an address, a waypoint, a bare point or an online point of
// interest (a hotel of the booking service).  Cards are filled from the
// map's object records or from online points, carry a second line (their
// address line) and named extra texts (their properties), take the details
// of an online point into a map object's card, and can find the object
// behind them again.
//
// Vectors of cards hold them by value; copies share the icon record and the
// shape.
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

// The shared icon record of an object type: its icon entries (type icon
// numbers).  Cards copy the reference, not the entries.
struct TypeIcon {
    std::vector<std::uint32_t> entries;
};
using TypeIconRef = std::shared_ptr<const TypeIcon>;

// The icon number of an object type: the kind in bits 16 to 23, the type
// code below.
constexpr std::uint32_t typeIconNumber(std::int32_t kind, std::uint16_t typeCode) {
    return (static_cast<std::uint32_t>(kind & 0xFF) << 16) | typeCode;
}

class ObjectCard {
public:
    // flags bits; the others stay zero.
    static constexpr std::uint8_t kChosen = 0x01;
    static constexpr std::uint8_t kMarine = 0x02;
    // Filled from an object record (and so its map code is known).
    static constexpr std::uint8_t kFromRecord = 0x04;
    static constexpr std::uint8_t kMapCodeKnown = kFromRecord;

    // The type code of a card without a map object.
    static constexpr std::uint16_t kNoType = 0xFFFF;
    static constexpr std::uint16_t kAddressPointType = 0x2800;

    using Shape = std::vector<os::Point>;

    // Every word zero but the type code (kNoType: no map object), every
    // text empty, no icon, no route point.
    ObjectCard() = default;
    // Copies share the icon record and the shape.
    ObjectCard(const ObjectCard&) = default;
    ObjectCard& operator=(const ObjectCard&) = default;
    static void swap(ObjectCard& a, ObjectCard& b);

    // --- fields -------------------------------------------------------------------------
    // 0 point, 1 line, 2 and 3 area objects; kinds 1 and 2 route to the
    // point the card was opened for.
    std::int32_t kind = 0;
    std::uint16_t typeCode = kNoType;
    // The second half of the type word, copied with it.
    std::int16_t typeExtra = 0;
    // How the card was produced (CardSource); 3 asks for the address line.
    std::int32_t source = kCardMapObject;
    // From the reference point (the cursor), the longitude difference scaled
    // by the squared cosine of the latitude.
    std::int64_t squaredDistance = 0;
    os::Point position{0, 0};
    os::Rect bounds{0, 0, 0, 0};
    // The map object's identity words (a last word of 0: no map object).
    std::int32_t objectRef[4] = {0, 0, 0, 0};
    // The record's extra text.
    os::String info;
    // Where an online card comes from ("hotelbooking"), else the record's
    // sixth text.
    os::String provider;
    // In the configured map language, else the record's own.
    os::String name;
    // The wider address (region, district).
    os::String address;
    os::String street;
    os::String houseNumber;
    // The settlement.
    os::String place;
    std::uint8_t flags = 0;
    // The display line built from the texts above.
    map::ComposedText addressLine;
    std::uint32_t mapCode = 0;
    // Extra texts by key (phone, web page, the online values).
    os::StringMap properties;
    // Its position overrides position for routing; the waypoint list owns
    // it; null on fill.
    const CardWaypoint* routePoint = nullptr;
    TypeIconRef icon;
    std::shared_ptr<const Shape> shape;
    std::int32_t rank = 0;
    // Detail level of the map the object comes from.
    std::uint8_t level = 0;

    bool marine() const { return (flags & kMarine) != 0; }
    bool chosen() const { return (flags & kChosen) != 0; }
    // The card describes nothing: kind 0 and source 0.
    static bool isEmpty(const ObjectCard& card);
    // Source 2, or kind 2 or 3 with type code 6, 19, 108, 109, 110 or 111.
    static bool isBuilding(const ObjectCard& card);

    // --- filling ------------------------------------------------------------------------
    // The identity words, source, position, bounds, the six texts, flag bit
    // 1 from the record and bit 2 set, the map code, the object reference,
    // rank and level; then the address line where the card asks for one,
    // else the type name as "(%ls)".
    static void fillFromObject(ObjectCard& card, const map::ObjectInfo& object, std::int32_t source);
    // The card's second line from its name and address parts: the name,
    // unless it is the house or the street or the region begins with it
    // followed at once by ','; then the street-and-house pair on a line of
    // its own.
    static void composeDescription(const os::String& name, const os::String& region, const os::String& street,
                                   const os::String& house, map::ComposedText& description);
    static bool isAddressPoint(const ObjectCard& card);
    static bool isStreet(const ObjectCard& card);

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
    // Item types 4, 6, 7, 8 and 9 give sources 4, 1, 2, 3 and 5; the others 0.
    static std::int32_t sourceOfItemType(std::int32_t itemType);
    // mainMenuGroupOf.
    static std::int32_t kindOfItemType(std::int32_t itemType);
    // The search details kind of a card kind: 0 gives 1, 1 gives 2, 2 and 3
    // give 3, any other 0.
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

// The card kind of an item type: 2 gives 1, 3 and 7 give 2, any other 0.
std::int32_t mainMenuGroupOf(std::int32_t itemType);

// The card's address: the street-and-house pair, then the city and the
// region, each after ", " when not empty.
void formatAddress(const os::String& city, const os::String& region, const os::String& street,
                   const os::String& house, map::ComposedText& out);

}  // namespace screens
