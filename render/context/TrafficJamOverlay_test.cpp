/*
 * Checks how traffic classes reach the side lines, using fake sources with fixed answers. The
 * first test gives a provider a jam layer and a class table that disagree, to tell which of the
 * two each method reads. The second logs the requests for map sources as strings, to show that
 * answers, null ones included, last for one frame. ListedLevels and MapTraffic play the layer and
 * the map's source; CombinedTraffic makes MapTraffic objects on request.
 */
#include "render/context/TrafficJamOverlay.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/TrafficSource.h"
#include "app/testing/QuietTraffic.h"
#include "map/testing/TestMap.h"

namespace render {
namespace {

// A jam layer's lookup that hands over the levels set by the test.
class ListedLevels final : public app::JamExtraAccessor {
public:
    std::int32_t jamClass(std::uint32_t, std::int32_t&, std::int32_t&) override { return 5; }
    void visitLevels(const os::Rect& rectangle, app::JamLevelVisitor& visitor, std::int32_t flags) override {
        asked = rectangle;
        askedFlags = flags;
        // The 7 is the byte argument, which the provider's collector ignores; it must not turn up
        // as a class.
        for (const auto& [element, jamClass] : levels) visitor.visitLevel(element, 7, jamClass);
    }
    bool byteMapValue(std::uint32_t, std::uint8_t&) override { return false; }
    void setByteMapValue(std::uint32_t, std::uint8_t) override {}
    void removeByteMapValue(std::uint32_t) override {}
    void clearMap() override {}
    void setCoarseMap(const std::vector<std::uint32_t>&, std::uint32_t) override {}
    bool shiftByte(std::uint8_t&) override { return false; }
    bool coarseValue(std::uint32_t, std::uint8_t&) override { return false; }
    void applyRecord(const app::JamChangeRecord&, const std::vector<std::uint32_t>&) override {}
    bool pathsAt(std::uint32_t, std::uint32_t, std::uint32_t, std::vector<std::uint32_t>&) override {
        return false;
    }
    bool recordElements(std::uint32_t, std::vector<std::uint32_t>&) override { return false; }
    void clearRecords() override {}
    void rebuildIndexes() override {}
    bool parameterA(std::uint8_t&) override { return false; }
    void setParameterA(std::uint8_t) override {}

    std::map<std::uint32_t, std::int32_t> levels;
    os::Rect asked;
    // Starts at a value the provider does not pass, so that a lookup never visited cannot look
    // like one asked with flags 1.
    std::int32_t askedFlags = -1;
};

// A map's traffic source: a jam layer (when it has levels) and jam classes
// by element.
class MapTraffic final : public app::testing::QuietTrafficSource {
public:
    // Null without levels, which takes the provider through its branch for a source that has no
    // jam layer.
    app::JamExtraAccessor* extraAccessor() override { return layer.levels.empty() ? nullptr : &layer; }
    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override {
        const auto found = classes.find(element);
        // Leaves a and b as they came, so the caller's own starting values of 1 show through.
        if (found == classes.end()) return kNoInformation;
        a = 128;
        b = 64;
        return found->second;
    }
    // True for kAll alone, so the hasCapability check below also covers the mask the provider
    // passes on.
    bool hasData(std::int32_t mask) override { return mask == app::TrafficKind::kAll; }
    std::int32_t dataVersion() override { return 9; }

    ListedLevels layer;
    std::map<std::uint32_t, std::int32_t> classes;
};

TEST(TrafficLevelProviderTest, TheLayersLevelsComeFirstThenTheSourcesClasses) {
    auto owned = std::make_unique<MapTraffic>();
    // Ownership moves to the provider below; the reference stays valid as long as the provider
    // lives.
    MapTraffic& source = *owned;
    // The levels must be set before the provider is made, since its constructor visits the layer
    // once. Element 10 is in both tables with different values, so the result shows which one was
    // read.
    source.layer.levels = {{10, 2}, {11, 7}, {12, 4}};
    source.classes = {{10, 0}, {20, 3}, {21, -1}};
    TrafficLevelProvider provider(std::move(owned), os::Rect(1, 2, 300, 400));
    EXPECT_EQ(source.layer.asked, os::Rect(1, 2, 300, 400));
    EXPECT_EQ(source.layer.askedFlags, 1);
    EXPECT_EQ(provider.listedLevels(), 3u);

    struct Case {
        std::uint32_t direction;
        std::int32_t trafficClass;
    };
    const Case cases[] = {{10, 2},                               // the layer's level, not the source's 0
                          {11, map::TrafficProvider::kNoData},   // a stray class draws nothing
                          {12, 4},                               // closed
                          {20, 3},                               // not listed: the source's class
                          {21, map::TrafficProvider::kNoData},   // a stray class of the source
                          {22, map::TrafficProvider::kNoData}};  // nothing known
    for (const Case& c : cases) EXPECT_EQ(provider.classOf(c.direction), c.trafficClass) << c.direction;

    // A road query reads the source's classes with its speed ratio.
    std::int32_t s = -1, r = -1;
    EXPECT_EQ(provider.valueState(20, s, r), 3);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(s, 64);
    // r and s still hold 128 and 64 here, so the zeros show that both are written for an unknown
    // element too.
    EXPECT_EQ(provider.valueState(22, s, r), map::TrafficProvider::kNoData);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s, 0);
    std::array<std::uint32_t, 4> record{};
    EXPECT_EQ(provider.jamRecord(20, record), 3);
    EXPECT_EQ(record, (std::array<std::uint32_t, 4>{3, 128, 64, 0}));
    // 0 from the source, not the layer's 2: road queries pass the listed levels by.
    EXPECT_EQ(provider.jamLevel(10), 0);
    EXPECT_EQ(provider.dataVersion(), 9);
    EXPECT_TRUE(provider.hasCapability(map::TrafficProvider::kWeighsEdges));
    EXPECT_FALSE(provider.hasCapability(map::TrafficProvider::kReportsGaps));
    map::TrafficCostRecord cost;
    // Dirties the record first, so that a costRecord that wrote nothing would be noticed.
    cost.first = 5;
    provider.costRecord(63, cost);
    EXPECT_EQ(cost, map::TrafficCostRecord{});

    // Without a jam layer only the source's classes count.
    auto plain = std::make_unique<MapTraffic>();
    plain->classes = {{10, 1}};
    TrafficLevelProvider fromClasses(std::move(plain), os::Rect(0, 0, 1, 1));
    EXPECT_EQ(fromClasses.listedLevels(), 0u);
    EXPECT_EQ(fromClasses.classOf(10), 1);
}

// The combined source: map sources for the drawing, for the maps it has.
class CombinedTraffic final : public app::testing::QuietTrafficSource {
public:
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t mapNumber,
                                                        std::int32_t purpose) override {
        // Logged before the map is checked, so refused requests count too: map 0 asked for drawing
        // gives "0/1".
        made.push_back(std::to_string(mapNumber) + "/" + std::to_string(purpose));
        if (mapNumber != 2) return nullptr;
        auto source = std::make_unique<MapTraffic>();
        source->classes = {{6, 1}};
        return source;
    }
    std::vector<std::string> made;
};

TEST(TrafficJamOverlayTest, EachMapOfAFrameAsksTheCombinedSourceOnce) {
    CombinedTraffic combined;
    TrafficJamOverlay overlay(combined);
    EXPECT_FALSE(overlay.animatesChevrons());
    map::TrafficProvider* traffic = overlay.sideLines(2, os::Rect(0, 0, 9, 9));
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->classOf(6), 1);
    EXPECT_EQ(overlay.sideLines(2, os::Rect(0, 0, 9, 9)), traffic);
    EXPECT_EQ(overlay.sideLines(0, os::Rect(0, 0, 9, 9)), nullptr);
    // The null is remembered: two questions about map 0 leave a single "0/1" in the log.
    EXPECT_EQ(overlay.sideLines(0, os::Rect(0, 0, 9, 9)), nullptr);
    EXPECT_EQ(combined.made, (std::vector<std::string>{"2/1", "0/1"}));

    // The next frame asks again: the jams may have changed in between.
    map::testing::TestMap atlas{map::MapFileLocation{}};
    combined.made.clear();
    overlay.prepareFrame(atlas);
    // prepareFrame destroyed the provider that traffic points to, so this checks for a fresh
    // answer and does not compare addresses.
    EXPECT_NE(overlay.sideLines(2, os::Rect(0, 0, 9, 9)), nullptr);
    EXPECT_EQ(combined.made, (std::vector<std::string>{"2/1"}));
}

}  // namespace
}  // namespace render
