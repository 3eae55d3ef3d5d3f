/*
 * Collects the map objects and online points around a tapped position into a short list of cards,
 * and turns the position into a route target. set() stores the position and drops the old list.
 * The next firstCard() or cards() call runs buildCards(), which queries the map, merges online
 * points, gives an address to a nameless house, drops unnamed cards, sorts and cuts. A picked card
 * is stored at once and handed out without that query. listLock() guards cards_ and is taken again
 * by nested calls on the same thread, so the mutex has to be re-entrant.
 */
#include "screens/mapscreen/CursorCard.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/memory/Memory.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ComposedText.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace {

constexpr const char16_t* kMapErrorText =
    u"Internal error while rendering map (the file is probably damaged):\n%ls";

// Shared by all CursorCard instances: the last query of whichever card ran one is what the gauges
// show.
std::atomic<std::uint32_t> gLastQueryMs{0};
std::atomic<std::size_t> gLastQueryUsedBytes{0};

// The cards are the same thing on the map: the same map object (kind, type
// and its two identifying words), or, for cards without a map object behind
// them, the same kind of thing of the same name at the same place.
bool sameCard(const ObjectCard& a, const ObjectCard& b) {
    if (a.kind != b.kind || a.typeCode != b.typeCode || a.source != b.source) return false;
    const bool aObject = a.objectRef[2] != 0 || a.objectRef[3] != 0;
    const bool bObject = b.objectRef[2] != 0 || b.objectRef[3] != 0;
    // A card with an object never equals one without: one pair of words is zero and the other is
    // not.
    if (aObject || bObject) return a.objectRef[2] == b.objectRef[2] && a.objectRef[3] == b.objectRef[3];
    return a.position == b.position && a.name == b.name;
}

// Two records of one map object, as two levels of a map hand it out twice.
bool sameMapRecord(const map::ObjectInfo& a, const map::ObjectInfo& b) {
    // Stricter than sameCard() for objects, as the position has to agree too.
    return a.kind == b.kind && a.typeCode == b.typeCode && a.objectRef[2] == b.objectRef[2] &&
           a.objectRef[3] == b.objectRef[3] && a.position == b.position;
}

// The order of the cards after the first: those on the first card's street
// first, then the nearest.  Ties keep the order the cards were found in.
struct AddressComparator {
    // Refers to the first card's own string, so that card must stay in place while the comparator
    // is in use. sortCards() ensures this by sorting from the second card on.
    const os::String& street;
    bool onStreet(const ObjectCard& card) const {
        // With an empty street no card counts as on it, and the order is by distance alone.
        return !street.isEmpty() && card.street.compareRangeNoCase(street) == 0;
    }
    bool operator()(const ObjectCard& a, const ObjectCard& b) const {
        const bool aOn = onStreet(a);
        const bool bOn = onStreet(b);
        // The street outweighs distance: a card on the street with squared distance 50 comes
        // before one elsewhere with 10.
        if (aOn != bOn) return aOn;
        return a.squaredDistance < b.squaredDistance;
    }
};

// The triangles of a strip: (p0, p1, p2), (p1, p2, p3), ...
bool pointInStrip(const os::Point* points, std::uint32_t count, const os::Point& p) {
    // Written as i + 2 < count because count - 2 would wrap for fewer than two points. Four points
    // give two triangles, fewer than three give none.
    for (std::uint32_t i = 0; i + 2 < count; ++i) {
        const os::Point triangle[3] = {points[i], points[i + 1], points[i + 2]};
        if (os::geom::pointInPolygon(triangle, 3, p)) return true;
    }
    return false;
}

// The outline comes as one run of points plus the size of each ring. Each ring is tested by
// itself, and a hit in one is enough.
bool insideOutline(const ObjectCard& building, const os::Point& p) {
    std::vector<os::Point> points;
    std::vector<std::uint32_t> rings;
    if (!CursorMapAccess::current().outline(building, points, rings)) return false;
    const bool strip = building.kind == 3;
    std::uint32_t start = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        std::uint32_t size = rings[r];
        // A ring that claims more points than are left ends the walk, so the copy below cannot run
        // past the array.
        if (start + size > points.size()) break;
        std::vector<os::Point> ring(points.begin() + start, points.begin() + start + size);
        // A strip outline closes its last ring with two more points: the
        // step from the second-to-last point to the first one added to the
        // last point, then the first point.
        if (strip && r + 1 == rings.size() && ring.size() >= 2) {
            // For the strip (0,0), (0,10), (10,0), (10,10) this adds (0,10) and then (0,0), which
            // leads the strip back to its start. The three points are copied first because
            // push_back may move the ring's storage.
            const os::Point first = ring.front();
            const os::Point last = ring.back();
            const os::Point beforeLast = ring[ring.size() - 2];
            ring.push_back(os::Point{last.x + (first.x - beforeLast.x), last.y + (first.y - beforeLast.y)});
            ring.push_back(first);
        }
        const auto n = static_cast<std::uint32_t>(ring.size());
        if (strip ? pointInStrip(ring.data(), n, p) : os::geom::pointInPolygon(ring.data(), n, p))
            return true;
        start += size;
    }
    return false;
}

bool waypointUsable(const CardWaypoint* waypoint) {
    // The null test has to come first, as isRemoved() takes a reference.
    return waypoint != nullptr && !CursorWaypoints::current().isRemoved(*waypoint);
}

void showMapError() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    const os::String name = CursorMapAccess::current().mapFileName();
    application->showErrorBox(os::String(application->productName().text),
                              os::String::format(os::tr(kMapErrorText).c_str(), name));
}

}  // namespace

// What one neighbourhood query found: the result set and the records read
// ahead of the card building, by index (empty where nothing was read).
struct CursorCard::Query {
    std::unique_ptr<ObjectList> list;
    std::vector<std::optional<map::ObjectInfo>> records;
};

// The registration does two jobs: it lets the allocator call releaseMemory(), and its holder
// supplies the mutex behind listLock(). No list method may run before cache_ is set.
CursorCard::CursorCard() { cache_ = os::MemoryPressure::instance().add(this, &CursorCard::releaseMemory, 0); }

CursorCard::~CursorCard() {
    // Unregistered in the destructor body, while cards_ still exists, because releaseMemory()
    // works on that vector.
    os::MemoryPressure::instance().remove(cache_);
    cache_ = nullptr;
}

os::Mutex& CursorCard::listLock() { return os::MemoryPressure::holderOf(cache_)->mutex(); }

std::uint32_t CursorCard::lastQueryMs() { return gLastQueryMs.load(); }

std::size_t CursorCard::lastQueryUsedBytes() { return gLastQueryUsedBytes.load(); }

// --- Text -------------------------------------------------------------------------------------

void CursorCard::text(os::String& out) {
    out = os::String();
    // Held until the text is composed, since first points into cards_ and a memory release could
    // move the cards.
    os::MutexLock lock(listLock());
    const ObjectCard* first = firstCard();
    if (first == nullptr) return;
    map::ComposedText composed;
    ObjectDescription::build(*first, composed, true);
    out = composed.text();
}

// Not a plain test: it may run the whole map query. A finished build leaves at least the bare
// point in the list, so the answer is true just for the position (0, 0) with no picked card.
bool CursorCard::isEmpty() { return firstCard() == nullptr; }

// --- State ------------------------------------------------------------------------------------

void CursorCard::set(const os::Point& point, const render::MapViewport& view, const ObjectCard* card) {
    // The card may be the list's own first card, which clearing destroys.
    std::optional<ObjectCard> picked;
    if (card != nullptr) picked = *card;
    const std::int32_t level = view.scaleLevel();
    std::int32_t half = 0;
    if (const os::RefPtr<render::Skin> skin = render::SkinHolder::heldSkin()) {
        const graphics::Point offset = skin->textEffectOffset2();
        // Half of the larger offset, rounded down: (24, 31) gives 15. Without a skin it stays 0.
        half = std::max(offset.x, offset.y) / 2;
    }
    const std::int64_t r = view.mapLengthToPixels(half);
    // Kept squared, in 64 bits, so that it compares directly with distanceTo() and no root is
    // needed.
    const std::int64_t r2 = r * r;
    // Compares with the stored point, which snapToRoad() may have moved. After a snap, the
    // original tap position counts as a new one.
    const bool same = level == level_ && r2 == tapRadiusSquared_ && point == this->point();
    if (same) {
        if (!picked) return;
        os::MutexLock lock(listLock());
        // The same pick on a finished list changes nothing, so the neighbours already collected
        // are kept.
        if (built_ && !cards_.empty() && sameCard(cards_.front(), *picked)) return;
    } else {
        point_.candidates.resize(0);
        // A new position has to be snapped again by the next routePoint().
        snapped_ = 0;
        point_.x = point.x;
        point_.y = point.y;
        level_ = level;
        tapRadiusSquared_ = r2;
        clear();
    }
    if (!picked) return;
    // The flag lets firstCard() skip the query, protects the card from removeUnnamed() and brings
    // it back to the front in buildCards().
    picked->flags |= ObjectCard::kChosen;
    // Read before the card is moved into the list, as picked is not to be used after that.
    const CardWaypoint* waypoint = picked->routePoint;
    {
        os::MutexLock lock(listLock());
        cards_.clear();
        cards_.push_back(std::move(*picked));
    }
    if (waypointUsable(waypoint)) {
        // Stored as already looked up, so nearestWaypoint() returns the picked waypoint without a
        // search and even while ShowWaypoints is off.
        nearestWaypoint_ = waypoint;
        waypointLookedUp_ = 1;
    }
}

void CursorCard::setHidden(bool hidden) {
    hidden_ = hidden ? 1 : 0;
    if (!hidden) return;
    clear();
    // clear() resets the looked-up flag but not this one, so hiding does it here. Showing the card
    // again restores nothing; the list is rebuilt when someone asks.
    roadEventFound_ = 0;
    hasObject_ = 0;
}

void CursorCard::clear() {
    {
        os::MutexLock lock(listLock());
        // Keeps the vector's capacity for the next build; releaseMemory() can give that room back.
        cards_.clear();
    }
    nearestWaypoint_ = nullptr;
    built_ = 0;
    waypointLookedUp_ = 0;
    roadEventLookedUp_ = 0;
}

// --- The card list ------------------------------------------------------------------------------

const ObjectCard* CursorCard::firstCard() {
    os::MutexLock lock(listLock());
    // A picked card answers at once. Its neighbours are collected when cards() is called.
    if (!built_ && !cards_.empty() && cards_.front().chosen()) return &cards_.front();
    if (!built_) buildCards();
    return cards_.empty() ? nullptr : &cards_.front();
}

const std::vector<ObjectCard>& CursorCard::cards() {
    os::MutexLock lock(listLock());
    if (!built_) buildCards();
    // The copy keeps the returned reference usable when a memory release moves cards_. The next
    // call overwrites it.
    cardsCopy_ = cards_;
    return cardsCopy_;
}

std::int64_t CursorCard::distanceTo(const os::Point& position) const {
    // The cosine is taken at the cursor's own y, so all cards are measured on one scale and their
    // distances can be compared.
    return os::geom::squaredDistance(point(), position,
                                     static_cast<std::uint32_t>(os::fixedCosSquared(point_.y)));
}

void CursorCard::buildCards() {
    os::MutexLock lock(listLock());
    // The position (0, 0) counts as no point. built_ stays 0, so a later call tries again.
    if (point_.x == 0 && point_.y == 0) return;
    built_ = 1;
    // Taken before the query, because once takeObject() has added cards a filled list no longer
    // tells that a picked card was there.
    const bool hadCards = !cards_.empty();
    Query query;
    float radiusUsed = kFarRadius;
    // Without map objects the list is the picked card, if there is one, plus the online points.
    // Nothing on this path moves the first card.
    if (!queryObjects(query, radiusUsed)) {
        addOnlinePois(radiusUsed);
        sortCards();
        if (cards_.size() > kMaxCards) cards_.resize(kMaxCards);
        if (cards_.empty()) appendBarePoint();
        return;
    }
    const std::uint32_t count = query.list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Uses what the near query already read. Entries it did not reach, or could not read, are
        // read now.
        if (i < query.records.size() && query.records[i]) {
            takeObject(query, i, *query.records[i], hadCards);
            continue;
        }
        map::ObjectInfo object;
        if (!query.list->read(i, object, kFieldFlags)) continue;
        takeObject(query, i, object, hadCards);
    }
    addOnlinePois(radiusUsed);
    // Must come before removeUnnamed(): it names address points by their house number and can give
    // a nameless house an address line, and either can save a card from removal.
    assignAddresses();
    for (std::size_t i = 1; i < cards_.size(); ++i) {
        // assignAddresses() brings the nearest card forward and may push the picked one back, so
        // the picked card returns to the front here.
        if (cards_[i].chosen()) {
            std::swap(cards_[0], cards_[i]);
            break;
        }
    }
    removeUnnamed();
    if (cards_.empty()) {
        appendBarePoint();
    } else {
        sortCards();
        // Cut after sorting, so the cards lost are the last in street and distance order.
        if (cards_.size() > kMaxCards) cards_.resize(kMaxCards);
    }
}

void CursorCard::takeObject(Query& query, std::uint32_t, const map::ObjectInfo& object, bool hadCards) {
    ObjectCard card;
    ObjectCard::fillFromObject(card, object, kCardMapObject);
    const std::unique_ptr<os::StringMap> attributes = query.list->attributes(object);
    ObjectCard::setAttributes(card, attributes.get());
    card.squaredDistance = distanceTo(object.position);

    if (hadCards && !cards_.empty()) {
        ObjectCard& first = cards_.front();
        if (ObjectCard::objectMatches(first, object)) {
            // The online card the user picked is this map object: the object
            // takes the online details and the first place.
            const std::uint8_t chosen = first.flags & ObjectCard::kChosen;
            ObjectCard::mergeOnline(first, card);
            card.flags = static_cast<std::uint8_t>((card.flags & ~ObjectCard::kChosen) | chosen);
            first = card;
            return;
        }
        if (sameCard(first, card)) {
            // The picked card is this very object. It keeps its texts and flags and takes just the
            // attributes and the distance.
            ObjectCard::setAttributes(first, attributes.get());
            first.squaredDistance = card.squaredDistance;
            return;
        }
    }
    // The picked card in slot 0 was compared above, so the search for duplicates starts behind it.
    const std::size_t from = hadCards ? 1 : 0;
    for (std::size_t i = from; i < cards_.size(); ++i) {
        if (!sameCard(cards_[i], card)) continue;
        // Of two copies the nearer one stays, and on a tie the one found first. A nearer copy
        // takes over the slot of the old one.
        if (cards_[i].squaredDistance <= card.squaredDistance) return;
        cards_[i] = std::move(card);
        return;
    }
    cards_.push_back(std::move(card));
}

// Asks within the near radius first and repeats with the far one when too few distinct named
// objects turn up. With no map it returns early and leaves the gauges and radiusUsed as they were.
bool CursorCard::queryObjects(Query& query, float& radiusUsed) {
    query.records.clear();
    query.list.reset();
    CardMapQueries& maps = CardMapQueries::current();
    if (!maps.hasMap()) return false;
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32.
    const std::uint32_t start = os::getTickCount();
    const std::uint16_t language = os::Locale::instance().langId();
    try {
        NearQuery near;
        near.lowLevel = near.highLevel = static_cast<std::uint32_t>(level_);
        near.mode = 0;
        near.point = point();
        near.radius = kNearRadius;
        query.list = maps.objectsNear(near);
        bool enough = false;
        if (query.list) {
            query.list->setReference(point());
            const std::uint32_t count = query.list->count();
            // Sized to the result set so that an index means the same object in both. Slots not
            // read stay empty.
            query.records.resize(count);
            std::vector<std::uint32_t> counted;
            for (std::uint32_t i = 0; i < count && !enough; ++i) {
                map::ObjectInfo record;
                if (!query.list->read(i, record, kFieldFlags)) continue;
                query.records[i] = record;
                // An object without a name in either place does not count, but its record is kept
                // for buildCards().
                if (record.name.isEmpty() && record.names.get(language).isEmpty()) continue;
                const bool repeated = std::any_of(counted.begin(), counted.end(), [&](std::uint32_t k) {
                    // Safe to dereference: an index enters counted after its record was stored.
                    return sameMapRecord(*query.records[k], record);
                });
                if (repeated) continue;
                counted.push_back(i);
                // Reading stops at the tenth distinct name. Twelve named records with three
                // repeats make nine, so the far query follows.
                enough = counted.size() >= kEnoughNamed;
            }
        }
        if (enough) {
            radiusUsed = kNearRadius;
        } else {
            // These records are numbered by the near list. Left in place, buildCards() would pair
            // them with the wrong objects of the far list.
            query.records.clear();
            query.list.reset();
            near.radius = kFarRadius;
            radiusUsed = kFarRadius;
            query.list = maps.objectsNear(near);
            if (query.list) query.list->setReference(point());
        }
    } catch (const os::Exception&) {
        // Drops a half-read result, so the caller gets false and goes on with online points alone.
        query.records.clear();
        query.list.reset();
        showMapError();
    }
    gLastQueryMs.store(os::getTickCount() - start);
    gLastQueryUsedBytes.store(os::Memory::usedBytes());
    return query.list != nullptr;
}

void CursorCard::addOnlinePois(float radius) {
    os::MutexLock lock(listLock());
    const os::Point centre = point();
    const std::int32_t halfHeight = os::geo::metresToUnits(radius);
    // At least 1, because it is the divisor below and the cosine reaches 0 at the poles.
    const std::int32_t cosine = std::max<std::int32_t>(os::fixedCos(centre.y), 1);
    // Widens the box as the cosine shrinks: with a cosine of 0x4000 it is twice as wide as high.
    const std::int32_t halfWidth = os::mulDiv(halfHeight, 0x8000, cosine);
    const os::Rect box{centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth,
                       centre.y + halfHeight};
    OnlinePoiService& source = OnlinePoiService::current();
    std::vector<OnlinePOI> points;
    source.pointsIn(box, points);
    if (points.empty()) return;
    map::ObjectTypeSet types;
    source.addTypes(types);
    for (const OnlinePOI& poi : points) {
        ObjectCard online;
        poi.toObjectInfo(online);
        const std::int64_t distance = distanceTo(online.position);
        bool taken = false;
        for (ObjectCard& card : cards_) {
            std::uint32_t id = 0;
            if (ObjectCard::objectId(card, id)) {
                // A card that has an online id is compared by that id alone. As added points join
                // cards_, a second point with the same id finds the first.
                if (id != poi.objectId) continue;
                card.squaredDistance = distance;
                taken = true;
                break;
            }
            if (ObjectCard::matchesOnline(online, card, types)) {
                // The map card stays in the list and takes the online details; no second card is
                // added.
                ObjectCard::mergeOnline(online, card);
                card.squaredDistance = distance;
                taken = true;
                break;
            }
        }
        if (!taken) {
            online.squaredDistance = distance;
            cards_.push_back(std::move(online));
        }
    }
}

// Brings a nearest card to the front in one pass and leaves the rest unsorted: distances 9, 4, 0,
// 7 become 0, 7, 4, 9. Cards swapped in with distance 0 line up from the front. The result is at
// least 1, also for an empty list, so callers have to limit it to the size.
std::size_t CursorCard::nearestFirst() {
    std::size_t front = 0;
    std::size_t zeros = 0;
    for (std::size_t i = 1; i < cards_.size(); ++i) {
        if (cards_[i].squaredDistance != 0 && cards_[i].squaredDistance >= cards_[front].squaredDistance)
            continue;
        ObjectCard::swap(cards_[i], cards_[front]);
        if (cards_[front].squaredDistance == 0) {
            ++zeros;
            if (front + 1 < cards_.size()) ++front;
        }
    }
    return std::max<std::size_t>(zeros, 1);
}

void CursorCard::assignAddresses() {
    const std::size_t n = std::min(nearestFirst(), cards_.size());
    for (ObjectCard& card : cards_) {
        if (card.chosen() || !ObjectCard::isAddressPoint(card)) continue;
        card.source = kCardAddress;
        // The house number stands in as the name, or removeUnnamed() would drop the card.
        if (card.name.isEmpty()) card.name = card.houseNumber;
    }
    ObjectTypeTexts& types = ObjectTypeTexts::current();
    // n means none found. The search covers just the leading cards counted by nearestFirst(), so a
    // building farther off gets no address.
    std::size_t building = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (types.isBuildingType(cards_[i].typeCode)) {
            building = i;
            break;
        }
    }
    if (building == n) return;
    ObjectCard& house = cards_[building];
    // A picked house, or one that already has a name, street or number, keeps its own details.
    if (house.chosen() || !house.name.isEmpty() || !house.street.isEmpty() || !house.houseNumber.isEmpty())
        return;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const ObjectCard& address = cards_[i];
        if (i == building || address.kind != 0 || address.source != kCardAddress) continue;
        if (!insideOutline(house, address.position)) continue;
        house.address = address.address;
        house.street = address.street;
        house.houseNumber = address.houseNumber;
        house.place = address.place;
        ObjectCard::composeDescription(os::String(), os::String(), house.street, house.houseNumber,
                                       house.addressLine);
        // The address now belongs to the house, so its own card goes. erase() can invalidate house
        // and address, hence the return right after it.
        cards_.erase(cards_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void CursorCard::removeUnnamed() {
    bool firstReplaced = false;
    // Walks backwards so that the last card, which fills the gap, has already been checked: A,
    // unnamed, B, C becomes A, C, B. The loop form also copes with an empty list.
    for (std::size_t k = cards_.size(); k-- > 0;) {
        const ObjectCard& card = cards_[k];
        if (card.chosen() || !card.name.isEmpty()) continue;
        // The first card may stay without a name if it has an address line to show.
        if (k == 0 && !card.addressLine.text().isEmpty()) continue;
        if (k + 1 != cards_.size()) cards_[k] = std::move(cards_.back());
        cards_.pop_back();
        if (k == 0) firstReplaced = true;
    }
    // The first place fell to whatever card was last: the nearest takes it.
    if (firstReplaced && cards_.size() > 1) nearestFirst();
}

void CursorCard::sortCards() {
    os::MutexLock lock(listLock());
    // Up to three cards keep the order they were found in. Past this test front() and begin() + 1
    // are valid.
    if (cards_.size() <= kSortAbove) return;
    const AddressComparator less{cards_.front().street};
    std::stable_sort(cards_.begin() + 1, cards_.end(), less);
}

// Gives an otherwise empty list one card that stands for the position itself. It has no name, so
// it has to be added after removeUnnamed().
void CursorCard::appendBarePoint() {
    ObjectCard bare;
    bare.kind = 0;
    bare.source = kCardBarePoint;
    bare.typeCode = ObjectCard::kNoType;
    bare.position = point();
    bare.routePoint = nullptr;
    cards_.push_back(std::move(bare));
}

const CardWaypoint* CursorCard::nearestWaypoint() {
    // A stored waypoint is checked again on each call, as it may have been removed since. A null
    // or removed one leads to a new search.
    if (waypointLookedUp_ && waypointUsable(nearestWaypoint_)) return nearestWaypoint_;
    nearestWaypoint_ = nullptr;
    if (!settings::Settings::instance().ShowWaypoints.get()) return nullptr;
    waypointLookedUp_ = 1;
    {
        os::MutexLock lock(listLock());
        // Looks at the cards that happen to be there and does not build the list.
        if (!cards_.empty() && waypointUsable(cards_.front().routePoint)) {
            nearestWaypoint_ = cards_.front().routePoint;
            return nearestWaypoint_;
        }
    }
    CursorWaypoints& list = CursorWaypoints::current();
    std::vector<const CardWaypoint*> waypoints;
    list.waypoints(waypoints);
    // Starting from the tap radius makes it the limit: a waypoint exactly on it is not taken, and
    // of two equally near the first wins.
    std::int64_t best = tapRadiusSquared_;
    for (const CardWaypoint* waypoint : waypoints) {
        if (waypoint == nullptr || list.isRemoved(*waypoint)) continue;
        const std::int64_t d = distanceTo(waypoint->position());
        if (d < best) {
            best = d;
            nearestWaypoint_ = waypoint;
        }
    }
    return nearestWaypoint_;
}

// --- Road events ------------------------------------------------------------------------------------

void CursorCard::lookUpRoadEvent() {
    if (!settings::Settings::instance().EnableEvents.get()) {
        // The looked-up flag is left alone, so the owner can tell that no lookup was made while
        // events are off.
        roadEventFound_ = 0;
        return;
    }
    roadEventLookedUp_ = 1;
    roadEventPoint_ = point();
    roadEventText_ = os::String();
    roadEventFound_ = CursorRoadEvents::current().eventAt(roadEventPoint_, roadEventText_) ? 1 : 0;
}

// --- "Go!" ------------------------------------------------------------------------------------------

void CursorCard::routePointName(os::String& name, std::uint8_t& scaleByte, std::int32_t& typeCode) {
    {
        os::MutexLock lock(listLock());
        const ObjectCard* card = firstCard();
        // A card that was not picked is passed over, and so is a picked one with neither address
        // nor name. Both cases go on to the map's own naming.
        if (card != nullptr && card->chosen()) {
            const ObjectCard& first = *card;
            map::ComposedText address;
            ObjectDescription::address(first, address);
            const os::String text = address.text();
            if (!text.isEmpty() || !first.name.isEmpty()) {
                name = !text.isEmpty() ? text : first.name;
                scaleByte = first.level;
                typeCode = first.typeCode;
                return;
            }
        }
    }
    // The main map view's level, also for the card of a map inside a dialog.
    const std::int32_t level = render::MapViewport::main().scaleLevel();
    scaleByte = static_cast<std::uint8_t>(level);
    const os::Point at = point();
    // Stays -1, the code for no type, unless describe() fills it in.
    std::int32_t found = -1;
    ObjectDescription::describe(name, &CardMapQueries::current(), at.x, at.y, radius_, level, -1,
                                ObjectDescription::kModeName, os::String(), &found);
    typeCode = found;
    if (!name.isEmpty()) return;
    // With bit 0 of the map code set the coordinates are withheld and the name stays empty.
    if ((CardMapQueries::current().mapCodeAt(at) & 1) == 0)
        os::Units::formatPoint(name, at, settings::Settings::instance().OptionPositionFormat.get());
    // Coordinates belong to no map object, so the level and type set above are withdrawn.
    scaleByte = 0;
    typeCode = -1;
}

void CursorCard::snapToRoad(const render::MapViewport& view) {
    os::Point on;
    std::int32_t flags = 0;
    // At the coarse levels the map draws no street to put the point on.
    const bool inRange = !render::MapViewport::isCoarseLevel(static_cast<std::uint32_t>(view.scaleLevel()));
    if (inRange && CursorMapAccess::current().snapToRoad(point(), view.scaleLevel(), on, flags)) {
        // Moves just the route point. The cards stay those built around the earlier position.
        point_.x = on.x;
        point_.y = on.y;
        point_.flags = flags;
    } else {
        point_.flags = 0;
    }
    // Set after a failed attempt as well, so routePoint() does not try again until set() moves the
    // cursor.
    snapped_ = 1;
}

const app::RoutePlanPoint& CursorCard::routePoint(const render::MapViewport& view) {
    std::uint8_t scaleByte = 0;
    std::int32_t typeCode = -1;
    // Named before snapping, so the name is looked up at the tapped position and not at the road.
    routePointName(point_.name, scaleByte, typeCode);
    point_.type = scaleByte;
    point_.tag = static_cast<std::int16_t>(typeCode);
    if (!snapped_) snapToRoad(view);
    // point_ is reused by each call, so the shape points of the previous one have to go first.
    point_.candidates.resize(0);
    // Held while the shape is copied, because first points into cards_. The returned reference is
    // to point_, which the next call overwrites.
    os::MutexLock lock(listLock());
    const ObjectCard* first = firstCard();
    if (first != nullptr && first->shape) {
        for (const os::Point& p : *first->shape) point_.candidates.pushBack(p);
    }
    return point_;
}

void CursorCard::describePoint(os::String& out, const os::Point& at, const render::MapViewport& view) {
    // Uses the fixed small radius instead of radius_ and the level of the view passed in. The
    // card's own point and list are not touched.
    ObjectDescription::describe(out, &CardMapQueries::current(), at.x, at.y, kDescribeRadius,
                                view.scaleLevel(), -1, ObjectDescription::kModeName, os::String(), nullptr);
    if (!out.isEmpty()) return;
    if ((CardMapQueries::current().mapCodeAt(at) & 1) == 0)
        os::Units::formatPoint(out, at, settings::Settings::instance().OptionPositionFormat.get());
}

// --- Drawing ---------------------------------------------------------------------------------------------

void CursorCard::drawMarker(graphics::Canvas& canvas, const render::MapViewport& view, std::int32_t dx,
                            std::int32_t dy) const {
    const os::Point at = point();
    // Tests the point before the shift by dx and dy, so a marker may still be drawn partly or
    // wholly outside.
    if (!view.visibleMapRect().containsPoint(at)) return;
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return;
    const os::RefPtr<graphics::SharedImage> marker = cache->get(graphics::img::kMbContext, 1);
    if (!marker) return;
    os::Point screen;
    view.mapToScreenInt(at.x, at.y, screen);
    const graphics::Point size = marker->size();
    // Half the image size centres it: x 100, dx 5 and a width of 32 put the left edge at 89.
    canvas.drawImage(*marker, graphics::Point{screen.x + dx - size.x / 2, screen.y + dy - size.y / 2}, 255,
                     1);
}

void CursorCard::drawMarkerOnPainter(graphics::Painter& painter, const render::MapViewport& view,
                                     std::int32_t dx, std::int32_t dy) const {
    graphics::PainterCanvas canvas(&painter);
    drawMarker(canvas, view, dx, dy);
}

// --- Memory ---------------------------------------------------------------------------------------------

std::uint32_t CursorCard::releaseMemory(std::uint32_t bytes) {
    os::MutexLock lock(listLock());
    // Room for cards not in use: capacity 16 with 10 cards leaves six times the card size. The
    // cards themselves are never given up.
    const std::size_t spare = (cards_.capacity() - cards_.size()) * sizeof(ObjectCard);
    // The cap makes the size fit 32 bits and keeps it below the all-ones value of Everything.
    const auto spareBytes = static_cast<std::uint32_t>(std::min<std::size_t>(spare, 0xFFFFFFFEu));
    if (bytes != os::MemoryPressure::Everything && spareBytes < bytes) return 0;
    // Swapping with a new vector frees the whole buffer, while shrink_to_fit() is just a request.
    // The latter may move the cards, which ends pointers from firstCard().
    if (cards_.empty())
        std::vector<ObjectCard>().swap(cards_);
    else
        cards_.shrink_to_fit();
    return spareBytes;
}

}  // namespace screens
