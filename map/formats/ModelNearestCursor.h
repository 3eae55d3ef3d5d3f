// The nearest-object search of the 3D model maps: a cursor that hands out a
// map's objects in order of increasing distance from a point.  It walks the
// level-of-detail tree of the map's drawing data best first: nodes wait
// ordered by the distance to their box, leaves become runs of objects that
// wait ordered by their node's distance, and a run is turned into exact
// object distances only when no nearer candidate can exist.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "map/formats/objects/FoundObject.h"

namespace os {
class BitSet;
}

namespace map {

struct ObjectInfo;

// {object id, position in the map's id list}, sorted by object id.
using ModelObjectIds = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Object ids compare by their low 27 bits (the byte position in the drawing
// data) first, then by the part number in the top 5 bits.
constexpr std::uint32_t modelIdKey(std::uint32_t id) { return (id & 0x07FFFFFFu) << 5 | id >> 27; }
// The object id table's order.
void sortModelObjectIds(ModelObjectIds& ids);

// What the cursor reads of the drawing data's tree.
class ModelTreeSource {
public:
    struct Box {
        std::int32_t x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    };
    // One decoded node: kind 1 children, 2 a single child (not followed
    // with value 2), 3 levels of detail with a level range per child, 6 and
    // 8 runs of objects from positions[0] on.
    struct Node {
        std::uint8_t kind = 0;
        std::uint32_t childCount = 0;
        std::uint16_t value = 0;
        std::array<std::uint32_t, 33> positions{};
        std::array<Box, 33> boxes{};
        // Kind 3: per child the lowest and highest level and a third byte.
        std::array<std::uint8_t, 32> low{}, high{}, third{};
    };

    virtual ~ModelTreeSource() = default;
    // The drawing data's own memory-holder entry, held around each read.
    virtual os::CacheBase* holder() = 0;
    virtual std::uint8_t levelCount() = 0;
    // Decodes the node at position with the box, level index, box shift and
    // flag that its parent gave it.
    virtual void readNode(std::uint32_t position, const Box& box, std::uint8_t level, std::uint8_t shift,
                          std::uint8_t flag, Node& out) = 0;
};

// What the cursor asks of the map.
class ModelObjectDescriber {
public:
    virtual ~ModelObjectDescriber() = default;
    virtual bool describe(std::uint32_t id, ObjectInfo& out, const os::Point& center,
                          std::uint32_t flags) = 0;
};

class ModelNearestCursor final : public FoundObjectIterator {
public:
    struct Start {
        // Null admits every object; bit i stands for id table position i.
        const os::BitSet* filter = nullptr;
        const ModelObjectIds* ids = nullptr;
        std::int32_t requestValue = -1;
        os::Point center;
        std::uint8_t maximumLevel = 0;
        std::uint8_t minimumLevel = 0;
        std::uint32_t rootPosition = 0;
        std::uint32_t dataSize = 0;
        ModelTreeSource::Box rootBox;
    };

    // Takes its own hold of the map's memory-holder entry for its whole
    // life, queues the root and expands the whole candidate tree.
    ModelNearestCursor(const Start& start, ModelTreeSource& tree, ModelObjectDescriber& map,
                       os::CacheBase& mapHolder);
    ~ModelNearestCursor() override;

    // Whether the expansion of the tree found a candidate run.
    bool foundAny() const { return foundAny_; }

    FoundObject* current() override;
    FoundObject* next() override;

private:
    struct Entry {
        float distance = 0;
        std::uint32_t position = 0;
        std::uint32_t end = 0;
        std::uint32_t rangeBegin = 0;
        std::uint32_t rangeEnd = 0;
        ModelTreeSource::Box box;
        std::uint8_t level = 0;
        std::uint8_t shift = 0;
        std::uint8_t flag = 0;
    };
    struct EntryOrder {
        bool operator()(const Entry& a, const Entry& b) const {
            if (a.distance != b.distance) return a.distance < b.distance;
            return a.position < b.position;
        }
    };
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        float distance = 0;
    };
    struct Result {
        std::uint32_t id = 0;
        float distance = 0;
    };

    bool admits(std::uint32_t index) const;
    // The first index of [begin, end) whose id lies in [start, end), with the
    // range narrowed on the way; false when there is none.
    bool findInRange(std::uint32_t start, std::uint32_t stop, std::uint32_t& begin, std::uint32_t& end,
                     std::uint32_t& found) const;
    bool hasCandidate(std::uint32_t start, std::uint32_t stop, std::uint32_t& begin,
                      std::uint32_t& end) const;
    void queueChild(std::uint32_t start, std::uint32_t stop, const ModelTreeSource::Box& box,
                    std::uint32_t begin, std::uint32_t end, std::uint8_t level, std::uint8_t shift,
                    std::uint8_t flag);
    bool expandNode(const Entry& entry);
    bool queueRuns(const Entry& entry, std::uint32_t firstObject);
    void resolveRun();
    const Result* nearest();
    std::uint32_t expandNodes(float limit);
    void refill(float limit);
    void advance();

    // Declared first: let go of after everything below is gone.
    os::CacheWork hold_;
    const os::BitSet* filter_;
    const ModelObjectIds& ids_;
    std::int32_t requestValue_;
    ModelTreeSource& tree_;
    ModelObjectDescriber& map_;
    FoundObject* current_ = nullptr;
    std::vector<Run> runs_;
    os::Point center_;
    std::uint8_t maximumLevel_;
    std::uint8_t minimumLevel_;
    std::set<Entry, EntryOrder> queue_;
    std::list<std::vector<Result>> results_;
    const Result* nearest_ = nullptr;
    std::list<std::vector<Result>>::iterator nearestList_;
    bool nearestKnown_ = false;
    bool foundAny_ = false;
    bool currentBuilt_ = false;
};

}  // namespace map
