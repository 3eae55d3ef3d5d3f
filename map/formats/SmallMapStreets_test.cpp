// A written town with street data answers through the Map interface: a
// street's buildings and crossings are listed, and the street tells whether
// it has them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text/SearchPattern.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "mapwriter/SmallMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::u16string>;

// One street has houses and crossings and the other has neither, so a single file gives both a
// positive and a negative case. Only the format version varies between callers.
w::SmallMapDescription townWithStreets(std::uint32_t version) {
    w::SmallMapDescription d;
    d.version = version;
    d.streetData = true;
    d.country = u"Freedonia";
    d.region = u"North Province";
    d.cities = {u"Springfield"};
    // House 3 carries an extra text, yet the tests expect its key text to be plain "3".
    w::SmallMapStreet main{u"Main Street",
                           0,
                           {{u"1", 1010, 2010}, {u"3", 1012, 2010, u"North"}, {u"12", 1020, 2012}}};
    w::SmallMapCrossing elm;
    elm.street = u"Elm Street";
    elm.x1 = 1015;
    elm.y1 = 2010;
    elm.x2 = 1016;
    elm.y2 = 2011;
    elm.outline = {{1, 2}, {3, 4}};
    w::SmallMapCrossing oak;
    oak.street = u"Oak Avenue";
    oak.x1 = 1011;
    oak.y1 = 2011;
    oak.x2 = 1011;
    oak.y2 = 2012;
    // The crossings must be in place before the next line, which copies the street into the
    // description.
    main.crossings = {elm, oak};
    d.streets = {main, {u"Elm Street", 0, {}}};
    return d;
}

class SmallMapStreetsTest : public ::testing::Test {
protected:
    // The object registry is shared by the whole process, so objects left by an earlier test would
    // otherwise be found here under the same map number and ids.
    void SetUp() override { MapObjectRegistry::instance().clear(); }
    // The current map is held as a raw pointer, so it is unset, and the registry emptied, before
    // the map itself is destroyed.
    void TearDown() override {
        Map::setCurrentMap(nullptr);
        MapObjectRegistry::instance().clear();
        map_.reset();
    }

    // The map is the current one, as the atlas is in the program.
    void open(const w::SmallMapFile& file) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.ym2");
        map_.reset(MapFormatRegistry::instance().createMap(new testing::MemorySource(file.file.bytes),
                                                           location, 0x2C, 1033, nullptr));
        ASSERT_TRUE(map_);
        Map::setCurrentMap(map_.get());
    }

    // Street s of the file as a search finds it: under its city, with the
    // data reference and bounds the file gives.
    MapObject* street(const w::SmallMapFile& file, std::uint32_t s) {
        // The city is obtained first because the street is keyed under it. The point passed on is
        // the first corner of the bounds rather than their centre, and the data reference is 0 for
        // a street without an entry.
        MapObjectRegistry& registry = MapObjectRegistry::instance();
        MapObject* city = registry.obtainTopLevel(MapObject::kCity, 1, 0, MapObject::kNoDataReference,
                                                  nullptr, nullptr, 1033, 0x1, 0, false);
        const auto& b = file.streetBounds[s];
        const os::Rect bounds{b[0], b[1], b[2], b[3]};
        const os::Point middle{b[0], b[1]};
        return registry.obtain(city, 1, file.streetRecords[s], file.streetEntries[s], &middle, &bounds, 1033,
                               0x5, 1, MapObject::kStreet, false);
    }

    // Collects key texts in the order the iterator delivers them. A null iterator and one without
    // results both give an empty list. Query 0 asks for houses and 1 for crossings; the street
    // name kept is that of the last item, and stays untouched when nothing is found.
    Texts find(MapObject& object, const char16_t* typed, std::int32_t query,
               std::u16string* street = nullptr) {
        // Declared before the iterator, so it is still alive when the iterator is destroyed.
        CharacterIndex hints;
        std::unique_ptr<FoundObjectIterator> found(
            map_->findAddressObjects(object, os::SearchPattern(os::String(typed), true), &hints, query));
        Texts out;
        if (found == nullptr) return out;
        for (FoundObject* f = found->current(); f != nullptr; f = found->next()) {
            const ObjectInfo& item = FoundObject::info(*f);
            out.emplace_back(item.read.keyText.c_str(), item.read.keyText.length());
            if (street != nullptr)
                *street = std::u16string(item.street.c_str(), item.street.length());
        }
        return out;
    }

    // Declared before the map, so the classes are installed before a map opens and outlast it.
    testing::InstalledVectorMapClasses classes_;
    std::unique_ptr<Map> map_;
};

TEST_F(SmallMapStreetsTest, HouseNumbersAndCrossingsOfAClassicTown) {
    const w::SmallMapFile file = w::writeSmallMap(townWithStreets(21));
    open(file);
    ASSERT_NE(file.streetEntries[0], 0u);
    // A street with nothing to tell has no entry.
    EXPECT_EQ(file.streetEntries[1], 0u);
    MapObject* main = street(file, 0);
    MapObject* elm = street(file, 1);

    std::u16string streetName;
    // An empty pattern admits every house, and the order is that of the description: sorted as
    // text, 12 would come before 3. Typing "1" below works as a prefix, keeping 1 and 12 and
    // dropping 3.
    EXPECT_EQ(find(*main, u"", 0, &streetName), (Texts{u"1", u"3", u"12"}));
    EXPECT_EQ(streetName, u"Main Street");
    EXPECT_EQ(find(*main, u"1", 0), (Texts{u"1", u"12"}));
    EXPECT_EQ(find(*main, u"", 1), (Texts{u"Elm Street", u"Oak Avenue"}));
    EXPECT_EQ(find(*main, u"Oak", 1), (Texts{u"Oak Avenue"}));
    EXPECT_EQ(find(*elm, u"", 0), Texts{});

    for (std::int32_t query : {0, 1}) {
        EXPECT_TRUE(map_->hasObjectSubData(*main, query)) << query;
        EXPECT_TRUE(main->hasSubData(query)) << query;
        EXPECT_FALSE(map_->hasObjectSubData(*elm, query)) << query;
    }
}

// The description still holds both crossings, but in these two versions query 1 finds none and the
// street reports none, while its houses are listed as before.
TEST_F(SmallMapStreetsTest, TrafficTownsListBuildingsWithoutCrossings) {
    for (std::uint32_t version : {22u, 23u}) {
        SCOPED_TRACE(version);
        const w::SmallMapFile file = w::writeSmallMap(townWithStreets(version));
        open(file);
        MapObject* main = street(file, 0);
        EXPECT_EQ(find(*main, u"", 0), (Texts{u"1", u"3", u"12"}));
        EXPECT_EQ(find(*main, u"", 1), Texts{});
        EXPECT_TRUE(map_->hasObjectSubData(*main, 0));
        EXPECT_FALSE(map_->hasObjectSubData(*main, 1));
        // The next round's open destroys this map, so the current-map pointer and the registered
        // objects must go first.
        Map::setCurrentMap(nullptr);
        MapObjectRegistry::instance().clear();
    }
}

}  // namespace
}  // namespace map
