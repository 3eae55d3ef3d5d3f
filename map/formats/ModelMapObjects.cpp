// The object operations of the 3D model maps: describing one object,
// listing the objects near a point, drawing, the coverage, the points,
// contacts and named points of a described object, and the map's part of
// its additional index.  Describing, listing and drawing run the map's
// painter over the drawing data.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/collections/StringMap.h"
#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/text/LocalizedNames.h"
#include "graphics/raster/core/Clippers.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/ModelMap.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/NameCodes.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// The type of the coverage areas of a 3D model map.
constexpr std::uint16_t kCoverageType = 163;
// The low 27 bits of an id: the object's byte position in the drawing data.
constexpr std::uint32_t kPositionMask = 0x07FFFFFF;
// The level of detail that requests for every object use: the finest, which
// holds them all.
constexpr std::uint8_t kDefaultLevel = 0;
// The address levels under which the index files code lists.
constexpr std::uint32_t kCityLevel = 3;
constexpr std::uint32_t kDistrictLevel = 4;
constexpr std::uint32_t kStreetLevel = 5;

// Shifts in unsigned arithmetic, where bits pushed off the top are dropped: 3 shifted by 31 gives
// INT32_MIN, and -3 by 4 gives -48. A count outside 0 to 31 would be undefined in C++, so it gives
// 0 and the delta vanishes.
std::int32_t shifted(std::int32_t delta, std::int32_t shift) {
    if (shift < 0 || shift >= 32) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(delta) << shift);
}

// Adds modulo 2^32: INT32_MAX plus 1 gives INT32_MIN. A plain signed sum would be undefined on
// overflow, and deltas from the data can reach the ends of the range.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

os::BitReader readerAtBit(os::InputStream& stream, std::uint32_t bitPosition) {
    return os::BitReader::BitReaderAt(stream, bitPosition / 8, bitPosition % 8);
}

// Fills every coverage polygon with one colour.
class CoverageFillSink final : public MapObjectSink {
public:
    CoverageFillSink(MapRenderContextSeam& context, std::uint32_t colour)
        : context_(context), colour_(colour) {}
    std::int32_t chooseLevel() override { return -1; }
    bool wantsKind(std::uint8_t kind) override { return kind == kCoverageType; }
    void onArea(std::uint16_t, const os::Point* points, std::uint32_t count, const os::Rect&,
                const TriangleRecord*) override {
        context_.fillPolygon(points, count, colour_);
    }

private:
    MapRenderContextSeam& context_;
    std::uint32_t colour_;
};

// Collects the coverage polygons cut to the frame's clip rectangle.  A clip
// that reaches across the 180-degree meridian is moved next to each polygon
// first, so that areas on either side of it are cut where they lie.
class CoverageCollectSink final : public MapObjectSink {
public:
    // Takes the clip by value once, while bounds and polygons are the caller's and are only added
    // to, so one sink gathers a whole walk. The sink must not outlive them or the context's
    // viewport.
    CoverageCollectSink(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons)
        : view_(context.viewport()), clip_(context.clipRect()), bounds_(bounds), polygons_(polygons) {}
    std::int32_t chooseLevel() override { return -1; }
    bool wantsKind(std::uint8_t kind) override { return kind == kCoverageType; }
    void onArea(std::uint16_t, const os::Point* points, std::uint32_t count, const os::Rect& box,
                const TriangleRecord*) override {
        if (count == 0 || count > static_cast<std::uint32_t>(INT32_MAX / 2)) return;
        // Summed in 64 bits because two edges near 2^30 already add up to 2^31. The move starts
        // from clip_ each time, not from the clip moved for the polygon before.
        const std::int32_t middle = static_cast<std::int32_t>((std::int64_t{box.x0} + box.x1) / 2);
        const os::Rect clip = view_.wrapRectLongitude(clip_, middle);
        const std::int32_t n =
            graphics::clipPolygonToRect(points, static_cast<std::int32_t>(count), clip, scratch_);
        // The bounds take in the area's whole box, not the cut polygon: an area from 100 to 200
        // under a clip starting at 150 gives a polygon from 150 but bounds from 100.
        bounds_.extendByRect(box);
        // Only the first n points of the reused buffer belong to this polygon. A result of 0 or
        // less adds an empty polygon, so the list gets one entry for each accepted area.
        polygons_.emplace_back(scratch_.begin(), scratch_.begin() + std::max(n, 0));
    }

private:
    const graphics::MapViewportSeam& view_;
    os::Rect clip_;
    os::Rect& bounds_;
    PolygonList& polygons_;
    os::Vector<os::Point> scratch_;
};

}  // namespace

DrawStyle ModelMap::request(std::uint8_t mode) const {
    DrawStyle style;
    style.data = block_.get();
    style.mode = mode;
    return style;
}

// Runs a describing request for one id, and the painter writes into info. True means that the
// request was run, not that an object was found: data without a tree accepts id 40 and leaves type
// and point count at 0. A refused id returns before info is touched.
bool ModelMap::decodeObjects(std::uint32_t id, ObjectInfo& info, const os::Point& reference, std::int32_t,
                             std::uint32_t flags) {
    // Only the low 27 bits are held against the data size, so (31 << 27) | 40 passes just like 40.
    // The bits above them stay in the id that is passed on.
    if (id == 0 || !stream() || (id & kPositionMask) >= stream()->size()) return false;
    MapPainter* painter = &painter_;
    if (!block_) return false;
    info.objectRef[2] = id;
    if (flags & 0x40) getName(info.read.detail.fileName);
    DrawStyle style = request(DrawStyle::kDescribe);
    style.info = &info;
    style.requestFlags = flags;
    style.extraPoint = reference;
    painter->drawMap(*block_, style);
    return true;
}

// Returns the smaller of the point count and maximum, and writes nothing when that is below 2; a
// caller takes the point of a one-point object from its position. out needs room for the returned
// number of points.
std::uint32_t ModelMap::readPoints(const ObjectInfo& info, os::Point* out, std::uint32_t maximum) {
    const std::uint32_t n = std::min(info.read.pointCount, maximum);
    if (n < 2 || !block_ || !stream()) return n;
    if (info.read.flags & ObjectInfo::ReadState::kRendererGeometry) {
        MapPainter* painter = &painter_;
        // The renderer decodes into the request's record: a copy, so that
        // the caller's stays as it is.
        ObjectInfo work = info;
        std::vector<os::Point> points(n);
        DrawStyle style = request(DrawStyle::kDescribe);
        style.info = &work;
        style.requestFlags = 0x1000;
        style.levelIndex = info.read.levelIndex;
        style.pointCount = n;
        style.pointsOut = points.data();
        painter->drawMap(*block_, style);
        std::copy(points.begin(), points.end(), out);
        return n;
    }
    // Other kinds have no chain of deltas to read here: only out[0] is filled, though the returned
    // count stays n.
    if (info.kind != 1 && info.kind != 2) {
        out[0] = info.read.firstPoint;
        return n;
    }
    os::BitReader r = readerAtBit(*stream(), info.read.geometryBits);
    TinsLevelRecord& level = block_->levelRecord(info.read.levelIndex);
    // Deltas are stored in units of 2^shift: with 20 resolution bits the shift is 11, and a delta
    // of 1 moves the point by 2048. More than 31 bits make the shift negative, and shifted() then
    // turns each delta into 0.
    const std::int32_t shift = 31 - static_cast<std::int32_t>(info.read.resolutionBits);
    out[0] = info.read.firstPoint;
    if (info.kind == 2) {
        // This record is decoded only to move the reader past it, as the first point comes from
        // info. Without the step the deltas would be read from the wrong bit.
        level.w33.decode(r);
        // Each delta counts from the point before it: from (1000, 2000) with shift 11, (1, 4)
        // leads to (3048, 10192) and then (-2, 5) to (-1048, 20432).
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

// Table 5 gives the length in bits of the references that follow, and readContactTexts goes on
// with the same reader. The caller owns the returned map. Null stands for no contacts or for a
// length table that is not loaded.
os::StringMap* ModelMap::readContacts(const ObjectInfo& info) {
    if (info.read.contactsBits == 0 || !block_ || !stream()) return nullptr;
    const PrefixCodeTable* lengths = block_->table(5);
    if (!lengths || !lengths->isLoaded()) return nullptr;
    os::BitReader r = readerAtBit(*stream(), info.read.contactsBits);
    const std::uint32_t length = lengths->decode(r);
    if (length == 0) return nullptr;
    return readContactTexts(r, length);
}

ObjectPointList* ModelMap::readNamedPoints(const ObjectInfo& info) {
    if (info.read.namedPointsBits == 0 || info.read.namedPointCount == 0 || !block_ || !stream()) return nullptr;
    os::BitReader r = readerAtBit(*stream(), info.read.namedPointsBits);
    TinsLevelRecord& level = block_->levelRecord(info.read.namedPointsLevel);
    std::vector<os::Point> points;
    std::vector<os::String> texts;
    // Each point costs at least one bit: no more than the data can hold.
    const std::uint64_t room = stream()->size() * 8;
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(info.read.namedPointCount, room));
    points.reserve(count);
    texts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        os::String text;
        // Reference and delta alternate in one bit stream, so both must be read for each point and
        // in this order, even if the text turns out empty.
        nameText(readNameRef(r), text, nullptr);
        const auto d = level.w35.decode(r);
        // Each delta counts from the base point alone, unlike the chained deltas of readPoints:
        // (-3, 4) with shift 4 from (100, 200) gives (52, 264).
        points.push_back(os::Point{wrapAdd(shifted(d[0], info.read.namedPointsShift), info.read.basePoint.x),
                                   wrapAdd(shifted(d[1], info.read.namedPointsShift), info.read.basePoint.y)});
        texts.push_back(std::move(text));
    }
    return new ObjectPointList(std::move(points), std::move(texts));
}

// The parts mask serves both as request flags and to choose the extras. The extras are built only
// if at least one of the three parts is asked for, since they can need further reads of the data.
bool ModelMap::resolveObjectInfo(FoundObject& found) {
    ObjectInfo info;
    const std::uint32_t flags = found.partsMask();
    if (!decodeObjects(found.objectKey[0], info, found.center, 0, flags)) return false;
    FoundObject::setInfo(found, info);
    if (flags & (FoundObject::kWantContacts | FoundObject::kWantPoints | FoundObject::kWantNamedPoints)) {
        auto extras = std::make_unique<ObjectInfoExtras>();
        if (flags & FoundObject::kWantContacts)
            extras->setContacts(std::unique_ptr<os::StringMap>(readContacts(info)));
        if (flags & FoundObject::kWantPoints) {
            std::vector<os::Point> points(info.read.pointCount);
            // readPoints writes nothing for a single point, so that one comes from the position.
            // With no points at all, readPoints returns 0 before it uses the pointer.
            if (info.read.pointCount == 1)
                points[0] = info.position;
            else
                readPoints(info, points.data(), info.read.pointCount);
            extras->setPointData(
                std::make_unique<ObjectPointList>(std::move(points), std::vector<std::uint16_t>()));
        }
        if (flags & FoundObject::kWantNamedPoints)
            extras->setNamesAndPoints(std::unique_ptr<ObjectPoints>(readNamedPoints(info)));
        FoundObject::setHandle(found, extras.release());
    }
    return true;
}

// Walks a box around the point with a drawing request that gathers ids. If none are found the
// result is null, not an empty list; otherwise the caller owns the list, which describes its
// objects when asked.
MapObjectList* ModelMap::findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                         std::int32_t radius, ObjectSelection* selection) {
    MapPainter* painter = &painter_;
    if (!block_) return nullptr;
    const os::Point center{x, y};
    const ProximityQuery query(center, radius, selection);
    // At least 1 to each side, so a radius of 0 still gives a box two units wide instead of an
    // empty one.
    const std::int32_t halfWidth = std::max(query.width() / 2, 1);
    const std::int32_t halfHeight = std::max(query.height() / 2, 1);
    std::vector<std::uint32_t> ids;
    DrawStyle style = request(DrawStyle::kDraw);
    style.area = os::Rect(wrapAdd(x, -halfWidth), wrapAdd(y, -halfHeight), wrapAdd(x, halfWidth),
                          wrapAdd(y, halfHeight));
    if (levels.mode != 0) {
        style.level = kDefaultLevel;
        style.detail = kDefaultLevel;
    } else {
        style.level = static_cast<std::uint8_t>(levels.lowest);
        style.detail = static_cast<std::uint8_t>(levels.highest);
    }
    style.objectIds = &ids;
    // The query goes along only with a selection that leaves something out; otherwise the box
    // alone decides.
    if (selection && !selection->isAll()) style.proximity = &query;
    painter->drawMap(*block_, style);
    if (ids.empty()) return nullptr;
    auto* list = new ModelObjectList(*this, std::move(ids));
    return list;
}

void ModelMap::draw(MapRenderContextSeam& context, std::int32_t value) {
    MapPainter* painter = &painter_;
    if (!block_) return;
    if (context.drawsDirectly()) {
        painter->drawPlain(context, *block_);
        return;
    }
    DrawStyle style = request(DrawStyle::kDraw);
    style.collect = context.collectsObjects();
    style.value = value;
    block_->setViewParameter(context.globeLevel(), false);
    style.flagByte = context.drawFlags();
    prepareDrawStyle(style, context);
    painter->drawAndFinish(*block_, style);
}

void ModelMap::drawModels(MapRenderContextSeam& context) {
    if (!block_) return;
    block_->setViewParameter(context.globeLevel(), false);
    // A root of 0 means that there is no second tree, which is the one this layer walks; the
    // bounds are filled in its place.
    if (block_->rootB() == 0) {
        fillBounds(context);
        return;
    }
    MapPainter* painter = &painter_;
    DrawStyle style = request(DrawStyle::kDraw);
    prepareDrawStyle(style, context);
    style.tree = 1;
    painter->drawAndFinish(*block_, style);
}

bool ModelMap::drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) {
    if (!block_) return true;
    if (block_->rootB() != 0) {
        MapPainter* painter = &painter_;
        CoverageFillSink sink(context, colour);
        DrawStyle style = request(DrawStyle::kDraw);
        prepareDrawStyle(style, context);
        // Tree and sink are set after prepareDrawStyle, which fills in the same style, so its
        // values cannot replace them.
        style.tree = 1;
        style.sink = &sink;
        painter->drawMap(*block_, style);
        return true;
    }
    const os::Rect b = bounds();
    // If the bounds enclose the clip, one fill of the surface does it: bounds {100, 200, 300, 400}
    // hold the clip {120, 220, 280, 380} but not {0, 0, 280, 380}, which gets the polygon below.
    if (b.containsRectWrapped(context.clipRect())) {
        context.fillSurface(colour);
        return true;
    }
    const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    context.fillPolygon(corners, 4, colour);
    return true;
}

void ModelMap::getCoverage(MapRenderContextSeam& context, os::Rect& bounds, PolygonList& polygons) {
    if (!block_) return;
    CoverageCollectSink sink(context, bounds, polygons);
    if (block_->rootB() != 0) {
        MapPainter* painter = &painter_;
        DrawStyle style = request(DrawStyle::kDraw);
        prepareDrawStyle(style, context);
        style.tree = 1;
        style.sink = &sink;
        painter->drawMap(*block_, style);
        return;
    }
    // The parameter named bounds hides the method, hence this->. The rectangle goes through the
    // same sink as the areas of a tree and is cut alike.
    const os::Rect b = this->bounds();
    const os::Point corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    sink.onArea(kCoverageType, corners, 4, b, nullptr);
}

// Files the map's objects in two passes. The first walk only gathers ids, because describing an
// object starts another run of the same painter; the second describes each id and files it by
// category and codes.
void ModelMap::invoke(std::int32_t, std::intptr_t flag) {
    AdditionalIndex* index = AdditionalIndex::fromFlag(flag);
    MapPainter* painter = &painter_;
    if (!index || !block_) return;
    std::vector<std::uint32_t> ids;
    {
        ObjectInfo none;
        DrawStyle style = request(DrawStyle::kDescribe);
        style.info = &none;
        style.detail = kDefaultLevel;
        style.level = 0;
        style.objectIds = &ids;
        painter->drawMap(*block_, style);
    }
    AddressDirectory* directory = this->directory();
    std::vector<os::Point> points;
    for (std::uint32_t id : ids) {
        ObjectInfo info;
        if (!decodeObjects(id, info, os::Point{0, 0}, 0, 0x1402)) continue;
        // Copied right after the object was described, because readPoints below may run the
        // painter again.
        const DescribedObjectReferences refs = painter->lastReferences();
        std::uint32_t city = 0;
        std::int32_t parish = -1;
        // City numbers start at 1 here and 0 means none: a parent number of 7 becomes city 8, and
        // -1 becomes 0. The parish lookup takes the 1 off again.
        if (directory && refs.district != 0)
            city = static_cast<std::uint32_t>(
                directory->parentNumber(4, static_cast<std::int32_t>(refs.district)) + 1);
        if (refs.category != 0) {
            if (directory && city != 0)
                parish = directory->parentNumber(3, static_cast<std::int32_t>(city - 1));
            os::Rect box;
            if (info.kind == 0 || info.read.pointCount < 2) {
                box = os::Rect(info.position.x, info.position.y, info.position.x, info.position.y);
            } else {
                points.resize(info.read.pointCount);
                const std::uint32_t n = readPoints(info, points.data(), info.read.pointCount);
                os::Rect::boundsOfPoints(box, points.data(), n);
            }
            index->categories().addObject(static_cast<std::uint16_t>(info.kind), info.typeCode, box,
                                          CategoryReferences{refs.category, parish, city, refs.district,
                                                             refs.street});
        }
        if ((info.read.flags & ObjectInfo::ReadState::kOwnName) && refs.codeList == 0)
            fileCodes(*index, info, refs.street, refs.district, city);
    }
}

void ModelMap::fileCodes(AdditionalIndex& index, const ObjectInfo& info, std::uint32_t street,
                         std::uint32_t district, std::uint32_t city) {
    // The codes of an object that bears the name of its street, district or
    // city belong to that address element.
    std::uint32_t level = 0;
    std::uint32_t record = 0;
    os::String text;
    // A street comes before the district, and the city is used only if the district has no usable
    // text. Street and city numbers are lowered by 1 for the text lookup, the district number is
    // not; record keeps each number as given.
    if (street != 0) {
        level = kStreetLevel;
        record = street;
        block_->addressText(kStreetLevel, static_cast<std::int32_t>(street - 1), text, nullptr);
    } else if (district != 0) {
        block_->addressText(kDistrictLevel, static_cast<std::int32_t>(district), text, nullptr);
        // Three spaces count as no name, just like an empty text; the codes then go to the city if
        // there is one.
        if (!text.isEmpty() && !text.equals(os::String(u"   "))) {
            level = kDistrictLevel;
            record = district;
        } else {
            if (city == 0) return;
            level = kCityLevel;
            record = city;
            block_->addressText(kCityLevel, static_cast<std::int32_t>(city) - 1, text, nullptr);
        }
    } else {
        return;
    }
    if (!stripNameCodes(info.name).equals(text)) return;
    std::vector<os::LocalizedNames> codes;
    readObjectCodes(info, codes);
    index.codes().storeCodes(static_cast<std::int32_t>(level), record, codes);
}

// --- the object list ---

ModelObjectList::ModelObjectList(ModelMap& map, std::vector<std::uint32_t>&& ids)
    : map_(map), ids_(std::move(ids)) {
    ids.clear();
}

// Decodes the object anew on each call, so the list keeps only ids and needs its map to outlive
// it. An index past the end returns false and leaves out as it was.
bool ModelObjectList::get(std::uint32_t index, ObjectInfo& out, std::uint32_t flags) {
    if (index >= ids_.size()) return false;
    return map_.decodeObjects(ids_[index], out, reference(), referenceCosine(), flags);
}

os::StringMap* ModelObjectList::readContacts(const ObjectInfo& item) { return map_.readContacts(item); }

std::uint32_t ModelObjectList::readPoints(const ObjectInfo& item, os::Point* out, std::uint32_t maximum) {
    return map_.readPoints(item, out, maximum);
}

}  // namespace map
