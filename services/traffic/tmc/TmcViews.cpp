/*
 * Turns the stored traffic messages into jam levels and blocked elements for the roads of one
 * region. TmcLocationLevels spreads the messages over the locations they reach and keeps the most
 * serious traffic class for each location and direction. prepareRegion() must come first: it takes
 * the road data that links elements to locations and brings those levels up to date; without road
 * data, elements have no information. After that levelOf() and jamLevel() answer for single
 * elements. The level view works on stores and levels handed to it, while the closure view loads
 * its own and also keeps a sorted list of blocked elements.
 */
#include "services/traffic/tmc/TmcViews.h"

#include <algorithm>
#include <limits>

#include "app/modules/TrafficSource.h"
#include "map/formats/RoutingTmcIndex.h"
#include "services/traffic/tmc/TmcEventTable.h"

namespace services::traffic {

namespace {

std::uint32_t levelKey(std::uint16_t location, std::uint32_t direction) {
    // The location sits above the low byte, which holds the direction: location 300, direction 1
    // becomes 76801.
    return std::uint32_t{location} << 8 | (direction & 0xFF);
}

}  // namespace

// --- Location levels ---

TmcLocationLevels::TmcLocationLevels(bool closures) : closures_(closures) {}

TmcLocationLevels::~TmcLocationLevels() = default;

void TmcLocationLevels::clear() {
    while (const Node* n = tree_.first()) tree_.erase(n->key);
}

std::int32_t TmcLocationLevels::classOf(std::uint16_t location, std::uint32_t direction) const {
    const Node* n = tree_.find(levelKey(location, direction));
    return n != nullptr ? static_cast<std::int32_t>(n->value) : -1;
}

void TmcLocationLevels::enter(std::uint16_t location, std::uint32_t direction, std::uint32_t trafficClass) {
    // Gives back the node already there with its old value, or a new one holding this class; the
    // comparison below matters for the former. A queue of class 3 that meets a closure of class 1
    // becomes 1, and a later class 2 leaves it so.
    Node* n = tree_.findOrInsert(levelKey(location, direction), trafficClass);
    // The smaller class wins: a closure over stationary traffic over a queue.
    if (n != nullptr && trafficClass < n->value) n->value = trafficClass;
}

void TmcLocationLevels::rebuild(TmcStoreList& stores, const TmcService& service) {
    TmcMapLocations& map = TmcMapLocations::current();
    const std::uint64_t now = tmcNow();
    const std::uint32_t stamp = map.mapStamp();
    // The levels stay as they are while map, service and stores are unchanged and nothing has run
    // out. An empty tree is built again at each call, even if the last build found no traffic.
    if (tree_.count() != 0 && stamp == mapStamp_ && tmcServiceMatches(service, service_) &&
        stores.totalChangeCount() == changeSum_ && earliestExpiry_ >= now)
        return;

    mapStamp_ = stamp;
    clear();
    scratch_.clear();
    earliestExpiry_ = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        TmcStore& store = stores.at(i);
        if (!tmcServiceMatches(store.service(), service)) continue;
        earliestExpiry_ = std::min(earliestExpiry_, store.removeExpired(now, scratch_));
    }
    for (const TmcMessage* m : scratch_) {
        const std::uint32_t extent = m->extent();
        // Without closures the chain is asked for one step less, so an extent of 0 must be left
        // out here: less one, it would wrap to the greatest unsigned value.
        if (!closures_ && extent == 0) continue;
        const std::uint32_t direction = m->direction() ? 1 : 0;
        const TmcService s{static_cast<std::uint8_t>(m->countryCode()), m->ecc,
                           static_cast<std::uint8_t>(m->tableNumber())};
        map.chain(std::uint32_t{m->location} | direction << 16, tmcTableKey(s),
                  closures_ ? extent : extent - 1, chain_);
        if (chain_.empty()) continue;
        const std::uint32_t trafficClass = TmcEventTable::at(m->eventCode()).trafficClass();
        // The last location takes no entry in the message's own direction, and for both directions
        // the first takes none in the other. Chain 10, 11, 12 in direction 0 enters 10 and 11 for
        // 0, then 11 and 12 for 1; a chain of one enters nothing.
        for (std::size_t i = 0; i + 1 < chain_.size(); ++i) enter(chain_[i], direction, trafficClass);
        if (tmcConcernsBothDirections(*m)) {
            for (std::size_t i = 1; i < chain_.size(); ++i) enter(chain_[i], direction ^ 1, trafficClass);
        }
    }
    scratch_.clear();
    chain_.clear();
    service_ = service;
    // Read after removeExpired() has run, so that a change counted there does not cause another
    // rebuild.
    changeSum_ = stores.totalChangeCount();
}

// --- A routing map's own index ---

TmcService MapTmcLocationIndex::service() {
    if (index_ == nullptr) return TmcService{255, 255, 255};
    const map::TmcTableService& s = index_->service();
    return TmcService{s.cc, s.ecc, s.ltn};
}

std::uint32_t MapTmcLocationIndex::locationsOfElement(std::uint32_t element,
                                                      std::vector<TmcLocationRef>& out) {
    out.clear();
    if (index_ == nullptr) return 0;
    // Routing asks by directed reference (element id times 2, plus 1 against
    // its stored way); the map's table is keyed by element, and a location's
    // level holds for both ways of the element.
    const std::uint32_t leading = index_->locationsOfElement(element >> 1, codes_);
    for (const map::TmcCode& c : codes_) out.push_back(TmcLocationRef{c.number, c.flag});
    return leading;
}

void MapTmcLocationIndex::elementsOfLocation(std::uint16_t location, std::uint32_t direction,
                                             std::vector<std::uint32_t>& out) {
    if (index_ != nullptr) index_->elementsOfLocation(location, direction, out);
}

// --- The views' common part ---

TmcRegionSource::TmcRegionSource(TmcStoreList* stores, TmcLocationLevels* levels, bool* notice)
    : stores_(stores), levels_(levels), notice_(notice) {}

void TmcRegionSource::prepareRegion(app::LocationIndex* roadData, const os::Rect& region) {
    // Road data comes as one of two types. A routing map's index is wrapped in mapIndex_, which
    // keeps a pointer to it, so that index must live as long as elements of this region are asked
    // for. Another type, or null, leaves elements without information.
    roadData_ = dynamic_cast<TmcLocationIndex*>(roadData);
    if (roadData_ == nullptr) {
        if (auto* own = dynamic_cast<map::RoutingTmcIndex*>(roadData); own != nullptr) {
            mapIndex_.bind(own);
            roadData_ = &mapIndex_;
        }
    }
    region_ = region;
    if (roadData_ != nullptr) levels_->rebuild(*stores_, roadData_->service());
}

std::int32_t TmcRegionSource::levelOf(std::uint32_t element) {
    if (roadData_ == nullptr) return kNoInformation;
    const std::uint32_t k = roadData_->locationsOfElement(element, refs_);
    if (refs_.empty()) return kNoInformation;
    const auto levelAt = [this](std::size_t i) {
        const std::int32_t c = levels_->classOf(refs_[i].location, refs_[i].direction);
        return c < 0 ? kNoInformation : tmcLevelOfClass(static_cast<std::uint32_t>(c));
    };
    const auto firstLevelFrom = [&](std::size_t from) {
        for (std::size_t i = from; i < refs_.size(); ++i) {
            const std::int32_t level = levelAt(i);
            if (level != kNoInformation) return level;
        }
        return kNoInformation;
    };
    std::int32_t level = kNoInformation;
    // The first k references are a condition: one of them must have a level, and the level itself
    // is then taken from the rest. With k at 1, levels of none and 3 give no information, while 2
    // and 3 give 3.
    if (k > 0) {
        bool leading = false;
        for (std::size_t i = 0; i < k && i < refs_.size() && !leading; ++i)
            leading = levelAt(i) != kNoInformation;
        if (leading) level = firstLevelFrom(k);
    } else {
        level = firstLevelFrom(0);
    }
    // Raised for levels 0 to 2, which are traffic classes 2 to 4, and not lowered here, so a
    // closure at level 4 leaves it alone.
    if (notice_ != nullptr && !*notice_ && level >= 0 && level <= 2) *notice_ = true;
    return level;
}

std::int32_t TmcRegionSource::jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) {
    a = 1;
    b = 1;
    const std::int32_t level = levelOf(element);
    if (level == 0) {
        // Stationary traffic: a speed ratio of 12/128.
        a = 128;
        b = 12;
    }
    return level;
}

bool TmcRegionSource::hasData(std::int32_t mask) {
    if ((mask & app::TrafficKind::kTmc) == 0) return false;
    if (roadData_ == nullptr) return true;
    const TmcService service = roadData_->service();
    for (std::size_t i = 0; i < stores_->size(); ++i) {
        const TmcStore& store = stores_->at(i);
        if (store.trafficCount() != 0 && tmcServiceMatches(store.service(), service)) return true;
    }
    return false;
}

std::int32_t TmcRegionSource::kinds() { return app::TrafficKind::kTmc; }

bool TmcRegionSource::bounds(os::Rect& out) {
    out = region_;
    return true;
}

// --- The level view ---

TmcLevelView::TmcLevelView(TmcStoreList& stores, TmcLocationLevels& levels, bool& notice)
    : TmcRegionSource(&stores, &levels, &notice) {}

std::int32_t TmcLevelView::dataVersion() { return stores_->totalChangeCount(); }

// --- The closure view ---

// What routing reads of the closure view as levels: only closures and
// stationary traffic, and the blocked elements as coarse values.
class TmcClosureView::ClosureAccessor final : public app::JamExtraAccessor {
public:
    explicit ClosureAccessor(TmcClosureView& view) : view_(view) {}

    std::int32_t jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) override {
        const std::int32_t level = view_.jamLevel(element, a, b);
        return tmcLevelIsStrong(level) ? level : kNoInformation;
    }
    void visitLevels(const os::Rect&, app::JamLevelVisitor&, std::int32_t) override {}

    // This accessor keeps no byte map and no records: the setters drop what they get, and the
    // look-ups report that nothing is there.
    bool byteMapValue(std::uint32_t, std::uint8_t&) override { return false; }
    void setByteMapValue(std::uint32_t, std::uint8_t) override {}
    void removeByteMapValue(std::uint32_t) override {}
    void clearMap() override {}
    void setCoarseMap(const std::vector<std::uint32_t>&, std::uint32_t) override {}
    bool shiftByte(std::uint8_t& out) override {
        out = 0;
        return true;
    }
    // Only the answer counts: the element is blocked.
    bool coarseValue(std::uint32_t element, std::uint8_t&) override { return view_.isBlocked(element); }
    void applyRecord(const app::JamChangeRecord&, const std::vector<std::uint32_t>&) override {}
    bool pathsAt(std::uint32_t, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&) override {
        return false;
    }
    bool recordElements(std::uint32_t, std::vector<std::uint32_t>&) override { return false; }
    void clearRecords() override {}
    void rebuildIndexes() override {}
    bool parameterA(std::uint8_t&) override { return false; }
    void setParameterA(std::uint8_t) override {}

private:
    TmcClosureView& view_;
};

// The base gets null pointers because the stores and levels are members, made after it; the body
// fills them in.
TmcClosureView::TmcClosureView(const os::Path& folder, std::int32_t changeCount)
    : TmcRegionSource(nullptr, nullptr, nullptr),
      ownStores_(std::make_unique<TmcStoreList>(folder)),
      ownLevels_(std::make_unique<TmcLocationLevels>(true)),
      changeCount_(changeCount),
      accessor_(std::make_unique<ClosureAccessor>(*this)) {
    ownStores_->load(true);
    stores_ = ownStores_.get();
    levels_ = ownLevels_.get();
}

TmcClosureView::~TmcClosureView() = default;

app::JamExtraAccessor* TmcClosureView::extraAccessor() { return accessor_.get(); }

void TmcClosureView::prepareRegion(app::LocationIndex* roadData, const os::Rect& region) {
    TmcRegionSource::prepareRegion(roadData, region);
    blocked_.clear();
    // The rings remember answers taken from the old list, so they must be emptied with it.
    blockedRing_ = Ring();
    openRing_ = Ring();
    if (roadData_ == nullptr) return;
    levels_->forEach([this](std::uint16_t location, std::uint32_t direction, std::uint32_t trafficClass) {
        if (tmcLevelIsStrong(tmcLevelOfClass(trafficClass)))
            roadData_->elementsOfLocation(location, direction, blocked_);
    });
    // isBlocked() searches by halves and needs the list in order; an element reached through
    // several locations would otherwise stand in it more than once.
    std::sort(blocked_.begin(), blocked_.end());
    blocked_.erase(std::unique(blocked_.begin(), blocked_.end()), blocked_.end());
}

bool TmcClosureView::Ring::holds(std::uint32_t element) const {
    // Most recent first.
    for (std::uint32_t i = 0; i < filled; ++i) {
        // Adding 4 keeps the index from going below zero: with pos 1, three steps back give slot
        // 2.
        if (ids[(pos + 4 - i) % 4] == element) return true;
    }
    return false;
}

void TmcClosureView::Ring::add(std::uint32_t element) {
    pos = (pos + 1) % 4;
    ids[pos] = element;
    if (filled < 4) ++filled;
}

bool TmcClosureView::isBlocked(std::uint32_t element) {
    // The two rings answer for the last four open and the last four blocked elements without a
    // search.
    if (blocked_.empty() || openRing_.holds(element)) return false;
    if (blockedRing_.holds(element)) return true;
    const bool blocked = std::binary_search(blocked_.begin(), blocked_.end(), element);
    (blocked ? blockedRing_ : openRing_).add(element);
    return blocked;
}

}  // namespace services::traffic
