/*
 * Builds object cards from map records, online points of interest, found items and waypoints, and
 * passes finished ones to the point dialog. A map record is copied into the card and gets a
 * composed address line; an online point first becomes a card of its own and is then merged with
 * the map object of the same name close by. The object id among a card's text properties steers
 * that merge: a card that already has one is overwritten, one without it keeps most texts it has.
 * Queries, type names, online points and the map language are looked up at the moment of each
 * call, so nothing is cached here.
 */
#include "screens/mapscreen/cards/ObjectCard.h"

#include <utility>

#include "base/system/Geo.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/CardValues.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// Online points and the map objects they stand for lie this close at most.
constexpr float kSamePlaceMetres = 50.0f;
// A found item is looked up this close to where it was found.
constexpr float kFoundItemMetres = 5.0f;
// Found items of this type are of the marine type names.
constexpr std::int32_t kMarineItemType = 10;

std::uint16_t mapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

// The name in the map language, else the plain name.
os::String nameInMapLanguage(const map::ObjectInfo& object) {
    const os::String& named = object.names.find(mapLanguage());
    return named.isEmpty() ? object.name : named;
}

bool sameNameNoCase(const os::String& a, const os::String& b) { return a.compareRangeNoCase(b) == 0; }

void setText(os::StringMap& attributes, const os::String& key, const os::String& value) {
    attributes.set(key, value);
}

// The query of the objects within radius of a point at the level, as the
// lookups of this file ask it.
std::unique_ptr<ObjectList> objectsAround(const os::Point& point, float radius, std::int32_t level,
                                          map::ObjectTypeSet* types) {
    CardMapQueries& queries = CardMapQueries::current();
    // Without a map the callers get the same null as for an empty result, and they treat both as
    // nothing found.
    if (!queries.hasMap()) return nullptr;
    // Level 0 stands for no particular level and asks in mode 2, from the most detailed level down
    // until one answers; any other level is asked alone in mode 0.
    return queryObjectsNear(queries, point, radius, static_cast<std::uint32_t>(level), level != 0 ? 0 : 2,
                            types);
}

void onlinePoiTypes(map::ObjectTypeSet& types) {
    types.clear();
    OnlinePoiService::current().addTypes(types);
}

// The points within 50 m of the point.
void onlinePointsAround(const os::Point& point, std::vector<OnlinePOI>& out) {
    os::Rect square{0, 0, 0, 0};
    square.setAround(point, kSamePlaceMetres);
    OnlinePoiService::current().pointsIn(square, out);
}

// Builds a card for the dialog, shows it and lets it go.
void showCard(const ObjectCard& card, const SearchAreas* areas, LabelObject* label,
              const map::ObjectTypeSet* filter) {
    // The callers pass a card that is local to them and ends when they return, so a dialog that
    // stays open needs a copy of its own.
    PointDialogs::current().showPointOnMap(card.position, 0.0f, card, areas, label, filter);
}

}  // namespace

// --- Attribute keys ----------------------------------------------------------------------

const os::String& CardAttributeKeys::objectId() {
    // Built on first use and then shared. Setter and getter both go through this function, so the
    // spelling of a key cannot differ between writing and reading; the other keys work the same
    // way.
    static const os::String key(u"OBJECT_ID");
    return key;
}

const os::String& CardAttributeKeys::bookingUrl() {
    static const os::String key(u"BOOKING_URL_ID");
    return key;
}

const os::String& CardAttributeKeys::starsRating() {
    static const os::String key(u"STARS_RATING_ID");
    return key;
}

const os::String& CardAttributeKeys::reviewRating() {
    static const os::String key(u"REVIEW_RATING_ID");
    return key;
}

const os::String& CardAttributeKeys::reviewVoices() {
    static const os::String key(u"REVIEW_VOICES_ID");
    return key;
}

const os::String& CardAttributeKeys::onlineDescription() {
    static const os::String key(u"ONLINE_DESCRIPTION_ID");
    return key;
}

// --- Copies -------------------------------------------------------------------------------

void ObjectCard::swap(ObjectCard& a, ObjectCard& b) {
    ObjectCard held(a);
    a = b;
    b = std::move(held);
}

// --- Filling ------------------------------------------------------------------------------

void ObjectCard::fillFromObject(ObjectCard& card, const map::ObjectInfo& object, std::int32_t source) {
    // Overwrites what a map record can supply and leaves the shape and the properties alone, so a
    // card that already carries them keeps them through this call.
    card.kind = object.kind;
    card.typeCode = object.typeCode;
    card.typeExtra = object.typeExtra;
    card.source = source;
    card.level = object.level;
    card.routePoint = nullptr;
    card.squaredDistance = 0;

    // Bit 0 cleared, bit 1 from the record, bit 2 set; the others stay as
    // they were (zero on every card this program makes).
    card.flags = static_cast<std::uint8_t>(
        (card.flags & ~(kChosen | kMarine)) |
        (((object.flags & map::ObjectInfo::kFlagMarine) != 0) ? kMarine : 0) | kFromRecord);
    card.mapCode = object.mapNumber;

    card.position = object.position;
    // The bounds shrink to the single point of the position; the extent of the object is not taken
    // over.
    card.bounds = os::Rect(object.position.x, object.position.y, object.position.x, object.position.y);
    for (int i = 0; i < 4; ++i) card.objectRef[i] = object.objectRef[i];
    card.info = object.info;
    card.provider = object.text6;

    card.name = nameInMapLanguage(object);
    card.address = object.address;
    card.street = object.street;
    card.place = object.place;
    // With the flag set, the record's plain name is the house number, not its translated one. If
    // the card's name comes out the same, composeDescription leaves it out, so the number is not
    // written twice.
    card.houseNumber =
        ((object.flags & map::ObjectInfo::kFlagHouseInName) != 0) ? object.name : object.houseNumber;
    card.rank = object.rank;

    card.addressLine = map::ComposedText();
    // Reads kind, type code, marine flag and map code back from the card, so it has to stay below
    // the lines that set them.
    const os::String typeName =
        ObjectTypeTexts::current().typeName(card.kind, card.typeCode, card.marine(), card.mapCode);
    const bool buildingType =
        (card.kind == 2 || card.kind == 3) && ObjectTypeTexts::current().isBuildingType(card.typeCode);
    // Buildings, address points, streets and items of source kCardSearchItem8 get a line of name,
    // street and house number followed by the type. Everything else gets the type alone: a type
    // named "Hotel" gives "(Hotel)".
    if (isBuilding(card) || buildingType || isAddressPoint(card) || isStreet(card) ||
        card.source == kCardSearchItem8) {
        // The card's address goes in as the region. It only helps decide whether the name would be
        // a repetition and is not written into the line itself.
        composeDescription(card.name, card.address, card.street, card.houseNumber, card.addressLine);
        // The type follows what was composed; nothing composed, no type.
        if (!card.addressLine.text().isEmpty() && !typeName.isEmpty())
            card.addressLine.appendWithSeparator(os::String::format(u"(%ls)", typeName),
                                                 map::ComposedText::kBlankSeparator);
    } else if (!typeName.isEmpty()) {
        card.addressLine.appendWithSeparator(os::String::format(u"(%ls)", typeName),
                                             map::ComposedText::kCommaSeparator);
    }
}

void ObjectCard::composeDescription(const os::String& name, const os::String& region,
                                    const os::String& street, const os::String& house,
                                    map::ComposedText& description) {
    description = map::ComposedText();
    if (!name.isEmpty()) {
        // A region that begins with the name and a comma ("Springfield,
        // Lane County" for "Springfield") already says it.
        const bool regionRepeatsName = region.length() >= name.length() + 2 && region.startsWith(name) &&
                                       *region.charAt(name.length()) == u',';
        // The name is dropped when it equals the house number or street, which follow in the pair.
        // For "Springfield" (11 characters) the region needs at least 13 with a comma at index 11:
        // "Springfield, Lane County" drops the name, "Springfield Gardens" keeps it. The length
        // test comes first so that the comma is looked for inside the text.
        if (!name.equals(house) && !name.equals(street) && !regionRepeatsName)
            description.appendWithSeparator(name, map::ComposedText::kCommaSeparator);
    }
    map::ComposedText pair;
    // Composed apart so that street and house number are added as one unit behind a line
    // separator, and an empty pair adds no separator at all.
    formatNamePair(street, house, pair);
    if (!pair.text().isEmpty())
        description.appendComposedWithSeparator(pair, map::ComposedText::kLineSeparator);
}

// The type code alone is not enough: street and house number must be filled too. The kind is not
// looked at.
bool ObjectCard::isAddressPoint(const ObjectCard& card) {
    return card.typeCode == kAddressPointType && !card.street.isEmpty() && !card.houseNumber.isEmpty();
}

// Compares the card's name, which is already the one in the map language, with the street text. A
// street whose translated name differs from that text is therefore not recognised here.
bool ObjectCard::isStreet(const ObjectCard& card) {
    return card.kind == 1 && !card.name.isEmpty() && card.name.equals(card.street);
}

bool ObjectCard::isEmpty(const ObjectCard& card) { return card.kind == 0 && card.source == kCardMapObject; }

// A card of source kCardAddress counts whatever its kind and type. Otherwise only kinds 2 and 3
// with one of the listed codes do; fillFromObject additionally asks the installed type texts,
// which may know more building types.
bool ObjectCard::isBuilding(const ObjectCard& card) {
    if (card.source == kCardAddress) return true;
    if (card.kind != 2 && card.kind != 3) return false;
    switch (card.typeCode) {
    case 6:
    case 19:
    case 108:
    case 109:
    case 110:
    case 111:
        return true;
    default:
        return false;
    }
}

// --- Named extra values ---------------------------------------------------------------------

bool ObjectCard::objectId(const ObjectCard& card, std::uint32_t& out) {
    // Doubles as the test for online data: mergeOnline and objectMatches rely on the false that a
    // missing or malformed id gives.
    os::String text;
    return card.properties.get(CardAttributeKeys::objectId(), text) && parseWholeUnsigned(text, out);
}

bool ObjectCard::stars(const ObjectCard& card, std::uint32_t& out) {
    os::String text;
    // Parsed into a local first, so that a number above the limit, such as "7", never reaches the
    // caller. Zero is accepted.
    std::uint32_t value = 0;
    if (!card.properties.get(CardAttributeKeys::starsRating(), text) || !parseWholeUnsigned(text, value) ||
        value > kMaxStars)
        return false;
    out = value;
    return true;
}

bool ObjectCard::bookingUrl(const ObjectCard& card, os::String& out) {
    return card.properties.get(CardAttributeKeys::bookingUrl(), out);
}

bool ObjectCard::onlineDescription(const ObjectCard& card, os::String& out) {
    return card.properties.get(CardAttributeKeys::onlineDescription(), out);
}

bool ObjectCard::review(const ObjectCard& card, float& rating, std::uint32_t& count) {
    os::String ratingText, countText;
    // Both values are parsed into locals and handed over together: a rating "8.4" with a count
    // "12x" returns false and changes neither output.
    float r = 0;
    std::uint32_t c = 0;
    if (!card.properties.get(CardAttributeKeys::reviewRating(), ratingText) ||
        !card.properties.get(CardAttributeKeys::reviewVoices(), countText) ||
        !parseWholeDecimal(ratingText, r) || !parseWholeUnsigned(countText, c))
        return false;
    rating = r;
    count = c;
    return true;
}

void ObjectCard::setObjectId(ObjectCard& card, std::uint32_t id) {
    setText(card.properties, CardAttributeKeys::objectId(), os::String::fromUInt(id));
}

void ObjectCard::setStars(ObjectCard& card, std::uint32_t stars) {
    // No range check here; stars() refuses a value above kMaxStars when it is read back.
    setText(card.properties, CardAttributeKeys::starsRating(), os::String::fromUInt(stars));
}

void ObjectCard::setBookingUrl(ObjectCard& card, const os::String& url) {
    setText(card.properties, CardAttributeKeys::bookingUrl(), url);
}

void ObjectCard::setOnlineDescription(ObjectCard& card, const os::String& text) {
    setText(card.properties, CardAttributeKeys::onlineDescription(), text);
}

void ObjectCard::setReview(ObjectCard& card, float rating, std::uint32_t count) {
    // review() needs both keys, so they are written together. The rating is read back by
    // parseWholeDecimal, which takes a decimal point but neither a comma nor an exponent.
    setText(card.properties, CardAttributeKeys::reviewRating(), os::String::fromFloat(rating));
    setText(card.properties, CardAttributeKeys::reviewVoices(), os::String::fromUInt(count));
}

void ObjectCard::setAttributes(ObjectCard& card, const os::StringMap* map) {
    // Null keeps the properties the card already has; it does not clear them.
    if (map != nullptr) card.properties.assign(*map);
}

// --- Online points ----------------------------------------------------------------------------

void ObjectCard::mergeOnline(const ObjectCard& online, ObjectCard& card) {
    std::uint32_t id = 0;
    // A card without a readable object id is not online data, and the merge then changes nothing.
    if (!objectId(online, id)) return;
    // Decided before the properties are merged, because the merge can bring an id into the card.
    // Any readable id counts, not just an equal one. A map card with a street and no id keeps that
    // street; a card with id "42" takes over the online street, even an empty one.
    const bool replace = objectId(card, id);

    // Position and level, like kind, type and provider below, come from the online card in either
    // case.
    card.position = online.position;
    card.level = online.level;
    if (replace || card.address.isEmpty()) card.address = online.address;
    if (replace || card.place.isEmpty()) card.place = online.place;
    // Street and house number are judged together, so that a number already on the card is not
    // joined to a street from another source.
    if (replace || (card.street.isEmpty() && card.houseNumber.isEmpty())) card.street = online.street;
    // An online line with text wins even over a composed address. Since toObjectInfo puts the
    // description there, the card then shows the description.
    if (replace || !online.addressLine.text().isEmpty()) card.addressLine = online.addressLine;
    card.properties.merge(online.properties, replace);
    card.kind = online.kind;
    card.typeCode = online.typeCode;
    card.typeExtra = online.typeExtra;
    card.provider = online.provider;
    // Otherwise the map's own spelling of the name stays, which can differ in case from the online
    // one.
    if (replace) card.name = online.name;
}

bool ObjectCard::matchesOnline(const ObjectCard& online, const ObjectCard& card,
                               const map::ObjectTypeSet& types) {
    // The type must be in the set, the distance under 50 m (exactly 50 m no longer matches) and
    // the names equal apart from case.
    return types.contains(card.kind, card.typeCode) &&
           os::geo::distance(online.position, card.position) < kSamePlaceMetres &&
           sameNameNoCase(online.name, card.name);
}

bool ObjectCard::objectMatches(const ObjectCard& card, const map::ObjectInfo& object) {
    std::uint32_t id = 0;
    // Only a card with an object id can match, and the record's plain name is compared, not the
    // one in the map language.
    return objectId(card, id) && os::geo::distance(object.position, card.position) < kSamePlaceMetres &&
           sameNameNoCase(object.name, card.name);
}

void ObjectCard::fromOnlinePoi(const OnlinePOI& poi, ObjectCard& card) {
    // The card is complete as an online point from here on, so each early way out below still
    // leaves a usable result.
    poi.toObjectInfo(card);
    map::ObjectTypeSet types;
    onlinePoiTypes(types);
    // Only online point types are asked for, so a different kind of object with the same name
    // cannot be taken for this one.
    std::unique_ptr<ObjectList> found = objectsAround(card.position, kSamePlaceMetres, 0, &types);
    if (found == nullptr) return;
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo object;
        if (!found->read(i, object, kCardReadFlags)) continue;
        if (!sameNameNoCase(nameInMapLanguage(object), card.name)) continue;
        ObjectCard mapCard;
        fillFromObject(mapCard, object, kCardMapObject);
        // The map card was just made and has no object id, so this merge fills gaps: address,
        // place and street from the map stay where they exist.
        mergeOnline(card, mapCard);
        // Copied back only after the merge, which still reads the online data from card. The first
        // record with the right name ends the search.
        card = mapCard;
        return;
    }
}

void ObjectCard::addOnlineDetails(ObjectCard& card) {
    // Online points are matched by name, so a card without one has nothing to match.
    if (card.name.isEmpty()) return;
    std::vector<OnlinePOI> points;
    onlinePointsAround(card.position, points);
    // Limits the merge to types the service covers: a bus stop named after the hotel beside it
    // does not turn into the hotel.
    if (!OnlinePoiService::current().isOnlinePoiType(card.kind, card.typeCode)) return;
    for (const OnlinePOI& poi : points) {
        if (!poi.nameMatches(card.name)) continue;
        ObjectCard online;
        poi.toObjectInfo(online);
        // Adds to a card without an object id and replaces the texts of one that has it.
        mergeOnline(online, card);
        return;
    }
}

// --- The map object behind a card ---------------------------------------------------------------

bool ObjectCard::fromMapObject(float radius, const os::Point& point, std::int32_t level, std::int32_t kind,
                               std::uint16_t code, const os::String& name, bool byType, ObjectCard& card) {
    // With byType the map filters by kind and code. Without it every type is admitted, the loop
    // compares only the kind, and the code is ignored. The card is written only for a match, so
    // false leaves it as it was. The set is declared before the list and so outlives it.
    map::ObjectTypeSet types;
    if (byType)
        types.add(kind, code, 0);
    else
        types.setAll();
    std::unique_ptr<ObjectList> found = objectsAround(point, radius, level, &types);
    if (found == nullptr) return false;
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo object;
        if (!found->read(i, object, kCardReadFlags)) continue;
        if (!byType && object.kind != kind) continue;
        // An empty name accepts the first readable record that passed the tests before.
        if (!name.isEmpty() && !name.equals(nameInMapLanguage(object))) continue;
        fillFromObject(card, object, kCardMapObject);
        // Asked before another record is read, because the list gives extra values only for a
        // record read last. When there are none, the card's earlier properties remain.
        std::unique_ptr<os::StringMap> attributes = found->attributes(object);
        setAttributes(card, attributes.get());
        return true;
    }
    return false;
}

bool ObjectCard::fillFromSearchDetails(const os::Point& point, ObjectCard& card, std::int32_t detailsKind,
                                       std::uint16_t code, const os::String& name, bool byType) {
    // The details kinds 1, 2, 3 are the card kinds 0, 1, 2.
    const std::int32_t kind = detailsKind >= 1 && detailsKind <= 3 ? detailsKind - 1 : 0;
    OnlinePOI poi;
    // Online points go first; findAt answers only for types the service covers, so other objects
    // go on to the map lookup.
    if (OnlinePOI::findAt(point, kind, code, name, poi)) {
        fromOnlinePoi(poi, card);
        return true;
    }
    // Worked on as a copy: a failed lookup leaves the caller's card untouched, and a successful
    // one still carries what fillFromObject does not set, such as the shape.
    ObjectCard found(card);
    if (!fromMapObject(kFoundItemMetres, point, 0, kind, code, name, byType, found)) return false;
    // Has to follow the map lookup, since it matches by the name, position and type that the
    // record supplied.
    addOnlineDetails(found);
    card = std::move(found);
    return true;
}

std::uint16_t ObjectCard::waypointTypeCode(const ObjectCard& card) {
    if (card.source != kCardWaypoint) return kNoType;
    // A live waypoint is read afresh. The type byte fills bits 0 to 7 and the upper six bits of
    // the second byte fill bits 8 to 13: 0x12 and 0x0B give 0x0B / 4 = 2, so 0x0212.
    if (card.routePoint != nullptr)
        return static_cast<std::uint16_t>(card.routePoint->typeByte() |
                                          ((card.routePoint->secondTypeByte() / 4) << 8));
    // Keeps the same 14 bits that the two bytes of a waypoint can fill.
    return static_cast<std::uint16_t>(card.typeCode & 0x3FFF);
}

// --- Found items ---------------------------------------------------------------------------------

// Found items and the search history's entries number their types alike,
// so one mapping serves both.
std::int32_t ObjectCard::sourceOfItemType(std::int32_t itemType) {
    switch (itemType) {
    case 4:
        return kCardWaypoint;
    case 6:
        return kCardSearchItem6;
    case 7:
        return kCardAddress;
    case 8:
        return kCardSearchItem8;
    case 9:
        return kCardBarePoint;
    default:
        return kCardMapObject;
    }
}

std::int32_t ObjectCard::kindOfItemType(std::int32_t itemType) { return mainMenuGroupOf(itemType); }

std::int32_t ObjectCard::detailsKindOf(std::int32_t kind) {
    // Undone at the start of fillFromSearchDetails. Kinds 2 and 3 share a value, so kind 3 comes
    // back as 2, and the 0 for unknown kinds is read there as kind 0.
    switch (kind) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
    case 3:
        return 3;
    default:
        return 0;
    }
}

std::int32_t mainMenuGroupOf(std::int32_t itemType) {
    // Item type 7 gives group 2 here and source kCardAddress in sourceOfItemType; showFoundItem
    // then passes details kind 3, which becomes card kind 2 again.
    switch (itemType) {
    case 2:
        return 1;
    case 3:
    case 7:
        return 2;
    default:
        return 0;
    }
}

// --- Showing on the map --------------------------------------------------------------------------

void ObjectCard::showFoundItem(const os::String& name, const os::String& description, const os::Point& point,
                               std::int32_t itemType, std::uint16_t typeCode, const os::String& provider,
                               const std::vector<os::Point>& shape, const SearchAreas* areas,
                               LabelObject* label, const map::ObjectTypeSet* filter, bool byType) {
    // Filled from the arguments first, so there is something to show when neither lookup finds the
    // item. When one does, source, kind and name come from what was found.
    ObjectCard card;
    card.source = sourceOfItemType(itemType);
    card.kind = kindOfItemType(itemType);
    // Holds only while no map record is found; fillFromObject replaces it with the record's own
    // marine flag.
    if (itemType == kMarineItemType) card.flags |= kMarine;
    card.position = point;
    card.typeCode = typeCode;
    card.name = name;
    card.provider = provider;
    card.routePoint = nullptr;
    // Held through a shared pointer to constant points, so the card copies made during the lookup
    // share one shape instead of copying it.
    if (!shape.empty()) card.shape = std::make_shared<const Shape>(shape);
    if (!fillFromSearchDetails(point, card, detailsKindOf(card.kind), typeCode, name, byType)) {
        // The caller's description is used only here, as the address line of an item that was not
        // found; a found one brings its own line.
        card.addressLine = map::ComposedText();
        card.addressLine.appendWithSeparator(description, map::ComposedText::kCommaSeparator);
    }
    showCard(card, areas, label, filter);
}

void ObjectCard::showWaypoint(const CardWaypoint& waypoint) {
    ObjectCard card;
    card.source = kCardWaypoint;
    card.typeCode = kNoType;
    card.kind = 0;
    card.position = waypoint.position();
    // The pointer is not owned, so the waypoint must outlive every card that holds it. Name and
    // description are not copied; whoever reads the card gets them from the waypoint, as
    // waypointTypeCode does with the type.
    card.routePoint = &waypoint;
    showCard(card, nullptr, nullptr, nullptr);
}

void ObjectCard::showMapObject(const map::ObjectInfo& object, const os::StringMap* attributes,
                               const SearchAreas* areas, LabelObject* label,
                               const map::ObjectTypeSet* filter) {
    ObjectCard card;
    fillFromObject(card, object, kCardMapObject);
    setAttributes(card, attributes);
    showCard(card, areas, label, filter);
}

void ObjectCard::showMapObjectAs(const map::ObjectInfo& object, std::int32_t flag) {
    ObjectCard card;
    // Any flag other than 1 means an address. Both sources make fillFromObject compose the full
    // address line, whatever type the record has.
    fillFromObject(card, object, flag == 1 ? kCardSearchItem8 : kCardAddress);
    showCard(card, nullptr, nullptr, nullptr);
}

void formatAddress(const os::String& city, const os::String& region, const os::String& street,
                   const os::String& house, map::ComposedText& out) {
    // Street and house number come first in the text although city and region come first in the
    // parameters.
    formatNamePair(street, house, out);
    out.appendWithSeparator(city, map::ComposedText::kCommaSeparator);
    out.appendWithSeparator(region, map::ComposedText::kCommaSeparator);
}

// --- Online point records --------------------------------------------------------------------------

const os::String& OnlinePOI::providerName() {
    static const os::String name(u"hotelbooking");
    return name;
}

bool OnlinePOI::nameMatches(const os::String& other) const { return sameNameNoCase(name, other); }

void OnlinePOI::toObjectInfo(ObjectCard& card) const {
    // Starts from a fresh card, so that values skipped below, such as a missing review, cannot
    // linger from an earlier use.
    card = ObjectCard();
    card.kind = 0;
    card.typeCode = kTypeCode;
    card.source = kCardMapObject;
    card.provider = providerName();
    card.position = os::Point{x, y};
    card.name = name;
    // The region becomes the address and the city the place. The house number stays empty, as an
    // online point has no field for it.
    card.address = region;
    card.place = city;
    card.street = street;
    // Set without a condition, even for id 0, because this id is what makes mergeOnline accept the
    // card.
    ObjectCard::setObjectId(card, objectId);
    if (!bookingUrl.isEmpty()) ObjectCard::setBookingUrl(card, bookingUrl);
    // Zero stars are stored as "0"; 6 or more is left out, and stars() then returns false.
    if (stars <= kMaxStars) ObjectCard::setStars(card, stars);
    // A rating without reviews is not stored, so review() returns false instead of reporting a
    // rating of 0.
    if (reviewCount != 0) ObjectCard::setReview(card, reviewRating, reviewCount);
    if (!description.isEmpty()) {
        ObjectCard::setOnlineDescription(card, description);
        card.addressLine.appendWithSeparator(description, map::ComposedText::kCommaSeparator);
    }
}

bool OnlinePOI::findAt(const os::Point& point, std::int32_t kind, std::uint16_t code, const os::String& name,
                       OnlinePOI& poi) {
    OnlinePoiService& service = OnlinePoiService::current();
    std::vector<OnlinePOI> points;
    // Without a name the points shown at the spot itself are asked for; with one, those in the
    // square around it, since the map object and its online point need not coincide.
    if (name.isEmpty())
        service.pointsAt(point, points);
    else
        onlinePointsAround(point, points);
    if (!service.isOnlinePoiType(kind, code)) return false;
    // The order in which the service returned the points decides; distances are not compared.
    for (const OnlinePOI& candidate : points) {
        if (!name.isEmpty() && !candidate.nameMatches(name)) continue;
        poi.assign(candidate);
        return true;
    }
    return false;
}

}  // namespace screens
