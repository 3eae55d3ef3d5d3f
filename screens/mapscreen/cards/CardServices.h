// What the object cards and their descriptions read of the rest of the
// program: the object records the current map hands out near a point, the
// translated type names, the waypoint behind a waypoint card, the online
// points of interest and the dialog that shows a point on the map.
//
// The map queries go to the current map (normally the atlas) unless a
// test installs its own.  The type names, the online points of interest
// and the point dialog belong to areas that come later; until they install
// theirs, no type has a name or is a building, no online point exists (the
// online point types are those the map drawing knows) and showing a point
// does nothing.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/formats/objects/ObjectInfo.h"

namespace os {
template <class V>
class StringMapOf;
using StringMap = StringMapOf<String>;
}  // namespace os

namespace map {
class ObjectTypeSet;
}  // namespace map

namespace screens {

class ObjectCard;

// What a query found, read one record at a time.  Owned by the caller.
class ObjectList {
public:
    virtual ~ObjectList() = default;
    virtual std::uint32_t count() = 0;
    // False past the end or when the record cannot be read; fieldFlags name
    // the texts wanted.
    virtual bool read(std::uint32_t index, map::ObjectInfo& out, std::uint32_t fieldFlags) = 0;
    // The point the distances of the list are measured from.
    virtual void setReference(const os::Point& point) = 0;
    // The named extra values of a record read last; null when it has none.
    // Owned by the caller.
    virtual std::unique_ptr<os::StringMap> attributes(const map::ObjectInfo& object) = 0;
    // The further name variants of a record read last, appended to out; a
    // list whose records have none appends nothing.
    virtual void nameVariants(const map::ObjectInfo& object, std::vector<os::LocalizedNames>& out);
};

// The objects within radius metres of a point: the levels from low to high
// in mode 0, in mode 1 every level, in mode 2 from the most detailed level
// down until one answers.
struct NearQuery {
    std::uint32_t lowLevel = 0;
    std::uint32_t highLevel = 0;
    std::int32_t mode = 0;
    os::Point point{0, 0};
    float radius = 0;
    // Null admits every type.  A set builds its lookup table on first use,
    // so the query is handed a set it may change.
    map::ObjectTypeSet* types = nullptr;
};

// The current map's object queries.
class CardMapQueries {
public:
    virtual ~CardMapQueries() = default;

    // Whether a map is open to ask.
    virtual bool hasMap() = 0;
    // Null without a map or without any object.
    virtual std::unique_ptr<ObjectList> objectsNear(const NearQuery& query) = 0;
    // At most maximum objects of the types nearest to the point, nearest
    // first, appended to out.
    virtual void nearestObjects(const os::Point& point, map::ObjectTypeSet& types, std::uint32_t maximum,
                                std::vector<map::ObjectInfo>& out) = 0;
    // The map code at a point: bit 0 marks points whose coordinates are not
    // shown; 0 without a map.
    virtual std::uint32_t mapCodeAt(const os::Point& point) = 0;

    // The installed queries, else those over the current map (never null).
    static CardMapQueries& current();
    // Not owned; null puts the current map's back.
    static void install(CardMapQueries* queries);
};

// The query of the objects within radius metres of the point at one level,
// asked of map; null without any object.
std::unique_ptr<ObjectList> queryObjectsNear(CardMapQueries& map, const os::Point& point, float radius,
                                             std::uint32_t level, std::int32_t mode,
                                             map::ObjectTypeSet* types);

// The translated names of the object types and the types' classes.
class ObjectTypeTexts {
public:
    virtual ~ObjectTypeTexts() = default;
    // Empty for a type without a name.
    virtual os::String typeName(std::int32_t kind, std::uint16_t code, bool marine,
                                std::uint32_t mapCode) = 0;
    virtual bool isBuildingType(std::uint16_t code) = 0;

    // The installed texts, else ones that name nothing (never null).
    static ObjectTypeTexts& current();
    static void install(ObjectTypeTexts* texts);
};

// The waypoint a waypoint card stands for.  The waypoint list owns it.
class CardWaypoint {
public:
    virtual ~CardWaypoint() = default;
    virtual os::String displayName() const = 0;
    // The waypoint's own description text.
    virtual os::String description() const = 0;
    virtual os::Point position() const = 0;
    virtual std::uint8_t typeByte() const = 0;
    virtual std::uint8_t secondTypeByte() const = 0;
};

// One online point of interest (a hotel of the booking service).
struct OnlinePOI {
    std::uint32_t objectId = 0;
    std::uint32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::String name;
    os::String region;
    os::String city;
    os::String street;
    os::String bookingUrl;
    os::String description;
    // 0 to 5; more is no rating.
    std::uint32_t stars = 0;
    std::uint32_t reviewCount = 0;
    float reviewRating = 0;

    void assign(const OnlinePOI& other) { *this = other; }
    // Whether the point is the one named: equal names ignoring case.
    bool nameMatches(const os::String& other) const;
    // The record as an object card: type 11012, provider "hotelbooking",
    // position, name, address and the attributes.
    void toObjectInfo(ObjectCard& card) const;

    // The type code of every online point on the map.
    static constexpr std::uint16_t kTypeCode = 11012;
    // The text naming where the points come from.
    static const os::String& providerName();

    // The first point at the point (with an empty name), else the first
    // within 50 m whose name matches; only for {kind, code} of an online
    // point type.  False when there is none.
    static bool findAt(const os::Point& point, std::int32_t kind, std::uint16_t code, const os::String& name,
                       OnlinePOI& poi);
};

// The online point-of-interest service (the hotels of the booking service).
class OnlinePoiService {
public:
    virtual ~OnlinePoiService() = default;
    // Appends the points shown at the map point.
    virtual void pointsAt(const os::Point& point, std::vector<OnlinePOI>& out) = 0;
    // Appends the points inside the map rectangle.
    virtual void pointsIn(const os::Rect& rect, std::vector<OnlinePOI>& out) = 0;
    virtual bool isOnlinePoiType(std::int32_t kind, std::uint16_t code) = 0;
    // Adds the online point types to the set.
    virtual void addTypes(map::ObjectTypeSet& out) = 0;

    // The installed service, else one without points (never null).
    static OnlinePoiService& current();
    static void install(OnlinePoiService* source);
};

// The search areas, label object and filter set a found item is shown
// with; the search owns them.
class SearchAreas;
class LabelObject;

// The dialogs that show a point on the map with "Go!".
class PointDialogs {
public:
    virtual ~PointDialogs() = default;
    virtual void showPointOnMap(const os::Point& position, float radius, const ObjectCard& card,
                                const SearchAreas* areas, LabelObject* label,
                                const map::ObjectTypeSet* filter) = 0;
    // A point of the main map with the object it shows (null for none), at
    // the main view's scale level.
    virtual void showMapPoint(const os::Point& position, const ObjectCard* card, std::int32_t scaleLevel) = 0;
    // A friend followed live from the position given.
    virtual void showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                                 const os::Point& position) = 0;
    // Nothing when no dispatch vehicle has the id.
    virtual void showVehicleOnMap(const os::String& id) = 0;

    // The installed dialogs, else ones that show nothing (never null).
    static PointDialogs& current();
    static void install(PointDialogs* dialogs);
};

}  // namespace screens
