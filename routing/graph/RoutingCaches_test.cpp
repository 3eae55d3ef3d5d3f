// The pieces route objects share and cache with: the counted graph section,
// the least-recently-used integer map and the transition attribute look-up.
#include <gtest/gtest.h>

#include <memory>

#include "base/text/String.h"
#include "map/sections/RoutingProfile.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"
#include "routing/graph/ElementAttributes.h"
#include "routing/graph/LruIntMap.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/graph/TGraphFile.h"

namespace routing {
namespace {

TEST(LruIntMap, EvictsTheLeastRecentlyUsedAtItsCapacity) {
    LruIntMap map(LruIntMap::kRouteBuckets, 0);
    for (std::uint32_t k = 0; k < 4096; ++k) ASSERT_NE(map.insert(k, k + 1), nullptr);
    EXPECT_EQ(map.count(), 4096u);
    // Key 0 was used last of all: it stays, and key 1 goes instead.
    ASSERT_NE(map.lookup(0), nullptr);
    // The map is full and the lookup has just made key 0 the most recent, so this 4097th key
    // pushes out 1, now the oldest.
    std::uint32_t* stored = map.insert(5000, 7);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, 7u);
    EXPECT_EQ(map.count(), 4096u);
    EXPECT_EQ(map.lookup(1), nullptr);
    EXPECT_EQ(*map.lookup(0), 1u);
    // With 1 gone and 0 used again, 2 is the oldest.
    map.insert(5001, 8);
    EXPECT_EQ(map.lookup(2), nullptr);
    EXPECT_TRUE(map.remove(5001));
    EXPECT_FALSE(map.remove(5001));
    EXPECT_EQ(map.count(), 4095u);

    LruIntMap small(4, 3);
    // Room for three: inserting 3 drops 0 and inserting 4 drops 1, which leaves 2, 3 and 4.
    for (std::uint32_t k = 0; k < 5; ++k) small.insert(k, k);
    EXPECT_EQ(small.count(), 3u);
    EXPECT_EQ(small.lookup(1), nullptr);
    EXPECT_NE(small.lookup(2), nullptr);
}

TEST(LruIntMap, TrimOfNothingKeepsAllTrimOfAnythingEmptiesIt) {
    LruIntMap map(64, 0);
    // The keys are multiples of 7, so key 7 is present before the trim and its failed lookup
    // afterwards proves something.
    for (std::uint32_t k = 0; k < 64; ++k) map.insert(k * 7, k);
    const std::size_t before = map.memorySize();
    EXPECT_EQ(map.trim(0), 0u);
    EXPECT_EQ(map.count(), 64u);
    EXPECT_EQ(map.memorySize(), before);
    // Asking for 1 already drops all 64 entries, so a caller cannot count on an entry surviving a
    // trim above 0.
    EXPECT_GT(map.trim(1), 0u);
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.lookup(7), nullptr);
    EXPECT_LT(map.memorySize(), before);
    // Usable again after the trim.
    map.insert(3, 4);
    EXPECT_EQ(*map.lookup(3), 4u);
    map.clear();
    EXPECT_EQ(map.count(), 0u);
}

// Kept outside the object, which cannot be asked once it is gone. The test sets it to 0 before
// use.
int destroyedSections = 0;

class CountedSharedSection final : public SharedGraphSection {
public:
    using SharedGraphSection::SharedGraphSection;
    ~CountedSharedSection() override { ++destroyedSections; }
};

TEST(SharedGraphSection, TheLastReleaseDestroysIt) {
    map::testing::GraphSectionFiles files(
        map::writer::writeRoutingGraph(map::testing::triangleNetwork(map::testing::routingGraph(29), 100)));
    TGraphFile graph;
    destroyedSections = 0;
    // The new section starts with a count of 1, which first owns. The test has no delete, since
    // the last release destroys the object.
    SharedGraphSection* first =
        new CountedSharedSection(files.data(), files.streams(), files.context(), &graph);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(first->routingGraph(), &graph);
    EXPECT_EQ(first->nodeCount(), files.data().header().nodeCount);
    // Starts from default routing profile 0, at no particular time.
    EXPECT_EQ(first->profile().kindWord, defaultRoutingProfile(0).kindWord);
    EXPECT_EQ(first->profile().turnCosts, defaultRoutingProfile(0).turnCosts);
    EXPECT_EQ(first->profile().recordVersion, 4);
    EXPECT_EQ(first->localTime().year, 0);

    SharedGraphSection* second = first;
    // Copying the pointer does not count, so the second holder has to acquire for itself. The
    // count goes from 1 to 2, back to 1, and then the object is gone.
    second->acquire();
    EXPECT_EQ(first->refCount(), 2);
    // The holder's own pointer is set to null by the call, so it cannot be used again by mistake.
    SharedGraphSection::release(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(destroyedSections, 0);
    EXPECT_EQ(second->refCount(), 1);
    SharedGraphSection::release(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(destroyedSections, 1);
    // An empty holder stays empty.
    SharedGraphSection::release(second);
    EXPECT_EQ(destroyedSections, 1);
}

TEST(ElementAttributes, TheFirstAttributeOfTheKeyInGroupOrder) {
    ElementAttributeList list(3);
    list[0].push_back({1, 7, os::String(u"seven")});
    list[1].push_back({2, 9, os::String(u"nine")});
    list[1].push_back({3, ElementAttributes::kTransitionTextKey, os::String(u"first")});
    list[2].push_back({4, ElementAttributes::kTransitionTextKey, os::String(u"second")});
    // Groups 1 and 2 both hold the key. Group 1 comes first, so the entry with word 3 is found and
    // not the one with 4.
    const ElementAttribute* found =
        ElementAttributes::findAttribute(list, ElementAttributes::kTransitionTextKey);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->word, 3);
    EXPECT_EQ(ElementAttributes::findAttribute(list, 8), nullptr);
    os::String text(u"unchanged");
    ASSERT_TRUE(ElementAttributes::attributeText(list, text));
    EXPECT_TRUE(text.equals(u"first"));

    // Takes away both entries with the key. The failed look-up then returns false and leaves the
    // caller's text as it was.
    list[1].pop_back();
    list[2].clear();
    text = os::String(u"unchanged");
    EXPECT_FALSE(ElementAttributes::attributeText(list, text));
    EXPECT_TRUE(text.equals(u"unchanged"));
    EXPECT_FALSE(ElementAttributes::attributeText({}, text));
}

}  // namespace
}  // namespace routing
