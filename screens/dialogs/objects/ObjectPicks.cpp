/*
 * Turns a place the user picked into a card on the map and an entry in the search history, and
 * turns history entries back into cards. Map objects, messages and reopened entries are gathered
 * into one pick that showPick completes from the data at its point; waypoints and address records
 * hand their card to ObjectCard directly. An item type and a detail code travel with a place into
 * the history and later decide the card's source, kind and type code, so packing and unpacking
 * must stay in step. The last picked street is state shared by the whole program. The remaining
 * functions complete a card or record from the map or from online points, matching by identity
 * first and by nearness or type otherwise.
 */
#include "screens/dialogs/objects/ObjectPicks.h"

#include <memory>
#include <utility>

#include "base/collections/StringMap.h"
#include "base/datetime/DateTime.h"
#include "base/text/LocalizedNames.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/dialogs/objects/ObjectRecords.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/CardValues.h"
#include "search/history/HistoryItem.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// Online points whose identity is known are looked for this far around.
constexpr float kOnlineIdentityMetres = 50.0f;
// Without it, the point must lie this close.
constexpr float kOnlineNearMetres = 5.0f;
// A record's map object is looked for this close to the record.
constexpr float kRecordObjectMetres = 5.0f;
// No scale recorded.
constexpr std::int32_t kNoScale = -1;

std::uint16_t pickMapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

// Where a pick goes: onto the map as a card, then into the history.
struct PickShow {
    // The title becomes the card's name and is also what the lookup at the point is given to
    // match.
    os::String title;
    os::String description;
    os::Point point{0, 0};
    std::int32_t itemType = kPickObject;
    // Goes into the card as a 16-bit type code, so bits above the lowest 16 do not reach it.
    std::int32_t detail = 0;
    TypeIconRef icon;
    std::shared_ptr<const std::vector<os::Point>> shape;
    // Borrowed, not owned: it must stay valid while the pick is shown. Being non-null also changes
    // the lookup, because showPick passes that fact on as its last argument.
    const map::ObjectTypeSet* filter = nullptr;
};

// The card the map shows for a found item: by its item type, filled from
// the map object or online point at its point when one is there, else
// described by the pick's description.
void showPick(const PickShow& pick) {
    ObjectCard card;
    card.source = ObjectCard::sourceOfItemType(pick.itemType);
    card.kind = ObjectCard::kindOfItemType(pick.itemType);
    // As for every found item (ObjectCard::showFoundItem), item type 10
    // reads the marine type names.
    if (pick.itemType == kPickGroupedObject) card.flags |= ObjectCard::kMarine;
    card.position = pick.point;
    card.typeCode = static_cast<std::uint16_t>(pick.detail);
    card.name = pick.title;
    card.icon = pick.icon;
    card.shape = pick.shape;
    // The lookup fills a copy, so after a miss the card still has exactly the pick's own name,
    // icon and shape.
    ObjectCard found(card);
    if (ObjectCard::fillFromSearchDetails(pick.point, found, ObjectCard::detailsKindOf(card.kind),
                                          card.typeCode, pick.title, pick.filter != nullptr)) {
        // The copy started with the pick's icon, so this matters only when the lookup cleared it;
        // an icon the lookup set is kept.
        if (found.icon == nullptr) found.icon = pick.icon;
        card = std::move(found);
    } else {
        card.addressLine = map::ComposedText();
        card.addressLine.appendWithSeparator(pick.description, map::ComposedText::kCommaSeparator);
    }
    // This is the card's position, not the pick's: after a match it is whatever the lookup left in
    // the copy.
    PointDialogs::current().showPointOnMap(card.position, 0.0f, card, nullptr, nullptr, pick.filter);
}

struct StreetPair {
    os::String street;
    os::String houseNumber;
};

// Built at the first call and kept until the program ends. The getters return references into this
// one pair, so a text read through them changes with the next set; copy it to keep it.
StreetPair& lastPickedStreet() {
    static StreetPair pair;
    return pair;
}

// The house number of a record: its name when the record says it stands
// there.
const os::String& houseNumberOf(const map::ObjectInfo& record) {
    // Returns a reference into the record, so the record must outlive its use.
    return (record.flags & map::ObjectInfo::kFlagHouseInName) != 0 ? record.name : record.houseNumber;
}

// The object of the record's identity among those near its position at its
// level, read into out.
bool readRecordObject(CardMapQueries& queries, const map::ObjectInfo& record,
                      std::unique_ptr<ObjectList>& list, map::ObjectInfo& out) {
    // The list goes back to the caller along with the object, because objectNames still asks it
    // for the name variants of what was read.
    list = queryObjectsNear(queries, record.position, kRecordObjectMetres, record.level, 0, nullptr);
    if (list == nullptr) return false;
    const std::uint32_t count = list->count();
    // Only the last two reference words count as identity. When both are 0, the first object of
    // the same kind and type code is taken, even if a second one also lies within the 5 metres.
    const bool byIdentity = record.objectRef[2] != 0 || record.objectRef[3] != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo candidate;
        // An entry that can't be read is passed over and the search goes on with the next.
        if (!list->read(i, candidate, kCardReadFlags)) continue;
        const bool same = byIdentity ? candidate.objectRef[2] == record.objectRef[2] &&
                                           candidate.objectRef[3] == record.objectRef[3]
                                     : candidate.kind == record.kind && candidate.typeCode == record.typeCode;
        if (!same) continue;
        out = std::move(candidate);
        return true;
    }
    return false;
}

// A record standing for the card's object, for the map's questions.
map::ObjectInfo recordOfCard(const ObjectCard& card) {
    // Carries what readRecordObject compares and searches by, without names or address, so it is
    // no full description of the card.
    map::ObjectInfo record;
    record.kind = card.kind;
    record.typeCode = card.typeCode;
    record.typeExtra = card.typeExtra;
    record.position = card.position;
    record.level = card.level;
    for (int i = 0; i < 4; ++i) record.objectRef[i] = card.objectRef[i];
    return record;
}

}  // namespace

// --- The last picked street ------------------------------------------------------------

const os::String& LastPickedStreet::street() { return lastPickedStreet().street; }

const os::String& LastPickedStreet::houseNumber() { return lastPickedStreet().houseNumber; }

void LastPickedStreet::set(const os::String& street, const os::String& houseNumber) {
    // Both parts are replaced together: a street picked without a number clears the number of the
    // one before.
    StreetPair& pair = lastPickedStreet();
    pair.street = street;
    pair.houseNumber = houseNumber;
}

// --- Item types and details ----------------------------------------------------------------

std::int32_t pickDetailCode(std::uint8_t detailByte) {
    return static_cast<std::int32_t>(map::ObjectType::settlementTypeCode(detailByte));
}

PickEntry pickEntryOf(const map::MapObject& object) {
    // A street ignores this code and gets a fixed detail instead; for districts and sub-areas it
    // also decides between the grouped and the plain item type.
    const std::int32_t code = pickDetailCode(object.detail);
    switch (object.kind) {
    case map::MapObject::kCity:
        return PickEntry{kPickSettlement, code};
    case map::MapObject::kDistrict:
    case map::MapObject::kSubArea:
        return PickEntry{map::ObjectType::isGroupedCode(static_cast<std::uint32_t>(code)) ? kPickGroupedObject
                                                                                          : kPickObject,
                         code};
    case map::MapObject::kStreet:
        return PickEntry{kPickStreetClass, kStreetClassDetail};
    default:
        return PickEntry{kPickObject, code};
    }
}

std::int32_t waypointPickDetail(std::uint8_t firstIconByte, std::uint8_t secondIconByte) {
    // The division drops the second byte's two lowest bits, leaving at most 63, so the result fits
    // in 14 bits. Bytes 0x12 and 0x17 give 0x17 / 4 = 5, and so 0x0512. poiTypeWord spreads this
    // out again.
    return static_cast<std::int32_t>(firstIconByte) | (static_cast<std::int32_t>(secondIconByte / 4) << 8);
}

os::String messageTitle(const os::String& text) {
    // A text exactly at the limit stays whole; only a longer one is cut and gets the dots.
    if (text.length() <= kMessageTitleLimit) return text;
    return text.substr(0, kMessageTitleKept).concat(os::String(u"..."));
}

// --- The picks -------------------------------------------------------------------------------

void pickMapObject(map::MapObject& object, const os::Point& point, std::int32_t type) {
    os::Point ownPoint{0, 0};
    std::int32_t ownLevel = 0;
    // The label point is preferred; the position taken with the bounds serves objects that have
    // none.
    if (!object.getLabelPoint(ownPoint, ownLevel)) {
        os::Rect bounds;
        object.getPositionAndBounds(ownPoint, bounds, true);
    }
    PickShow pick;
    // A point with either coordinate 0 counts as not given, so (0, 500) gives way to the object's
    // own point.
    pick.point = (point.x != 0 && point.y != 0) ? point : ownPoint;
    // A type of 0 means none was given, and the object's level is recorded in its place.
    const std::int32_t scale = type != 0 ? type : ownLevel;

    const std::uint16_t language = pickMapLanguage();
    pick.title = object.getLocalizedName(language);
    map::ComposedText description;
    description.appendWithSeparator(pick.title, map::ComposedText::kCommaSeparator);
    map::ComposedText address;
    object.composeFullAddress(address, language, 0);
    description.appendComposedWithSeparator(address, map::ComposedText::kLineSeparator);
    pick.description = description.text();

    const PickEntry entry = pickEntryOf(object);
    // Only a street changes the last picked street; picking another object leaves the earlier one
    // standing.
    if (object.kind == map::MapObject::kStreet) LastPickedStreet::set(pick.title, os::String());
    pick.itemType = entry.itemType;
    pick.detail = entry.detail;
    showPick(pick);
    // The history gets the pick's own title and point, even when showPick replaced the card with a
    // match from the map or online data.
    search::SearchHistory::addPlace(pick.title, pick.description, pick.point, scale, entry.itemType,
                                    entry.detail);
}

void pickWaypoint(const CardWaypoint& waypoint) {
    // The card comes from the waypoint itself, with no lookup at its point.
    ObjectCard::showWaypoint(waypoint);
    search::SearchHistory::addPlace(waypoint.displayName(), waypoint.description(), waypoint.position(),
                                    kNoScale, kPickWaypoint,
                                    waypointPickDetail(waypoint.typeByte(), waypoint.secondTypeByte()));
}

void pickMessage(const os::String& sender, const os::String& text, const os::Point& point, std::int32_t type,
                 const os::DateTime& received) {
    os::String when;
    os::Units::formatDate(when, received, false);
    PickShow pick;
    // Only the title is shortened; the description holds the whole text.
    pick.title = messageTitle(text);
    pick.description =
        os::String::format(os::tr(u"Received from %ls at %ls:\n%ls").c_str(), sender, when, text);
    pick.point = point;
    pick.itemType = kPickObject;
    pick.detail = 0;
    showPick(pick);
    // The type is stored where the other picks store their scale.
    search::SearchHistory::addPlace(pick.title, pick.description, point, type, kPickObject, 0);
}

void pickAddressItem(const map::ObjectInfo& record, std::int32_t type, std::int32_t streetLine) {
    // Room for the tidied record. The item below may refer to it, so it has to live until the end
    // of the function.
    map::ObjectInfo spare;
    const map::ObjectInfo& item = streetLine == 1 ? normaliseStreetLine(record, spare) : record;
    map::ComposedText line;
    formatNamePair(item.street, houseNumberOf(item), line);
    ObjectCard::showMapObjectAs(item, streetLine);
    if (streetLine == 1) {
        // The labels mark the street as it was picked, before the record was
        // tidied.
        LastPickedStreet::set(record.street, houseNumberOf(record));
        // The entry is filled from the tidied item, while the last picked street above keeps the
        // record's original spelling.
        search::SearchHistory::addStreet(line.text(), item.address, item.position, type, item.kind,
                                         item.typeCode);
    } else {
        // A record with neither street nor house number yields an empty line and is stored under
        // its name.
        const os::String& name = line.text().isEmpty() ? item.name : line.text();
        search::SearchHistory::addPlace(name, item.address, item.position, type, item.kind, item.typeCode);
    }
}

void reopenHistoryItem(const search::HistoryItem& item, const map::ObjectTypeSet* filter,
                       const TypeIconRef& icon) {
    PickShow pick;
    pick.title = item.name.text();
    if (item.kind == search::kHistoryKindHouse) {
        // A house entry shows its name and its description together. They are joined in a copy,
        // because the entry itself is stored again below.
        map::ComposedText both = item.name;
        both.appendComposedWithSeparator(item.description, map::ComposedText::kLineSeparator);
        pick.description = both.text();
    } else {
        pick.description = item.description.text();
    }
    pick.point = os::Point{item.x, item.y};
    pick.itemType = item.kind;
    pick.detail = item.type;
    pick.icon = icon;
    pick.shape = item.points;
    pick.filter = filter;
    showPick(pick);
    // The entry is added as it stands rather than rebuilt from the pick, so its points and
    // separate name and description stay as stored.
    search::SearchHistory::add(item);
}

// --- Cards and the map ------------------------------------------------------------------------

bool findOnlinePoi(ObjectCard& card, std::int32_t itemType, std::uint16_t typeCode, const os::String& name,
                   bool byType) {
    OnlinePoiService& service = OnlinePoiService::current();
    std::vector<OnlinePOI> points;
    const OnlinePOI* found = nullptr;
    std::uint32_t id = 0;
    // The first pass goes by identity alone: a match within 50 metres is accepted whatever its
    // name or type.
    if (ObjectCard::objectId(card, id)) {
        os::Rect around;
        around.setAround(card.position, kOnlineIdentityMetres);
        service.pointsIn(around, points);
        for (const OnlinePOI& candidate : points) {
            if (candidate.objectId != id) continue;
            found = &candidate;
            break;
        }
    }
    // Also reached when the card has an identity but no point around carries it. The second pass
    // then goes by nearness and name.
    if (found == nullptr) {
        const std::int32_t kind = ObjectCard::kindOfItemType(itemType);
        // The type test guards only this second pass; an identity match has already skipped it.
        if (byType && !service.isOnlinePoiType(kind, typeCode)) return false;
        // Nothing refers into the list at this point, so it can be emptied. Once a match is set,
        // the list must stay unchanged, because the match points into it.
        points.clear();
        os::Rect around;
        around.setAround(card.position, kOnlineNearMetres);
        service.pointsIn(around, points);
        for (const OnlinePOI& candidate : points) {
            // With an empty name any point within 5 metres will do. The first in the list is
            // taken, which need not be the nearest.
            if (!name.isEmpty() && !candidate.nameMatches(name)) continue;
            found = &candidate;
            break;
        }
    }
    if (found == nullptr) return false;
    ObjectCard online;
    found->toObjectInfo(online);
    ObjectCard::mergeOnline(online, card);
    return true;
}

bool completeFromMap(map::ObjectInfo& record, CardMapQueries& map) {
    std::unique_ptr<ObjectList> list;
    map::ObjectInfo object;
    // A miss leaves the record untouched.
    if (!readRecordObject(map, record, list, object)) return false;
    // This may refer into the object's own names, which is why the object's fields are copied
    // below and not moved out.
    const os::String& named = object.names.find(pickMapLanguage());
    record.name = named.isEmpty() ? object.name : named;
    // Position, level, kind, type and identity stay the record's own; only its texts, place and
    // info are replaced.
    record.names = object.names;
    record.place = object.place;
    record.address = object.address;
    record.street = object.street;
    record.houseNumber = object.houseNumber;
    record.info = object.info;
    return true;
}

std::uint32_t cardIcons(const ObjectCard& card, std::vector<std::uint32_t>& icons) {
    if (card.icon != nullptr && !card.icon->entries.empty()) {
        // Icons are added behind those already in the list, and the result counts only the added
        // ones: three entries added to a list of two return 3, not 5.
        icons.insert(icons.end(), card.icon->entries.begin(), card.icon->entries.end());
        return static_cast<std::uint32_t>(card.icon->entries.size());
    }
    // Without an icon and without a map identity nothing is added.
    if (card.objectRef[3] == 0 && card.objectRef[2] == 0) return 0;
    // A map object shows the icon of its type.
    icons.push_back(typeIconNumber(card.kind, card.typeCode));
    return 1;
}

void objectNames(const ObjectCard& card, std::vector<os::String>& names) {
    CardMapQueries& queries = CardMapQueries::current();
    // With no map, or no matching object on it, the caller's list stays as it was.
    if (!queries.hasMap()) return;
    std::unique_ptr<ObjectList> list;
    map::ObjectInfo object;
    if (!readRecordObject(queries, recordOfCard(card), list, object)) return;
    std::vector<os::LocalizedNames> variants;
    list->nameVariants(object, variants);
    for (const os::LocalizedNames& variant : variants) {
        // Each variant gives its name in the current language. Empty ones are left out, but equal
        // names from two variants both stay.
        os::String name = variant.get(os::LocalizedNames::kCurrentLanguage);
        if (!name.isEmpty()) names.push_back(std::move(name));
    }
}

// --- History entries ----------------------------------------------------------------------------

std::uint16_t poiTypeWord(std::uint16_t word, std::uint16_t detail) {
    // Undoes waypointPickDetail: the low byte stays and bits 8 to 13 move up by two. 0x0512 with a
    // word of 0 gives 0x12 | 0x1400 = 0x1412. Bits 8 and 9, which the packing dropped, come from
    // the word instead.
    return static_cast<std::uint16_t>((word & 0x0300u) | (detail & 0x00FFu) | ((detail & 0x3F00u) << 2));
}

ObjectCard objectCardOfHistoryItem(const search::HistoryItem& item, const TypeIconRef& icon) {
    ObjectCard card;
    card.position = os::Point{item.x, item.y};
    card.source = ObjectCard::sourceOfItemType(item.kind);
    card.kind = ObjectCard::kindOfItemType(item.kind);
    // Only a waypoint's stored type is packed; other kinds hold the type code itself.
    card.typeCode = item.kind == kPickWaypoint ? poiTypeWord(0, static_cast<std::uint16_t>(item.type))
                                               : static_cast<std::uint16_t>(item.type);
    if (item.kind == kPickGroupedObject) card.flags |= ObjectCard::kMarine;
    card.name = item.name.text();
    card.addressLine = item.description;
    card.icon = icon;
    card.shape = item.points;
    // Only point entries are looked up again; other kinds show what the history stored.
    if (item.kind == search::kHistoryKindPoint) {
        // The lookup works on a copy, so that a miss leaves the card as built.
        ObjectCard completed(card);
        if (ObjectCard::fillFromSearchDetails(card.position, completed, ObjectCard::detailsKindOf(card.kind),
                                              card.typeCode, card.name, true)) {
            if (completed.icon == nullptr) completed.icon = icon;
            card = std::move(completed);
        }
    }
    return card;
}

std::int32_t showHistoryItemDetails(const search::HistoryItem& item, HistoryDetailsServices& services,
                                    const TypeIconRef& icon) {
    // Unlike reopenHistoryItem, showing the details adds nothing to the history.
    const ObjectCard card = objectCardOfHistoryItem(item, icon);
    std::vector<ObjectCard> cards = services.nearbyCards(card, kHistoryDetailCards);
    if (cards.size() > static_cast<std::size_t>(kHistoryDetailCards)) cards.resize(kHistoryDetailCards);
    // The details are never run with an empty list: when the services find nothing, the entry's
    // own card is shown alone.
    if (cards.empty()) cards.push_back(card);
    // The position is the completed card's, which can differ from the entry's stored one if the
    // lookup changed it.
    return services.runDetails(cards, card.position);
}

}  // namespace screens
