#include "map/formats/objects/FoundObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map/formats/Map.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

class VectorStream : public FoundObjectIterator {
public:
    FoundObject* current() override { return index_ < items_.size() ? items_[index_] : nullptr; }
    FoundObject* next() override {
        if (index_ < items_.size()) ++index_;
        return current();
    }
    void push(FoundObject* object) { items_.push_back(object); }

private:
    std::vector<FoundObject*> items_;
    std::size_t index_ = 0;
};

TEST(FoundObjectPool, ReusesReleasedObjectsResetAndEmptiesWithTheLastStream) {
    SharedObjectList& pool = SharedObjectList::instance();
    pool.clear();
    {
        auto outer = std::make_unique<VectorStream>();
        FoundObject* a = FoundObject::acquire();
        a->requestId = 7;
        a->group = 3;
        a->setPriority(12.5f);
        ObjectInfo item;
        item.read.keyText = u"12";
        FoundObject::setInfo(*a, item);
        FoundObject::setHandle(*a, new ObjectInfoExtras());
        FoundObject::release(a);
        // A second release of the same object must not put it on the free
        // list twice, or two results would share it.
        FoundObject::release(a);
        EXPECT_EQ(pool.freeCount(), 1u);

        FoundObject* b = FoundObject::acquire();
        EXPECT_EQ(b, a);
        EXPECT_EQ(b->requestId, -1);
        EXPECT_EQ(b->group, 0u);
        EXPECT_EQ(b->priority(), 0.0f);
        EXPECT_FALSE(b->isResolved());
        EXPECT_EQ(b->handleObject(), nullptr);
        FoundObject* c = FoundObject::acquire();
        EXPECT_NE(c, b);
        outer->push(b);
        outer->push(c);
        {
            // An inner stream going away while another still holds the pool
            // must leave the outer stream's objects alone.
            VectorStream inner;
            inner.push(FoundObject::acquire());
        }
        EXPECT_EQ(pool.size(), 3u);
        EXPECT_EQ(outer->current(), b);
        EXPECT_EQ(outer->next(), c);
        EXPECT_EQ(outer->next(), nullptr);
        EXPECT_EQ(outer->tag(), -1);
    }
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.holderCount(), 0u);
}

class ResolvingMap : public testing::TestMap {
public:
    using TestMap::TestMap;
    bool resolveObjectInfo(FoundObject& found) override {
        ++calls;
        if (!answer) return false;
        ObjectInfo item;
        item.read.keyText = u"resolved";
        item.typeCode = static_cast<std::uint16_t>(found.recordPosition);
        FoundObject::setInfo(found, item);
        return true;
    }
    bool answer = false;
    int calls = 0;
};

TEST(FoundObjectInfo, ResolvesThroughTheCurrentMapOnceItCan) {
    MapFileLocation location;
    location.path = u"resolving.map";
    ResolvingMap map(location);
    VectorStream holder;
    FoundObject* found = FoundObject::acquire();
    found->recordPosition = 0x1234;

    // No current map: an empty record, and nothing is remembered.
    Map::setCurrentMap(nullptr);
    EXPECT_TRUE(FoundObject::info(*found).read.keyText.isEmpty());

    Map::setCurrentMap(&map);
    EXPECT_TRUE(FoundObject::info(*found).read.keyText.isEmpty());
    map.answer = true;
    EXPECT_EQ(FoundObject::info(*found).read.keyText, os::String(u"resolved"));
    EXPECT_EQ(FoundObject::info(*found).typeCode, 0x1234);
    EXPECT_EQ(map.calls, 2);
    Map::setCurrentMap(nullptr);
    FoundObject::release(found);
}

}  // namespace
}  // namespace map
