// What happens when the user picks an object in a search screen, in the
// search history, in the waypoint list or in a received message: the object
// is shown on the map with its card (through the installed PointDialogs)
// and the pick is recorded in the search history.  Each kind of pick has its
// own texts, item type and detail value; the history keeps the item type as
// an entry's kind and the detail value as its type, and the "type" a pick is
// given as its scale.
//
// Beside the picks: the card of a history entry and its details action, the
// online point of interest behind a card, a record's texts from its map
// object, and a card's icons and names.
//
// Application thread only (they read the settings and the current map).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/cards/ObjectCard.h"

namespace os {
struct DateTime;
}  // namespace os

namespace map {
class MapObject;
class ObjectTypeSet;
struct ObjectInfo;
}  // namespace map

namespace search {
class HistoryItem;
}  // namespace search

namespace screens {

class CardMapQueries;
class CardWaypoint;

// The street and house number of the last picked address, or a picked
// street-class object's name and an empty text.  The map's label drawing
// reads it.  Empty until the first pick.
class LastPickedStreet {
public:
    static const os::String& street();
    static const os::String& houseNumber();
    static void set(const os::String& street, const os::String& houseNumber);
};

// The item type and detail value a pick hands to the map and the history.
struct PickEntry {
    std::int32_t itemType = 9;
    std::int32_t detail = 0;
};

// Item types of the picks.
inline constexpr std::int32_t kPickStreetClass = 2;
inline constexpr std::int32_t kPickWaypoint = 4;
inline constexpr std::int32_t kPickSettlement = 5;
inline constexpr std::int32_t kPickObject = 9;
inline constexpr std::int32_t kPickGroupedObject = 10;
// The detail value of a street-class pick.
inline constexpr std::int32_t kStreetClassDetail = 5;
// A message title longer than this is shortened to kMessageTitleKept
// characters and "...".
inline constexpr std::uint32_t kMessageTitleLimit = 50;
inline constexpr std::uint32_t kMessageTitleKept = 47;
// The details action shows at most this many cards around an entry.
inline constexpr std::int32_t kHistoryDetailCards = 10;

// The detail code of a detail byte: 1 for 0, (19 - byte) << 8 for 2 to 18,
// 0 otherwise.
std::int32_t pickDetailCode(std::uint8_t detailByte);
// By the object's class: 3 a settlement (5 and its detail code), 4 and 8 a
// district (10 for a grouped detail code, else 9), 5 a street (2 and 5),
// any other 9 and its detail code.
PickEntry pickEntryOf(const map::MapObject& object);
// The first icon byte low, the second divided by 4 high.
std::int32_t waypointPickDetail(std::uint8_t firstIconByte, std::uint8_t secondIconByte);
// The text whole up to 50 characters, else its first 47 and "...".
os::String messageTitle(const os::String& text);

// The point is the caller's unless a coordinate of it is 0, the type (the
// scale) the caller's unless 0; the title is the object's name in the map
// language, the description that name and, on a line of its own, the
// address from the object's parents.
void pickMapObject(map::MapObject& object, const os::Point& point, std::int32_t type);
// A waypoint card (source 4) with the waypoint as its route point.
void pickWaypoint(const CardWaypoint& waypoint);
// Titled by the text (messageTitle), described "Received from %ls at
// %ls:\n%ls"; item type 9, detail 0.
void pickMessage(const os::String& sender, const os::String& text, const os::Point& point, std::int32_t type,
                 const os::DateTime& received);
// With streetLine 1 the record is normalised first and recorded as a
// street line (and LastPickedStreet takes its street and house number);
// otherwise as a plain entry.  The description is the record's address.
void pickAddressItem(const map::ObjectInfo& record, std::int32_t type, std::int32_t streetLine);
// Shows a history entry again (a house's name followed by its description,
// else the description alone) with its icon, and records it again.  filter
// (null for none) is the type filter the map shows it with.
void reopenHistoryItem(const search::HistoryItem& item, const map::ObjectTypeSet* filter,
                       const TypeIconRef& icon = TypeIconRef());

// The online point of interest that describes the card's object: by its
// online identity, else the point within 5 m of the card's position of the
// name (of the type when byType); fills the card's online values.  False,
// with the card unchanged, when none is found.
bool findOnlinePoi(ObjectCard& card, std::int32_t itemType, std::uint16_t typeCode, const os::String& name,
                   bool byType);
// The record's texts (name, place, address, street, house number, info)
// from the map object behind it, found near its position at the scale level
// of its detail level; false, with the record unchanged, without one.
bool completeFromMap(map::ObjectInfo& record, CardMapQueries& map);
// The card's icon entries appended to icons, else those the map gives for
// the object behind the card; the number appended (0 for neither).
std::uint32_t cardIcons(const ObjectCard& card, std::vector<std::uint32_t>& icons);
// The name of every name variant of the card's object in the map's
// interface language, where it is not empty, appended to names.
void objectNames(const ObjectCard& card, std::vector<os::String>& names);

// The type word of a waypoint's icon detail: its bits 0-7 as the low byte
// and its bits 8-13 in bits 10-15; bits 8 and 9 of word stay.
std::uint16_t poiTypeWord(std::uint16_t word, std::uint16_t detail);

// The card of a history entry: source and kind from its item kind, the
// entry's name, description, point and type (a waypoint's as poiTypeWord;
// kind 10 is a marine object); an object entry (kind 1) is completed from
// the map object or online point at its point when there is one.
ObjectCard objectCardOfHistoryItem(const search::HistoryItem& item, const TypeIconRef& icon = TypeIconRef());

// What the history's details action needs of the screens above it.
class HistoryDetailsServices {
public:
    virtual ~HistoryDetailsServices() = default;
    // Up to maximum cards of the objects around the card, the card itself
    // among them.
    virtual std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) = 0;
    // Runs the details dialog over the cards; 1 or 2 for the action chosen,
    // else 0.
    virtual std::int32_t runDetails(const std::vector<ObjectCard>& cards, const os::Point& point) = 0;
};

// The details dialog over at most 10 cards around the entry; what it
// answers.
std::int32_t showHistoryItemDetails(const search::HistoryItem& item, HistoryDetailsServices& services,
                                    const TypeIconRef& icon = TypeIconRef());

}  // namespace screens
