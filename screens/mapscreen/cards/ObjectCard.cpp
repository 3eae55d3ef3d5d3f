#include "screens/mapscreen/cards/ObjectCard.h"

#include <utility>

#include "app/objectcards/HistoryEntryDetails.h"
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
    if (!queries.hasMap()) return nullptr;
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
    PointDialogs::current().showPointOnMap(card.position, 0.0f, card, areas, label, filter);
}

}  // namespace

// --- Attribute keys ----------------------------------------------------------------------

const os::String& CardAttributeKeys::objectId() {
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
    card.kind = object.kind;
    card.type = object.typeCode;
    card.source = source;
    card.scaleByte = object.scale;
    card.waypoint = nullptr;
    card.distance = 0;

    card.flags = static_cast<std::uint8_t>(
        (((object.flags & map::ObjectInfo::kFlagMarine) != 0) ? kMarine : 0) | kMapCodeKnown);
    card.mapCode = object.mapNumber;

    card.position = object.position;
    for (int i = 0; i < 4; ++i) card.objectData[i] = object.objectRef[i];
    card.provider = object.text6;

    card.name = nameInMapLanguage(object);
    card.region = object.address;
    card.street = object.street;
    card.city = object.place;
    card.house = ((object.flags & map::ObjectInfo::kFlagHouseInName) != 0) ? object.name : object.houseNumber;
    card.detail = object.rank;

    card.description = map::ComposedText();
    if (isAddressLike(card) || isAddressPoint(card) || isStreet(card) || card.source == kCardSearchItem8)
        composeDescription(card.name, card.region, card.street, card.house, card.description);
    if (card.description.text().isEmpty()) {
        const os::String typeName =
            ObjectTypeTexts::current().typeName(card.kind, card.typeCode(), card.marine(), card.mapCode);
        if (!typeName.isEmpty())
            card.description.appendWithSeparator(os::String::format(u"(%ls)", typeName), 0);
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
        if (!name.equals(house) && !name.equals(street) && !regionRepeatsName)
            description.appendWithSeparator(name, map::ComposedText::kCommaSeparator);
    }
    map::ComposedText pair;
    formatNamePair(street, house, pair);
    if (!pair.text().isEmpty())
        description.appendComposedWithSeparator(pair, map::ComposedText::kLineSeparator);
}

bool ObjectCard::isAddressPoint(const ObjectCard& card) {
    return card.typeCode() == kAddressPointType && !card.street.isEmpty() && !card.house.isEmpty();
}

bool ObjectCard::isStreet(const ObjectCard& card) {
    return card.kind == 1 && !card.name.isEmpty() && card.name.equals(card.street);
}

bool ObjectCard::isAddressLike(const ObjectCard& card) {
    if (card.source == kCardAddress) return true;
    return (card.kind == 2 || card.kind == 3) && ObjectTypeTexts::current().isBuildingType(card.typeCode());
}

// --- Named extra values ---------------------------------------------------------------------

bool ObjectCard::objectId(const ObjectCard& card, std::uint32_t& out) {
    os::String text;
    return card.attributes.get(CardAttributeKeys::objectId(), text) && parseWholeUnsigned(text, out);
}

bool ObjectCard::stars(const ObjectCard& card, std::uint32_t& out) {
    os::String text;
    std::uint32_t value = 0;
    if (!card.attributes.get(CardAttributeKeys::starsRating(), text) || !parseWholeUnsigned(text, value) ||
        value > kMaxStars)
        return false;
    out = value;
    return true;
}

bool ObjectCard::bookingUrl(const ObjectCard& card, os::String& out) {
    return card.attributes.get(CardAttributeKeys::bookingUrl(), out);
}

bool ObjectCard::onlineDescription(const ObjectCard& card, os::String& out) {
    return card.attributes.get(CardAttributeKeys::onlineDescription(), out);
}

bool ObjectCard::review(const ObjectCard& card, float& rating, std::uint32_t& count) {
    os::String ratingText, countText;
    float r = 0;
    std::uint32_t c = 0;
    if (!card.attributes.get(CardAttributeKeys::reviewRating(), ratingText) ||
        !card.attributes.get(CardAttributeKeys::reviewVoices(), countText) ||
        !parseWholeDecimal(ratingText, r) || !parseWholeUnsigned(countText, c))
        return false;
    rating = r;
    count = c;
    return true;
}

void ObjectCard::setObjectId(ObjectCard& card, std::uint32_t id) {
    setText(card.attributes, CardAttributeKeys::objectId(), os::String::fromUInt(id));
}

void ObjectCard::setStars(ObjectCard& card, std::uint32_t stars) {
    setText(card.attributes, CardAttributeKeys::starsRating(), os::String::fromUInt(stars));
}

void ObjectCard::setBookingUrl(ObjectCard& card, const os::String& url) {
    setText(card.attributes, CardAttributeKeys::bookingUrl(), url);
}

void ObjectCard::setOnlineDescription(ObjectCard& card, const os::String& text) {
    setText(card.attributes, CardAttributeKeys::onlineDescription(), text);
}

void ObjectCard::setReview(ObjectCard& card, float rating, std::uint32_t count) {
    setText(card.attributes, CardAttributeKeys::reviewRating(), os::String::fromFloat(rating));
    setText(card.attributes, CardAttributeKeys::reviewVoices(), os::String::fromUInt(count));
}

void ObjectCard::setAttributes(ObjectCard& card, const os::StringMap* map) {
    if (map != nullptr) card.attributes.assign(*map);
}

// --- Online points ----------------------------------------------------------------------------

void ObjectCard::mergeOnline(const ObjectCard& online, ObjectCard& card) {
    std::uint32_t id = 0;
    if (!objectId(online, id)) return;
    const bool replace = objectId(card, id);

    card.position = online.position;
    card.scaleByte = online.scaleByte;
    if (replace || card.region.isEmpty()) card.region = online.region;
    if (replace || card.city.isEmpty()) card.city = online.city;
    if (replace || (card.street.isEmpty() && card.house.isEmpty())) card.street = online.street;
    if (replace || !online.description.text().isEmpty()) card.description = online.description;
    card.attributes.merge(online.attributes, replace);
    card.kind = online.kind;
    card.type = online.type;
    card.provider = online.provider;
    if (replace) card.name = online.name;
}

bool ObjectCard::matchesOnline(const ObjectCard& online, const ObjectCard& card,
                               const map::ObjectTypeSet& types) {
    return types.contains(card.kind, card.typeCode()) &&
           os::geo::distance(online.position, card.position) < kSamePlaceMetres &&
           sameNameNoCase(online.name, card.name);
}

bool ObjectCard::objectMatches(const ObjectCard& card, const map::ObjectInfo& object) {
    std::uint32_t id = 0;
    return objectId(card, id) && os::geo::distance(object.position, card.position) < kSamePlaceMetres &&
           sameNameNoCase(object.name, card.name);
}

void ObjectCard::fromOnlinePoi(const OnlinePOI& poi, ObjectCard& card) {
    poi.toObjectInfo(card);
    map::ObjectTypeSet types;
    onlinePoiTypes(types);
    std::unique_ptr<ObjectList> found = objectsAround(card.position, kSamePlaceMetres, 0, &types);
    if (found == nullptr) return;
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo object;
        if (!found->read(i, object, kCardReadFlags)) continue;
        if (!sameNameNoCase(nameInMapLanguage(object), card.name)) continue;
        ObjectCard mapCard;
        fillFromObject(mapCard, object, kCardMapObject);
        mergeOnline(card, mapCard);
        card = mapCard;
        return;
    }
}

void ObjectCard::addOnlineDetails(ObjectCard& card) {
    if (card.name.isEmpty()) return;
    std::vector<OnlinePOI> points;
    onlinePointsAround(card.position, points);
    if (!OnlinePoiService::current().isOnlinePoiType(card.kind, card.typeCode())) return;
    for (const OnlinePOI& poi : points) {
        if (!poi.nameMatches(card.name)) continue;
        ObjectCard online;
        poi.toObjectInfo(online);
        mergeOnline(online, card);
        return;
    }
}

// --- The map object behind a card ---------------------------------------------------------------

bool ObjectCard::fromMapObject(float radius, const os::Point& point, std::int32_t level, std::int32_t kind,
                               std::uint16_t code, const os::String& name, bool byType, ObjectCard& card) {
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
        if (!name.isEmpty() && !name.equals(nameInMapLanguage(object))) continue;
        fillFromObject(card, object, kCardMapObject);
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
    if (OnlinePOI::findAt(point, kind, code, name, poi)) {
        fromOnlinePoi(poi, card);
        return true;
    }
    ObjectCard found(card);
    if (!fromMapObject(kFoundItemMetres, point, 0, kind, code, name, byType, found)) return false;
    addOnlineDetails(found);
    card = std::move(found);
    return true;
}

std::uint16_t ObjectCard::waypointTypeCode(const ObjectCard& card) {
    if (card.source != kCardWaypoint) return kNoType;
    if (card.waypoint != nullptr)
        return static_cast<std::uint16_t>(card.waypoint->typeByte() |
                                          ((card.waypoint->secondTypeByte() / 4) << 8));
    return static_cast<std::uint16_t>(card.typeCode() & 0x3FFF);
}

// --- Found items ---------------------------------------------------------------------------------

// Found items and the search history's entries number their types alike,
// so the history's mapping serves both.
std::int32_t ObjectCard::sourceOfItemType(std::int32_t itemType) { return app::cardKindOf(itemType); }

std::int32_t ObjectCard::kindOfItemType(std::int32_t itemType) { return app::mainMenuGroupOf(itemType); }

std::int32_t ObjectCard::detailsKindOf(std::int32_t kind) { return app::searchLevelOf(kind); }

// --- Showing on the map --------------------------------------------------------------------------

void ObjectCard::showFoundItem(const os::String& name, const os::String& description, const os::Point& point,
                               std::int32_t itemType, std::uint16_t typeCode, const os::String& provider,
                               const std::vector<os::Point>& shape, const SearchAreas* areas,
                               LabelObject* label, const map::ObjectTypeSet* filter, bool byType) {
    ObjectCard card;
    card.source = sourceOfItemType(itemType);
    card.kind = kindOfItemType(itemType);
    if (itemType == kMarineItemType) card.flags |= kMarine;
    card.position = point;
    card.type = typeCode;
    card.name = name;
    card.provider = provider;
    card.waypoint = nullptr;
    if (!shape.empty()) card.shape = std::make_shared<const Shape>(shape);
    if (!fillFromSearchDetails(point, card, detailsKindOf(card.kind), typeCode, name, byType)) {
        card.description = map::ComposedText();
        card.description.appendWithSeparator(description, map::ComposedText::kCommaSeparator);
    }
    showCard(card, areas, label, filter);
}

void ObjectCard::showWaypoint(const CardWaypoint& waypoint) {
    ObjectCard card;
    card.source = kCardWaypoint;
    card.type = kNoType;
    card.kind = 0;
    card.position = waypoint.position();
    card.waypoint = &waypoint;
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
    fillFromObject(card, object, flag == 1 ? kCardSearchItem8 : kCardAddress);
    showCard(card, nullptr, nullptr, nullptr);
}

void formatAddress(const os::String& city, const os::String& region, const os::String& street,
                   const os::String& house, map::ComposedText& out) {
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
    card = ObjectCard();
    card.kind = 0;
    card.type = kTypeCode;
    card.source = kCardMapObject;
    card.provider = providerName();
    card.position = os::Point{x, y};
    card.name = name;
    card.region = region;
    card.city = city;
    card.street = street;
    ObjectCard::setObjectId(card, objectId);
    if (!bookingUrl.isEmpty()) ObjectCard::setBookingUrl(card, bookingUrl);
    if (stars <= kMaxStars) ObjectCard::setStars(card, stars);
    if (reviewCount != 0) ObjectCard::setReview(card, reviewRating, reviewCount);
    if (!description.isEmpty()) {
        ObjectCard::setOnlineDescription(card, description);
        card.description.appendWithSeparator(description, map::ComposedText::kCommaSeparator);
    }
}

bool OnlinePOI::findAt(const os::Point& point, std::int32_t kind, std::uint16_t code, const os::String& name,
                       OnlinePOI& poi) {
    OnlinePoiService& service = OnlinePoiService::current();
    std::vector<OnlinePOI> points;
    if (name.isEmpty())
        service.pointsAt(point, points);
    else
        onlinePointsAround(point, points);
    if (!service.isOnlinePoiType(kind, code)) return false;
    for (const OnlinePOI& candidate : points) {
        if (!name.isEmpty() && !candidate.nameMatches(name)) continue;
        poi.assign(candidate);
        return true;
    }
    return false;
}

}  // namespace screens
