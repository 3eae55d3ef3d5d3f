// The object operations of the 3D model maps: describing one object,
// listing the objects near a point, drawing, the coverage, the points,
// contacts and named points of a described object, and the map's part of
// its additional index.  Describing, listing and drawing run the installed
// renderer over the drawing data.
#include <algorithm>
#include <memory>
#include <utility>

#include "base/collections/StringMap.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/MapRenderContext.h"
#include "map/formats/ModelMap.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/formats/objects/PoiContactKeys.h"
#include "map/formats/objects/SearchItem.h"

namespace map {

namespace {

// The type of the coverage areas of a 3D model map.
constexpr std::uint16_t kCoverageType = 163;
constexpr std::uint32_t kMaxContacts = 5;
// The low 27 bits of an id: the object's byte position in the drawing data.
constexpr std::uint32_t kPositionMask = 0x07FFFFFF;

std::int32_t shifted(std::int32_t delta, std::int32_t shift) {
    if (shift < 0 || shift >= 32) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(delta) << shift);
}

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::uint64_t bitAt(const os::BitReader& r) {
    return static_cast<std::uint64_t>((r.basePosition + r.wordOffset) * 8 + r.bitPosition);
}

os::BitReader readerAtBit(os::InputStream& stream, std::uint32_t bitPosition) {
    return os::BitReader::BitReaderAt(stream, bitPosition / 8, bitPosition % 8);
}

// Fills every coverage polygon with one colour.
class CoverageFillSink final : public MapObjectSink {
public:
    CoverageFillSink(MapRenderContext& context, std::uint32_t colour) : context_(context), colour_(colour) {}
    std::int32_t limit() override { return -1; }
    bool acceptsType(std::uint16_t typeCode) override { return typeCode == kCoverageType; }
    void addPolygon(const os::Point* points, std::uint32_t count, const os::Rect&) override {
        context_.fillPolygon(points, count, colour_);
    }

private:
    MapRenderContext& context_;
    std::uint32_t colour_;
};

// One side of the clip: keeps the part of the polygon for which inside()
// holds, with the crossing points on the edge.
template <class Inside, class Cross>
void clipSide(std::vector<os::Point>& points, Inside inside, Cross cross) {
    if (points.empty()) return;
    std::vector<os::Point> out;
    out.reserve(points.size() * 2);
    os::Point previous = points.back();
    bool previousIn = inside(previous);
    for (const os::Point& p : points) {
        const bool in = inside(p);
        if (in != previousIn) out.push_back(cross(previous, p));
        if (in) out.push_back(p);
        previous = p;
        previousIn = in;
    }
    points.swap(out);
}

std::int32_t crossAt(std::int32_t a0, std::int32_t b0, std::int32_t a1, std::int32_t b1, std::int32_t at) {
    // b where the segment (a0, b0)-(a1, b1) meets a = at.
    const std::int64_t da = std::int64_t{a1} - a0;
    if (da == 0) return b0;
    return static_cast<std::int32_t>(b0 + (std::int64_t{b1} - b0) * (std::int64_t{at} - a0) / da);
}

// The polygon cut to the rectangle.
std::vector<os::Point> clipToRect(const os::Point* points, std::uint32_t count, const os::Rect& r) {
    std::vector<os::Point> p(points, points + count);
    clipSide(
        p, [&](const os::Point& q) { return q.x >= r.x0; },
        [&](const os::Point& a, const os::Point& b) {
            return os::Point{r.x0, crossAt(a.x, a.y, b.x, b.y, r.x0)};
        });
    clipSide(
        p, [&](const os::Point& q) { return q.x <= r.x1; },
        [&](const os::Point& a, const os::Point& b) {
            return os::Point{r.x1, crossAt(a.x, a.y, b.x, b.y, r.x1)};
        });
    clipSide(
        p, [&](const os::Point& q) { return q.y >= r.y0; },
        [&](const os::Point& a, const os::Point& b) {
            return os::Point{crossAt(a.y, a.x, b.y, b.x, r.y0), r.y0};
        });
    clipSide(
        p, [&](const os::Point& q) { return q.y <= r.y1; },
        [&](const os::Point& a, const os::Point& b) {
            return os::Point{crossAt(a.y, a.x, b.y, b.x, r.y1), r.y1};
        });
    return p;
}

// Collects the coverage polygons cut to the frame's clip rectangle.
class CoverageCollectSink final : public MapObjectSink {
public:
    CoverageCollectSink(MapRenderContext& context, os::Rect& bounds, std::vector<os::Point>& polygons)
        : clip_(context.clipRect()), bounds_(bounds), polygons_(polygons) {}
    std::int32_t limit() override { return -1; }
    bool acceptsType(std::uint16_t typeCode) override { return typeCode == kCoverageType; }
    void addPolygon(const os::Point* points, std::uint32_t count, const os::Rect& box) override {
        const std::vector<os::Point> clipped = clipToRect(points, count, clip_);
        bounds_.extendByRect(box);
        polygons_.insert(polygons_.end(), clipped.begin(), clipped.end());
    }

private:
    os::Rect clip_;
    os::Rect& bounds_;
    std::vector<os::Point>& polygons_;
};

}  // namespace

DrawStyle ModelMap::request(std::uint8_t mode) const {
    DrawStyle style;
    style.data = block_.get();
    style.mode = mode;
    return style;
}

bool ModelMap::decodeObjects(std::uint32_t id, SearchItem& info, const os::Point& reference, std::int32_t,
                             std::uint32_t flags) {
    if (id == 0 || !stream() || (id & kPositionMask) >= stream()->size()) return false;
    MapPainter* painter = MapPainter::installed();
    if (!painter || !block_) return false;
    info.objectId[0] = id;
    if (flags & 0x40) getName(info.detail.fileName);
    DrawStyle style = request(DrawStyle::kDescribe);
    style.info = &info;
    style.requestFlags = flags;
    style.extraPoint = reference;
    painter->drawMap(*block_, style);
    return true;
}

std::uint32_t ModelMap::readPoints(const SearchItem& info, os::Point* out, std::uint32_t maximum) {
    const std::uint32_t n = std::min(info.pointCount, maximum);
    if (n < 2 || !block_ || !stream()) return n;
    if (info.flags & SearchItem::kRendererGeometry) {
        MapPainter* painter = MapPainter::installed();
        if (!painter) return 0;
        // The renderer decodes into the request's record: a copy, so that
        // the caller's stays as it is.
        SearchItem work = info;
        std::vector<os::Point> points(n);
        DrawStyle style = request(DrawStyle::kDescribe);
        style.info = &work;
        style.requestFlags = 0x1000;
        style.levelIndex = info.levelIndex;
        style.pointCount = n;
        style.pointsOut = points.data();
        painter->drawMap(*block_, style);
        std::copy(points.begin(), points.end(), out);
        return n;
    }
    if (info.kind != 1 && info.kind != 2) {
        out[0] = info.firstPoint;
        return n;
    }
    os::BitReader r = readerAtBit(*stream(), info.geometryBits);
    TinsLevelRecord& level = block_->levelRecord(info.levelIndex);
    const std::int32_t shift = 31 - static_cast<std::int32_t>(info.resolutionBits);
    out[0] = info.firstPoint;
    if (info.kind == 2) {
        level.w33.decode(r);
        for (std::uint32_t i = 1; i < n; ++i) {
            const auto d = level.w35.decode(r);
            out[i] = os::Point{wrapAdd(out[i - 1].x, shifted(d[0], shift)),
                               wrapAdd(out[i - 1].y, shifted(d[1], shift))};
        }
    } else {
        level.w53.decode(r);
        for (std::uint32_t i = 1; i < n; ++i) {
            const auto d = level.w54.decode(r);
            out[i] = os::Point{wrapAdd(out[i - 1].x, shifted(d[0], shift)),
                               wrapAdd(out[i - 1].y, shifted(d[1], shift))};
        }
    }
    return n;
}

os::StringMap* ModelMap::readContacts(const SearchItem& info) {
    if (info.contactsBits == 0 || !block_ || !stream()) return nullptr;
    const PrefixCodeTable* lengths = block_->table(5);
    if (!lengths || !lengths->isLoaded()) return nullptr;
    os::BitReader r = readerAtBit(*stream(), info.contactsBits);
    const std::uint32_t length = lengths->decode(r);
    if (length == 0) return nullptr;
    auto contacts = std::make_unique<os::StringMap>();
    const std::uint64_t start = bitAt(r);
    os::String text;
    for (std::uint32_t i = 0; bitAt(r) - start < length && i < kMaxContacts; ++i) {
        const std::int32_t ref = readNameRef(r);
        nameText(ref, text, nullptr);
        if (!text.isEmpty()) contacts->set(PoiContactKeys::get(static_cast<int>(i)), text);
    }
    return contacts.release();
}

ObjectPointList* ModelMap::readNamedPoints(const SearchItem& info) {
    if (info.namedPointsBits == 0 || info.namedPointCount == 0 || !block_ || !stream()) return nullptr;
    os::BitReader r = readerAtBit(*stream(), info.namedPointsBits);
    TinsLevelRecord& level = block_->levelRecord(info.namedPointsLevel);
    std::vector<os::Point> points;
    std::vector<os::String> texts;
    // Each point costs at least one bit: no more than the data can hold.
    const std::uint64_t room = stream()->size() * 8;
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(info.namedPointCount, room));
    points.reserve(count);
    texts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        os::String text;
        nameText(readNameRef(r), text, nullptr);
        const auto d = level.w35.decode(r);
        points.push_back(os::Point{wrapAdd(shifted(d[0], info.namedPointsShift), info.basePoint.x),
                                   wrapAdd(shifted(d[1], info.namedPointsShift), info.basePoint.y)});
        texts.push_back(std::move(text));
    }
    return new ObjectPointList(std::move(points), std::move(texts));
}

bool ModelMap::resolveObjectInfo(FoundObject& found) {
    SearchItem info;
    const std::uint32_t flags = found.requestValue;
    if (!decodeObjects(found.objectId[0], info, found.center, 0, flags)) return false;
    FoundObject::setInfo(found, info);
    if (flags & (FoundObject::kWantContacts | FoundObject::kWantPoints | FoundObject::kWantNamedPoints)) {
        auto extras = std::make_unique<ObjectInfoExtras>();
        if (flags & FoundObject::kWantContacts)
            extras->setContacts(std::unique_ptr<os::StringMap>(readContacts(info)));
        if (flags & FoundObject::kWantPoints) {
            std::vector<os::Point> points(info.pointCount);
            if (info.pointCount == 1)
                points[0] = info.center;
            else
                readPoints(info, points.data(), info.pointCount);
            extras->setPointData(
                std::make_unique<ObjectPointList>(std::move(points), std::vector<std::uint16_t>()));
        }
        if (flags & FoundObject::kWantNamedPoints)
            extras->setNamesAndPoints(std::unique_ptr<ObjectPoints>(readNamedPoints(info)));
        FoundObject::setHandle(found, extras.release());
    }
    return true;
}

MapObjectList* ModelMap::findObjectsNear(const SearchRequest*, std::int32_t x, std::int32_t y,
                                         std::int32_t radius, ObjectSelection* selection) {
    MapPainter* painter = MapPainter::installed();
    if (!painter || !block_) return nullptr;
    const os::Point center{x, y};
    const ProximityQuery query(center, radius, selection);
    const std::int32_t halfWidth = std::max(query.width() / 2, 1);
    const std::int32_t halfHeight = std::max(query.height() / 2, 1);
    std::vector<std::uint32_t> ids;
    DrawStyle style = request(DrawStyle::kDraw);
    style.area = os::Rect(wrapAdd(x, -halfWidth), wrapAdd(y, -halfHeight), wrapAdd(x, halfWidth),
                          wrapAdd(y, halfHeight));
    style.objectIds = &ids;
    if (selection && !selection->isAll()) style.proximity = &query;
    painter->drawMap(*block_, style);
    if (ids.empty()) return nullptr;
    auto* list = new ModelObjectList(*this, std::move(ids));
    return list;
}

void ModelMap::draw(MapRenderContext& context, std::int32_t value) {
    MapPainter* painter = MapPainter::installed();
    if (!painter || !block_) return;
    if (context.drawsDirectly()) {
        painter->drawPlain(context, *block_);
        return;
    }
    DrawStyle style = request(DrawStyle::kDraw);
    style.value = value;
    style.area = context.clipRect();
    block_->setViewParameter(context.globeLevel(), false);
    painter->drawAndFinish(*block_, style);
}

void ModelMap::drawModels(MapRenderContext& context) {
    if (!block_) return;
    block_->setViewParameter(context.globeLevel(), false);
    if (block_->rootB() == 0) {
        fillBounds(context);
        return;
    }
    MapPainter* painter = MapPainter::installed();
    if (!painter) return;
    DrawStyle style = request(DrawStyle::kDraw);
    style.tree = 1;
    style.area = context.clipRect();
    painter->drawAndFinish(*block_, style);
}

bool ModelMap::drawCoverage(MapRenderContext& context, std::uint32_t colour) {
    if (!block_) return true;
    if (block_->rootB() != 0) {
        MapPainter* painter = MapPainter::installed();
        if (!painter) return true;
        CoverageFillSink sink(context, colour);
        DrawStyle style = request(DrawStyle::kDraw);
        style.tree = 1;
        style.area = context.clipRect();
        style.sink = &sink;
        painter->drawMap(*block_, style);
        return true;
    }
    const os::Rect b = bounds();
    if (b.containsRectWrapped(context.clipRect())) {
        context.fillSurface(colour);
        return true;
    }
    const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    context.fillPolygon(corners, 4, colour);
    return true;
}

void ModelMap::getCoverage(MapRenderContext& context, os::Rect& bounds, std::vector<os::Point>& polygons) {
    if (!block_) return;
    CoverageCollectSink sink(context, bounds, polygons);
    if (block_->rootB() != 0) {
        MapPainter* painter = MapPainter::installed();
        if (!painter) return;
        DrawStyle style = request(DrawStyle::kDraw);
        style.tree = 1;
        style.area = context.clipRect();
        style.sink = &sink;
        painter->drawMap(*block_, style);
        return;
    }
    const os::Rect b = this->bounds();
    const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    sink.addPolygon(corners, 4, b);
}

void ModelMap::invoke(std::int32_t, std::intptr_t flag) {
    AdditionalIndex* index = AdditionalIndex::fromFlag(flag);
    MapPainter* painter = MapPainter::installed();
    if (!index || !painter || !block_) return;
    std::vector<std::uint32_t> ids;
    {
        SearchItem none;
        DrawStyle style = request(DrawStyle::kDescribe);
        style.info = &none;
        style.objectIds = &ids;
        painter->drawMap(*block_, style);
    }
    AddressDirectory* directory = this->directory();
    std::vector<os::Point> points;
    for (std::uint32_t id : ids) {
        SearchItem info;
        if (!decodeObjects(id, info, os::Point{0, 0}, 0, 0x1402)) continue;
        const DescribedObjectReferences refs = painter->lastReferences();
        if (refs.category == 0) continue;
        std::uint32_t city = 0;
        std::int32_t parish = -1;
        if (directory) {
            if (refs.district != 0)
                city = static_cast<std::uint32_t>(
                    directory->parentNumber(4, static_cast<std::int32_t>(refs.district)) + 1);
            if (city != 0) parish = directory->parentNumber(3, static_cast<std::int32_t>(city - 1));
        }
        os::Rect box;
        if (info.kind == 0 || info.pointCount < 2) {
            box = os::Rect(info.center.x, info.center.y, info.center.x, info.center.y);
        } else {
            points.resize(info.pointCount);
            const std::uint32_t n = readPoints(info, points.data(), info.pointCount);
            os::Rect::boundsOfPoints(box, points.data(), n);
        }
        index->categories().addObject(static_cast<std::uint16_t>(info.kind), info.typeCode, box,
                                      CategoryReferences{refs.category, parish, city, refs.district,
                                                         refs.street});
    }
}

// --- the object list ---

ModelObjectList::ModelObjectList(ModelMap& map, std::vector<std::uint32_t>&& ids)
    : map_(map), ids_(std::move(ids)) {
    ids.clear();
}

bool ModelObjectList::get(std::uint32_t index, SearchItem& out, std::uint32_t flags) {
    if (index >= ids_.size()) return false;
    return map_.decodeObjects(ids_[index], out, reference(), referenceCosine(), flags);
}

os::StringMap* ModelObjectList::readContacts(const SearchItem& item) { return map_.readContacts(item); }

std::uint32_t ModelObjectList::readPoints(const SearchItem& item, os::Point* out, std::uint32_t maximum) {
    return map_.readPoints(item, out, maximum);
}

}  // namespace map
