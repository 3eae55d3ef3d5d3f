/*
 * Reads a single object of a group cell, found by its address, either with its geometry and
 * trailer record or as a plain copy of its points. Both entry points install the reader's point
 * buffer in the context, build a consumer and run the cell through readStandalone. The consumer's
 * wants picks the object by its index, a geometry member decodes it or passes it over, and finish
 * stores the result. Parts of an area accumulate through the context's vertexTotal and indexTotal.
 * The bit reader must end each step exactly behind the data it covers, since the trailer is read
 * from where the objects end.
 */
#include "map/decode/GroupSections.h"

#include <algorithm>

#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// Planar points are packed as x, y pairs: point 3 sits in words 6 and 7.
os::Point pointAt(const std::int32_t* points, std::uint32_t i) { return {points[2 * i], points[2 * i + 1]}; }

ObjectBox boxOf(const std::int32_t* points, std::uint32_t count) {
    ObjectBox box;
    for (std::uint32_t i = 0; i < count; ++i) extendBox(box, pointAt(points, i));
    return box;
}

std::uint16_t addCount(std::uint32_t total, std::uint32_t more) {
    // Totals are kept in 16 bits, so a sum of 65535 passes and 65536 throws instead of wrapping.
    if (total + more > 0xFFFF) throwTinsDataError();
    return static_cast<std::uint16_t>(total + more);
}

// The geometry members the locator and the extractor share: the wanted
// object's points, planar, from slot 0 of the map's point buffer.  Without
// a point buffer every member only passes its part over.
class OneObject {
public:
    explicit OneObject(std::uint8_t wanted) : wanted_(wanted) {}

    DecodedObject& object() { return object_; }
    bool wants(const DecodedObject&, std::uint32_t, std::uint32_t pos) {
        // 255 stands for no match. It cannot clash with a wanted index, which is the top five bits
        // of an address and so at most 31.
        match_ = pos == wanted_ ? wanted_ : 255;
        return match_ != 255;
    }

protected:
    // A thick segment's corners and its two triangles.
    bool decodeThick(GeometryCall& call) {
        // The segment's bits must be consumed even when there is nowhere to put its corners, so
        // the anchor is computed only to advance the reader.
        if (call.ctx.points == nullptr) {
            (void)thickSegmentAnchor(call.ctx, call.coders, call.bits, call.absolute, false);
            return false;
        }
        decodeThickSegment(call.ctx, call.coders, call.bits, call.absolute, false, 0);
        vertices_ = 4;
        indices_ = 6;
        return true;
    }

    // The only part of an area: its points and its triangulation.
    bool decodeArea(GeometryCall& call) {
        if (call.ctx.points == nullptr) {
            os::Point3 unused;
            passOverPart(call, 1, false, false, unused);
            return false;
        }
        PartRequest part;
        part.absolute = call.absolute;
        const std::uint16_t v = decodePart(call.ctx, call.coders, call.bits, part);
        // The triangulation follows the points in the bit stream and depends on their number, so
        // it is read second.
        indices_ = readTriangulation(call.ctx, call.coders, call.bits, v);
        vertices_ = v;
        return true;
    }

    // An outline with its refinements inserted when they merge.
    bool decodeOutline(GeometryCall& call, std::uint16_t rings) {
        if (call.ctx.points == nullptr) {
            os::Point3 unused;
            passOverPart(call, rings, true, false, unused);
            return false;
        }
        PartRequest part;
        part.absolute = call.absolute;
        part.firstPoint = FirstPoint::CellRelative;
        const std::uint16_t n = decodePart(call.ctx, call.coders, call.bits, part);
        vertices_ = mergeOrSkip(call, 0, n, rings, false);
        indices_ = 0;
        return true;
    }

    // rings counts the coarse ring too, so 3 rings mean 2 refinement records, and 1 ring reads
    // nothing. Both branches take the records from the stream; only merging changes the point
    // count that is returned.
    std::uint16_t mergeOrSkip(GeometryCall& call, std::uint32_t slot, std::uint16_t n, std::uint16_t rings,
                              bool triangulated) {
        if (rings <= 1) return n;
        if (call.ctx.mergeRefinements)
            return insertRefinements(call.ctx, call.coders, call.bits, slot, n,
                                     static_cast<std::uint16_t>(rings - 1), false, triangulated);
        skipRefinements(call.coders, call.bits, static_cast<std::uint16_t>(rings - 1), triangulated,
                        &call.ctx);
        return n;
    }

    std::uint8_t wanted_;
    std::uint8_t match_ = 255;
    DecodedObject object_;
    std::uint32_t vertices_ = 0;
    std::uint32_t indices_ = 0;
};

// Fills the locator with the wanted object's points and triangle indices, which stay in the
// context's buffers and are lent, not copied.
class LocatorConsumer : public OneObject {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Locator;

    explicit LocatorConsumer(ObjectLocator& locator) : OneObject(locator.wanted), locator_(locator) {}

    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos) {
        const bool wanted = OneObject::wants(object, cellOffset, pos);
        locator_.match = match_;
        // Cleared for each object, so that one whose geometry is passed over does not report the
        // counts of another.
        vertices_ = indices_ = 0;
        outline_ = false;
        return wanted;
    }
    void thickSegment(GeometryCall& call) { decodeThick(call); }
    void area(GeometryCall& call) { decodeArea(call); }
    // The parts follow one another in the buffer and in the index list; the
    // refinements are appended and stitched in.
    void refinedPart(GeometryCall& call, std::uint16_t rings) {
        MapDecodeContext& ctx = call.ctx;
        if (ctx.points == nullptr) {
            os::Point3 unused;
            passOverPart(call, rings, false, false, unused);
            return;
        }
        const std::uint16_t slot = ctx.vertexTotal;
        // slot is the part's place in the buffer, while first is its vertex number in the index
        // list; they differ by vertexBase. With a base of 100 and 10 vertices already stored, slot
        // is 10 and first is 110.
        const auto first = static_cast<std::uint16_t>(ctx.vertexBase + slot);
        PartRequest part;
        part.absolute = call.absolute;
        part.slot = slot;
        // The box has to span all parts, so finish computes it from the whole buffer.
        part.fillBox = false;
        const std::uint16_t v = decodePart(ctx, call.coders, call.bits, part);
        // Three points are the least that make a triangle. The check also keeps 3 * v - 6 below
        // from going negative, as it would for v = 1.
        if (v < 3) throwTinsDataError();
        if (!ctx.edgeTable.resize(v)) throwTinsDataError();
        // The table is reused from part to part, so old entries are cleared before the
        // triangulation is read with it.
        std::fill(ctx.edgeTable.data(), ctx.edgeTable.data() + v, 0u);
        // Room for the coarse triangles and for those of every refinement
        // point the buffer can still take.
        const std::uint32_t room = 3u * v - 6 + 3u * (ctx.capacity - slot - v);
        // A ring of v points has v - 2 triangles, thus 3v - 6 indices. With v = 5, slot 20 and a
        // capacity of 100, the room is 9 + 3 * 75 = 234.
        if (!ctx.indices.resizeNoInit(ctx.indexTotal + room)) throwTinsDataError();
        // Taken after the resize, which may move the storage. Starting at indexTotal keeps the
        // triangles of earlier parts.
        std::uint16_t* indices = ctx.indices.data() + ctx.indexTotal;
        std::uint32_t count =
            readTriangulation(call.coders, call.bits, v, first, indices, room, ctx.edgeTable.data());
        auto vertices = static_cast<std::uint16_t>(first + v);
        if (rings > 1) {
            if (ctx.mergeRefinements)
                appendRefinements(ctx, call.coders, call.bits, slot, v, first,
                                  static_cast<std::uint16_t>(rings - 1), false, indices, room, count,
                                  vertices);
            else
                skipRefinements(call.coders, call.bits, static_cast<std::uint16_t>(rings - 1), true,
                                &call.ctx);
        }
        // vertices is a vertex number, so the base comes off again: with base 100, first 110 and 5
        // points it is 115, and the new total is 15, where the next part starts.
        ctx.vertexTotal = static_cast<std::uint16_t>(vertices - ctx.vertexBase);
        ctx.indexTotal = addCount(ctx.indexTotal, count);
        vertices_ = ctx.vertexTotal;
        indices_ = ctx.indexTotal;
    }
    bool outline(GeometryCall& call, std::uint16_t rings) {
        outline_ = decodeOutline(call, rings);
        return outline_;
    }
    // When the geometry was passed over, found is still set but the counts are 0, the pointers
    // null, the box is a default one and the anchor has only its height.
    void finish(GeometryCall& call, std::uint32_t, std::uint32_t) {
        if (match_ == 255) return;
        MapDecodeContext& ctx = call.ctx;
        locator_.found = true;
        locator_.object = object_;
        if (object_.geometryClass != 0) locator_.object.numberFlag = false;
        locator_.object.outline = outline_;
        locator_.vertexCount = static_cast<std::uint16_t>(vertices_);
        locator_.indexCount = static_cast<std::uint16_t>(indices_);
        locator_.points = vertices_ != 0 ? ctx.points : nullptr;
        locator_.indices = indices_ != 0 ? ctx.indices.data() : nullptr;
        locator_.box = vertices_ != 0 ? boxOf(ctx.points, vertices_) : ObjectBox{};
        const ObjectBox& b = locator_.box;
        if (vertices_ != 0) locator_.object.box = os::Rect(b.x0, b.y0, b.x1, b.y1);
        // Widened to 64 bits before multiplying, as are the box sums below. The anchor is the
        // middle of the box, truncated towards zero: x from 10 to 21 gives 15.
        const std::int64_t raise = std::int64_t{object_.height} * call.params.heightUnit;
        locator_.anchor = vertices_ != 0
                              ? os::Point3{static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2),
                                           static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2),
                                           static_cast<std::int32_t>(raise)}
                              : os::Point3{0, 0, static_cast<std::int32_t>(raise)};
    }

private:
    ObjectLocator& locator_;
    bool outline_ = false;
};

// Leaves the points in the shared buffer, from where extractObjectPoints copies them, and notes
// the length of each area part or thick segment. An outline adds no length; its size shows only in
// the point count.
class ExtractorConsumer : public OneObject {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Extractor;

    explicit ExtractorConsumer(PointExtractor& extractor)
        : OneObject(extractor.wanted), extractor_(extractor) {}

    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos) {
        const bool wanted = OneObject::wants(object, cellOffset, pos);
        extractor_.match = match_;
        vertices_ = 0;
        return wanted;
    }
    void thickSegment(GeometryCall& call) {
        if (decodeThick(call)) addPart(4);
    }
    void area(GeometryCall& call) {
        if (decodeArea(call)) addPart(vertices_);
    }
    // The parts follow one another in the buffer, each ring with its
    // refinements inserted; the triangles are passed over.
    void refinedPart(GeometryCall& call, std::uint16_t rings) {
        MapDecodeContext& ctx = call.ctx;
        if (ctx.points == nullptr) {
            os::Point3 unused;
            passOverPart(call, rings, false, false, unused);
            return;
        }
        const std::uint16_t slot = ctx.vertexTotal;
        PartRequest part;
        part.absolute = call.absolute;
        part.slot = slot;
        part.fillBox = false;
        const std::uint16_t v = decodePart(ctx, call.coders, call.bits, part);
        // The triangles lie between the ring and its refinements in the stream, so they have to be
        // passed over before mergeOrSkip.
        skipTriangulation(call.coders, call.bits, v);
        const std::uint16_t count = mergeOrSkip(call, slot, v, rings, true);
        // The next part starts behind the inserted points: a ring of 4 with 2 points added moves
        // the total from 0 to 6.
        ctx.vertexTotal = addCount(ctx.vertexTotal, count);
        vertices_ = ctx.vertexTotal;
        addPart(count);
    }
    bool outline(GeometryCall& call, std::uint16_t rings) { return decodeOutline(call, rings); }
    void finish(GeometryCall&, std::uint32_t, std::uint32_t) {
        if (match_ == 255) return;
        extractor_.found = true;
        extractor_.object = object_;
        extractor_.pointCount = vertices_;
    }

private:
    void addPart(std::uint32_t count) {
        // Without a list the lengths are simply not kept; a list that cannot grow ends the read
        // with an error.
        if (extractor_.partLengths != nullptr &&
            !extractor_.partLengths->pushBack(static_cast<std::uint16_t>(count)))
            throwTinsDataError();
    }

    PointExtractor& extractor_;
};

}  // namespace

void ObjectLocator::reset(std::uint32_t address) {
    *this = ObjectLocator{};
    // The top five bits are the object's index in its cell and the low 27 the cell's bit offset:
    // 0x10000005 is object 2 of the cell at bit 5.
    wanted = static_cast<std::uint8_t>(address >> 27);
}

// The code set and the point buffer are held by pointer, so both must outlive the reader.
GroupSectionReader::GroupSectionReader(MapDecodeContext& ctx, const GroupCodeSet& codes, std::int32_t* points,
                                       std::uint32_t pointWords, DecodedObjectCache* cache,
                                       os::Vector<std::uint32_t>* deferred)
    : ctx_(ctx),
      codes_(&codes),
      points_(points),
      pointWords_(pointWords),
      cache_(cache),
      deferred_(deferred) {}

std::uint16_t GroupSectionReader::pointCapacity() const {
    // Three words are counted for each point, although the planar points here take two: 300 words
    // give a capacity of 100 points, of which planar ones fill 200 words.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(pointWords_ / 3, 0xFFFF));
}

void GroupSectionReader::requireData(const MapDrawParams& params) {
    if (params.data == nullptr) throwTinsDataError();
}

// Reads a cell on its own, with a blank record and a fresh box in place of those a walk would
// supply. bits is set to the cell's start and handed back standing behind its objects.
template <GroupObjectConsumer C>
void GroupSectionReader::readStandalone(std::uint32_t address, MapDrawParams& params, std::uint16_t style,
                                        C& consumer, os::BitReader& bits) {
    ctx_.mergeRefinements = params.mergeRefinements;
    ObjectBox cellBox;
    const std::uint32_t offset = address & 0x7FFFFFFu;
    bits = groupReaderAt(params, offset);
    TinsInnerNode record{};
    // Nothing refers to cell by name, but it has to stay alive until readObjects returns.
    StandaloneCell cell(record, ctx_, style);
    CellReader::readObjects(ctx_, bits, offset, params, *codes_, cellBox, placeholder_, consumer);
}

void GroupSectionReader::locateObject(std::uint32_t address, MapDrawParams& params, ObjectLocator& locator,
                                      std::uint16_t style) {
    // Clears the results of an earlier lookup first, so a read that throws leaves none of them
    // behind.
    locator.reset(address);
    PointBufferScope buffer(ctx_, points_, pointCapacity());
    LocatorConsumer consumer(locator);
    os::BitReader bits = groupReaderAt(params, address & 0x7FFFFFFu);
    readStandalone(address, params, style, consumer, bits);

    const GeometryCoders& coders = codes_->geometry;
    // One bit tells whether the cell has a trailer and a second whether a base point precedes the
    // records.
    if (bits.read(1) != 0) {
        TrailerBase base;
        if (bits.read(1) != 0) {
            for (int i = 0; i < 2; ++i)
                if (coders.trailer[i] == nullptr || !coders.trailer[i]->isLoaded()) throwTinsDataError();
            base.present = true;
            base.x0 = static_cast<std::int32_t>(coders.trailer[0]->decode(bits));
            base.y0 = static_cast<std::int32_t>(coders.trailer[1]->decode(bits));
        }
        // Records vary in length, so those before the wanted one must be read and their entries
        // skipped to reach it: for object 2, records 0 and 1 go first.
        for (std::uint32_t i = 0; i <= locator.wanted; ++i) {
            TrailerRecord record;
            readTrailerRecord(coders, bits, base, record);
            if (i == locator.wanted) {
                locator.hasTrailer = true;
                locator.trailer = record;
                if (locator.found && record.entryCount != 0) {
                    if (locator.points != nullptr) locator.firstPoint = pointAt(locator.points, 0);
                    // Packs a set bit 0, the shift from bit 8 and the entry count from bit 16:
                    // shift 3 with 2 entries gives 0x20301.
                    locator.entryWord = 1u | std::uint32_t{ctx_.shift} << 8 | record.entryCount << 16;
                }
            }
            skipTrailerEntries(coders, bits, record.entryCount);
        }
    }
    locator.address = address;
    locator.cellStyle = style;
}

std::uint32_t GroupSectionReader::extractObjectPoints(std::uint32_t address, MapDrawParams& params,
                                                      os::Point* out, std::uint32_t maxPoints,
                                                      os::Vector<std::uint16_t>& partLengths,
                                                      std::uint16_t style) {
    PointExtractor extractor;
    extractor.wanted = static_cast<std::uint8_t>(address >> 27);
    extractor.partLengths = &partLengths;
    partLengths.resizeNoInit(0);
    PointBufferScope buffer(ctx_, points_, pointCapacity());
    ExtractorConsumer consumer(extractor);
    os::BitReader bits = groupReaderAt(params, address & 0x7FFFFFFu);
    readStandalone(address, params, style, consumer, bits);
    // An object that was not found yields 0 points. maxPoints limits only the copy: with 10 points
    // and room for 6, 6 are returned while partLengths still describes all 10.
    const std::uint32_t n = std::min(maxPoints, extractor.found ? extractor.pointCount : 0);
    for (std::uint32_t i = 0; i < n; ++i) out[i] = pointAt(points_, i);
    return n;
}

}  // namespace map
