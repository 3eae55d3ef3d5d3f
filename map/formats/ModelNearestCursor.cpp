/*
 * Work passes through three stores: expandNodes turns entries of queue_ into runs_, resolveRun
 * turns the last run into a sorted list in results_, and nearest picks the smallest result over
 * those lists. The constructor drains the queue completely, because no result exists yet to set a
 * limit, so later steps draw on runs_ and results_. advance drops the result handed out before and
 * resolves the runs that could still beat the next one, and current builds its object on demand.
 * Whatever changes results_ must clear nearestKnown_, or nearest hands back a stale pointer.
 */
#include "map/formats/ModelNearestCursor.h"

#include <algorithm>

#include "base/collections/BitSet.h"
#include "base/system/Geo.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// The flags of the object information the cursor asks for.
constexpr std::uint32_t kDescribeFlags = 0x100;

// Zero inside the box, borders included. The z bounds take no part. The search uses the value as a
// lower bound for the objects under a node.
float boxDistance(const os::Point& center, const ModelTreeSource::Box& box) {
    if (box.x0 <= center.x && center.x <= box.x1 && box.y0 <= center.y && center.y <= box.y1) return 0.0f;
    return os::geo::distance(center, os::Rect(box.x0, box.y0, box.x1, box.y1));
}

// Where a node's range begins or ends among the ids.  An id holds 27 bits of
// position, so a position at 2^27 or beyond lies above every id.
std::uint64_t positionKey(std::uint32_t position) {
    // The shift leaves the low 5 bits to the part number: the ids of position 5 have keys 160 to
    // 191, and a range that stops at position 6 ends before 192.
    return position > 0x07FFFFFFu ? std::uint64_t{1} << 32 : std::uint64_t{position} << 5;
}

}  // namespace

// findInRange searches the table by halving, so it needs this order.
void sortModelObjectIds(ModelObjectIds& ids) {
    std::stable_sort(ids.begin(), ids.end(),
                     [](const auto& a, const auto& b) { return modelIdKey(a.first) < modelIdKey(b.first); });
}

// The id table and the filter are not copied; both must outlive the cursor.
ModelNearestCursor::ModelNearestCursor(const Start& start, ModelTreeSource& tree, ModelObjectDescriber& map,
                                       os::CacheBase& mapHolder)
    : hold_(mapHolder),
      filter_(start.filter),
      ids_(*start.ids),
      requestValue_(start.requestValue),
      tree_(tree),
      map_(map),
      center_(start.center),
      maximumLevel_(start.maximumLevel),
      minimumLevel_(start.minimumLevel) {
    Entry root;
    root.distance = 0.0f;
    root.position = start.rootPosition;
    root.end = start.dataSize;
    root.rangeBegin = 0;
    root.rangeEnd = static_cast<std::uint32_t>(ids_.size());
    root.box = start.rootBox;
    root.level = 0;
    root.shift = 0;
    root.flag = 1;
    queue_.insert(root);
    if (expandNodes(-1.0f) > 0) {
        foundAny_ = true;
        advance();
    }
}

ModelNearestCursor::~ModelNearestCursor() {
    if (current_) FoundObject::release(current_);
}

// The filter is indexed by the id's place in the map's list, not by its index in the sorted table.
// Places past the filter's end are refused.
bool ModelNearestCursor::admits(std::uint32_t index) const {
    if (!filter_) return true;
    const std::uint32_t position = ids_[index].second;
    return position < filter_->size() && filter_->test(position) != 0;
}

// A binary search that stops at the first hit, which need not be the lowest match. With objects at
// 110, 120, 130, 210 and 220, the range [100, 200) hits index 2 at once, though 0 and 1 match too.
// begin and end only move past ids outside the range, so they still enclose every match.
bool ModelNearestCursor::findInRange(std::uint32_t start, std::uint32_t stop, std::uint32_t& begin,
                                     std::uint32_t& end, std::uint32_t& found) const {
    const std::uint64_t low = positionKey(start);
    const std::uint64_t high = positionKey(stop);
    while (begin < end) {
        const std::uint32_t middle = begin + (end - begin) / 2;
        const std::uint32_t key = modelIdKey(ids_[middle].first);
        if (key < low) {
            begin = middle + 1;
        } else if (key >= high) {
            end = middle;
        } else {
            found = middle;
            return true;
        }
    }
    return false;
}

bool ModelNearestCursor::hasCandidate(std::uint32_t start, std::uint32_t stop, std::uint32_t& begin,
                                      std::uint32_t& end) const {
    std::uint32_t found = 0;
    if (!findInRange(start, stop, begin, end, found)) return false;
    const std::uint64_t low = positionKey(start);
    const std::uint64_t high = positionKey(stop);
    // Walks outward from the hit, down to begin and then up to end, until the filter admits an id.
    for (std::uint32_t i = found + 1; i-- > begin && modelIdKey(ids_[i].first) >= low;)
        if (admits(i)) return true;
    for (std::uint32_t i = found + 1; i < end && modelIdKey(ids_[i].first) < high; ++i)
        if (admits(i)) return true;
    return false;
}

// Subtrees without an admitted object are dropped here, before their node is read. begin and end
// are copies that hasCandidate narrows, so the child searches a smaller part of the table while
// its siblings keep the parent's range.
void ModelNearestCursor::queueChild(std::uint32_t start, std::uint32_t stop, const ModelTreeSource::Box& box,
                                    std::uint32_t begin, std::uint32_t end, std::uint8_t level,
                                    std::uint8_t shift, std::uint8_t flag) {
    if (!hasCandidate(start, stop, begin, end)) return;
    Entry entry;
    entry.distance = boxDistance(center_, box);
    entry.position = start;
    entry.end = stop;
    entry.rangeBegin = begin;
    entry.rangeEnd = end;
    entry.box = box;
    entry.level = level;
    entry.shift = shift;
    entry.flag = flag;
    queue_.insert(entry);
}

bool ModelNearestCursor::expandNode(const Entry& entry) {
    ModelTreeSource::Node node;
    {
        os::CacheBase* holder = tree_.holder();
        if (holder) {
            os::CacheWork work(*holder);
            tree_.readNode(entry.position, entry.box, entry.level, entry.shift, entry.flag, node);
        } else {
            tree_.readNode(entry.position, entry.box, entry.level, entry.shift, entry.flag, node);
        }
    }
    // The node's arrays hold 33 entries; the level arrays hold 32, hence the lower cap for kind 3.
    const std::uint32_t n = std::min<std::uint32_t>(node.childCount, 33);
    auto stopOf = [&](std::uint32_t i) { return i + 1 < n ? node.positions[i + 1] : entry.end; };
    // Stored children follow their parent's record, each behind the one
    // before, inside the parent's range.  Child positions are sums of deltas
    // that can wrap around: a child elsewhere would lead back to a node
    // already walked (a walk without end) or overlap its siblings (objects
    // twice), so it is not followed.
    std::uint64_t floor = std::uint64_t{entry.position} + 1;
    // A refused child leaves the floor where it was. For children 100, 300, 200 in a range ending
    // at 400, the first takes [100, 300), the second fails as its stop is 200, and the third lies
    // below the floor of 300.
    auto inside = [&](std::uint32_t start, std::uint32_t& stop) {
        stop = std::min(stop, entry.end);
        if (start < floor || start >= stop) return false;
        floor = stop;
        return true;
    };
    switch (node.kind) {
    case 1:
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t stop = stopOf(i);
            if (inside(node.positions[i], stop))
                queueChild(node.positions[i], stop, node.boxes[i], entry.rangeBegin, entry.rangeEnd,
                           entry.level, entry.shift, entry.flag);
        }
        return false;
    case 2:
        if (node.value != 2 && n > 0) {
            std::uint32_t stop = n > 1 ? node.positions[1] : entry.end;
            if (inside(node.positions[0], stop))
                queueChild(node.positions[0], stop, node.boxes[0], entry.rangeBegin, entry.rangeEnd,
                           entry.level, entry.shift, entry.flag);
        }
        return false;
    case 3: {
        const std::uint32_t levels = tree_.levelCount();
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 32); ++i) {
            std::uint32_t stop = stopOf(i);
            if (!inside(node.positions[i], stop)) continue;
            const std::uint32_t lo = node.low[i];
            const std::uint32_t hi = node.high[i];
            if (lo > maximumLevel_ || hi < minimumLevel_) continue;
            // The flag is set when the lowest level equals the third byte. Level 5 with byte 0
            // gives shift 27 and flag 0; level 0 with byte 0 gives shift 32 and flag 1.
            const std::uint32_t shift = lo <= 32 ? 32 - lo : 0;
            const std::uint32_t c = node.third[i] > 32 ? 0 : node.third[i];
            const std::uint8_t flag = shift == 32 - c ? 1 : 0;
            // For more than 2 levels the unsigned difference wraps, but the sum comes out right: i
            // = 3 with 4 levels gives 2.
            const std::uint8_t level =
                static_cast<std::uint8_t>(i + 1 < levels ? i + 1 : i + 1 + (2 - levels));
            queueChild(node.positions[i], stop, node.boxes[i], entry.rangeBegin, entry.rangeEnd, level,
                       static_cast<std::uint8_t>(shift), flag);
        }
        return false;
    }
    case 6:
    case 8:
        return queueRuns(entry, node.positions[0]);
    default:
        return false;
    }
}

bool ModelNearestCursor::queueRuns(const Entry& entry, std::uint32_t firstObject) {
    std::uint32_t begin = entry.rangeBegin;
    std::uint32_t end = entry.rangeEnd;
    std::uint32_t found = 0;
    if (!findInRange(firstObject, entry.end, begin, end, found)) return false;
    const std::uint64_t low = positionKey(firstObject);
    const std::uint64_t high = positionKey(entry.end);
    while (found > entry.rangeBegin && modelIdKey(ids_[found - 1].first) >= low) --found;
    bool open = false;
    std::size_t at = 0;
    // One run spans from the first admitted id to the last, gaps included: admitted indices 0 and
    // 2 give a count of 3. resolveRun therefore asks the filter again.
    for (std::uint32_t i = found; i < entry.rangeEnd && modelIdKey(ids_[i].first) < high; ++i) {
        if (!admits(i)) continue;
        if (!open) {
            // After every run with a greater distance: the nearest run is
            // last, and of runs at one distance the first queued is taken
            // first.
            const auto place = std::upper_bound(runs_.begin(), runs_.end(), entry.distance,
                                                [](float d, const Run& run) { return d >= run.distance; });
            at = static_cast<std::size_t>(place - runs_.begin());
            runs_.insert(place, Run{i, 1, entry.distance});
            open = true;
        } else {
            runs_[at].count = i - runs_[at].first + 1;
        }
    }
    return true;
}

// Needs a pending run. Objects the map cannot describe are left out, so the new list may be empty;
// nearest removes such lists.
void ModelNearestCursor::resolveRun() {
    const Run run = runs_.back();
    std::vector<Result> resolved;
    resolved.reserve(run.count);
    // Walked from the back, so that after the stable sort the first of
    // equally distant objects is the last element, the one taken first.
    for (std::uint32_t k = run.count; k-- > 0;) {
        const std::uint32_t i = run.first + k;
        if (!admits(i)) continue;
        ObjectInfo info;
        if (!map_.describe(ids_[i].first, info, center_, kDescribeFlags)) continue;
        resolved.push_back(Result{ids_[i].first, os::geo::distance(center_, info.position)});
    }
    runs_.pop_back();
    std::stable_sort(resolved.begin(), resolved.end(),
                     [](const Result& a, const Result& b) { return a.distance > b.distance; });
    results_.push_back(std::move(resolved));
    nearestKnown_ = false;
}

// Each list has its nearest object at the back, so only the backs are compared. On a tie the
// earlier list wins. The pointer stays good while other lists are added, since a std::list does
// not move its elements.
const ModelNearestCursor::Result* ModelNearestCursor::nearest() {
    if (nearestKnown_) return nearest_;
    nearest_ = nullptr;
    for (auto it = results_.begin(); it != results_.end();) {
        if (it->empty()) {
            it = results_.erase(it);
            continue;
        }
        if (!nearest_ || it->back().distance < nearest_->distance) {
            nearest_ = &it->back();
            nearestList_ = it;
        }
        ++it;
    }
    nearestKnown_ = true;
    return nearest_;
}

std::uint32_t ModelNearestCursor::expandNodes(float limit) {
    std::uint32_t count = 0;
    while (!queue_.empty()) {
        const Entry entry = *queue_.begin();
        // The queue is ordered by distance, so the first entry beyond the limit ends the walk. An
        // entry exactly at the limit is still expanded.
        if (limit >= 0.0f && entry.distance > limit) break;
        const bool found = expandNode(entry);
        if (found) {
            ++count;
            const Result* best = nearest();
            if (limit < 0.0f)
                limit = best ? best->distance : -1.0f;
            else if (best && best->distance < limit)
                limit = best->distance;
        }
        // Erased by key, as new children may now stand in front. A child's position is above its
        // parent's, so the two keys never coincide.
        queue_.erase(entry);
    }
    return count;
}

// Resolves runs that could hold something as near as the best result. The bound is read anew each
// time: with a best of 10 and runs at 12, 8 and 3, the run at 3 may yield 5, and the run at 8 then
// waits. Without a result the bound is -1 and no run is resolved.
void ModelNearestCursor::refill(float limit) {
    while (expandNodes(limit) > 0) {
        if (limit >= 0.0f || !runs_.empty()) break;
    }
    while (!runs_.empty()) {
        const Result* best = nearest();
        const float bound = best ? best->distance : -1.0f;
        if (runs_.back().distance > bound) break;
        resolveRun();
    }
}

// The constructor's call finds no result to drop and only prepares the first one.
void ModelNearestCursor::advance() {
    if (nearest()) {
        nearestList_->pop_back();
        if (nearestList_->empty()) results_.erase(nearestList_);
        nearestKnown_ = false;
    }
    // Without a result left, the nearest pending run is the next place to
    // look: a run waits for its node's distance, which no object in it can
    // undercut.
    if (const Result* best = nearest()) {
        refill(best->distance);
    } else if (!runs_.empty()) {
        resolveRun();
        if (const Result* best = nearest()) refill(best->distance);
    }
    if (!nearest()) {
        refill(-1.0f);
        if (const Result* best = nearest()) refill(best->distance);
    }
    currentBuilt_ = false;
}

// The cursor keeps its reference to the object until next or the destructor releases it. A null
// outcome is remembered too, until advance clears currentBuilt_.
FoundObject* ModelNearestCursor::current() {
    if (currentBuilt_) return current_;
    currentBuilt_ = true;
    if (current_) {
        FoundObject::release(current_);
        current_ = nullptr;
    }
    const Result* best = nearest();
    if (!best) return nullptr;
    ObjectInfo info;
    info.objectRef[2] = best->id;
    // Described a second time, because a result keeps only the id and the distance.
    map_.describe(best->id, info, center_, kDescribeFlags);
    FoundObject* found = FoundObject::acquire();
    found->kind = 4;
    found->objectKey[0] = best->id;
    found->center = center_;
    found->requestId = requestValue_;
    found->position = info.position;
    found->typeCode = info.typeCode;
    found->kind = info.kind;
    found->setPriority(best->distance);
    FoundObject::setInfo(*found, info);
    current_ = found;
    return current_;
}

// Steps past the present result even if current was never called for it.
FoundObject* ModelNearestCursor::next() {
    if (!currentBuilt_) current();
    if (current_) {
        FoundObject::release(current_);
        current_ = nullptr;
    }
    advance();
    return current();
}

}  // namespace map
