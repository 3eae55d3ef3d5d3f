// The point groups (leaf kind 161) and polylines (kind 162) of the drawing
// data, and what identify keeps of an object.  A point group holds up to 32
// points that share one leaf: their labels are queued in the label pass,
// callers get them as points.  A polyline is drawn (roads through the road
// queue), queued as a line label, or handed to the caller; decoded lines
// stay in the map's object cache between frames.
#include <algorithm>
#include <iterator>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/PolygonGeometry.h"
#include "map/decode/LeafWalk.h"
#include "map/decode/MapPainter.h"
#include "map/decode/MapSearchFilter.h"
#include "map/decode/RoadLines.h"
#include "map/decode/Triangles.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

using namespace leafwalk;

namespace {

// Identify flags.
constexpr std::uint32_t kIdentifyName = 0x2;
constexpr std::uint32_t kIdentifyAddress = 0x4;
constexpr std::uint32_t kIdentifySubArea = 0x8;
constexpr std::uint32_t kIdentifyStreet = 0x10;
constexpr std::uint32_t kIdentifyExtraNames = 0x20;
constexpr std::uint32_t kIdentifyMiddle = 0x80;
constexpr std::uint32_t kIdentifyNearest = 0x100;
constexpr std::uint32_t kIdentifyNameList = 0x400;
constexpr std::uint32_t kIdentifyPoints = 0x1000;
// These are the flags that need decoded vertices. A polyline that is identified without them,
// outside drawing and with no sink or filter, reads just its bounds.
constexpr std::uint32_t kIdentifyGeometry = kIdentifyMiddle | kIdentifyNearest | kIdentifyPoints;

// Address directory levels that the attribute values refer to.
constexpr std::uint32_t kStreetTable = 5;
constexpr std::uint32_t kExtraNamesTable = 6;
constexpr std::uint32_t kSubAreaTable = 8;

// Map flag: point groups carry one hidden bit per point.
constexpr std::uint64_t kHiddenPointsFlag = 0x40;

// Shifts through unsigned, as a left shift of a negative or overflowing signed value may be
// undefined, and answers 0 from 32 on, where the shift itself would be undefined. For example, -3
// shifted by 2 gives -12.
std::int32_t shiftedBy(std::int32_t v, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
}

// Adds modulo 2^32 instead of overflowing a signed value, so damaged offsets give a wrong point
// but no undefined behaviour: 2147483647 + 1 becomes -2147483648.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Both the decoded and the cached drawing path take their traits from here, so a line keeps its
// sides when later frames draw it from the cache.
MapLineTraits lineTraitsOf(const MapDrawParams& params) {
    MapLineTraits traits;
    traits.mirroredSides = (params.data->flagsWord() & 1u) != 0;
    return traits;
}

// The entries after a point group's records: a name reference and a point
// for every sub-entry of the first `points` points.
void skipSubEntries(os::BitReader& bits, const LeafDecodeScope& scope, const MapNameRecord* names,
                    std::uint32_t points) {
    // The names must hold the records of at least this many points, since their sub-entry counts
    // tell how much data to pass over.
    for (std::uint32_t i = 0; i < points; ++i) {
        for (std::uint32_t k = 0; k < names[i].subEntries; ++k) {
            // Each entry costs at least a bit: a damaged count cannot make
            // the loop outlast the data.
            if (bitsLeft(bits) == 0) throwTinsDataError();
            // A null record still moves the reader over the reference. The name and the point must
            // be passed in this order, which is their order in the stream.
            LeafDecoders::readNameReference(bits, scope, nullptr);
            scope.schema.nextPoint3().skip(bits);
        }
    }
}

// Follows the stream's order: the count, all point records, then the sub-entries of all points and
// last the hidden bits. Identify, the sink and the results are served while the records are read;
// labels have to wait, because a point's hidden bit comes after everything else.
void drawPointGroup(MapPainter& painter, MapDrawParams& params, os::BitReader& bits) {
    TinsDataBlock& data = *params.data;
    // Without a text source the group is left unread, so a sink or a search gets no points from it
    // either.
    if (!data.textSource()) return;
    if (params.filter && !params.filter->hasKind(0)) return;
    const bool labels = inLabelPass(params);
    if (!labels && !servesCaller(params)) return;

    const LeafDecodeScope scope = scopeOf(params);
    const MapPainter::LeafPlace& leaf = painter.leaf();
    const std::uint32_t n = scope.schema.pointCount().decode(bits);
    // The painter has room for 32; a larger count is damaged data.
    if (n > MapPainter::kGroupRoom) throwTinsDataError();

    auto& names = painter.groupNames();
    auto& types = painter.groupTypes();
    auto& offsets = painter.groupOffsets();
    // Only the first n anchors are ever set. The label loop and the identified point need them
    // after the running point has moved on.
    std::array<os::Point, MapPainter::kGroupRoom> anchors;
    ObjectInfo* target = params.identifyTarget;
    std::int32_t hit = -1;
    os::Point point = leaf.origin.xy();
    for (std::uint32_t i = 0; i < n; ++i) {
        // The byte in which a record starts is the point's own reference: searches return it, and
        // identify finds the point again by comparing it.
        offsets[i] = static_cast<std::uint32_t>(bitPositionOf(bits) / 8);
        // The point goes in and out: each record is an offset from the point before it. A record
        // can therefore not be left out, even when the filter rejects its type.
        painter.readPointRecord(bits, scope, params, i, point, types[i], names[i]);
        anchors[i] = point;
        // The test comes after the record is stored, because the sub-entry count of a rejected
        // point is still needed to skip its entries.
        if (params.filter && !params.filter->containsType(0, types[i])) continue;
        // The first match is kept. The loop then reads on, since the sub-entries begin only after
        // the last record of the group.
        if (target && hit < 0) {
            const os::Rect at(point.x, point.y, point.x, point.y);
            if (painter.identifyObject(params, offsets[i], 0, types[i], names[i], 1, &point, nullptr, 0,
                                       at)) {
                if (names[i].subEntries == 0) return;
                hit = static_cast<std::int32_t>(i);
            }
        }
        // The sink gets points outside the region too; the region test below applies to results
        // alone.
        if (params.sink) params.sink->onPoint(types[i], point);
        if (params.results && MapPainter::isPointInRegion(params, point)) {
            if (params.filter) {
                // The position is tested before the name, so that text is read just for points
                // that are near enough.
                if (!params.filter->containsPoint(point)) continue;
                nameText(params, names[i].nameId, painter.textBuffer());
                if (!params.filter->nameMatches(painter.textBuffer())) continue;
            }
            params.results->push_back(offsets[i]);
        }
    }

    const bool hiddenBits = (data.flagsWord() & kHiddenPointsFlag) != 0;
    // Callers that neither hit a point nor have hidden bits to reach need not walk the sub-entries
    // at all.
    if (hit >= 0 || hiddenBits) {
        // For a hit, only the entries of the points before it are skipped. With sub-entry counts
        // 1, 2, 3 and a hit at index 2, three entries are passed and the reader stands at the
        // first of the hit's own. Without a hit, the entries of all n points go by.
        const std::uint32_t before = hit >= 0 ? static_cast<std::uint32_t>(hit) : n;
        skipSubEntries(bits, scope, names.data(), before);
        if (hit >= 0) {
            // The hit point's sub-entries are its named points: the
            // target learns where they start and how to read them.
            const auto h = static_cast<std::uint32_t>(hit);
            // This is a bit position counted from the start of the stream, so a later reader
            // splits it into byte (divided by 8) and bit (the remainder).
            target->read.namedPointsBits = static_cast<std::uint32_t>(bitPositionOf(bits));
            target->read.namedPointCount = names[h].subEntries;
            target->read.namedPointsShift = static_cast<std::uint8_t>(params.shift);
            target->read.namedPointsLevel = params.levelIndex;
            // The anchor was stored in the loop; the running point has moved to the last record by
            // now.
            target->read.basePoint = anchors[h];
            return;
        }
    }

    MapRenderContextSeam* ctx = params.ctx;
    if (!ctx || !labels) return;
    // A null drawable set lets all types through, and a null named set shows the text of all
    // types.
    ObjectTypeSet* named = nullptr;
    ObjectTypeSet* drawable = ctx->typeSelections(named);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The bit must be read before any other test can skip the point. Otherwise the bits of the
        // following points would be taken one place too early.
        if (hiddenBits && bits.read(1)) continue;
        if (drawable && !drawable->contains(0, types[i])) continue;
        if (!MapPainter::isPointInRegion(params, anchors[i])) continue;
        PointLabelRequest label;
        label.typeCode = types[i];
        label.point = anchors[i];
        label.identifier = names[i].nameId;
        // The precision is what the shift leaves of 32 bits: a shift of 4 gives 28.
        label.precision = static_cast<std::uint8_t>(32 - params.shift);
        // A type outside the named set still gets its label, but with its text turned off.
        label.showText = !named || named->contains(0, types[i]);
        label.alpha = 255;
        nameText(params, names[i].nameId, label.labelText);
        ctx->addPointLabel(label);
    }
}

// Lines come to the frame in its line pass and its label pass.
bool linePass(const MapRenderContextSeam* ctx) { return !ctx || ctx->labelMode() || ctx->stage() == 1; }

// Serves the line pass, the label pass and callers with one reading order: type word, direction,
// vertex count, geometry, name. Points come from the cache if the line is there; otherwise they
// are decoded into a new cache row, into room of the road queue or into a plain buffer, tried in
// that order.
void drawPolyline(MapPainter& painter, MapDrawParams& params, os::BitReader& bits) {
    MapRenderContextSeam* ctx = params.ctx;
    if (!linePass(ctx)) return;
    if (params.filter && !params.filter->hasKind(1)) return;
    TinsDataBlock& data = *params.data;
    const LeafDecodeScope scope = scopeOf(params);
    const MapPainter::LeafPlace& leaf = painter.leaf();
    const bool labels = inLabelPass(params);
    DecodedObjectCache& cache = painter.cache();
    // A row keeps the length of the record up to its name, so that the
    // name can be read after it.
    const std::uint64_t recordStart = bitPositionOf(bits);

    CachedLeaf row;
    // A walk without a frame does not look into the cache and reads the record from the stream.
    // For a cached line the reader stays at the record's start until the name is wanted.
    const bool cached = ctx && cache.find(leaf.offset, row);
    std::uint16_t code = 0;
    std::uint8_t lineClass = 0;
    if (cached) {
        code = row.typeCode;
        lineClass = row.geometryClass;
    } else {
        const auto word = static_cast<std::uint32_t>(scope.schema.typeCode().decode(bits));
        // The low 12 bits are the type and the next 4 the class: 0x2003 is type 3 of class 2.
        code = static_cast<std::uint16_t>(word & 0xFFF);
        lineClass = static_cast<std::uint8_t>((word >> 12) & 0xF);
    }
    // Hidden and unwanted types end here, before any geometry is decoded or a cache row is taken.
    if (ctx && ctx->isTypeHidden(code, lineClass)) return;
    if (params.filter && !params.filter->containsType(1, code)) return;

    bool oneWay = false;
    std::uint32_t count = 0;
    if (cached) {
        oneWay = row.flag;
        count = row.pointCount;
    } else {
        oneWay = bits.read(1) != 0;
        count = static_cast<std::uint16_t>(scope.schema.vertexCount().decode(bits));
        // The presence bit exists only in data with the extra field, so the order of the two tests
        // matters: reading the bit in other data would shift all that follows.
        if (data.hasExtraField() && bits.read(1)) {
            // Both values are decoded just to bring the reader to the geometry.
            scope.schema.extraValue().decode(bits);
            scope.schema.extraValue().decode(bits);
        }
    }
    const std::uint64_t geometryStart = bitPositionOf(bits);
    ObjectInfo* target = params.identifyTarget;
    // The position is kept relative to the leaf's first bit. With the leaf at byte 100, bit 3, and
    // the geometry at bit 841, it is 841 - 803 = 38. A cached line is left out, because its reader
    // has not moved to the geometry.
    if (target && !cached && (target->objectRef[2] & kOffsetMask) == leaf.offset) {
        target->read.geometryBits =
            static_cast<std::uint32_t>(geometryStart - (std::uint64_t{leaf.offset} * 8 + leaf.startBit));
        target->read.levelIndex = params.levelIndex;
    }

    const bool drawing = ctx && !servesCaller(params);
    // If nobody wants the vertices, the geometry is still passed over for its bounds, which leaves
    // the reader at the name all the same.
    const bool needPoints =
        drawing || params.sink || params.filter || (target && (params.identifyFlags & kIdentifyGeometry));
    const os::Point* points = nullptr;
    os::Rect bounds;
    RoadPointSpan road;
    if (cached) {
        points = row.points;
        bounds = row.bounds;
    } else if (needPoints) {
        os::Point* out = nullptr;
        bool newRow = false;
        // Only a frame outside the label pass adds rows. If no row is given, the output pointer
        // stays null and the next choices are tried.
        if (ctx && !labels) newRow = cache.addRow(leaf.offset, count, out);
        // Room in the road queue is asked for only when the cache gave none, so a line does not
        // hold both.
        if (!out && ctx && !labels && !params.sink && isRoadLine(code)) {
            const std::int32_t first = ctx->allocateRoadPoints(count);
            // A negative index means that the queue has no room; the plain buffer then takes the
            // points.
            if (first >= 0) {
                road = {ctx->roadPoints(first), count, first, ctx};
                out = road.points;
            }
        }
        if (!out) out = pointBuffer(painter, data, count);
        try {
            LeafDecoders::readLine2D(bits, out, count, scope, leaf.origin.xy(), bounds);
        } catch (...) {
            // The row was added before its points were read. Left in place, a later frame would
            // find it under this offset and draw half-read points.
            if (newRow) cache.dropLastRow();
            painter.releaseRoadPoints(road);
            throw;
        }
        // The row is completed only after the whole line was read. Its length runs from the type
        // word to the end of the geometry, which is just the stretch that a cached line skips to
        // reach its name.
        if (newRow)
            cache.fillRow(code, lineClass, oneWay, false,
                          static_cast<std::uint32_t>(bitPositionOf(bits) - recordStart), bounds, -1);
        points = out;
    } else {
        LeafDecoders::readLineBounds2D(bits, count, scope, leaf.origin.xy(), bounds);
    }
    // The road points go back unless the road queue took them.
    struct RoadRelease {
        MapPainter& painter;
        // Being a reference, it sees when the road span is emptied further down. The destructor
        // then has nothing to give back.
        RoadPointSpan& span;
        ~RoadRelease() { painter.releaseRoadPoints(span); }
    } release{painter, road};

    // This stands before the returns below, so a line outside the region has its box noted too.
    learnBox(leaf, bounds);
    // The line pass of a frame tests the region only just before drawing, after identify and the
    // results have had the line.
    if ((!ctx || labels) && outsideRegion(params, bounds)) return;
    MapPainter::StyleScope style(ctx, MapPainter::defaultStyle(params));

    if (params.sink) {
        // The sink is served before the name is read, and a walk with a sink ends here: it fills
        // neither results nor an identified line.
        params.sink->onPolyline(code, lineClass, oneWay, points, count, leaf.offset);
        return;
    }
    // The reader still stands at the type word, so the stored length leads straight to the name.
    if (cached) bits.skip(row.geometryLength);
    MapNameRecord name;
    LeafDecoders::readNameRecord(bits, scope, name, false, 1);
    // For lines the attributes are kept here, for points inside identifyObject. lastAttributeText
    // reads them later.
    if (target &&
        painter.identifyObject(params, leaf.offset, 1, code, name, count, points, nullptr, 0, bounds))
        std::copy(std::begin(name.attributes), std::end(name.attributes), painter.lastAttributes().begin());
    // A nameless line is not a search result, with or without a filter.
    if (params.results && name.nameId != -1) {
        bool taken = true;
        if (params.filter) {
            nameText(params, name.nameId, painter.textBuffer());
            taken = params.filter->touchesLine(points, count, bounds) &&
                    params.filter->nameMatches(painter.textBuffer());
        }
        if (taken) params.results->push_back(leaf.offset);
    }
    if (!drawing) return;
    if (labels) {
        if (name.nameId == -1) return;
        nameText(params, name.nameId, painter.textBuffer());
        if (!painter.textBuffer().isEmpty())
            ctx->queueLineLabel(code, lineClass, painter.textBuffer(), name.nameId, points, count,
                                leaf.offset);
        return;
    }
    // Returning here hands road points back through the release object, as the queue has not taken
    // them yet.
    if (outsideRegion(params, bounds)) return;
    // The run is copied before the span is emptied. From then on the road queue owns the points;
    // if the span kept them, the release object would return points that are still to be drawn.
    RoadRun run{road.first, road.count};
    road = RoadPointSpan{};
    RoadLines::drawLine(params, lineTraitsOf(params), points, count, code, lineClass, oneWay, leaf.offset,
                        run.first >= 0 ? &run : nullptr);
}

// The middle point identify gives a line: between the two points around the
// middle of its list.
os::Point lineMiddle(const os::Point* points, std::uint32_t count) {
    // Needs at least one point. With 5 points the middle lies between points 1 and 2, with 4
    // points likewise. The sums are taken in 64 bits, as two large coordinates can exceed 32, and
    // the halves are cut toward zero.
    if (count < 2) return points[0];
    const os::Point& a = points[count / 2 - 1];
    const os::Point& b = points[count / 2];
    return {static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
            static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
}

}  // namespace

// Kinds without a case are passed over silently, so the walk can go on. The key matters to the
// area leaves alone.
void MapPainter::drawSection(std::uint8_t kind, MapDrawParams& params, os::BitReader& bits,
                             PackedStyle16 key) {
    switch (kind) {
    case 161:
        drawPointGroup(*this, params, bits);
        break;
    case 162:
        drawPolyline(*this, params, bits);
        break;
    case 160:
    case 164:
        drawAreaLeaf(*this, kind, params, bits, key);
        break;
    default:
        break;
    }
}

// For a line, true means that the cache row settled the leaf, which includes leaving it undrawn
// because it is hidden or outside the region. False means that nothing was drawn here.
bool MapPainter::drawCachedLeaf(std::uint8_t kind, MapDrawParams& params) {
    MapRenderContextSeam* ctx = params.ctx;
    if (!ctx || servesCaller(params)) return false;
    if (kind != 162) return drawCachedArea(*this, kind, params);
    // The label pass takes the line's name from the data.
    if (ctx->labelMode() || ctx->stage() != 1) return false;
    CachedLeaf row;
    if (!cache_.find(leaf_.offset, row)) return false;
    if (ctx->isTypeHidden(row.typeCode, row.geometryClass) || outsideRegion(params, row.bounds)) return true;
    StyleScope style(ctx, defaultStyle(params));
    // No run is given, because the points belong to the cache row and not to the road queue.
    RoadLines::drawLine(params, lineTraitsOf(params), row.points, row.pointCount, row.typeCode,
                        row.geometryClass, row.flag, leaf_.offset, nullptr);
    return true;
}

// Moves the point on by the record's offset, so the caller must pass the previous point of the
// group, or the leaf's origin for the first. From (100, 200) an offset of (50, -20) gives (150,
// 180) at shift 0 and (300, 120) at shift 2.
void MapPainter::readPointRecord(os::BitReader& bits, const LeafDecodeScope& scope, MapDrawParams& params,
                                 std::uint32_t index, os::Point& point, std::uint16_t& code,
                                 MapNameRecord& record) {
    code = static_cast<std::uint16_t>(scope.schema.typeCode().decode(bits));
    LeafDecoders::readNameRecord(bits, scope, record, index == 0, 3);
    point = {wrapAdd(point.x, shiftedBy(record.anchor.x, params.shift)),
             wrapAdd(point.y, shiftedBy(record.anchor.y, params.shift))};
}

// Returns true only if the object at this offset is the one asked for, and then fills the target
// as far as the flags ask. For points, at least one point must be given; for lines and areas the
// points may be null, which leaves the geometry out.
bool MapPainter::identifyObject(MapDrawParams& params, std::uint32_t offset, std::uint8_t kind,
                                std::uint16_t code, const MapNameRecord& record, std::uint32_t count,
                                const os::Point* points, const std::uint16_t* indices,
                                std::uint32_t indexCount, const os::Rect& bounds) {
    ObjectInfo* target = params.identifyTarget;
    // Just the offset bits of the reference are compared; its other bits have no say in the match.
    if (!target || (target->objectRef[2] & kOffsetMask) != offset) return false;
    identified_ = true;
    TinsDataBlock& data = *params.data;
    const std::uint32_t flags = params.identifyFlags;
    target->kind = kind;
    target->typeCode = code;
    if (flags & kIdentifyName) {
        MapNameSource* source = data.textSource();
        std::int32_t nameId = record.nameId;
        if (record.alternativeNames != 0 && data.secondStream()) {
            // The list's first entry names the object in the map's languages.
            // It is read through the second stream: the walk's reader stands
            // on the main one.
            os::BitReader list =
                os::BitReader::BitReaderAt(*data.secondStream(),
                                           static_cast<std::uint32_t>(record.alternativeNames / 8),
                                           static_cast<std::uint32_t>(record.alternativeNames % 8));
            const std::uint32_t width = data.textWidth();
            // The entry takes one bit less than the text width, so widths 2 to 33 read 1 to 32
            // bits. With any other width the record's own name stays in use.
            if (width >= 2 && width <= 33) nameId = static_cast<std::int32_t>(list.read(width - 1));
        }
        if (source && nameId != -1) source->readName(nameId, target->name, &target->read.nameLanguage);
    }
    target->read.resolutionBits = static_cast<std::uint8_t>(31 - params.shift);
    if (record.skipLength > 0)
        target->read.contactsBits = static_cast<std::uint32_t>(record.bytePosition * 8 + record.bit);
    // The list's place is a bit position split into byte and bit: 803 is byte 100, bit 3. Zero
    // stands for no list.
    if ((flags & kIdentifyNameList) && record.alternativeNames != 0)
        target->read.furtherNames = {static_cast<std::uint32_t>(record.alternativeNames / 8),
                                static_cast<std::uint8_t>(record.alternativeNames % 8)};

    if (kind == 0) {
        // A point is its own middle and its own nearest point, so any of the geometry flags gives
        // the same answer.
        if (flags & kIdentifyGeometry) {
            target->position = points[0];
            target->read.firstPoint = points[0];
            target->read.pointCount = 1;
        }
        std::copy(std::begin(record.attributes), std::end(record.attributes), lastAttributes_.begin());
        // Attribute texts are filled in here for points alone; for a group object identifyInBlock
        // does it once this returns true. It needs the kind and type set above.
        setIdentifyAttributes(params, record.attributes, *target);
        return true;
    }
    // The object still counts as identified; its name and type are already set.
    if (!points || count == 0) return true;
    target->read.flags |= ObjectInfo::ReadState::kRendererGeometry;
    // The full count is reported even if the caller's buffer is smaller, and readObjectGeometry
    // sizes its vector by it.
    if (flags & kIdentifyPoints) {
        target->read.pointCount = count;
        target->read.firstPoint = points[0];
    }
    if (flags & kIdentifyMiddle) {
        if (kind == 1) {
            target->position = lineMiddle(points, count);
        } else {
            const os::Point middle{static_cast<std::int32_t>((std::int64_t{bounds.x0} + bounds.x1) / 2),
                                   static_cast<std::int32_t>((std::int64_t{bounds.y0} + bounds.y1) / 2)};
            // The middle of the box can lie outside the area, in the notch of an L shape for
            // instance. The first point then takes its place, so that the position belongs to the
            // area.
            target->position =
                Triangles::holdsPoint(points, count, indices, indexCount, middle) ? middle : points[0];
        }
    }
    // Comes after the middle on purpose: with both flags set, the nearest point is the one that
    // stays.
    if (flags & kIdentifyNearest) {
        const os::Point& at = params.identifyPoint;
        const std::int32_t cosine = os::fixedCos(at.y);
        os::Point nearest = points[0];
        if (kind == 1) {
            std::uint32_t segment = 0;
            os::geom::nearestPointOnPolyline(points, count, at, cosine, false, nearest, segment);
        } else {
            MapSearchFilter::nearestTriangleDistance(points, count, indices, indexCount, bounds, at, cosine,
                                                     nearest);
        }
        target->position = nearest;
    }
    // At most as many points are copied as the caller has room for.
    if (params.pointsOut) std::copy_n(points, std::min(count, params.pointCount), params.pointsOut);
    return true;
}

// An attribute of 0 means that the object has none. The street, sub-area and extra name values
// count from 1, so 1 refers to entry 0 of its table; the address value is passed on unchanged.
void MapPainter::setIdentifyAttributes(MapDrawParams& params, const std::int32_t (&attributes)[4],
                                       ObjectInfo& target) {
    TinsDataBlock& data = *params.data;
    const std::uint32_t flags = params.identifyFlags;
    if ((flags & kIdentifyAddress) && attributes[0] != 0) {
        const bool topLevel = data.addressLine(attributes[0], target.read.addressText);
        if (topLevel && target.kind == 0 && ObjectType::isGroupedCode(target.typeCode))
            target.read.groupedWithAddress = true;
    }
    if ((flags & kIdentifyStreet) && attributes[2] != 0)
        data.addressText(kStreetTable, attributes[2] - 1, target.street, nullptr);
    if ((flags & kIdentifySubArea) && attributes[1] != 0)
        data.addressText(kSubAreaTable, attributes[1] - 1, target.read.detail.secondText, nullptr);
    if ((flags & kIdentifyExtraNames) && attributes[3] != 0)
        data.addressText(kExtraNamesTable, attributes[3] - 1, target.read.detail.fourthText,
                         &target.read.detail.fourthLanguage);
}

// Runs a walk of its own with a private target, so the caller's identify state is not touched, and
// identifyObject copies the points out when it meets the offset. Culling is off, as the object may
// lie outside any view.
std::uint32_t MapPainter::readObjectGeometry(std::uint32_t offset, MapDrawParams& params, os::Point* out,
                                             std::uint32_t count, std::vector<os::Point>* outVector,
                                             std::uint8_t shiftByte) {
    (void)shiftByte;
    ObjectInfo probe;
    probe.objectRef[2] = offset;
    MapDrawParams walk;
    walk.data = params.data;
    walk.visibilityMode = MapDrawParams::kNoCulling;
    walk.identifyTarget = &probe;
    walk.identifyFlags = kIdentifyPoints;
    walk.language = params.language;
    std::vector<os::Point> room;
    // A vector gets all points, however many there are; a plain buffer gets at most its own count.
    if (outVector) {
        // The count is learnt by a first walk; the second reads the points.
        draw(walk);
        room.resize(probe.read.pointCount);
        walk.pointsOut = room.data();
        walk.pointCount = probe.read.pointCount;
    } else {
        walk.pointsOut = out;
        walk.pointCount = count;
    }
    draw(walk);
    if (outVector) {
        *outVector = std::move(room);
        return static_cast<std::uint32_t>(outVector->size());
    }
    // The object may have more points than the buffer holds, so the smaller number tells how many
    // were written.
    return std::min(count, probe.read.pointCount);
}

// Does for objects of a group section what the leaf functions do for leaves. It needs the group
// reader to be set up already and leaves the target unchanged if the object is not found.
void MapPainter::identifyInBlock(std::uint32_t address, MapDrawParams& params, TinsInnerNode& node) {
    if (!groups_) return;
    ObjectLocator locator;
    groups_->locateObject(address, params, locator, node.style);
    if (!locator.found) return;
    const DecodedObject& object = locator.object;
    // Group objects carry a name index and no attributes; a number label is
    // no name.
    MapNameRecord record;
    record.nameId = object.numberFlag ? -1 : object.nameIndex;
    // The locator's points are planar pairs in the map's point buffer.
    std::vector<os::Point> points(locator.vertexCount);
    for (std::uint32_t i = 0; i < locator.vertexCount; ++i)
        points[i] = {locator.points[2 * i], locator.points[2 * i + 1]};
    // The kinds are those identifyObject tells apart: 1 is a line, 2 an area made of triangles.
    const std::uint8_t kind = object.geometryClass != 0 ? 1 : 2;
    if (identifyObject(params, address & kOffsetMask, kind, object.typeCode, record, locator.vertexCount,
                       points.data(), locator.indices, locator.indexCount, object.box))
        setIdentifyAttributes(params, record.attributes, *params.identifyTarget);
}

// The part lengths are emptied first, so a call without data leaves no old ones behind. The shift
// is capped at 32 before it is subtracted: 4 gives a precision of 28, and 40 gives 0 instead of
// wrapping round.
std::uint32_t MapPainter::fetchObjectPoints(std::uint32_t address, MapDrawParams& params, os::Point* out,
                                            std::uint32_t maximum, os::Vector<std::uint16_t>& partLengths,
                                            std::uint16_t style) {
    partLengths.resizeNoInit(0);
    if (!params.data) return 0;
    TinsDataBlock& data = *params.data;
    GroupSectionReader& reader = prepareGroups(data, walkStyleByte(data, params));
    // The object's level: the precision its shift leaves.
    setupLevelGeometry(levelGeometry_,
                       static_cast<std::uint8_t>(32 - std::min<std::uint8_t>(params.shift, 32)), params);
    return reader.extractObjectPoints(address, params, out, maximum, partLengths, style);
}

// Answers for the object identified last, so it has to be called before another identify replaces
// the attributes. The text is read into a local string first, and on false the output keeps its
// old value.
bool MapPainter::lastAttributeText(TinsDataBlock& data, os::String& out) {
    if (lastAttributes_[3] == 0) return false;
    os::String text;
    data.addressText(kExtraNamesTable, lastAttributes_[3] - 1, text, nullptr);
    if (text.isEmpty()) return false;
    out = text;
    return true;
}

// Gives the unused end of the span back: cut from 10 points to 4, it returns the last 6 and keeps
// its start. An empty span, or a count that is not smaller, changes nothing.
void MapPainter::trimRoadPoints(RoadPointSpan& span, std::uint32_t count) {
    if (span.first < 0 || count >= span.count) return;
    // Must run while the span still has its old count, which tells how much was taken.
    if (span.ctx) span.ctx->shrinkRoadPoints(span.first, span.count, count);
    span.count = count;
    // With nothing left the span is reset, so a second release finds no points to return.
    if (count == 0) span = RoadPointSpan{};
}

void MapPainter::releaseRoadPoints(RoadPointSpan& span) { trimRoadPoints(span, 0); }

}  // namespace map
