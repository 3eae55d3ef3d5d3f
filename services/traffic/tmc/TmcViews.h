// What routing sees of the TMC messages: per region of a map, a level view
// that gives a road element the traffic level of the messages on its
// locations, and a closure view that tells the elements that closures and
// stationary traffic block.  Both read the messages through a location-level
// cache: the traffic class per {location, direction} of one TMC service,
// built from the stores' unexpired messages along their extents.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/TrafficSource.h"
#include "app/route/JamSource.h"
#include "base/collections/RbTree.h"
#include "base/geometry/Geometry.h"
#include "map/formats/indexes/TmcLocationTable.h"
#include "services/traffic/tmc/TmcStore.h"

namespace map {
class RoutingTmcIndex;
}

namespace services::traffic {

// One TMC location reference of a road element.
struct TmcLocationRef {
    std::uint16_t location = 0;
    std::uint8_t direction = 0;
};

// A map's TMC road data as routing hands it to a view: which locations
// each road element lies on, and the reverse.
class TmcLocationIndex : public app::LocationIndex {
public:
    // CC, ECC and LTN of the map's location table.
    virtual TmcService service() = 0;
    // Empties out and fills it with the element's references; returns how
    // many of them lead (k): with k > 0 the element counts only when one of
    // the first k carries a level, and takes its level from the rest.
    virtual std::uint32_t locationsOfElement(std::uint32_t element, std::vector<TmcLocationRef>& out) = 0;
    // Appends the elements that lie on the location in the direction.
    virtual void elementsOfLocation(std::uint16_t location, std::uint32_t direction,
                                    std::vector<std::uint32_t>& out) = 0;
};

// A routing map's own index (map::RoutingTmcIndex), as the views read it:
// locationsOfElement takes the directed reference routing asks with.
class MapTmcLocationIndex final : public TmcLocationIndex {
public:
    MapTmcLocationIndex() = default;
    explicit MapTmcLocationIndex(map::RoutingTmcIndex& index) : index_(&index) {}
    void bind(map::RoutingTmcIndex* index) { index_ = index; }

    TmcService service() override;
    std::uint32_t locationsOfElement(std::uint32_t element, std::vector<TmcLocationRef>& out) override;
    void elementsOfLocation(std::uint16_t location, std::uint32_t direction,
                            std::vector<std::uint32_t>& out) override;

private:
    map::RoutingTmcIndex* index_ = nullptr;
    std::vector<map::TmcCode> codes_;
};

// The traffic class of each {location, direction} of one service.
class TmcLocationLevels {
public:
    // Level views (closures false) leave out messages of extent 0 and walk
    // one location less; closure views take the full extent.
    explicit TmcLocationLevels(bool closures);
    ~TmcLocationLevels();
    TmcLocationLevels(const TmcLocationLevels&) = delete;
    TmcLocationLevels& operator=(const TmcLocationLevels&) = delete;

    // Builds the classes for service from the stores, unless those built
    // last are still good: same map, service, store changes, and no
    // message used has expired since.
    void rebuild(TmcStoreList& stores, const TmcService& service);
    // The class stored for the key, or -1.
    std::int32_t classOf(std::uint16_t location, std::uint32_t direction) const;
    // Each key in order with its class.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (const Node* n = tree_.first(); n != nullptr; n = os::RbTreeMap::successor(n))
            visit(static_cast<std::uint16_t>(n->key >> 8), n->key & 0xFF, n->value);
    }
    std::uint32_t count() const { return tree_.count(); }

private:
    using Node = os::RbTreeMap::Node;
    void enter(std::uint16_t location, std::uint32_t direction, std::uint32_t trafficClass);
    void clear();

    std::vector<const TmcMessage*> scratch_;
    std::vector<std::uint16_t> chain_;
    os::RbTreeMap tree_;
    TmcService service_{255, 255, 255};
    std::int32_t changeSum_ = 0;
    std::uint64_t earliestExpiry_ = 0;
    std::uint32_t mapStamp_ = 0;
    bool closures_;
};

// The per-map sources' common part: a map source that answers routing for
// one region and leaves everything else undone.
class TmcRegionSource : public app::TrafficSource {
public:
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t, std::int32_t) override {
        return nullptr;
    }
    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override;
    void prepareRegion(app::LocationIndex* roadData, const os::Rect& region) override;
    void stop() override {}
    void start() override {}
    void holdData(std::int32_t) override {}
    void waitData() override {}
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override { return 0; }
    void statusText(os::String&) override {}
    void infoText(os::String&) override {}
    void updateNow() override {}
    bool applyPendingData() override { return false; }
    std::int32_t kinds() override;
    void drawJams(const os::Rect&, app::JamLevelVisitor&, std::int32_t) override {}
    bool bounds(os::Rect& out) override;

protected:
    // notice (may be null) is set when an element meets stationary traffic,
    // a queue or another problem.
    TmcRegionSource(TmcStoreList* stores, TmcLocationLevels* levels, bool* notice);
    // The level (0 to 5) of the element from the cache.
    std::int32_t levelOf(std::uint32_t element);

    TmcStoreList* stores_;
    TmcLocationLevels* levels_;
    bool* notice_;
    TmcLocationIndex* roadData_ = nullptr;
    // What roadData_ points at when routing hands a map's own index.
    MapTmcLocationIndex mapIndex_;
    os::Rect region_{0, 0, 0, 0};
    std::vector<TmcLocationRef> refs_;
};

// Traffic levels for routing with jams.
class TmcLevelView final : public TmcRegionSource {
public:
    // Over the module's stores, location levels and notice flag.
    TmcLevelView(TmcStoreList& stores, TmcLocationLevels& levels, bool& notice);
    std::int32_t dataVersion() override;
};

// The blocked road elements, for routing around closures.  It reads the
// store files as they were when it was made.
class TmcClosureView final : public TmcRegionSource {
public:
    // Loads the closures and stationary traffic of the stores in folder;
    // changeCount is the module's at this moment.
    TmcClosureView(const os::Path& folder, std::int32_t changeCount);
    ~TmcClosureView() override;

    void prepareRegion(app::LocationIndex* roadData, const os::Rect& region) override;
    std::int32_t dataVersion() override { return changeCount_; }
    app::JamExtraAccessor* extraAccessor() override;

    // Whether routing must not pass the element.
    bool isBlocked(std::uint32_t element);

private:
    class ClosureAccessor;
    // The last answers, most recent at pos.
    struct Ring {
        std::uint32_t ids[4] = {0, 0, 0, 0};
        std::uint32_t pos = 3;
        // Only filled entries count: element 0 is a real element.
        std::uint32_t filled = 0;
        bool holds(std::uint32_t element) const;
        void add(std::uint32_t element);
    };

    std::unique_ptr<TmcStoreList> ownStores_;
    std::unique_ptr<TmcLocationLevels> ownLevels_;
    std::int32_t changeCount_;
    std::vector<std::uint32_t> blocked_;
    Ring blockedRing_;
    Ring openRing_;
    std::unique_ptr<ClosureAccessor> accessor_;
};

}  // namespace services::traffic
