/*
 * Runs ModelsIndex over sections encoded by the layout writer, from reading the map table through
 * selecting a model map and collecting blocks to filtering their objects by map, key byte and
 * view. The Index fixture puts filler bytes on both sides of the section, so offsets and limits
 * have to be worked out from the right base. Damage is set in the description before it is
 * encoded, and the tests then check whether read or select refuses it. The counting source shows
 * when an object table is really loaded.
 */
#include "map/atlas/ModelsIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/CountingSource.h"
#include "map/testing/PlainRenderContext.h"
#include "mapwriter/ModelsIndexLayoutWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Numbers = std::vector<std::uint32_t>;

// Not zero, so that an offset taken from the section's start instead of the stream's start lands
// on other bytes.
constexpr std::uint32_t kSection = 64;

w::ModelsIndexItem item(std::uint32_t object, std::int32_t x0, std::int32_t y0) {
    return w::ModelsIndexItem{object, x0, y0, x0 + 10, y0 + 10};
}

// Model map 3 with three models: 10 and 20 stand for objects of maps 1 and
// 2 (object 5 under both), 30 for nothing; its blocks are stored out of key
// order.  Model map 7 has model 40 only.
w::ModelsIndexDescription twoModelMaps() {
    w::ModelsIndexBlock model20{20, {{1, {{2, {item(3, 20, 20), item(5, 0, 0)}, {}}}}}, {}};
    w::ModelsIndexBlock model10{10,
                                {{1,
                                  {{2, {item(5, 0, 0), item(9, 100, 100)}, {}}, {4, {item(6, 40, 0)}, {}}}},
                                 {2, {{2, {item(8, 0, 0)}, {}}}}},
                                {}};
    w::ModelsIndexBlock model30{30, {}, {}};
    w::ModelsIndexDescription d;
    d.maps.push_back(w::ModelsIndexModelMap{3, {10, 20, 30}, {model20, model10, model30}, {}, {}});
    d.maps.push_back(w::ModelsIndexModelMap{7, {40}, {{40, {{1, {{2, {item(77, 0, 0)}, {}}}}}, {}}}, {}, {}});
    return d;
}

// The section at kSection of an index, behind bytes of other sections and
// followed by more.
struct Index {
    // The writer is given kSection because the stored offsets count from the start of the stream;
    // written for position 0 they would all point 64 bytes too low.
    explicit Index(const w::ModelsIndexDescription& d) : written(w::writeModelsIndex(d, kSection)) {
        bytes.assign(kSection, 0xEE);
        bytes.insert(bytes.end(), written.bytes.begin(), written.bytes.end());
        // With filler after it, the section's end differs from the source's end, so the limit has
        // to come from the length passed to read.
        bytes.insert(bytes.end(), 16, 0xEE);
        // The data pointer is taken after the last insert, since an insert can reallocate the
        // vector.
        source = std::make_unique<testing::CountingSource>(bytes.data(), bytes.size());
    }
    // A length of 0 means the whole written section here, not "up to the end of the source" as in
    // ModelsIndex::read. The 99 put in beforehand shows that read clears the list it is given.
    Numbers read(ModelsIndex& index, std::uint64_t length = 0) {
        Numbers numbers{99};
        index.read(*source, kSection, length == 0 ? written.bytes.size() : length, numbers);
        return numbers;
    }

    w::WrittenModelsIndex written;
    Bytes bytes;
    std::unique_ptr<testing::CountingSource> source;
};

testing::PlainRenderContext viewOf(const os::Rect& visible) {
    testing::PlainRenderContext view;
    view.view.visible = visible;
    return view;
}

TEST(ModelsIndex, GivesTheVisibleObjectsOfTheDrawnMapForTheCollectedModels) {
    Index fixture(twoModelMaps());
    ModelsIndex index;
    EXPECT_EQ(fixture.read(index), (Numbers{3, 7}));
    ASSERT_TRUE(index.select(3));
    for (std::uint32_t key : {10u, 20u, 30u}) EXPECT_TRUE(index.hasModel(key)) << key;
    EXPECT_FALSE(index.hasModel(40));

    // Model 20 is collected before 10, so the objects come up as 3, 5, then 5 and 9: the ascending
    // list without duplicates has to be made by objectsFor. Key 99 is not in the table and adds
    // nothing.
    index.collect(20);
    index.collect(10);
    index.collect(99);
    const testing::PlainRenderContext view = viewOf(os::Rect(0, 0, 50, 50));
    // Without a map being drawn nothing is asked for.
    index.objectsFor(view, 2);
    EXPECT_TRUE(index.objects().empty());

    index.setMapKey(1);
    index.objectsFor(view, 2);  // 9 lies outside the view; 5 is under both models
    EXPECT_EQ(index.objects(), (Numbers{3, 5}));
    // A second key byte adds to the list instead of replacing it; object 6 spans x 40 to 50,
    // inside the view.
    index.objectsFor(view, 4);
    EXPECT_EQ(index.objects(), (Numbers{3, 5, 6}));
    index.objectsFor(view, 7);  // a key byte no record has
    EXPECT_EQ(index.objects(), (Numbers{3, 5, 6}));

    index.reset();
    EXPECT_TRUE(index.objects().empty());
    // The map key went with the reset, so the same call gives nothing. The collected blocks stay:
    // once map 2 is set, object 8 comes from model 10's block without another collect.
    index.objectsFor(view, 2);
    EXPECT_TRUE(index.objects().empty());
    index.setMapKey(2);
    index.objectsFor(view, 2);
    EXPECT_EQ(index.objects(), (Numbers{8}));

    ASSERT_TRUE(index.select(7));
    EXPECT_TRUE(index.hasModel(40));
    EXPECT_FALSE(index.hasModel(10));
    index.clearCurrent();
    EXPECT_FALSE(index.hasModel(40));
    // 5 lies between the listed maps 3 and 7, so a search that settled for the nearest entry would
    // show up here.
    EXPECT_FALSE(index.select(5));
    EXPECT_EQ(index.current(), nullptr);
}

TEST(ModelsIndex, EmptySectionsBlocksWithoutMapsAndTablesLoadedOnce) {
    // N = 0: the 12-byte form, nothing to select.
    w::ModelsIndexDescription none;
    Index empty(none);
    ASSERT_EQ(empty.written.bytes.size(), 12u);
    ModelsIndex nothing;
    EXPECT_TRUE(empty.read(nothing).empty());
    EXPECT_FALSE(nothing.select(3));

    Index fixture(twoModelMaps());
    ModelsIndex index;
    fixture.read(index);
    // Taken after read, so that the checks below count only the streams opened by select: one for
    // each table, and none for the return to map 3.
    const std::uint32_t afterRead = fixture.source->opens;
    ASSERT_TRUE(index.select(3));
    EXPECT_EQ(fixture.source->opens, afterRead + 1);
    ASSERT_TRUE(index.select(7));
    ASSERT_TRUE(index.select(3));
    EXPECT_EQ(fixture.source->opens, afterRead + 2);
    EXPECT_TRUE(index.hasModel(10));

    // Model 30's block has K = 0: it is found and gives nothing.
    index.collect(30);
    index.setMapKey(1);
    // The view covers every bounds in the fixture, so the empty result comes from the block and
    // not from the view test.
    index.objectsFor(viewOf(os::Rect(-1000, -1000, 1000, 1000)), 2);
    EXPECT_TRUE(index.objects().empty());
}

TEST(ModelsIndex, ReadsTheSectionWhereTheIndexHeaderPointsWithIndexPositions) {
    w::AtlasIndexDescription d = testing::oneMapIndex();
    // The index writer passes the position at which the section will lie, and the section's
    // offsets are written relative to the whole index.
    d.modelsIndex = [](std::uint32_t position) {
        return w::writeModelsIndex(twoModelMaps(), position).bytes;
    };
    const Bytes bytes = w::writeAtlasIndex(d).bytes;
    const AtlasIndexHeader header = AtlasIndexHeader::decode(bytes.data(), bytes.size());
    ASSERT_GT(header.modelsIndex, AtlasIndexHeader::kSize);
    testing::BorrowedSource source(bytes.data(), bytes.size());
    ModelsIndex index;
    Numbers maps;
    // Length 0 lets the section run to the end of the source.
    index.read(source, header.modelsIndex, 0, maps);
    EXPECT_EQ(maps, (Numbers{3, 7}));
    ASSERT_TRUE(index.select(7));
    index.collect(40);
    index.setMapKey(1);
    // The view covers only a part of object 77's bounds (0 to 10 both ways); overlapping is enough
    // to be listed.
    index.objectsFor(viewOf(os::Rect(0, 0, 5, 5)), 2);
    EXPECT_EQ(index.objects(), (Numbers{77}));
}

TEST(ModelsIndex, DamagedSectionsAreRefused) {
    // The message is a part of the expected text, looked up with find, so the exception may say
    // more around it.
    struct Case {
        const char* what;
        std::function<void(w::ModelsIndexDescription&)> damage;
        std::uint64_t length;  // 0: the whole section
        bool atRead;           // else when model map 3 is selected
        std::u16string message;
    };
    // Some numbers are picked for the arithmetic: 0x20000000 entries of 8 bytes are exactly 2^32
    // bytes, which would be 0 in 32 bits. The length 16 leaves 4 bytes after the 12-byte header
    // where two entries need 16. The offset kSection - 8 is inside the source but before the
    // section.
    const Case cases[] = {
        {"signature", [](auto& d) { d.signature = 0x3FBAFE42; }, 0, true,
         u"Models index signature mismatch."},
        {"version", [](auto& d) { d.version = 1; }, 0, true, u"Incorrect models index version."},
        {"map count", [](auto& d) { d.storedCount = 0x20000000; }, 0, true, u"count past the end"},
        {"map table cut short", [](auto&) {}, 16, true, u"count past the end"},
        {"maps out of order", [](auto& d) { std::swap(d.maps[0], d.maps[1]); }, 0, true, u"out of order"},
        {"object table outside", [](auto& d) { d.maps[0].storedPosition = 0x10000; }, 0, false,
         u"outside the section"},
        {"object table before the section", [](auto& d) { d.maps[0].storedPosition = kSection - 8; }, 0,
         false, u"outside the section"},
        {"block count", [](auto& d) { d.maps[0].storedBlockCount = 0x1000000; }, 0, false,
         u"count past the end"},
        {"block outside", [](auto& d) { d.maps[0].blocks[1].storedPosition = 0xFFFFFFF0; }, 0, false,
         u"outside the section"},
        {"item count", [](auto& d) { d.maps[0].blocks[0].maps[0].keys[0].storedItemCount = 0x7FFFFFFF; }, 0,
         false, u"count past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::ModelsIndexDescription d = twoModelMaps();
        c.damage(d);
        Index fixture(d);
        ModelsIndex index;
        std::u16string message;
        try {
            fixture.read(index, c.length);
            // Reached only when read accepted the section. For a case that should fail there, the
            // assertion leaves the whole test, so the later cases do not run.
            ASSERT_FALSE(c.atRead);
            index.select(3);
            ADD_FAILURE() << "accepted";
        } catch (const MapFormatException& e) {
            message = e.message();
        }
        EXPECT_NE(message.find(c.message), std::u16string::npos);
        if (c.atRead) {
            EXPECT_EQ(index.mapCount(), 0u);
        } else {
            // The table stays unloaded: a second look fails the same way.
            EXPECT_EQ(index.current(), nullptr);
            EXPECT_THROW(index.select(3), MapFormatException);
        }
    }
}

TEST(ModelsIndex, BlocksThatShareBytesCannotMultiplyThem) {
    // Forty table rows point at one block of 40 items: in a sound section
    // every block has bytes of its own, so together they could not exceed
    // the section.  Two blocks sharing a small one stay readable.
    const auto sharing = [](std::uint32_t rows, std::uint32_t items) {
        w::ModelsIndexDescription d;
        w::ModelsIndexBlock first{1, {{1, {{2, {}, {}}}}}, {}};
        for (std::uint32_t i = 0; i < items; ++i) first.maps[0].keys[0].items.push_back(item(i, 0, 0));
        // The key set holds model 1 only, however many rows there are; this is the single 4 in the
        // offset sum below. With two rows the first block is at 64 + 12 + 8 + 8 + 4 + 16 = 112.
        w::ModelsIndexModelMap map{3, {1}, {first}, {}, {}};
        for (std::uint32_t r = 1; r < rows; ++r) map.blocks.push_back(w::ModelsIndexBlock{r + 1, {}, {}});
        d.maps.push_back(map);
        // Every extra row's position: the first block's, written right after
        // the table (12 + 8 header and map table, 8 + 4 + 8 x rows).
        const std::uint32_t firstBlock = kSection + 12 + 8 + 8 + 4 + 8 * rows;
        for (std::uint32_t r = 1; r < rows; ++r) d.maps[0].blocks[r].storedPosition = firstBlock;
        return d;
    };
    Index small(sharing(2, 1));
    ModelsIndex readable;
    small.read(readable);
    ASSERT_TRUE(readable.select(3));
    EXPECT_EQ(readable.current()->blocks.size(), 2u);
    // Row 2's own block has no maps, so the one map found here proves that the row was read
    // through the shared position.
    EXPECT_EQ(readable.current()->blocks[1].maps.size(), 1u);

    // The shared block holds 40 x 20 = 800 bytes of items; read once for each of the 40 rows they
    // would come to 32,000 bytes, far more than the section has.
    Index large(sharing(40, 40));
    ModelsIndex refused;
    large.read(refused);
    EXPECT_THROW(refused.select(3), MapFormatException);
}

}  // namespace
}  // namespace map
