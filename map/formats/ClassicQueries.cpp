// The spatial questions a classic map answers over its point objects: what
// lies near a point, the objects of a search request nearest first, the
// records of an area for a callback, the outline of the index cells, and
// the point labels of a frame.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "graphics/display/Screen.h"
#include "map/formats/ClassicResults.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/NameCodes.h"

namespace map {

namespace {

// Nearest first, and every found object an entry of its own.  Equal
// distances go in record order, as in a small result, so that one search
// hands them out alike whatever the pool's addresses; only the same record
// reached twice falls back to the objects' addresses.
struct NearerFirst {
    bool operator()(const FoundObject* a, const FoundObject* b) const {
        const int order = FoundObjectScoreOrder::compare(*a, *b);
        if (order != 0) return order < 0;
        if (a->objectIndex != b->objectIndex) return a->objectIndex < b->objectIndex;
        return std::less<const FoundObject*>()(a, b);
    }
};

// A large result, delivered lazily: records come from a nearest-first query
// and each found object is handed out once the query's radius has passed it,
// so no nearer one can follow.
class NearestObjectCursor final : public FoundObjectIterator {
public:
    NearestObjectCursor(ClassicVectorMap& map, std::unique_ptr<SpatialIndex> index,
                        const SearchRequest& request)
        : map_(map), index_(std::move(index)), request_(request), reader_(map, request_) {}

    ~NearestObjectCursor() override {
        for (FoundObject* object : found_) FoundObject::release(object);
        map_.keepSearchIndex(std::move(index_));
    }

    FoundObject* current() override {
        if (!ready() && !fetch()) return nullptr;
        FoundObject* nearest = *found_.begin();
        map_.completeFoundObject(*nearest);
        return nearest;
    }

    FoundObject* next() override {
        if (ready()) {
            FoundObject* smallest = *found_.begin();
            found_.erase(found_.begin());
            FoundObject::release(smallest);
        }
        return current();
    }

private:
    // Once the query has no record left no nearer object can come, whatever
    // radius it reached: the last node need not push the radius past the
    // objects it delivered.
    bool ready() const {
        return !found_.empty() && (dry_ || (*found_.begin())->priority() < index_->radius());
    }

    bool fetch() {
        // A filter rebuilt since the query started is the one that counts.
        if (request_.filter) request_.filter->refreshFilter(request_);
        std::uint32_t id = 0;
        while (index_->nextRecord(id, false)) {
            FoundObject* found = reader_.place(id);
            found->setPriority(os::geo::distance(request_.center, RecordReader::placement(*found).position));
            try {
                found_.insert(found);
            } catch (...) {
                FoundObject::release(found);
                throw;
            }
            if (ready()) return true;
        }
        dry_ = true;
        return ready();
    }

    ClassicVectorMap& map_;
    std::unique_ptr<SpatialIndex> index_;
    SearchRequest request_;
    RecordReader reader_;
    std::set<FoundObject*, NearerFirst> found_;
    bool dry_ = false;
};

bool restrictive(const ObjectTypeSet* set) { return set != nullptr && !set->isAll(); }

// Assigning an empty text gives the buffer up; a draw keeps it for the
// next record.
void copyKeepingBuffer(os::String& to, const os::String& from) {
    if (from.isEmpty())
        to.setLength(0);
    else
        to = from;
}

}  // namespace

std::int32_t ClassicVectorMap::indexLevel(std::int32_t width) {
    const std::uint32_t w = width > 1 ? static_cast<std::uint32_t>(width) : 1u;
    return static_cast<std::int32_t>(os::bitLength((1u << 25) / w)) + 10;
}

void ClassicVectorMap::fillObjectFilter(ObjectSelection* selection, os::BitSet& bits) {
    if (bits.size() != 0)
        bits.clear();
    else
        bits.resize(getObjectCount());
    setRecordFilterValid(false);
    kindIndex().reset(selection);
    kindIndex().markAll(bits);
}

MapObjectList* ClassicVectorMap::findObjectsNear(const NearLevels&, std::int32_t x, std::int32_t y,
                                                 std::int32_t radius, ObjectSelection* selection) {
    if (!indexA_.isOpen()) return nullptr;
    const os::Point center{x, y};
    os::Rect rect;
    rect.setAround(center, static_cast<float>(radius));
    const os::BitSet* filter = nullptr;
    if (selection != nullptr && !selection->isAll()) {
        fillObjectFilter(selection, recordFilter());
        filter = &recordFilter();
    }
    std::vector<std::uint32_t> positions;
    indexA_.queryRect(rect, indexLevel(rect.width()), filter);
    std::uint32_t id = 0;
    while (indexA_.nextRecord(id, false)) {
        const std::uint64_t position = recordOffset(id) + objectIdBase();
        os::BitReader r = readerAt(position, u"object record outside the file");
        skipNameRef(r);
        recordTable(5).decode(r);
        os::Point point;
        decodePoint(point, r);
        if (rect.containsPoint(point)) positions.push_back(static_cast<std::uint32_t>(position));
    }
    indexA_.finish();
    if (positions.empty()) return nullptr;
    auto* list = new RecordPositionList(*this, std::move(positions));
    list->setReference(center);
    return list;
}

FoundObjectIterator* ClassicVectorMap::searchObjects(SearchRequest& request) {
    if (!indexA_.isOpen()) return nullptr;
    if (request.filter == nullptr) setRecordFilterValid(false);
    const os::BitSet* filter = getSearchFilter(request);
    const std::uint32_t records = indexA_.recordCount();
    const std::uint32_t candidates = filter ? filter->count() : records;
    if (candidates == 0) return nullptr;

    if (request.radius >= 0.0f) {
        indexA_.queryNearest(request.center, nullptr, nullptr);
        if (!indexA_.nextNode()) {
            indexA_.finish();
            return nullptr;
        }
        if (indexA_.radius() > request.radius) {
            // Nothing lies within the radius asked for: say how far the
            // nearest cell is.
            request.radius = indexA_.radius();
            indexA_.finish();
            return nullptr;
        }
        indexA_.finish();
    }

    RecordReader reader(*this, request);
    if (os::isqrt(records) / 4 + 100 >= candidates) {
        std::vector<FoundObject*> found;
        found.reserve(candidates);
        const auto take = [&](std::uint32_t id) {
            FoundObject* object = reader.place(id);
            object->setPriority(os::geo::distance(request.center, RecordReader::placement(*object).position));
            found.push_back(object);
        };
        try {
            if (filter) {
                std::uint32_t id = 0;
                for (std::uint32_t from = 0; from < records && filter->findNext(from, id) && id < records;
                     from = id + 1)
                    take(id);
            } else {
                for (std::uint32_t id = 0; id < records; ++id) take(id);
            }
        } catch (...) {
            for (FoundObject* object : found) FoundObject::release(object);
            throw;
        }
        std::stable_sort(found.begin(), found.end(), [](const FoundObject* a, const FoundObject* b) {
            return FoundObjectScoreOrder::compare(*a, *b) < 0;
        });
        return new FoundObjectList(std::move(found), *this);
    }

    std::unique_ptr<SpatialIndex> index = takeSearchIndex();
    if (!index->isOpen()) return nullptr;
    index->queryNearest(request.center, filter, nullptr);
    // The cursor asks the same filter object again before it reads on: the
    // request's own, or the map's.
    SearchRequest kept(request);
    if (kept.filter == nullptr) kept.filter = &searchFilterProvider();
    return new NearestObjectCursor(*this, std::move(index), kept);
}

std::int64_t ClassicVectorMap::searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                                         SearchCallback& callback) {
    if (request.id == -1 || request.provider == nullptr || request.filter != nullptr) return -1;
    if (!indexA_.isOpen()) return -1;
    os::Rect area = rect;
    if (!indexC_.isOpen()) {
        // A screen length, added to map units as the format has it.
        static const std::int32_t grow = graphics::ScreenInfo::toPixels(250.0f);
        area.inflate(grow, grow);
    }
    SearchObjectProvider::Entry entry;
    if (!request.provider->entryFor(request.id, entry)) return -1;
    os::BitSet& groups = entry.groupSetCache ? *entry.groupSetCache : groupScratch_;
    const os::BitSet* filter = entry.filter && entry.filter->size() ? entry.filter : nullptr;
    RecordReader reader(*this, request);
    // Each enumeration is finished at once: left standing, it would pass
    // for a running rectangle query that a later query inside it refines.
    std::uint64_t result = indexA_.forEachRecord(area, coordinateBits_, request.types, groups, filter,
                                                 request.id, entry.flags, &reader, callback);
    indexA_.finish();
    if (indexC_.isOpen()) {
        const std::uint64_t third =
            indexC_.forEachRecord(area, coordinateBits_, request.types, groups, filter, request.id,
                                  entry.flags, &reader, callback);
        indexC_.finish();
        result = std::min(result, third);
    }
    return static_cast<std::int64_t>(result);
}

void ClassicVectorMap::getCoverage(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons) {
    const os::Rect clip = context.clipRect();
    bounds = os::Rect::intersection(this->bounds(), clip);
    if (!indexA_.isOpen()) return;
    indexA_.queryRect(bounds, 10, nullptr);
    while (indexA_.nextNode()) {
        const os::Rect cell = os::Rect::intersection(indexA_.currentRect(), clip);
        if (cell.isEmpty()) continue;
        polygons.push_back({{cell.x0, cell.y0}, {cell.x1, cell.y0}, {cell.x1, cell.y1}, {cell.x0, cell.y1}});
    }
    indexA_.finish();
}

bool ClassicVectorMap::drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) {
    if (!indexB_.isOpen()) return false;
    // Not finished: a later clip inside this one refines the same query.
    indexB_.queryRect(context.clipRect(), 10, nullptr);
    while (indexB_.nextNode()) {
        const os::Rect& r = indexB_.currentRect();
        const os::Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        context.fillPolygon(corners, 4, colour);
    }
    return false;
}

void ClassicVectorMap::labelText(std::int32_t ref, os::String& out) {
    out.setLength(0);
    if (ref == -1) return;
    const std::uint16_t candidates[] = {languageId(), kEnglish, mainLanguage()};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1]) continue;
        if (readString(ref, out, candidates[i]) && !out.isEmpty()) return;
        out.setLength(0);
    }
}

void ClassicVectorMap::draw(MapRenderContextSeam& context, std::int32_t) {
    // A frame draws a map in stages 2, 1 and 0 (the atlas in 2 and 1, or in
    // 1 alone when tilted), and the point labels would be queued in each:
    // they are handed over once, in stage 1, the one stage every frame has.
    // A draw outside those stages hands them over too.
    if (context.stage() == 2 || context.stage() == 0) return;
    if (!context.isDrawing() || !context.isRectVisible(bounds())) return;
    if (!indexA_.isOpen()) return;
    const bool near = context.scaleLevel() <= (context.projection() == 2 ? 9 : 11);
    const std::int32_t spacing = context.pointSpacing();
    const std::int32_t level = spacing < 1
                                   ? context.currentLevelScale()
                                   : indexLevel(static_cast<std::int32_t>(
                                         2.25f * static_cast<float>(context.mapLengthToPixels(spacing))));
    const bool dense = level < coordinateBits_;

    ObjectTypeSet* second = nullptr;
    ObjectTypeSet* main = context.typeSelections(second);
    if (restrictive(main) || restrictive(second)) {
        fillObjectFilter(main, recordFilter());
        if (second) fillObjectFilter(second, objectBits_);
        if (recordFilter().none()) return;
        indexA_.queryVisible(context, level, &recordFilter(), main);
    } else {
        indexA_.queryVisible(context, level, nullptr, nullptr);
    }

    std::uint32_t id = 0;
    PointRecord record;
    std::int32_t nameRef = -1;
    os::Point point;
    while (indexA_.nextRecord(id, false)) {
        os::BitReader r = readerAt(recordOffset(id) + objectIdBase(), u"object record outside the file");
        readPointRecord(r, record, nameRef, point);
        if (!context.isPointVisible(point)) continue;
        const PointStyle* style = context.pointStyle(record.typeCode, *record.categoryText);
        if (style == nullptr) continue;
        if (!context.fontUsable(*style) && !context.hasPointIcon(record.typeCode, *record.categoryText, 255))
            continue;
        if (dense) indexA_.skipNode();
        labelText(nameRef, labelName_);
        NameCodeRun run;
        bool changed = false;
        const std::uint32_t length =
            composeDisplayText(kPointObjectClass, record.typeCode, namesFlag(), near,
                               labelName_.isEmpty() ? u"" : labelName_.c_str(), labelName_.length(),
                               labelBuffer_, static_cast<std::uint32_t>(std::size(labelBuffer_)), run,
                               context.units(), &changed);
        PointLabelRequest& request = labelRequest_;
        copyKeepingBuffer(request.styleName, *record.categoryText);
        if (changed && length != 0)
            request.labelText.assign(labelBuffer_, length);
        else if (changed)
            request.labelText.setLength(0);
        else
            copyKeepingBuffer(request.labelText, labelName_);
        request.point = point;
        request.identifier = nameRef;
        request.typeCode = record.typeCode;
        request.precision = coordinateBits_;
        request.showText =
            length != 0 && (second == nullptr || (id < objectBits_.size() && objectBits_.test(id))) ? 1 : 0;
        request.moreObjects = 0;
        request.alpha = 255;
        request.extraObject = nullptr;
        context.addPointLabel(request);
    }
    indexA_.finish();
}

}  // namespace map
