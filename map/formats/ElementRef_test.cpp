/*
 * Checks that an ElementRef asks its map only for the parts it lacks, keeps what it has when a
 * load fails, and leaves alone a map that its user data cell does not name. ElementMap serves the
 * loads and records each request, so the tests can read back which bits, ids and extra values
 * reached it. Its switches choose between success, refusal and an exception.
 */
#include "map/formats/ElementRef.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/system/Exception.h"
#include "map/formats/Map.h"
#include "map/formats/MapUserDataCell.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

// Records what it is asked to load; names come with part bit 8.
class ElementMap final : public testing::TestMap {
public:
    // ensureParts refuses a map unless its cell points back at it, so the constructor ties the two
    // together. The language is that of the name added second below, so getName cannot pass by
    // taking the first.
    ElementMap() : TestMap(MapFileLocation{}) {
        cell.map = this;
        setUserData(&cell);
        setLanguage(1031);
    }
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override {
        // Recording comes before the failure switches, so failed requests are counted too.
        asked.push_back(parts);
        ids.push_back(localId);
        values.push_back(value);
        if (throws) throw os::IOException(u"damaged");
        if (!answer) return false;
        if (parts & ElementRef::kNames) {
            data->names.add(1033, u"Main Street");
            data->names.add(1031, u"Hauptstrasse");
        }
        if (parts & 0x01) data->objectId[0] = static_cast<std::uint32_t>(localId);
        return true;
    }

    MapUserDataCell cell;
    bool answer = true;
    bool throws = false;
    std::vector<std::uint32_t> asked;
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> values;
};

TEST(ElementRef, LoadsOnlyTheMissingPartsAndOnlyOnce) {
    ElementMap map;
    ElementRef ref(0x05000123, &map);
    RoadPoint* data = ref.ensureParts(8, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ref.ensureParts(8, 0), data);
    // 0x0C & ~0x08 leaves 0x04, the only bit passed on; the call after it finds nothing missing
    // and never reaches the map.
    EXPECT_EQ(ref.ensureParts(0x0C, 0), data);
    EXPECT_EQ(ref.ensureParts(0x04, 0), data);
    EXPECT_EQ(map.asked, (std::vector<std::uint32_t>{0x08, 0x04}));
    // The id reaches the map as the plain 32-bit word it is.
    EXPECT_EQ(map.ids, (std::vector<std::int32_t>{0x05000123, 0x05000123}));
    // The extra value travels only with a call that really loads: 3 with the names, 0 with part
    // 0x04.
    EXPECT_EQ(map.values, (std::vector<std::int32_t>{3, 0}));
    EXPECT_EQ(ref.loadedParts(), 0x0Cu);
    os::String name(u"stale");
    EXPECT_EQ(ref.getName(name), os::String(u"Hauptstrasse"));
    EXPECT_EQ(map.asked.size(), 2u);
}

TEST(ElementRef, AFailedLoadLeavesThePartsAsTheyWereAndIsAskedAgain) {
    ElementMap map;
    ElementRef ref(7, &map);
    // Part 0x01 is loaded first, so the failing calls for 0x09 have something to keep and ask only
    // for 0x08.
    ASSERT_NE(ref.ensureParts(0x01, 0), nullptr);
    // The first round has the load return false, the second has it throw; the caller sees null
    // either way.
    for (bool throws : {false, true}) {
        map.answer = false;
        map.throws = throws;
        EXPECT_EQ(ref.ensureParts(0x09, 0), nullptr) << throws;
        EXPECT_EQ(ref.loadedParts(), 0x01u);
        os::String name(u"stale");
        EXPECT_TRUE(ref.getName(name).isEmpty());
    }
    map.answer = true;
    map.throws = false;
    ASSERT_NE(ref.ensureParts(0x09, 0), nullptr);
    // One request for 0x01, then two in each failing round, from ensureParts and from getName, and
    // the last one that succeeds: 1 + 4 + 1 = 6.
    EXPECT_EQ(map.asked, (std::vector<std::uint32_t>{0x01, 0x08, 0x08, 0x08, 0x08, 0x08}));
    EXPECT_EQ(ref.loadedParts(), 0x09u);
}

TEST(ElementRef, AMapItsCellNoLongerHoldsIsNotTouched) {
    ElementMap map;
    ElementMap other;
    struct Case {
        const char* what;
        void* userData;
    };
    MapUserDataCell empty;
    const Case cases[] = {{"another map's cell", &other.cell},
                          {"an empty cell", &empty},
                          {"no cell", nullptr}};
    for (const Case& c : cases) {
        map.setUserData(c.userData);
        ElementRef ref(1, &map);
        EXPECT_EQ(ref.ensureParts(8, 0), nullptr) << c.what;
        os::String name(u"stale");
        EXPECT_TRUE(ref.getName(name).isEmpty()) << c.what;
    }
    // The cell is compared before any load, so no request was recorded.
    EXPECT_TRUE(map.asked.empty());

    ElementRef none;
    EXPECT_EQ(none.elementId(), -1);
    EXPECT_EQ(none.map(), nullptr);
    EXPECT_EQ(none.ensureParts(8, 0), nullptr);
    os::String name(u"stale");
    EXPECT_TRUE(none.getName(name).isEmpty());
}

TEST(ElementRef, WithoutDataStartsAFreshReferenceToTheSameElement) {
    ElementMap map;
    ElementRef ref(42, &map);
    ASSERT_NE(ref.ensureParts(0x09, 0), nullptr);
    ElementRef fresh;
    // This target already holds id 9 and loaded names, which shows that withoutData replaces old
    // contents.
    ElementRef loaded(9, &map);
    ASSERT_NE(loaded.ensureParts(8, 0), nullptr);
    EXPECT_EQ(&ref.withoutData(fresh), &fresh);
    EXPECT_EQ(&ref.withoutData(loaded), &loaded);
    for (ElementRef* r : {&fresh, &loaded}) {
        EXPECT_EQ(r->elementId(), 42);
        EXPECT_EQ(r->map(), &map);
        EXPECT_EQ(r->loadedParts(), 0u);
    }
    EXPECT_EQ(ref.loadedParts(), 0x09u);
    // The fresh one loads for itself, into data of its own.
    RoadPoint* data = loaded.ensureParts(8, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->names.size(), 2u);
    // Part 0x01 was not asked of this reference, so a 42 here would mean that data had been
    // carried over from ref.
    EXPECT_EQ(data->objectId[0], 0u);
    EXPECT_EQ(ref.ensureParts(1, 0)->objectId[0], 42u);
}

}  // namespace
}  // namespace map
