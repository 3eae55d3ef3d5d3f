// The classic map hands out its name-search section, as the atlas index
// creation asks for it, from the two words of its additional-sections
// record that name the section's header and first byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/streams/Stream.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

w::SmallMapDescription namedTown() {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.region = u"North Province";
    d.cities = {u"Springfield"};
    d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}, {u"Elm Street", 0, {}}};
    d.pois = {{u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}}};
    d.indexes = true;
    d.nameSearch = true;
    return d;
}

class ClassicNameDataTest : public ::testing::Test {
protected:
    std::unique_ptr<Map> open(const Bytes& bytes) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.ym2");
        return std::unique_ptr<Map>(MapFormatRegistry::instance().createMap(new testing::MemorySource(bytes),
                                                                            location, 0x2C, 1033, nullptr));
    }

    // What nameData hands out, read whole.
    static Bytes read(Map& map, std::uint32_t& header) {
        std::uint32_t length = 0;
        const std::unique_ptr<os::InputStream> stream = map.nameData(length, header);
        if (!stream) return {};
        Bytes bytes(length);
        EXPECT_EQ(stream->read(bytes.data(), length), length);
        return bytes;
    }

    testing::InstalledVectorMapClasses classes_;
};

// The stream is the section exactly as the writer made it, so the index
// creation copies the very bytes a reader opens at the header.
TEST_F(ClassicNameDataTest, HandsOutTheWrittenSection) {
    const w::SmallMapFile file = w::writeSmallMap(namedTown());
    ASSERT_NE(file.file.nameSearch, 0u);
    std::unique_ptr<Map> map = open(file.file.bytes);
    ASSERT_TRUE(map);
    std::uint32_t header = 0;
    const Bytes got = read(*map, header);
    const w::NameSearchSection section = w::writeNameSearchSection(file.nameSearch);
    EXPECT_EQ(got, section.bytes);
    EXPECT_EQ(header, section.header);
    EXPECT_EQ(file.file.nameSearch + header, file.file.nameSearchHeader);
    // City, two streets and the cafe.
    EXPECT_EQ(file.nameSearch.size(), 4u);
}

TEST_F(ClassicNameDataTest, NoneWithoutTheSection) {
    w::SmallMapDescription d = namedTown();
    d.nameSearch = false;
    std::unique_ptr<Map> map = open(w::writeSmallMap(d).file.bytes);
    ASSERT_TRUE(map);
    std::uint32_t length = 7;
    std::uint32_t header = 7;
    EXPECT_EQ(map->nameData(length, header), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(header, 0u);
}

// Words that point outside the file, or a header before the first byte,
// are damage; either word 0 means no section.
TEST_F(ClassicNameDataTest, DamagedWords) {
    const w::SmallMapFile file = w::writeSmallMap(namedTown());
    const std::uint32_t record = file.file.additionalSections;
    const auto size = static_cast<std::uint32_t>(file.file.bytes.size());
    const std::uint32_t headerWord = file.file.nameSearchHeader - record;
    const std::uint32_t startWord = file.file.nameSearch - record;
    struct Case {
        const char* what;
        std::uint32_t header;
        std::uint32_t start;
        bool throws;
    };
    const Case cases[] = {
        {"header past the end", size - record + 4, startWord, true},
        {"header in the last bytes", size - record - 2, startWord, true},
        {"header before the first byte", headerWord, headerWord + 4, true},
        {"no header", 0, startWord, false},
        {"no first byte", headerWord, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = file.file.bytes;
        for (int i = 0; i < 4; ++i) {
            bytes[record + 20 + i] = static_cast<std::uint8_t>(c.header >> (8 * i));
            bytes[record + 28 + i] = static_cast<std::uint8_t>(c.start >> (8 * i));
        }
        std::unique_ptr<Map> map = open(bytes);
        ASSERT_TRUE(map);
        std::uint32_t length = 0;
        std::uint32_t header = 0;
        if (c.throws) {
            EXPECT_THROW(map->nameData(length, header), MapFormatException);
        } else {
            EXPECT_EQ(map->nameData(length, header), nullptr);
        }
    }
}

// The demo town's classic map carries the section of its description.
TEST_F(ClassicNameDataTest, DemoTown) {
    const demo::Model model = demo::generateTown(1);
    const w::SmallMapFile file = w::writeSmallMap(demo::classicMapDescription(model, 0));
    std::unique_ptr<Map> map = open(demo::writeClassicMap(model, 0));
    ASSERT_TRUE(map);
    std::uint32_t header = 0;
    const Bytes got = read(*map, header);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, w::writeNameSearchSection(file.nameSearch).bytes);
    // "YRIS", version 8.
    ASSERT_GE(got.size(), header + 8u);
    EXPECT_EQ(Bytes(got.begin() + header, got.begin() + header + 8), (Bytes{'Y', 'R', 'I', 'S', 8, 0, 0, 0}));
}

}  // namespace
}  // namespace map
