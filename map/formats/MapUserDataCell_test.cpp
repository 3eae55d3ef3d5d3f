#include "map/formats/MapUserDataCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "base/memory/Heap.h"

namespace map {
namespace {

std::size_t heapBytes() { return os::Heap::current().statistics().allocatedBytes; }

// The cell gives back everything its workspace got, and a cell without one
// (the atlas creation run's before it starts) goes as quietly.
TEST(MapUserDataCell, ReleasesItsWorkspaceWhole) {
    { MapUserDataCell empty; }
    const std::size_t before = heapBytes();
    {
        MapUserDataCell cell;
        cell.workspace = std::make_unique<AtlasWorkspace>();
        AtlasWorkspace& w = *cell.workspace;
        for (const AtlasWorkspaceEntry& e : w.entries) ASSERT_EQ(e.key, -1);
        EXPECT_EQ(w.inner.entry.key, -1);
        EXPECT_EQ(w.firstVector.capacity(), 0u);
        EXPECT_EQ(w.secondVector.capacity(), 0u);
        EXPECT_TRUE(w.text.isEmpty());
        EXPECT_TRUE(w.inner.text.isEmpty());

        ASSERT_TRUE(w.firstVector.reserve(1000));
        ASSERT_TRUE(w.secondVector.reserve(2000));
        w.inner.first = &w.firstVector;
        w.inner.second = &w.secondVector;
        w.text = os::String(u"Hauptstra\u00dfe");
        w.inner.text = w.text;
        EXPECT_GT(heapBytes(), before);
    }
    EXPECT_EQ(heapBytes(), before);
}

}  // namespace
}  // namespace map
