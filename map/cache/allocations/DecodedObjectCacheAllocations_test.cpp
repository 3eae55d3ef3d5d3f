// Drawing a frame again over cached rows allocates nothing: the lookups, the
// reads and the updates of the rows, and a level visit with an unmoved view,
// only touch storage the cache already holds.  This test program counts every
// allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/testing/CountedAllocations.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/testing/PlainRenderContext.h"

namespace map {
namespace {

class ClipContext final : public testing::PlainRenderContext {
public:
    os::Rect clipRect() const override { return view.visible; }
};

TEST(DecodedObjectCacheAllocationsTest, ASecondFrameOverCachedRowsAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    DecodedObjectCache cache;
    ClipContext frame;
    frame.view.visible = os::Rect{0, 0, 1000, 1000};
    std::uint64_t counted = 0;
    {
        ASSERT_TRUE(cache.init());
        cache.beginLevel(frame, 3);
        // The first frame decodes: leaves and group objects with blocks.
        for (std::uint32_t i = 0; i < 300; ++i) {
            os::Point* points = nullptr;
            ASSERT_TRUE(cache.addRow(i * 64, 6, points));
            cache.fillRow(1, 2, false, false, 40,
                          os::Rect{static_cast<std::int32_t>(i), 0, static_cast<std::int32_t>(i) + 1, 1}, -1);
            DecodedObject object;
            object.pointCount = 4;
            object.height = 2;
            std::int32_t row =
                cache.insertForDraw(DecodedObjectCache::groupObjectKey(i * 64, 1, true), object, true);
            ASSERT_NE(row, DecodedObjectCache::kNoRow);
            std::uint16_t* block = cache.allocBlock(row, 8);
            ASSERT_NE(block, nullptr);
            block[0] = 1;
            block[2] = 4;
            object.box = os::Rect{static_cast<std::int32_t>(i), 0, static_cast<std::int32_t>(i) + 1, 1};
            cache.updateRowForDraw(row, object);
        }

        // Second frame: the same view, everything found in the cache.
        os::testing::CountingScope scope;
        cache.beginLevel(frame, 3);
        std::uint32_t found = 0;
        for (std::uint32_t i = 0; i < 300; ++i) {
            CachedLeaf leaf;
            found += cache.find(i * 64, leaf) ? 1 : 0;
            DecodedObject object;
            std::int32_t row = cache.findForDraw(DecodedObjectCache::groupObjectKey(i * 64, 1, true), object);
            found += row != DecodedObjectCache::kNoRow ? 1 : 0;
            cache.updateRowForDraw(row, object);
            DecodedObject label;
            found += cache.find(DecodedObjectCache::groupObjectKey(i * 64, 1, true), label) == row ? 1 : 0;
            cache.updateRow(row, label);
        }
        counted = scope.count();
        EXPECT_EQ(found, 900u);
    }
    EXPECT_EQ(counted, 0u);
}

}  // namespace
}  // namespace map
