/*
 * Builds a route over the elements of a route element store and answers for its length, times,
 * jams, road features and bounds. The constructor walks the path once, adding up the length and
 * collecting zone and transition points, which are then measured back from the end. Advancing
 * moves the store's current position, shortens the length, drops the points left behind and resets
 * the cached time and bounds; later measurements start from that position and fill the caches
 * again. Methods such as travelTime, jamRuns and features open a Work on the store before they
 * touch elements, while helpers such as elementTime, jamDelay and scanFeatures open none and run
 * under their caller's. A shortcut element stands for two halves, so delays and features are
 * worked out recursively through split, and slow shortcuts are timed with a cursor at full detail.
 */
#include "routing/route/EngineRoute.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>

#include "app/route/JamSource.h"
#include "base/system/IntMath.h"
#include "routing/graph/ElementAttributes.h"
#include "routing/graph/LruIntMap.h"
#include "routing/route/EngineRouteIterators.h"
#include "routing/search/JamCostModifier.h"
#include "settings/Settings.h"

namespace routing {

namespace {

// Attribute kinds as the section stores them. The zone kind also serves as a bit number in the
// 32-bit kind masks of emitRoutePoints, so it has to stay below 32.
constexpr std::uint32_t kZoneKind = 9;
constexpr std::uint32_t kTransitionKind = 10;
constexpr std::uint32_t kWaitKind = 6;
// Stands for "no element before this one is known", as opposed to 0, which says that the element
// before had no attributes.
constexpr std::uint32_t kNoMask = 0xFFFFFFFFu;

// Sums are kept in 64 bits and clamped here on the way out, so an overlong total ends at INT_MAX
// instead of wrapping to a negative number, which callers would read as "no time".
std::int32_t saturated(std::int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// Two opposite corners are enough to grow the rectangle. A null rectangle is skipped, as its
// corners are no real positions and would stretch the result.
void addRect(os::Rect& to, const os::Rect& r) {
    if (r.isNull()) return;
    to.add({r.x0, r.y0});
    to.add({r.x1, r.y1});
}

}  // namespace

std::unique_ptr<EngineRoute> EngineRoute::create(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                                                 const std::vector<RouteElementRef>& path,
                                                 std::uint8_t modeFlag,
                                                 std::shared_ptr<app::LocationIndex> locations,
                                                 bool firstPoint) {
    // The constructor throws bad_alloc itself when a route point cannot be stored, so a
    // half-filled route ends here as null too.
    try {
        return std::make_unique<EngineRoute>(std::move(section), ends, path, modeFlag, std::move(locations),
                                             firstPoint);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EngineRoute::EngineRoute(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                         const std::vector<RouteElementRef>& path, std::uint8_t modeFlag,
                         std::shared_ptr<app::LocationIndex> locations, bool firstPoint)
    : modeFlag_(modeFlag), locations_(std::move(locations)) {
    // The lowest set bit of the mask becomes the profile index: mask 0x0C gives 2. An empty mask
    // leaves index 0. The section must be read before it is moved into the store below.
    const std::uint8_t mask = section->profileMask();
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        if ((mask & (1u << bit)) != 0) {
            profileIndex_ = bit;
            break;
        }
    }
    delayCache_ = std::make_unique<LruIntMap>(LruIntMap::kRouteBuckets, 0);
    store_ = std::make_unique<RouteElementStore>(std::move(section), ends, path);
    drawing_.route = this;

    RouteElementStore::Work work(*store_);
    // With 0 the first element looks like one that follows an element without a zone, so a zone
    // there gets its point. With kNoMask addZonePoint turns that first point down.
    std::uint32_t running = firstPoint ? 0u : kNoMask;
    const std::uint32_t n = store_->elementCount();
    // The last element of the store is left out of the length and the points. Empty elements are
    // passed over without touching the running mask, so a zone continues across them.
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        RouteElement& e = store_->element(i);
        if (e.isEmpty()) continue;
        length_ += e.length();
        running = emitRoutePoints(e, running, length_);
    }
    // Up to here the distances count from the start. They are turned round once the whole length
    // is known: with 1000 m of route, a point at 300 m gets 700, the metres left from it to the
    // end. advance compares them with the remaining length in this form.
    for (guidance::RoutePoint& p : routePoints_) p.distance = static_cast<std::int32_t>(length_) - p.distance;
}

// Copies the measured state for clone, so the path is not walked again. The delay cache starts
// empty, and the location index is shared with the source.
EngineRoute::EngineRoute(const EngineRoute& source, std::unique_ptr<RouteElementStore> store)
    : profileIndex_(source.profileIndex_),
      bounds_(source.bounds_),
      length_(source.length_),
      jamStamp_(source.jamStamp_),
      time_(source.time_),
      delay_(source.delay_),
      passedPoints_(source.passedPoints_),
      currentPoint_(source.currentPoint_),
      modeFlag_(source.modeFlag_),
      delayCache_(std::make_unique<LruIntMap>(LruIntMap::kRouteBuckets, 0)),
      store_(std::move(store)),
      locations_(source.locations_),
      routePoints_(source.routePoints_) {
    // A vector copy that runs out of memory comes back empty.
    if (routePoints_.size() != source.routePoints_.size()) throw std::bad_alloc();
    // The drawing state is not taken over from the source: it starts fresh and has to name this
    // route, not the one copied from.
    drawing_.route = this;
}

EngineRoute::~EngineRoute() = default;

// Returns the mask of attribute kinds on this element, which the constructor hands to the next
// call as previousMask. That is how a zone spread over several elements gets its points at the
// first of them. An element without attributes returns 0 and so ends a zone.
std::uint32_t EngineRoute::emitRoutePoints(RouteElement& element, std::uint32_t previousMask,
                                           std::uint32_t lengthSoFar) {
    const std::uint32_t list = element.record().attributeList();
    if (list == 0) return 0;
    std::vector<RouteAttribute> attributes;
    section().attributes(profileIndex_, list, attributes);
    std::uint32_t mask = 0;
    for (const RouteAttribute& a : attributes) {
        if (a.kind == kTransitionKind) addTransitionPoint(element, lengthSoFar);
        if (a.kind == kZoneKind) addZonePoint(element, a, previousMask, lengthSoFar);
        // Kinds of 32 and above have no bit in the mask; shifting by them would be undefined.
        if (a.kind < 32) mask |= 1u << a.kind;
    }
    return mask;
}

void EngineRoute::addZonePoint(RouteElement& element, const RouteAttribute& attribute,
                               std::uint32_t previousMask, std::uint32_t lengthSoFar) {
    // A zone is entered once, where it begins.
    if (previousMask == kNoMask || (previousMask & (1u << kZoneKind)) != 0) return;
    const std::vector<os::Point3>& shape = element.shape();
    guidance::RoutePoint p;
    // lengthSoFar already includes this element, so its length is taken off again to reach its
    // start: 350 m so far with an element of 50 m puts the point at 300 m.
    p.set(shape.empty() ? os::Point3{} : shape.front(), static_cast<std::int32_t>(element.directedRef()),
          kZoneEntry, os::String::fromInt(static_cast<std::int32_t>(attribute.value)), 0, 0, 0, 0, 0,
          static_cast<std::int32_t>(lengthSoFar - element.length()), 0);
    if (!routePoints_.pushBack(std::move(p))) throw std::bad_alloc();
}

// Makes a point where this element meets the next one. The point takes the next element's first
// shape point and reference, and lengthSoFar fits as it is because the next element starts there.
// No point is made at the end of the path, or when the pair has no transition attributes or these
// give no text.
void EngineRoute::addTransitionPoint(RouteElement& element, std::uint32_t lengthSoFar) {
    RouteElement* next = element.next();
    if (next == nullptr || next->isEmpty()) return;
    ElementAttributeList attributes;
    if (!section().transitionAttributes(element.reference(), next->reference(), attributes)) return;
    os::String text;
    if (!ElementAttributes::attributeText(attributes, text)) return;
    const std::vector<os::Point3>& shape = next->shape();
    guidance::RoutePoint p;
    p.set(shape.empty() ? os::Point3{} : shape.front(), static_cast<std::int32_t>(next->directedRef()),
          kTransitionPoint, text, 0, 0, 0, 0, 0, static_cast<std::int32_t>(lengthSoFar), 0);
    if (!routePoints_.pushBack(std::move(p))) throw std::bad_alloc();
}

// A null rectangle means "not worked out yet"; advance puts it back to null. The elements are
// taken from the current position on, while both end points of the request are included wherever
// the position is.
const os::Rect& EngineRoute::bounds() {
    if (bounds_.isNull()) {
        RouteElementStore::Work work(*store_);
        os::Rect r;
        r.add(store_->ends().start.query);
        r.add(store_->ends().target.query);
        for (RouteElement* e = store_->position().element(); e != nullptr && !e->isEmpty(); e = e->next()) {
            addRect(r, e->bounds());
        }
        bounds_ = r;
    }
    return bounds_;
}

std::uint32_t EngineRoute::vehicle() { return settings::Settings::instance().RoutingVehicle.get(); }

std::int32_t EngineRoute::timeForLength(std::uint32_t metres, float speedKmh) {
    if (speedKmh < 0.5f) return -1;
    // Metres divided by km/h need the factor 3.6 to become seconds: 1000 m at 50 km/h is 20 * 3.6
    // = 72, before the half is added for rounding. The check above keeps a zero speed out of the
    // division.
    const std::int32_t t = os::floatToInt(static_cast<float>(metres) / speedKmh * 3.6f + 0.5f);
    return std::max(t, 1);
}

void EngineRoute::attachJams(app::JamSource& jams) {
    if (locations_ != nullptr) jams.attach(locations_.get(), section().bounds());
}

// Vehicles 0 and 1 get the remaining length at a fixed speed, without jams or cache, and the speed
// parameter is not used. For other vehicles the element times from the current position on are
// summed and kept in time_ and delay_, where a time_ of -1 means that nothing is cached.
guidance::TravelTime EngineRoute::travelTime(app::JamSource* jams, float) {
    const std::uint32_t v = vehicle();
    if (v == 0) return {timeForLength(length_, kPedestrianSpeed), 0};
    if (v == 1) return {timeForLength(length_, kBicycleSpeed), 0};

    RouteElementStore::Work work(*store_);
    RouteShapeCursor& at = store_->position();
    if (!at.hasShape()) return {0, 0};
    // A newer stamp means newer traffic data. The delays cached by element were worked out from
    // the older data, so they go together with the total.
    if (jams != nullptr && jams->stamp() > jamStamp_) {
        time_ = -1;
        delay_ = 0;
        delayCache_->clear();
    }
    if (time_ >= 0) return {time_, delay_};

    if (jams != nullptr) attachJams(*jams);
    RouteElement& first = *at.element();
    // The part of the first element still ahead.
    const std::uint32_t length = first.length();
    const std::uint32_t passed = first.metresTo(static_cast<std::uint32_t>(at.index()));
    const std::uint32_t ahead = passed < length ? length - passed : 0u;
    std::int32_t firstDelay = 0;
    const std::int32_t t0 = elementTime(jams, first, firstDelay);
    if (t0 < 0) return {-1, 0};
    // The first element's time is cut to the share still ahead: 30 s over 100 m with 40 m passed
    // leaves 30 * 60 / 100 = 18 s. An element without length would divide by zero and counts as 0.
    std::int64_t time = length == 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(t0) * ahead / length);
    std::int64_t delay = firstDelay;
    for (RouteElement* e = first.next(); e != nullptr && !e->isEmpty(); e = e->next()) {
        std::int32_t d = 0;
        const std::int32_t t = elementTime(jams, *e, d);
        // An element no one can travel at its speed leaves the route without a time.
        if (t < 0) return {-1, 0};
        time += t;
        delay += d;
    }
    // Stamp and totals are stored after the whole walk has succeeded. A route without a time
    // leaves time_ at -1, so the next call tries again.
    if (jams != nullptr) jamStamp_ = jams->stamp();
    time_ = saturated(time);
    delay_ = saturated(delay);
    return {time_, delay_};
}

// Adds up the waits that apply to this route's profile and whose condition holds. The values are
// minutes: waits of 5 and 10 give 900 seconds.
std::int32_t EngineRoute::waitingTime(RouteElement& element) {
    const RouteElementRecord& record = element.record();
    if (!record.hasTimedAttributes() || record.attributeList() == 0) return 0;
    std::vector<RouteAttribute> attributes;
    section().attributes(profileIndex_, record.attributeList(), attributes);
    std::int64_t seconds = 0;
    for (const RouteAttribute& a : attributes) {
        if (a.kind != kWaitKind || (a.profileMask & (1u << profileIndex_)) == 0) continue;
        if (!section().conditionHolds(a.condition)) continue;
        seconds += std::int64_t{a.value} * 60;
    }
    return saturated(seconds);
}

// Takes one of three ways: a slow shortcut is summed from the elements inside it, another shortcut
// is timed as a whole and stretched by its jam delay, and a plain element is scaled by its own jam
// ratio. Returns -1 when a speed is too low to give a time, and that -1 is passed up through the
// recursion.
std::int32_t EngineRoute::elementTime(app::JamSource* jams, RouteElement& element, std::int32_t& delay) {
    delay = 0;
    const RouteElementRecord record = element.record();
    if (record.isShortcut() && record.cost > section().plainCost(record.length()) &&
        element.split(0) != nullptr) {
        // Slower than a plain road of its length: its halves' own times.
        RouteElementCursor halves(store_.get(), &element);
        halves.setLevelLimit(RouteElementCursor::kFullDetail);
        std::int64_t time = 0;
        std::int64_t delays = 0;
        std::uint64_t covered = 0;
        // The walk ends when the shortcut's length is covered or the cursor leaves it. Meeting the
        // shortcut itself ends it too, as timing it again from here would recurse without end.
        while (covered < record.length() && !halves.onEmpty() && element.contains(halves.element()) &&
               halves.element() != &element) {
            std::int32_t d = 0;
            const std::int32_t t = elementTime(jams, *halves.element(), d);
            if (t < 0) return -1;
            time += t;
            delays += d;
            covered += halves.element()->length();
            halves.next();
        }
        delay = saturated(delays);
        return saturated(time);
    }
    // The speed is looked up by class and group together, eight classes to a group: class 3 of
    // group 2 reads entry 19.
    const std::int32_t t =
        timeForLength(record.length(),
                      static_cast<float>(section().speed(record.speedClass() + 8 * record.speedGroup())));
    if (t < 0) return -1;
    const std::int32_t wait = waitingTime(element);
    if (jams == nullptr) return saturated(std::int64_t{t} + wait);
    const std::uint32_t directed = element.directedRef();
    if (record.isShortcut()) {
        if (!jams->hasInfo(directed) || record.cost == 0) return t;
        const std::uint32_t d = jamDelay(*jams, directed, &element);
        // The delay is in cost units, so it is applied as a ratio to the time in seconds: 100 s
        // with cost 1600 and delay 400 becomes 100 * 2000 / 1600 = 125 s, of which 25 s are delay.
        // A cost of 0 has already returned, as it would divide by zero.
        const std::int64_t result =
            static_cast<std::int64_t>(t) * (std::int64_t{record.cost} + d) / std::int64_t{record.cost};
        delay = saturated(result - t);
        return saturated(result);
    }
    // The wait is added after the jam ratio, so a jam does not stretch it, and it is not counted
    // as delay.
    const std::int32_t v = jamAdjusted(*jams, directed, t);
    delay = v - t;
    return saturated(std::int64_t{v} + wait);
}

// Works on seconds and on costs alike: 60 with a ratio of 3 / 2 becomes 90. Without information,
// or with a divisor that is not positive, the value comes back unchanged.
std::int32_t EngineRoute::jamAdjusted(app::JamSource& jams, std::uint32_t directed, std::int32_t time) {
    std::int32_t a = 1;
    std::int32_t b = 1;
    if (jams.status(directed, a, b) == app::JamSource::kNoInfo || b <= 0) return time;
    return os::mulDiv(time, a, b);
}

// A shortcut's delay is the sum of its halves' delays, found recursively, and each result is
// cached by directed reference so that shared parts are not worked out twice while they stay
// cached. Unlike elementTime this measures in cost units.
std::uint32_t EngineRoute::jamDelay(app::JamSource& jams, std::uint32_t directed, RouteElement* element) {
    if (const std::uint32_t* cached = delayCache_->lookup(directed)) return *cached;
    std::uint32_t delay = 0;
    RouteElement* first = element != nullptr ? element->split(0) : nullptr;
    if (first != nullptr) {
        RouteElement* second = element->split(1);
        const std::uint64_t sum = std::uint64_t{jamDelay(jams, first->directedRef(), first)} +
                                  jamDelay(jams, second->directedRef(), second);
        // Capped at the largest positive 32-bit signed value, so adding up the halves cannot wrap
        // round to a small delay.
        delay = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0x7FFFFFFFu));
    } else {
        const std::int32_t cost =
            element != nullptr
                ? static_cast<std::int32_t>(std::min<std::uint32_t>(element->record().cost, INT_MAX))
                : 0;
        const std::int32_t adjusted = jamAdjusted(jams, directed, cost);
        // A ratio that makes the element faster counts as no delay, not as a negative one that
        // would wrap in the unsigned result.
        delay = adjusted > cost ? static_cast<std::uint32_t>(adjusted - cost) : 0u;
    }
    delayCache_->insert(directed, delay);
    return delay;
}

// Asks in three steps, from the most direct answer to the weakest: the source's own status for the
// element, then a status derived from the summed jam delay, then a look for any information on the
// plain elements inside.
std::int32_t EngineRoute::jamStatus(const RouteElementCursor& cursor, app::JamSource& jams) {
    RouteElement* element = cursor.element();
    if (element == nullptr || element->isEmpty()) return app::JamSource::kNoInfo;
    const std::uint32_t directed = element->directedRef();
    std::int32_t a = 1;
    std::int32_t b = 1;
    const std::int32_t status = jams.status(directed, a, b);
    if (status != app::JamSource::kNoInfo) return status;
    const bool info = jams.hasInfo(directed);
    std::uint32_t delay = 0;
    if (info) {
        delay = jamDelay(jams, directed, element);
        if (delay > 0) {
            const std::uint32_t cost = element->record().cost;
            // The source sorts the delayed cost against the plain one: cost 1600 with delay 400 is
            // asked as 2000 against 1600.
            const std::int32_t byDelay = jams.statusForDelay(cost + delay, cost);
            if (byDelay != app::JamSource::kNoInfo) return byDelay;
        }
    }
    // With a cursor at full detail the search below runs just for an element that has information
    // but no delay. With a coarser cursor it runs in all cases that get this far.
    if (cursor.levelLimit() >= RouteElementCursor::kFullDetail && !(info && delay == 0)) {
        return app::JamSource::kNoInfo;
    }
    // Free-flowing as soon as one plain element inside has information.
    RouteElementCursor plain(store_.get(), element);
    plain.setLevelLimit(RouteElementCursor::kFullDetail);
    while (!plain.onEmpty() && element->contains(plain.element())) {
        std::int32_t pa = 1;
        std::int32_t pb = 1;
        if (jams.status(plain.element()->directedRef(), pa, pb) != app::JamSource::kNoInfo) {
            return app::JamSource::kFree;
        }
        plain.next();
    }
    return app::JamSource::kNoInfo;
}

// Sums element costs, not the seconds of travelTime, and caches nothing. The walk is at full
// detail, so the modifier is asked about plain elements instead of shortcuts, and the current
// element counts with its whole cost.
std::int32_t EngineRoute::jamTime(app::JamSource* jams) {
    RouteElementStore::Work work(*store_);
    if (jams != nullptr) attachJams(*jams);
    RouteElementCursor c = store_->position().elements();
    c.setLevelLimit(RouteElementCursor::kFullDetail);
    std::optional<JamCostModifier> modifier;
    if (jams != nullptr) modifier.emplace(*jams);
    std::int64_t total = 0;
    for (; !c.onEmpty(); c.next()) {
        RouteElement& e = *c.element();
        const auto base = static_cast<std::int32_t>(std::min<std::uint32_t>(e.record().cost, INT_MAX));
        std::int32_t cost = base;
        if (modifier) {
            const std::uint32_t directed = e.directedRef();
            // The lowest bit of a directed reference is the direction and the rest the element: 13
            // is element 6 in direction 1. A cost of -1 for one element makes the whole result -1.
            cost = modifier->cost(directed >> 1, directed & 1, base);
            if (cost == -1) return -1;
        }
        total += cost;
    }
    return saturated(total);
}

void EngineRoute::trimCaches() {
    RouteElementStore::Work work(*store_);
    store_->trim(0);
}

// The key is a directed reference, so the same road in the other direction does not match. The
// element of the point passed last still counts as covered, although the position has moved on.
bool EngineRoute::coversElement(std::int32_t elementKey) {
    RouteElementStore::Work work(*store_);
    if (passedPoints_ > 0 && currentPoint_.elementId == elementKey) return true;
    RouteElementCursor c = store_->position().elements();
    c.setLevelLimit(RouteElementCursor::kFullDetail);
    for (std::uint32_t i = 0; i < kCoverLookAhead && !c.onEmpty(); ++i, c.next()) {
        if (static_cast<std::int32_t>(c.element()->directedRef()) == elementKey) return true;
    }
    return false;
}

// The feature codes sit in bits 10 to 25 of the summary. A true answer is no proof: it makes
// scanFeatures look into the halves, which decide.
bool EngineRoute::shortcutMayHave(std::uint32_t summary, std::uint32_t kind) {
    const std::uint32_t codes = summary & 0x3FFFC00u;
    // A summary without codes says nothing, so the halves are looked at.
    return codes == 0 || (codes & RouteSection::featureBits(kind)) != 0;
}

// pending holds the features still looked for and found those seen so far. A feature leaves
// pending once it is found, which lets the walk stop early. Shortcuts whose summary rules out the
// pending features are skipped whole, and a shortcut that cannot be split is judged by its own
// record.
void EngineRoute::scanFeatures(RouteElement& element, std::uint32_t& pending, std::uint32_t& found) const {
    const RouteElementRecord& record = element.record();
    if (record.isShortcut()) {
        RouteElement* first = element.split(0);
        if (first != nullptr) {
            // Toll, ferry and unpaved have feature code bits 0, 3 and 2.
            static constexpr std::uint32_t kFeatures[3][2] = {{kTollRoad, 0}, {kFerry, 3}, {kUnpavedRoad, 2}};
            bool may = false;
            for (const auto& [feature, kind] : kFeatures) {
                if ((pending & feature) != 0 && shortcutMayHave(record.featureSummary, kind)) {
                    may = true;
                    break;
                }
            }
            if (may) {
                scanFeatures(*first, pending, found);
                if (pending != 0) scanFeatures(*element.split(1), pending, found);
            }
            return;
        }
    }
    const std::uint32_t kind = record.roadKind();
    std::uint32_t has = 0;
    if (record.isToll()) has |= kTollRoad;
    if (kind == 26 || kind == 27) has |= kFerry;
    if (kind == 10 || kind == 66) has |= kUnpavedRoad;
    found |= has & pending;
    pending &= ~has;
}

// Road features come from the elements ahead of the current position, and marked points from the
// route point list. As advance drops the points it passes, both answers concern the way still to
// go.
std::uint32_t EngineRoute::features(std::uint32_t mask) const {
    std::uint32_t pending = mask & ~kMarkedPoint;
    std::uint32_t found = 0;
    {
        RouteElementStore::Work work(*store_);
        for (RouteElement* e = store_->position().element(); pending != 0 && e != nullptr && !e->isEmpty();
             e = e->next()) {
            scanFeatures(*e, pending, found);
        }
    }
    if ((mask & kMarkedPoint) != 0) {
        for (const guidance::RoutePoint& p : routePoints_) {
            if (p.isMarked()) {
                found |= kMarkedPoint;
                break;
            }
        }
    }
    return found;
}

bool EngineRoute::atEnd() const {
    RouteElementStore::Work work(*store_);
    return !store_->position().hasShape();
}

bool EngineRoute::hasPassedPoints() const {
    RouteElementStore::Work work(*store_);
    // The step back is tried on a copy, so the route's own position stays where it is.
    RouteShapeCursor c = store_->position();
    return c.prevPoint();
}

// Joins neighbouring elements of equal status into runs and returns the metres covered. Elements
// of 100, 50 and 80 m with status 3, 3 and 2 give a run of 150 m and one of 80 m, and the result
// is 230.
std::int32_t EngineRoute::jamRuns(std::int32_t lengthLimit, os::Vector<guidance::JamRun>& runs,
                                  app::JamSource* jams) {
    RouteElementStore::Work work(*store_);
    if (!store_->position().hasShape()) return 0;
    if (jams != nullptr) attachJams(*jams);
    os::Rect clip;
    // Elements outside the area the jam source covers are given no information without asking it.
    // A source that names no area is taken to cover the whole section.
    if (jams == nullptr || !jams->coverage(clip)) clip = section().bounds();
    RouteElementCursor c = store_->position().elements();
    c.setLengthLimit(lengthLimit > 0 ? static_cast<std::uint32_t>(lengthLimit) : 0u);
    // jamStatus reads the element under c, so this has to be called with the element c stands on.
    auto statusOf = [&](RouteElement& e) {
        if (jams == nullptr || !e.bounds().overlaps(clip)) return app::JamSource::kNoInfo;
        return jamStatus(c, *jams);
    };
    std::int64_t total = 0;
    guidance::JamRun open;
    bool first = true;
    for (; !c.onEmpty(); c.next()) {
        RouteElement& e = *c.element();
        const std::int32_t status = statusOf(e);
        if (!first && status != open.status) {
            total += open.length;
            if (!runs.pushBack(open)) return saturated(total);
            open = guidance::JamRun();
        }
        // A run just started has length 0 and takes the status of the element that caused the
        // break.
        if (first || open.length == 0) open.status = status;
        first = false;
        open.length += e.length();
        // The first element counts its whole time as it counts its whole
        // length, so that the runs' times add up to the route's.
        std::int32_t d = 0;
        // An element without a time returns -1 and is counted as 0 seconds, so it cannot shorten
        // its run.
        open.seconds = saturated(std::int64_t{open.seconds} + std::max(0, elementTime(jams, e, d)));
    }
    // The loop stores a run when the status changes, so the last one is still open here. When no
    // element was met, there is none to store.
    if (!first) {
        total += open.length;
        runs.pushBack(open);
    }
    return saturated(total);
}

// Passes up to n shape points and returns whether the route goes on. passed is lower than n when
// the end comes first, and out receives the last point passed or stays untouched when there was
// none.
bool EngineRoute::advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) {
    RouteElementStore::Work work(*store_);
    RouteShapeCursor& at = store_->position();
    passed = 0;
    // The shape iterator and the current position walk in step, fully unpacked.
    EngineRouteShapeIterator points(*this, at, static_cast<std::int32_t>(length_), modeFlag_ != 0,
                                    EngineRouteShapeIterator::kUnlimited);
    at.setLevel(RouteElementCursor::kFullDetail, false);
    while (passed < n && points.isValid() && at.hasShape()) {
        currentPoint_ = points.current();
        if (out != nullptr) *out = currentPoint_;
        const auto segment = static_cast<std::uint32_t>(std::max(currentPoint_.value32, 0));
        // The point's value is taken as the metres of the segment it starts. The subtraction is
        // limited to what is left, as the unsigned length would otherwise wrap to a huge number.
        length_ -= std::min(segment, length_);
        points.next();
        at.nextPoint();
        ++passed;
    }
    // Full detail was needed for the walk by points; the later walks start from this position at
    // the coarser level again.
    at.setLevel(0, false);
    if (passed > 0) {
        std::uint32_t drop = 0;
        // Distances count to the end of the route, so a point farther from it than the remaining
        // length lies behind: with 650 m left, a point at 700 is dropped and one at 400 stays.
        while (drop < routePoints_.size() && routePoints_[drop].distance > static_cast<std::int32_t>(length_))
            ++drop;
        for (std::uint32_t i = 0; i < drop; ++i) routePoints_.eraseAt(0);
        // Time and bounds depend on the position and are marked as not worked out. The delay cache
        // is kept, as its values belong to whole elements and do not change by moving on.
        time_ = -1;
        delay_ = 0;
        bounds_ = os::Rect();
    }
    passedPoints_ += passed;
    return at.hasShape();
}

std::unique_ptr<guidance::Route> EngineRoute::clone() const {
    try {
        RouteElementStore::Work work(*store_);
        auto store = std::make_unique<RouteElementStore>(*store_);
        // The copying constructor is private and so out of reach for make_unique.
        std::unique_ptr<EngineRoute> copy(new EngineRoute(*this, std::move(store)));
        // The copy's chain starts with the rebuilt start piece; put it at the
        // source's point rather than advancing it again.
        RouteElementStore& to = copy->store();
        const RouteShapeCursor& from = store_->position();
        RouteElementStore::Work copyWork(to);
        if (!from.hasShape()) {
            to.position() = RouteShapeCursor(to.endCursor(), 0);
        } else {
            const std::uint32_t count = to.elementCount();
            // The index is held to the last element but one, as the last is not part of the path:
            // with 5 elements it is at most 3. Fewer than two elements would make the unsigned
            // subtraction wrap, so 0 is used.
            const std::uint32_t index = std::min(to.firstPathElement(), count >= 2 ? count - 2 : 0u);
            RouteElementCursor c(&to, &to.element(index));
            to.position() = RouteShapeCursor(c, from.index());
        }
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void EngineRoute::save(os::OutputStream& out) {
    RouteElementStore::Work work(*store_);
    store_->write(out);
}

}  // namespace routing
