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

TEST(FoundObjectPool, HandsOutBlocksFromTheTopAndReusesTheLastReleasedFirst) {
    SharedObjectList& pool = SharedObjectList::instance();
    VectorStream holder;
    pool.clear();
    FoundObject* a = FoundObject::acquire();
    // A new block: the last of its objects first, the rest on the free array.
    EXPECT_EQ(pool.blockCount(), 1u);
    EXPECT_EQ(pool.freeCount(), SharedObjectList::kBlockSize - 1);
    FoundObject* b = FoundObject::acquire();
    EXPECT_EQ(b, a - 1);
    EXPECT_EQ(pool.freeCount(), SharedObjectList::kBlockSize - 2);

    a->requestId = 7;
    a->tag = 3;
    a->setPriority(12.5f);
    ObjectInfo item;
    item.read.keyText = u"12";
    FoundObject::setInfo(*a, item);
    FoundObject::setHandle(*a, new ObjectInfoExtras());
    a->setPartsMask(FoundObject::kAllParts);
    FoundObject::release(b);
    FoundObject::release(a);
    // A second release of the same object must not put it on the free list
    // twice, or two results would share it.
    FoundObject::release(a);
    EXPECT_EQ(pool.freeCount(), SharedObjectList::kBlockSize);

    // Last released, first reused: the record stays, but unresolved.
    FoundObject* c = FoundObject::acquire();
    ASSERT_EQ(c, a);
    EXPECT_FALSE(c->isResolved());
    EXPECT_EQ(c->handleObject(), nullptr);
    EXPECT_EQ(c->partsMask(), FoundObject::kDefaultParts);
    EXPECT_EQ(FoundObject::recordToFill(*c).read.keyText, os::String(u"12"));
    // What the producer fills starts afresh.
    EXPECT_EQ(c->requestId, -1);
    EXPECT_EQ(c->tag, 0u);
    EXPECT_EQ(c->priority(), 0.0f);
    EXPECT_EQ(FoundObject::acquire(), b);

    // A full block opens the next one.
    std::vector<FoundObject*> taken;
    for (std::size_t i = 0; i < SharedObjectList::kBlockSize - 2; ++i)
        taken.push_back(FoundObject::acquire());
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.blockCount(), 1u);
    FoundObject::acquire();
    EXPECT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(pool.freeCount(), SharedObjectList::kBlockSize - 1);
}

TEST(FoundObjectPool, EmptiesWhenTheLastStreamGoes) {
    SharedObjectList& pool = SharedObjectList::instance();
    pool.clear();
    {
        auto outer = std::make_unique<VectorStream>();
        FoundObject* b = FoundObject::acquire();
        FoundObject* c = FoundObject::acquire();
        outer->push(b);
        outer->push(c);
        {
            // An inner stream going away while another still holds the pool
            // must leave the outer stream's objects alone.
            VectorStream inner;
            inner.push(FoundObject::acquire());
        }
        EXPECT_EQ(pool.blockCount(), 1u);
        EXPECT_EQ(pool.userCount(), 1u);
        EXPECT_EQ(outer->current(), b);
        EXPECT_EQ(outer->next(), c);
        EXPECT_EQ(outer->next(), nullptr);
        EXPECT_EQ(outer->tag(), -1);
    }
    EXPECT_EQ(pool.blockCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.userCount(), 0u);
}

class ResolvingMap : public testing::TestMap {
public:
    using TestMap::TestMap;
    bool resolveObjectInfo(FoundObject& found) override {
        ++calls;
        if (!answer) return false;
        ObjectInfo item;
        item.read.keyText = u"resolved";
        item.typeCode = static_cast<std::uint16_t>(found.objectIndex);
        FoundObject::setInfo(found, item);
        if ((found.partsMask() & FoundObject::kHandleParts) != 0 && withHandle)
            FoundObject::setHandle(found, new ObjectInfoExtras());
        masks.push_back(found.partsMask());
        return true;
    }
    bool answer = false;
    bool withHandle = true;
    int calls = 0;
    std::vector<std::uint32_t> masks;
};

TEST(FoundObjectInfo, ResolvesThroughTheCurrentMapOnceItCan) {
    MapFileLocation location;
    location.path = u"resolving.map";
    ResolvingMap map(location);
    VectorStream holder;
    FoundObject* found = FoundObject::acquire();
    found->objectIndex = 0x1234;

    // No current map: an empty record, and nothing is remembered.
    Map::setCurrentMap(nullptr);
    EXPECT_TRUE(FoundObject::info(*found).read.keyText.isEmpty());

    Map::setCurrentMap(&map);
    EXPECT_TRUE(FoundObject::info(*found).read.keyText.isEmpty());
    map.answer = true;
    EXPECT_EQ(FoundObject::info(*found).read.keyText, os::String(u"resolved"));
    EXPECT_EQ(FoundObject::info(*found).typeCode, 0x1234);
    EXPECT_EQ(map.calls, 2);
    // Resolved: the map is not asked again, and the record names the map.
    found->mapNumber = 4;
    EXPECT_EQ(FoundObject::info(*found).mapNumber, 0u);
    Map::setCurrentMap(nullptr);
    FoundObject::release(found);
}

TEST(FoundObjectInfo, TheHandleAsksForEveryPartAndFallsBackToTheDoNothingHandle) {
    MapFileLocation location;
    location.path = u"resolving.map";
    ResolvingMap map(location);
    VectorStream holder;
    Map::setCurrentMap(&map);
    map.answer = true;

    FoundObject* found = FoundObject::acquire();
    found->mapNumber = 4;
    // The information alone asks for the default parts, which build no handle.
    EXPECT_EQ(FoundObject::info(*found).mapNumber, 4u);
    EXPECT_EQ(found->handleObject(), nullptr);
    // The handle resolves again, with every part.
    const ObjectHandle& handle = FoundObject::handle(*found);
    EXPECT_EQ(&handle, found->handleObject());
    EXPECT_EQ(map.masks, (std::vector<std::uint32_t>{FoundObject::kDefaultParts, FoundObject::kAllParts}));
    EXPECT_EQ(&FoundObject::handle(*found), &handle);
    EXPECT_EQ(map.calls, 2);

    // A map that cannot build one: the shared handle that answers nothing,
    // and the mask stays until the object goes back.
    FoundObject* bare = FoundObject::acquire();
    map.withHandle = false;
    const ObjectHandle& none = FoundObject::handle(*bare);
    EXPECT_EQ(none.contacts(), nullptr);
    EXPECT_EQ(none.pointData(), nullptr);
    EXPECT_EQ(bare->partsMask(), FoundObject::kAllParts);
    EXPECT_EQ(&FoundObject::handle(*bare), &none);
    FoundObject::release(bare);
    EXPECT_EQ(bare->partsMask(), FoundObject::kDefaultParts);

    // Nothing resolves: one shared empty record, never null.
    map.answer = false;
    FoundObject* lost = FoundObject::acquire();
    const ObjectInfo& empty = FoundObject::info(*lost);
    EXPECT_EQ(&FoundObject::info(*lost), &empty);
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_EQ(&FoundObject::handle(*lost), &none);
    Map::setCurrentMap(nullptr);
}

}  // namespace
}  // namespace map
