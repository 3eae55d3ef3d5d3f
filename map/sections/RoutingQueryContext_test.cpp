/*
 * Runs routing query contexts against a small generated road map and checks what they leave in its
 * index, what they ask of the traffic provider and what costs they return. The map is opened with
 * a test index that exposes its settings, and a fake provider gives preset answers while noting
 * the questions. Contexts are held in narrow scopes, so that the checks after a scope see the
 * index as the release left it. The map, the options and the provider are declared ahead of the
 * contexts that point to them and so outlive them. The last test covers the ownership rules of the
 * route job record.
 */
#include "map/sections/RoutingQueryContext.h"

#include <gtest/gtest.h>

#include <set>

#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadGraphSection.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestRoadSpatialIndex.h"

namespace map {
namespace {

namespace w = map::writer;

// A provider whose answers the test sets, and which records what it is
// asked.
class FakeTrafficProvider : public TrafficProvider {
public:
    bool hasCapability(std::uint32_t capability) override { return capabilities.count(capability) != 0; }
    bool hasData(const EdgeCostEvaluator& evaluator) override {
        // Noted at the moment of the call, which shows whether the evaluator already had its
        // provider when hasData was asked.
        askedEvaluatorProvider = evaluator.provider();
        return data;
    }
    std::int32_t valueState(std::uint32_t value, std::int32_t& s, std::int32_t& r) override {
        // Noted before answering, so a test can check both which value was asked for and that
        // nothing was asked at all.
        askedValues.push_back(value);
        s = speedWith;
        r = speedWithout;
        return status;
    }
    void costRecord(std::uint32_t requestMask, TrafficCostRecord& out) override {
        // Keeps the mask the context read from the section, to compare with that of the request.
        askedMask = requestMask;
        out = record;
    }
    void setLocationTable(TmcLocationTable* table, const os::Rect& bounds) override {
        tables.push_back(table);
        tableBounds = bounds;
    }
    std::int32_t classOf(std::uint32_t) override { return kNoData; }
    // The offset keeps a forwarded answer apart from the 0 that a view without a provider gives:
    // element 5 yields 105.
    std::int32_t jamLevel(std::uint32_t element) override { return static_cast<std::int32_t>(element) + 100; }
    std::int32_t jamRecord(std::uint32_t element, std::array<std::uint32_t, 4>& out) override {
        // The element comes back as the first word, which shows that the view passed it on
        // unchanged.
        out = {element, 1, 2, 3};
        return 7;
    }
    std::int32_t dataVersion() override { return 42; }

    std::set<std::uint32_t> capabilities{TrafficProvider::kWeighsEdges, TrafficProvider::kReportsGaps};
    bool data = true;
    // Neither kNoData nor kBlocked, so by default the speeds below are used and halve a cost: 1000
    // * 30 / 60 is 500.
    std::int32_t status = 0;
    std::int32_t speedWith = 30;
    std::int32_t speedWithout = 60;
    // No value is zero, so kind is not either and the record gets attached unless a test clears
    // it.
    TrafficCostRecord record{1, 2, 3, 4};

    TrafficProvider* askedEvaluatorProvider = nullptr;
    std::vector<std::uint32_t> askedValues;
    std::uint32_t askedMask = 0xFFFFFFFF;
    std::vector<TmcLocationTable*> tables;
    os::Rect tableBounds;
};

// The small road network with the test index, its roads of a class open to
// every request but edge 2, which only slow vehicles may use, the graph of
// the version given, plus a fourth edge from node 2 to node 3 that is closed
// both ways.
struct ContextMap {
    explicit ContextMap(std::uint32_t graphVersion = 27, std::uint32_t capability = 0) {
        w::RoutingMapDescription d = testing::smallRoadNetworkMap();
        w::RoadGraphDescription& graph = d.network->graph;
        // Replaces the whole graph description, so the version and the capability have to be set
        // after it.
        graph = testing::routingGraph(27);
        graph.version = graphVersion;
        graph.coordinateBits = 24;
        // This becomes the mask that the model choice compares with the request mask on graphs
        // older than 27.
        graph.optionalValue = capability;
        d.network->edges[2].roadClass = testing::kCategory22Road;
        // Appended behind edges 0 to 2, so its id is 3, the one the blocked-edge test asks about.
        w::RoadNetworkEdge closed;
        closed.from = 2;
        closed.to = 3;
        closed.forward = false;
        closed.backward = false;
        closed.length = 50;
        d.network->edges.push_back(closed);
        // Has to stand while the map is opened, so that the map gets the test index that index()
        // later looks up.
        testing::ScopedTestRoadSpatialIndex scope;
        map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, 0x01);
    }
    // Needs a map that was opened as a RoutingVectorMap, since the result of the cast is
    // dereferenced at once.
    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }
    testing::TestRoadSpatialIndex& index() const { return *testing::testIndexOf(routing()); }
    RoadGraphSection* section() const { return routing().roadSection(); }

    RoutingQueryContextRef create(const app::RouteOptions* params,
                                  TrafficProvider* provider = nullptr) const {
        // Both pointers go to the context as they are, so the caller's options and provider must
        // live as long as the returned reference.
        return RoutingQueryContextRef(RoutingQueryContext::create(section(), &index(), params, provider));
    }

    // Owns the section and the index that contexts point to. A context's destructor still calls
    // the index, so contexts have to go first.
    std::unique_ptr<Map> map;
};

// Sets the process-wide traffic mode for one scope and puts the previous value back, since a mode
// left behind would change the edge costs in later tests.
class TrafficModeScope {
public:
    explicit TrafficModeScope(std::int32_t mode) : previous_(routingTrafficMode()) {
        setRoutingTrafficMode(mode);
    }
    ~TrafficModeScope() { setRoutingTrafficMode(previous_); }

private:
    std::int32_t previous_;
};

app::RouteOptions paramsOfKind(std::int32_t kind, bool useTraffic = false) {
    app::RouteOptions p;
    p.vehicleClass = kind;
    p.useJams = useTraffic;
    return p;
}

// Walks through the branches of the model choice. A bicycle gets model 1 although the graph's mask
// 0x0F would match it, and a car on version 27 gets 0 for the same mask, so vehicle kind is
// decided before version and version before capability.
TEST(RoutingQueryContextTest, ChoosesTheCostModelByVehicleGraphAndProvider) {
    struct Case {
        const char* what;
        std::uint32_t graphVersion;
        std::uint32_t capability;
        std::int32_t kind;
        bool withProvider;
        bool providerHasData;
        std::int32_t model;
    };
    // The request mask of kind k has bit k.
    const Case cases[] = {
        {"on foot", 27, 0, 0, false, false, 1},
        {"by bicycle, older graph", 26, 0x0F, 1, true, false, 1},
        {"car, newer graph", 27, 0x0F, 2, true, false, 0},
        {"car, older graph serving the request", 26, 0x04, 2, false, false, 3},
        {"car, older graph not serving it", 26, 0x08, 2, false, false, 2},
        {"gaps reported without data", 26, 0x08, 2, true, false, 4},
        {"gaps reported with data", 26, 0x08, 2, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Version and capability are fixed when the map is written, so each case needs a map of
        // its own.
        ContextMap m(c.graphVersion, c.capability);
        ASSERT_TRUE(m.map);
        FakeTrafficProvider provider;
        provider.data = c.providerHasData;
        // Traffic is not asked for here, yet the provider's data still decides between models 4
        // and 2.
        const app::RouteOptions params = paramsOfKind(c.kind);
        {
            // Lives in an inner block so that its release comes before the checks of the index
            // below.
            RoutingQueryContextRef context = m.create(&params, c.withProvider ? &provider : nullptr);
            ASSERT_TRUE(context);
            EXPECT_EQ(m.index().costModel, c.model);
            EXPECT_EQ(m.index().context, context.get());
            EXPECT_EQ(m.index().configuredSection, m.section());
        }
        // Released: the state between queries.
        EXPECT_EQ(m.index().costModel, 2);
        EXPECT_EQ(m.index().context, nullptr);
    }
    // Without a provider that reports gaps, no gap model.
    ContextMap m(26, 0x08);
    FakeTrafficProvider provider;
    provider.data = false;
    // Car mask 4 does not meet capability 8 and there is no data, so the missing kReportsGaps is
    // what keeps model 4 from being chosen.
    provider.capabilities = {TrafficProvider::kWeighsEdges};
    const app::RouteOptions car = paramsOfKind(2);
    RoutingQueryContextRef context = m.create(&car, &provider);
    EXPECT_EQ(m.index().costModel, 2);
}

// Compares addresses as well as values: the index must point into this very context, not to
// copies, because the destructor detaches what the constructor attached.
TEST(RoutingQueryContextTest, AttachesAndDetachesTheProvidersParts) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    FakeTrafficProvider provider;
    const app::RouteOptions params = paramsOfKind(2, true);
    {
        RoutingQueryContextRef context = m.create(&params, &provider);
        ASSERT_TRUE(context);
        // The parameters reach the section before the cost record is asked.
        EXPECT_EQ(provider.askedMask, params.featureMask());
        EXPECT_EQ(m.index().trafficCostRecord, &context->trafficCostRecord());
        EXPECT_EQ(context->trafficCostRecord(), provider.record);
        EXPECT_EQ(m.index().trafficData, &context->trafficData());
        EXPECT_EQ(m.index().trafficData->jamLevel(5), 105);
        std::array<std::uint32_t, 4> words{};
        EXPECT_EQ(m.index().trafficData->jamRecord(9, words), 7);
        EXPECT_EQ(words, (std::array<std::uint32_t, 4>{9, 1, 2, 3}));
        EXPECT_EQ(m.index().trafficData->dataVersion(), 42);
        EXPECT_EQ(m.index().blockedEdgeTest, &context->blockedEdgeTest());
        EXPECT_EQ(context->evaluator().provider(), &provider);
        EXPECT_EQ(provider.askedEvaluatorProvider, &provider);
        // The constructor pins the section only while it works, so no pin is left once the context
        // exists.
        EXPECT_EQ(m.section()->pinCount(), 0u);

        context->restrictProviderEdge(0, 1);
        context->restrictProviderEdge(1, 2);
        EXPECT_EQ(m.index().restrictions, (std::array<std::int32_t, 2>{1, 2}));

        // A second use keeps it alive past the first release.
        context->addRef();
        EXPECT_EQ(context->useCount(), 2);
        // The count goes from 1 to 2 and back to 1, so the destructor has not run and the index
        // still names this context.
        context->release();
        EXPECT_EQ(m.index().context, context.get());
    }
    // The reference gave up the last use at the end of the block, which also sets both
    // restrictions back to -1.
    EXPECT_EQ(m.index().trafficData, nullptr);
    EXPECT_EQ(m.index().blockedEdgeTest, nullptr);
    EXPECT_EQ(m.index().trafficCostRecord, nullptr);
    EXPECT_EQ(m.index().restrictions, (std::array<std::int32_t, 2>{-1, -1}));

    // No traffic asked for, no data, or a zero record: nothing attached.
    struct Case {
        const char* what;
        bool useTraffic;
        bool data;
        std::uint32_t kind;
        bool dataAttached;
        bool recordAttached;
    };
    // The data view and the cost record are attached independently: the view needs useJams and
    // data, the record just a non-zero kind.
    const Case cases[] = {
        {"traffic not asked for", false, true, 1, false, true},
        {"no data", true, false, 1, false, true},
        {"zero record", true, true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        provider.data = c.data;
        provider.record.kind = c.kind;
        const app::RouteOptions p = paramsOfKind(2, c.useTraffic);
        // Declared inside the loop, so each context is released before the next one sets up the
        // same index.
        RoutingQueryContextRef context = m.create(&p, &provider);
        EXPECT_EQ(m.index().trafficData != nullptr, c.dataAttached);
        EXPECT_EQ(m.index().trafficCostRecord != nullptr, c.recordAttached);
    }

    // Without a provider: the defaults, and a view that answers nothing.
    RoutingQueryContextRef bare = m.create(&params);
    EXPECT_EQ(bare->trafficCostRecord(), TrafficCostRecord{});
    EXPECT_EQ(bare->trafficCostRecord().costLimit, 2147483647);
    EXPECT_EQ(m.index().trafficCostRecord, nullptr);
    // Filled with nines first, so that the zeros checked below prove that jamRecord cleared the
    // array.
    std::array<std::uint32_t, 4> words{9, 9, 9, 9};
    EXPECT_EQ(bare->trafficData().jamRecord(3, words), 0);
    EXPECT_EQ(words, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(bare->trafficData().jamLevel(3), 0);
    EXPECT_EQ(bare->trafficData().dataVersion(), 0);
}

// The constructor returns early in both cases, so the map's index must show no trace of either
// context.
TEST(RoutingQueryContextTest, WithoutSectionOrIndexNothingIsConfigured) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    const app::RouteOptions params = paramsOfKind(0);
    RoutingQueryContextRef noIndex(RoutingQueryContext::create(m.section(), nullptr, &params, nullptr));
    ASSERT_TRUE(noIndex);
    // An empty history is stronger than a look at the current model: configureCostModel was not
    // called at all, not even with the value already in place.
    EXPECT_TRUE(m.index().modelHistory.empty());
    EXPECT_EQ(noIndex->evaluator().section(), nullptr);
    RoutingQueryContextRef nothing(RoutingQueryContext::create(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(nothing);
    // This context has no index, so the call is dropped, and the map's own index keeps -1 for both
    // ends.
    nothing->restrictProviderEdge(0, 3);
    EXPECT_EQ(m.index().restrictions, (std::array<std::int32_t, 2>{-1, -1}));
}

// Covers the exits of edgeCost. The threshold comparison is strict: with r 60, a threshold of 59
// keeps the base cost of 1000 while 60 still scales it to 500. An r of 0 ends in -1, the same
// result as a blocked edge.
TEST(RoutingQueryContextTest, EdgeCostFollowsTheProvidersStatusAndTheTrafficMode) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    struct Case {
        const char* what;
        std::int32_t status;
        std::int32_t s;
        std::int32_t r;
        std::int32_t mode;
        std::int32_t threshold;
        std::int32_t cost;
    };
    const Case cases[] = {
        {"scaled by s / r", 0, 30, 60, 0, 2147483647, 500},
        {"scaled in mode 2", 1, 90, 60, 2, 2147483647, 1500},
        {"scaled in mode 3", 0, 30, 60, 3, 2147483647, 500},
        {"traffic mode 1 ignores traffic", 0, 30, 60, 1, 2147483647, 1000},
        {"no data", TrafficProvider::kNoData, 30, 60, 0, 2147483647, 1000},
        {"blocked", TrafficProvider::kBlocked, 30, 60, 0, 2147483647, -1},
        {"r above the threshold", 0, 30, 60, 0, 59, 1000},
        {"r at the threshold", 0, 30, 60, 0, 60, 500},
        {"r of 0", 0, 30, 0, 0, 2147483647, -1},
    };
    FakeTrafficProvider provider;
    const app::RouteOptions params = paramsOfKind(2, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored at the end of each round, so a case in mode 1 does not affect the next one.
        TrafficModeScope mode(c.mode);
        provider.status = c.status;
        provider.speedWith = c.s;
        provider.speedWithout = c.r;
        provider.askedValues.clear();
        RoutingQueryContextRef context = m.create(&params, &provider);
        // Set on the context's own evaluator after creation, since the constructor assigns a fresh
        // one with the highest threshold.
        context->evaluator().costThreshold = c.threshold;
        EXPECT_EQ(context->evaluator().edgeCost(3, 1, 1000), c.cost);
        // Id 3 in direction 1 is asked as 1 + 2 * 3 = 7, and once in every case, mode 1 included,
        // because the provider is asked before the mode is looked at.
        EXPECT_EQ(provider.askedValues, std::vector<std::uint32_t>{7});
    }

    // A provider that cannot weigh edges, or a request without traffic, is
    // never asked.
    provider.status = TrafficProvider::kBlocked;
    provider.askedValues.clear();
    FakeTrafficProvider unable;
    // If the provider were asked after all, the cost would be -1 instead of 1000.
    unable.status = TrafficProvider::kBlocked;
    unable.capabilities = {TrafficProvider::kReportsGaps};
    RoutingQueryContextRef withUnable = m.create(&params, &unable);
    EXPECT_EQ(withUnable->evaluator().edgeCost(3, 1, 1000), 1000);
    EXPECT_TRUE(unable.askedValues.empty());
    const app::RouteOptions noTraffic = paramsOfKind(2, false);
    // This provider can weigh edges; it is left out only because the request does not use traffic.
    RoutingQueryContextRef notAsked = m.create(&noTraffic, &provider);
    EXPECT_EQ(notAsked->evaluator().edgeCost(3, 1, 1000), 1000);
    EXPECT_TRUE(provider.askedValues.empty());
}

// Tries both directions of a two-way road and of a one-way road against a heading of 270 degrees.
TEST(RoutingQueryContextTest, HazardPenaltyIsNineThousandSixHundredOrNothing) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    // Heading west: an eastward edge runs against it.
    app::RouteOptions params = paramsOfKind(2);
    params.headingKnown = true;
    params.heading = 270.0f;
    app::RouteOptions noHeading = params;
    noHeading.headingKnown = false;
    struct Case {
        const char* what;
        const app::RouteOptions* params;
        std::uint32_t edge;
        std::uint32_t direction;
        std::int32_t penalty;
    };
    // Edge 0 runs east from node 0 to node 1; edge 1 runs north and one way.
    const Case cases[] = {
        {"eastward", &params, 0, 0, 9600},
        {"westward", &params, 0, 1, 0},
        {"northward, across the heading", &params, 1, 0, 0},
        {"against a one-way road", &params, 1, 1, 0},
        {"without a heading", &noHeading, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoutingQueryContextRef context = m.create(c.params);
        // Edge 0 taken in direction 1 has its ends swapped and so runs west with the heading. Edge
        // 1 in direction 1 ends at the check of the open flag, before any heading is compared.
        EXPECT_EQ(context->evaluator().hazardPenalty(c.edge, c.direction), c.penalty);
    }
    EdgeCostEvaluator detached;
    // A default-built evaluator has no section, so it answers 0 without reading an edge.
    EXPECT_EQ(detached.hazardPenalty(0, 0), 0);
}

TEST(RoutingQueryContextTest, BlockedEdgesAreClosedBothWaysForHeavierVehicles) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    // Kinds 2 and 3 lie on either side of the limit: up to 2 the test answers false without
    // reading the edge.
    for (std::int32_t kind : {0, 2, 3, 6}) {
        SCOPED_TRACE(kind);
        const app::RouteOptions params = paramsOfKind(kind);
        RoutingQueryContextRef context = m.create(&params);
        BlockedEdgeTest& blocked = context->blockedEdgeTest();
        EXPECT_EQ(blocked(3), kind > 2);
        // Edge 1 is one-way, so one open flag remains and it does not count as blocked.
        EXPECT_FALSE(blocked(1));
        EXPECT_FALSE(blocked(0));
    }
    EXPECT_FALSE(BlockedEdgeTest()(3));
}

TEST(RoutingQueryContextTest, ClassPenaltyAddsTheScreenPenaltyForAvoidedClasses) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    // Holds where toPixels leaves 500 unchanged; the sums below rely on that value. 10.5 and 510.5
    // are exact as floats, so they can be compared for equality.
    EXPECT_EQ(EdgeCostEvaluator::classPenaltyValue(), 500.0f);
    // Edge 2 is prohibited (class 5) to cars, open on foot.
    const app::RouteOptions car = paramsOfKind(2);
    RoutingQueryContextRef byCar = m.create(&car);
    EXPECT_EQ(byCar->evaluator().classPenalty(0, 10.5f, 0), 10.5f);
    EXPECT_EQ(byCar->evaluator().classPenalty(2, 10.5f, 0), 510.5f);
    // The direction makes no difference, as classPenalty does not use it.
    EXPECT_EQ(byCar->evaluator().classPenalty(2, 10.5f, 1), 510.5f);
    const app::RouteOptions walker = paramsOfKind(0);
    // Creating this context applies the walker's options to the shared section, and classPenalty
    // asks the section's active profile. The checks for the car therefore have to come before it.
    RoutingQueryContextRef onFoot = m.create(&walker);
    EXPECT_EQ(onFoot->evaluator().classPenalty(2, 10.5f, 0), 10.5f);
    EXPECT_EQ(EdgeCostEvaluator().classPenalty(0, 10.5f, 0), 10.5f);
}

// Counts destructions in a variable of the test, which can still be read after the object is gone.
class CountedThing : public os::RefObject {
public:
    explicit CountedThing(int& destroyed) : destroyed_(destroyed) {}
    ~CountedThing() override { ++destroyed_; }

private:
    int& destroyed_;
};

class WorkRecord : public RouteJobRecord {
public:
    using RouteJobRecord::RouteJobRecord;
    // RouteJobRecord does not define invoke itself; the empty body is enough because no job is run
    // here.
    void invoke(std::int32_t, std::intptr_t) override {}
};

class TagPayload : public RouteJobRecord::Payload {
public:
    explicit TagPayload(int tag) : tag(tag) {}
    // Raises the tag by one, so that a 2 in the record shows exactly one clone of the payload with
    // tag 1, not the caller's object.
    std::unique_ptr<Payload> clone() const override { return std::make_unique<TagPayload>(tag + 1); }
    int tag;
};

// Moved references must not change any count, while options, data and payload are copied. The
// record is then destroyed to see that it lets go of what it took over.
TEST(RoutingQueryContextTest, RouteJobRecordTakesOverTheCallersReferences) {
    ContextMap m;
    ASSERT_TRUE(m.map);
    os::RefPtr<os::RefObject> graphHolder;
    // This reference stays with the test to the end, so the holder can still be asked for its
    // count after the record is gone.
    m.routing().getGraphDataRef(graphHolder);
    auto* holder = static_cast<RoadGraphDataRef*>(graphHolder.get());
    os::RefPtr<RoadGraphDataRef> graph(holder);
    os::RefPtr<MapSectionContext> sectionContext(m.routing().sectionContext());
    // Taken before the move and including the references about to be handed over, so equal counts
    // later mean that the record added none.
    const std::int32_t holderUses = holder->refCount();
    const std::int32_t contextUses = sectionContext->refCount();
    int destroyed = 0;
    // adopt takes over the first reference of the new object instead of adding one, so the record
    // ends up as its sole owner.
    os::RefPtr<os::RefObject> routingObject = os::RefPtr<os::RefObject>::adopt(new CountedThing(destroyed));
    app::RouteOptions params = paramsOfKind(4);
    const TagPayload payload(1);
    auto* record = new WorkRecord(std::move(graph), std::move(sectionContext), m.section(), params, {1, 2, 3},
                                  &payload, 7, 9, std::move(routingObject));
    EXPECT_EQ(record->refCount(), 1);
    EXPECT_EQ(graph.get(), nullptr);
    EXPECT_EQ(sectionContext.get(), nullptr);
    EXPECT_EQ(record->graph()->refCount(), holderUses);
    EXPECT_EQ(record->sectionContext()->refCount(), contextUses);
    EXPECT_EQ(record->params().vehicleClass, 4);
    EXPECT_EQ(record->callerData(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(static_cast<const TagPayload*>(record->payload())->tag, 2);
    EXPECT_EQ(record->flagA(), 7);
    EXPECT_EQ(record->flagB(), 9);
    EXPECT_EQ(destroyed, 0);
    // The temporary adopts the record's first reference and drops it at the end of the statement,
    // which destroys the record and with it the routing object.
    os::RefPtr<RouteJobRecord>::adopt(record);
    EXPECT_EQ(destroyed, 1);
    // One less than before: the reference moved into the record went with it.
    EXPECT_EQ(holder->refCount(), holderUses - 1);
}

}  // namespace
}  // namespace map
