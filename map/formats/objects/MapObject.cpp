/*
 * Keeps map objects linked into chains of parts and answers questions about them from values
 * cached in the objects, asking the current map when a value is missing. A chain runs from
 * chainHead through nextPart, and both linkParts and setNameLanguage must leave every member
 * naming the same head, since owner, bounds, sub-data and identity checks rely on it. Names and
 * label points go through ensureDetails first, then fall back to later members of the chain.
 * Without a current map the lookups still return, with whatever is cached. The rest compares
 * identities and sorts type codes into grouped and ungrouped ones.
 */
#include "map/formats/objects/MapObject.h"

#include <utility>

#include "base/text/Locale.h"
#include "map/formats/Map.h"
#include "map/formats/objects/NameCodes.h"

namespace map {

namespace {

const ScaleLevels* g_scaleLevels = nullptr;

// The origin must be exactly (0, 0) and neither side may extend beyond it, so (0, 0, 10, 0) still
// counts as a real rectangle.
bool isZeroRect(const os::Rect& r) { return r.x1 <= r.x0 && r.y1 <= r.y0 && r.x0 == 0 && r.y0 == 0; }

bool isZeroPoint(const os::Point& p) { return p.x == 0 && p.y == 0; }

// The length check comes first because the comparison below is told to read prefix.length()
// characters from both texts.
bool startsWithNoCase(const os::String& text, const os::String& prefix) {
    if (prefix.length() > text.length()) return false;
    return os::Locale::compareNoCase(text.c_str(), static_cast<std::int32_t>(prefix.length()), prefix.c_str(),
                                     static_cast<std::int32_t>(prefix.length())) == 0;
}

}  // namespace

ScaleLevels::~ScaleLevels() = default;

// Only the address is kept, so the table must stay alive until another call replaces it.
void ScaleLevels::install(const ScaleLevels* levels) { g_scaleLevels = levels; }

const ScaleLevels* ScaleLevels::installed() { return g_scaleLevels; }

std::int32_t ScaleLevels::levelOf(std::int32_t scaleValue) {
    return g_scaleLevels ? g_scaleLevels->scaleLevelOf(scaleValue) : 0;
}

// Three spaces, built on the first call and then kept, so callers may hold on to the reference.
const os::String& MapObject::placeholderName() {
    static const os::String placeholder(u"   ");
    return placeholder;
}

// preferMatch is left as it is; with matchText empty, displayName shows the plain name anyway.
void MapObject::resetMatch() {
    matchText = os::String();
    matchStart = 0;
    matchLanguage = kNoLanguage;
    matchRank = 0;
}

MapObjectDetails* MapObject::ensureDetails() {
    const std::uint8_t loaded = kDetailsLoaded | kNamesCompleted;
    // Both bits are required: an object with only kDetailsLoaded (0x02 of 0x06) is still handed to
    // the map.
    if ((flags & loaded) != loaded) {
        if (Map* current = Map::currentMap()) current->loadObjectDetails(*this);
    }
    return details ? &*details : nullptr;
}

void MapObject::setGeometry(const os::Point* newPosition, const os::Rect* newBounds) {
    if (newPosition || newBounds) flags |= kGeometrySet;
    if (newPosition) position = *newPosition;
    if (newBounds) bounds = *newBounds;
    // Bounds count as missing when they are empty on both axes and start at or below zero on at
    // least one. A position of (1000, 2000) with zero bounds then gives the point box (1000, 2000,
    // 1000, 2000); with no position either, both stay as they are.
    if (bounds.x1 <= bounds.x0 && bounds.y1 <= bounds.y0 && (bounds.x0 <= 0 || bounds.y0 <= 0)) {
        if (!isZeroPoint(position)) bounds = os::Rect(position.x, position.y, position.x, position.y);
        return;
    }
    // A position that is already set is kept, even when new bounds would have another center.
    if (isZeroPoint(position)) {
        // 32-bit sums that wrap, halved toward zero.
        const auto sumX = static_cast<std::int32_t>(static_cast<std::uint32_t>(bounds.x0) +
                                                    static_cast<std::uint32_t>(bounds.x1));
        const auto sumY = static_cast<std::int32_t>(static_cast<std::uint32_t>(bounds.y0) +
                                                    static_cast<std::uint32_t>(bounds.y1));
        // Unsigned, so that the shift below may wrap. For x0 = 0x30000000 and x1 = -0x30000000 the
        // sum is 0, and the shift moves the center from 0 to 0x40000000.
        std::uint32_t x = static_cast<std::uint32_t>(sumX / 2);
        // Bounds across the 180 degree meridian have their center half a turn
        // away from the plain middle.
        if (bounds.x0 > bounds.x1) x += 0x40000000u;
        position.x = static_cast<std::int32_t>(x);
        position.y = sumY / 2;
    }
}

bool MapObject::getPositionAndBounds(os::Point& outPosition, os::Rect& outBounds, bool wholeChain) {
    if (!wholeChain) {
        outPosition = position;
        outBounds = bounds;
        return (flags & kGeometrySet) != 0;
    }
    os::Rect united;
    bool anyBounds = false;
    const MapObject* best = nullptr;
    // Starting at the head gives the same answer whichever member is asked.
    for (const MapObject* m = chainHead; m; m = m->nextPart) {
        if (!(m->flags & kGeometrySet) || isZeroRect(m->bounds)) continue;
        united.extendByRect(m->bounds);
        anyBounds = true;
        // A member without a position still adds its bounds, so the result can be false with a
        // filled outBounds. The strict comparison lets the earlier member win when details are
        // equal.
        if (!isZeroPoint(m->position) && (!best || m->detail > best->detail)) best = m;
    }
    outBounds = anyBounds ? united : os::Rect(0, 0, 0, 0);
    outPosition = best ? best->position : os::Point{};
    return best != nullptr;
}

bool MapObject::getLabelPoint(os::Point& outPoint, std::int32_t& outLevel) {
    MapObjectDetails* own = ensureDetails();
    const os::Point ownPoint = own ? own->labelPoint : os::Point{};
    const std::uint8_t ownScale = own ? own->scaleByte : 0;
    // One zero coordinate is enough to reject a point: (0, 500) is passed over in favor of a later
    // member's.
    if (ownPoint.x != 0 && ownPoint.y != 0) {
        outPoint = ownPoint;
        outLevel = ScaleLevels::levelOf(ownScale);
        return true;
    }
    for (MapObject* m = nextPart; m; m = m->nextPart) {
        MapObjectDetails* d = m->ensureDetails();
        if (d && d->labelPoint.x != 0 && d->labelPoint.y != 0) {
            outPoint = d->labelPoint;
            outLevel = ScaleLevels::levelOf(d->scaleByte);
            return true;
        }
    }
    // Nothing complete was found, so the caller gets this object's own point, perhaps with one
    // coordinate, along with its own level.
    outPoint = ownPoint;
    outLevel = ScaleLevels::levelOf(ownScale);
    return false;
}

namespace {

// The cached owner of an object without the street rule.
MapObject* plainOwner(MapObject& object) {
    // Only an owner that was found is remembered; after a null answer the map is asked again on
    // the next call. A sub-area never needs the map.
    if (!object.owner && object.kind != MapObject::kCountry) {
        if (object.kind == MapObject::kSubArea) {
            object.owner = object.parent;
        } else if (Map* current = Map::currentMap()) {
            object.owner = current->getObjectOwner(object);
        }
    }
    return object.owner;
}

}  // namespace

MapObject* MapObject::getOwner(bool streetRule) {
    MapObject* own = plainOwner(*this);
    if (kind != kStreet || !streetRule) return own;
    for (MapObject* m = chainHead; m; m = m->nextPart) {
        if (m == this) continue;
        if (!sameObject(plainOwner(*m), own)) {
            // The street runs through several owners: what they share is the
            // next level up.
            return own ? plainOwner(*own) : nullptr;
        }
    }
    return own;
}

std::uint16_t MapObject::getLanguage() {
    MapObject* start = this;
    // The climb follows the parents of the chain head, so all parts of a chain reach the same
    // ancestor. The language is stored in that ancestor, and everything below it shares one
    // lookup.
    if (chainHead->parent) {
        start = chainHead->parent;
        while (start->parent) start = start->parent;
    }
    if (start->language == kNoLanguage) {
        if (Map* current = Map::currentMap()) start->language = current->getObjectLanguage(*start);
    }
    return start->language;
}

bool MapObject::hasSubData(std::int32_t query) {
    if (kind != kStreet) {
        // Outside streets the query is ignored and the map is not asked: the state must have been
        // set before, and unknown reads as no.
        if (parent && parent->kind == kSubArea) return false;
        return subDataState() == kSubDataPresent;
    }
    MapObject* head = chainHead;
    const bool queryBit = query == 1;
    // The head has room for one answer, and kSubDataQuery tells which question it belongs to. An
    // answer stored for query 0 is not used for query 1, and asking the other question overwrites
    // it.
    if (head->subDataState() != kSubDataUnknown && ((head->flags & kSubDataQuery) != 0) == queryBit) {
        return head->subDataState() == kSubDataPresent;
    }
    // Each member is asked in turn, from this one along the chain; a loop
    // keeps the stack flat for chains of any length.
    Map* current = Map::currentMap();
    bool answer = false;
    for (MapObject* m = this; m && !answer; m = m->nextPart) {
        answer = current && current->hasObjectSubData(*m, query);
    }
    // The head may have moved while the members were asked; the answer
    // belongs to the chain.
    head = chainHead;
    head->flags =
        static_cast<std::uint8_t>(queryBit ? (head->flags | kSubDataQuery) : (head->flags & ~kSubDataQuery));
    head->setSubDataState(answer ? kSubDataPresent : kSubDataNone);
    return answer;
}

void MapObject::linkParts(MapObject* other) {
    // Two members of one chain must not be linked again, since the tail would then point back to
    // its own head and every walk would run forever.
    if (!other || other->chainHead == chainHead) return;
    MapObject* last = chainHead;
    while (last->nextPart) last = last->nextPart;
    // This must come before the loop below, which changes other->chainHead. Linking B of A, B with
    // D of C, D gives A, B, C, D, all with head A.
    last->nextPart = other->chainHead;
    for (MapObject* m = other->chainHead; m; m = m->nextPart) m->chainHead = chainHead;
    if (kind == kStreet) {
        if ((other->flags & kAmbiguousName) && !(flags & kAmbiguousName)) flags |= kAmbiguousName;
    } else if (subDataState() != kSubDataPresent && other->hasSubData(0)) {
        setSubDataState(kSubDataPresent);
    }
}

void MapObject::setNameLanguage(std::uint16_t newLanguage) {
    nameLanguage = newLanguage;
    MapObject* oldHead = chainHead;
    if (oldHead == this) return;
    // Find this object's predecessor; the old head's is none.
    MapObject* before = oldHead;
    while (before->nextPart != this) before = before->nextPart;
    // Saved before nextPart is overwritten, or the rest of the chain would be lost.
    MapObject* afterThis = nextPart;
    if (before == oldHead) {
        // Adjacent: the two exchange places.
        nextPart = oldHead;
        oldHead->nextPart = afterThis;
    } else {
        // This object and the old head trade places: H, A, T, Z becomes T, A, H, Z. Used on
        // neighbors, these steps would make this object its own successor, hence the separate case
        // above.
        MapObject* afterHead = oldHead->nextPart;
        nextPart = afterHead;
        before->nextPart = oldHead;
        oldHead->nextPart = afterThis;
    }
    for (MapObject* m = this; m; m = m->nextPart) m->chainHead = this;
    // The mark moves along to the new head, so a chain that was already delivered still shows it
    // there.
    delivered = oldHead->delivered;
}

const os::String& MapObject::nameInLanguage(std::uint16_t wanted) {
    for (MapObject* m = this; m; m = m->nextPart) {
        MapObjectDetails* d = m->ensureDetails();
        if (!d) continue;
        const os::String& text = d->names.find(wanted);
        if (!text.isEmpty()) return text;
    }
    return os::String::emptyString();
}

const os::String& MapObject::getLocalizedName(std::uint16_t wanted) {
    const os::String& text = nameInLanguage(wanted);
    if (!text.isEmpty()) return text;
    if (wanted != kUsEnglish) {
        const os::String& english = nameInLanguage(kUsEnglish);
        if (!english.isEmpty()) return english;
    }
    // The last resort, which may also come back empty, so callers must be ready for an empty text.
    return nameInLanguage(getLanguage());
}

os::String MapObject::displayName() {
    MapObjectDetails* d = ensureDetails();
    if (!d || d->names.isEmpty()) return os::String();
    const os::String name =
        (nameLanguage == kNoLanguage || kind == kSubArea) ? d->names[0].name : d->names.find(nameLanguage);
    // Codes are stripped for the comparison alone; the text returned keeps them. With the name
    // Bahnhofstrasse, the match "bahn" shows the name, while the match "Station" is shown itself.
    if (!preferMatch || matchText.isEmpty()) return name;
    const os::String cleanName = stripNameCodes(name);
    const os::String cleanMatch = stripNameCodes(matchText);
    if (startsWithNoCase(cleanName, cleanMatch)) return name;
    return matchText;
}

bool MapObject::isUnnamed() {
    MapObjectDetails* d = ensureDetails();
    if (!d || d->names.isEmpty()) return true;
    // Only the first name decides; names in further languages are not looked at.
    const os::String& first = d->names[0].name;
    return first.isEmpty() || first.equals(placeholderName());
}

bool MapObject::isMatchUnnamed() {
    if (matchText.isEmpty()) return isUnnamed();
    return matchText.equals(placeholderName());
}

bool MapObjectHandle::equals(const MapObject& object, const MapObject& key) {
    if (object.objectId != key.objectId || object.mapNumber != key.mapNumber || object.kind != key.kind) {
        return false;
    }
    if ((object.parent == nullptr) != (key.parent == nullptr)) return false;
    // Parents are compared by chain head, so two parents that were joined into one chain count as
    // the same. The check above has made sure that both exist or neither does.
    if (object.parent && object.parent->chainHead != key.parent->chainHead) return false;
    if (!object.identityFlag && !key.identityFlag) return true;
    // The no-reference value and 0 both mean none here, so an object with 0xFFFFFFFF equals one
    // with 0.
    const std::uint32_t refA = object.dataReference == MapObject::kNoDataReference ? 0 : object.dataReference;
    const std::uint32_t refB = key.dataReference == MapObject::kNoDataReference ? 0 : key.dataReference;
    return refA == refB;
}

// Kind, parent and identityFlag play no part, so a result of 0 does not imply that equals is true.
int MapObjectHandle::compare(const MapObject& a, const MapObject& b) {
    if (a.mapNumber != b.mapNumber) return static_cast<int>(a.mapNumber) - static_cast<int>(b.mapNumber);
    if (a.objectId != b.objectId) {
        // The difference wraps: for ids 1 and 0xFFFFFFFF it is 2, so 1 sorts after 0xFFFFFFFF.
        const auto difference = static_cast<std::int32_t>(a.objectId - b.objectId);
        return difference < 0 ? -1 : 1;
    }
    const std::uint32_t refA = a.dataReference == MapObject::kNoDataReference ? 0 : a.dataReference;
    const std::uint32_t refB = b.dataReference == MapObject::kNoDataReference ? 0 : b.dataReference;
    if (refA == refB) return 0;
    return refA > refB ? 1 : -1;
}

bool ObjectType::isGroupedCode(std::uint32_t typeCode) {
    // Zero is refused first because its group would be 0 and pass the range below. The default
    // code 1103 is 0x44F and fails on its low byte.
    if (typeCode == 0 || (typeCode & 0xFF) != 0) return false;
    const auto group = static_cast<std::uint16_t>(typeCode >> 8);
    return group <= 17 || group == 20 || group == 21 || group == 30 || group == 31;
}

// Sizes 2 to 18 give groups 17 down to 1, which all pass isGroupedCode; the results 1 and 0 both
// fail it.
std::uint32_t ObjectType::settlementTypeCode(std::uint8_t detail) {
    if (detail == 0) return 1;
    if (detail == 1 || detail > 18) return 0;
    return static_cast<std::uint32_t>(19 - detail) << 8;
}

bool ObjectType::isGroupedObject(const MapObject& object) {
    const bool settlement = object.kind == MapObject::kCity || object.kind == MapObject::kDistrict ||
                            object.kind == MapObject::kSubArea;
    // A city of detail 3 becomes 16 << 8, or 0x1000, and is grouped whatever its own typeCode
    // says.
    return isGroupedCode(settlement ? settlementTypeCode(object.detail) : object.typeCode);
}

}  // namespace map
