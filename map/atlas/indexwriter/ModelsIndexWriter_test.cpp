/*
 * Compares the models index writer's bytes with those of a separate layout writer, reads them back
 * through ModelsIndex and tries sizes at and just past the count limit. Two helpers describe the
 * same content, one as unsorted input with a skipped map and the other in stored order, so a
 * single byte comparison covers sorting, removal of duplicate keys and skipping. A small generator
 * builds records with chosen counts for both the accepted and the refused cases.
 */
#include "map/atlas/indexwriter/ModelsIndexWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"
#include "mapwriter/ModelsIndexLayoutWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using Numbers = std::vector<std::uint32_t>;

// With a start other than 0, positions counted from the section instead of from the start of the
// stream would differ by 40 and fail the comparison.
constexpr std::uint32_t kSection = 40;

Bytes bytesOf(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

// Writes the records behind kSection bytes of other sections.
Bytes writeAt(std::vector<ModelMapObjects>& records, std::uint32_t* position = nullptr) {
    os::CBufferOutputStream out(256);
    for (std::uint32_t i = 0; i < kSection; ++i) out.writeByte(0xEE);
    const std::uint32_t at = ModelsIndexWriter::write(out, records);
    if (position) *position = at;
    return bytesOf(out);
}

// Only x varies: an item at x 40 covers 40 to 50 across and -5 to 5 down. The negative y also
// takes signed coordinates through the unsigned writes.
ModelItem item(std::uint32_t object, std::int32_t x) { return ModelItem{object, os::Rect(x, -5, x + 10, 5)}; }
w::ModelsIndexItem storedItem(std::uint32_t object, std::int32_t x) {
    return w::ModelsIndexItem{object, x, -5, x + 10, 5};
}

// Model map 4 as creation gathers it: keys added in any order, blocks
// unsorted inside; model map 2 is left out; model map 9 has one model.
std::vector<ModelMapObjects> gathered() {
    // Each sort level has something to reorder: maps 8 and 6, keys 3 and 1, objects 70 and 12. The
    // reference 0xFFFFFFF0 placed before 7 shows that references compare unsigned; as a signed
    // number it would be -16 and stay in front.
    ModelBlock model5{5,
                      {{8, {{3, {item(70, 0), item(12, 20)}}, {1, {item(0xFFFFFFF0u, 40), item(7, 60)}}}},
                       {6, {{2, {item(1, 80)}}}}}};
    // A model without any maps still gets a block, with a map count of 0.
    ModelBlock model2{2, {}};
    return {
        ModelMapObjects{4, false, {5, 2, 5}, {model5, model2}},
        ModelMapObjects{2, true, {5}, {ModelBlock{5, {{1, {{1, {item(3, 0)}}}}}}}},
        ModelMapObjects{9, false, {11}, {ModelBlock{11, {{6, {{2, {item(4, 0)}}}}}}}},
    };
}

// The same as the layout stores it: sorted, the skipped map gone.
w::ModelsIndexDescription stored() {
    // Only the inside of a block is sorted. The blocks stay in the order 5, 2 below although the
    // model keys become 2, 5.
    w::ModelsIndexBlock model5{5,
                               {{6, {{2, {storedItem(1, 80)}, {}}}},
                                {8,
                                 {{1, {storedItem(7, 60), storedItem(0xFFFFFFF0u, 40)}, {}},
                                  {3, {storedItem(12, 20), storedItem(70, 0)}, {}}}}},
                               {}};
    w::ModelsIndexDescription d;
    d.maps.push_back(w::ModelsIndexModelMap{4, {2, 5}, {model5, {2, {}, {}}}, {}, {}});
    d.maps.push_back(
        w::ModelsIndexModelMap{9, {11}, {{11, {{6, {{2, {storedItem(4, 0)}, {}}}}}, {}}}, {}, {}});
    return d;
}

TEST(ModelsIndexWriter, WritesTheLayoutSortedAndReadsBack) {
    std::vector<ModelMapObjects> records = gathered();
    std::uint32_t position = 0;
    const Bytes written = writeAt(records, &position);
    EXPECT_EQ(position, kSection);
    // The layout writer gets the same start, because the positions in both tables depend on where
    // the section begins.
    const Bytes expected = w::writeModelsIndex(stored(), kSection).bytes;
    ASSERT_EQ(written.size(), kSection + expected.size());
    EXPECT_EQ(Bytes(written.begin() + kSection, written.end()), expected);

    testing::BorrowedSource source(written.data(), written.size());
    ModelsIndex index;
    Numbers maps;
    index.read(source, kSection, 0, maps);
    EXPECT_EQ(maps, (Numbers{4, 9}));
    ASSERT_TRUE(index.select(4));
    EXPECT_TRUE(index.hasModel(2));
    // Model 11 belongs to map 9, so it must not be found while map 4 is selected.
    EXPECT_FALSE(index.hasModel(11));
    // The query narrows to model 5 and map 8. Both objects under key 1 lie inside the visible
    // area, at x 60 and x 40, while 12 and 70 under key 3 must stay out of the result.
    index.collect(5);
    index.setMapKey(8);
    testing::PlainRenderContext view;
    view.view.visible = os::Rect(-100, -100, 100, 100);
    index.objectsFor(view, 1);
    EXPECT_EQ(index.objects(), (Numbers{7, 0xFFFFFFF0u}));
    EXPECT_FALSE(index.select(2));
}

TEST(ModelsIndexWriter, WithoutModelMapsOnlyTheHeaderIsWritten) {
    // Three four-byte words, the last being the count of 0. The map table then takes 8 * 0 bytes,
    // so nothing follows.
    const Bytes header{0x41, 0xFE, 0xBA, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<ModelMapObjects> none;
    std::vector<ModelMapObjects> allSkipped = gathered();
    for (ModelMapObjects& r : allSkipped) r.skipped = true;
    // An empty list and a list of skipped records must give the same bytes, because skipped
    // records are left out of the stored count too.
    for (std::vector<ModelMapObjects>* records : {&none, &allSkipped}) {
        const Bytes written = writeAt(*records);
        EXPECT_EQ(Bytes(written.begin() + kSection, written.end()), header);
    }
}

TEST(ModelsIndexWriter, CountsTheByteCannotHoldAreRefusedBeforeWriting) {
    // 255 map records in a block and 255 key records in a map still fit.
    const auto block = [](std::uint32_t maps, std::uint32_t keys) {
        ModelBlock b{1, {}};
        for (std::uint32_t m = 0; m < maps; ++m) b.maps.push_back(ModelMapRecord{m, {}});
        // All key records go into the first map record, so maps must be at least 1 when keys is
        // not 0. With 256 keys the last k is 255, so the cast loses nothing: only the count is too
        // large, not a key.
        for (std::uint32_t k = 0; k < keys; ++k)
            b.maps[0].keys.push_back(ModelKeyRecord{static_cast<std::uint8_t>(k), {item(k, 0)}});
        return std::vector<ModelMapObjects>{ModelMapObjects{3, false, {1}, {b}}};
    };
    std::vector<ModelMapObjects> full = block(255, 255);
    const Bytes written = writeAt(full);
    testing::BorrowedSource source(written.data(), written.size());
    ModelsIndex index;
    Numbers maps;
    index.read(source, kSection, 0, maps);
    ASSERT_TRUE(index.select(3));
    ASSERT_EQ(index.current()->blocks.size(), 1u);
    EXPECT_EQ(index.current()->blocks[0].maps.size(), 255u);
    EXPECT_EQ(index.current()->blocks[0].maps[0].keys.size(), 255u);

    // Each pair passes just one of the two limits, so each check has to throw by itself.
    for (auto [maps, keys] : {std::pair{256u, 1u}, std::pair{1u, 256u}}) {
        SCOPED_TRACE(::testing::Message() << maps << " maps, " << keys << " keys");
        std::vector<ModelMapObjects> tooMany = block(maps, keys);
        os::CBufferOutputStream out(64);
        try {
            ModelsIndexWriter::write(out, tooMany);
            ADD_FAILURE() << "written";
        } catch (const CreateAtlasException& e) {
            EXPECT_NE(std::u16string(e.message()).find(u"Models index"), std::u16string::npos);
        }
        // A position of 0 shows that not even the signature went out before the exception.
        EXPECT_EQ(out.tell(), 0);
    }
    // A skipped record is not written, so its counts do not matter.
    std::vector<ModelMapObjects> skipped = block(256, 1);
    skipped[0].skipped = true;
    // The 12 bytes are the three header words, with no table or record behind them.
    EXPECT_EQ(writeAt(skipped).size(), kSection + 12u);
}

}  // namespace
}  // namespace map
