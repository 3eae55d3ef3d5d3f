// The readers of group sections, written once and instantiated per consumer
// (map/decode/GroupConsumer.h): the walk over a group's cells
// (GroupReader::readChildren), the walk over a cell's objects
// (CellReader::readObjects) and the object record (ObjectDecoder::decode).
// Every instance reads the same bits in the same order; they differ only in
// what their consumer builds and hands on.
//
// The records of cells and objects are the drawing tree's nodes: a cell is
// the kind-9 node the walk makes for a group's reference, its objects the
// leaves made below it (kind 160, rewritten to 162 for lines).  What the
// first reading learns stays in them (object count, style-bits flag, each
// object's bit offset, style and box, the cell's box), so that later frames
// skip cells and objects without reading their bits.
#pragma once

#include <cstdint>

#include "base/streams/BitReader.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/decode/DecodingGuards.h"
#include "map/decode/GroupConsumer.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsNodes.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

// The map's code set for group sections: the geometry's coders, the coders
// of the object header and the properties of the map that shape the header.
// A null or unloaded coder is a field the map does not define.
struct GroupCodeSet {
    GeometryCoders geometry;
    const Int16Coder* objectCount = nullptr;
    // 32 bits: type code, class (bits 16-19), z-row (20-23), flat-only (24).
    const Int32Coder* typeWord = nullptr;
    const Int16Coder* detail = nullptr;
    const Int8Coder* styleIndex = nullptr;
    // Heights are a byte: the low 8 bits of a 16-bit field, as the leaves
    // keep them.
    const Int16Coder* height = nullptr;
    const Int16Coder* partCount = nullptr;
    const Int16Coder* ringCount = nullptr;
    // W: a name index takes W - 1 bits (none for W of 0 or 1).
    std::uint8_t nameWidth = 1;
    bool multipleNames = false;
    // Area styles come from a style index (or the cell's selector) instead
    // of a style bit.
    bool styleIndexFlag = false;
    // The family field (5 bits) of every style selector built here.
    std::uint8_t styleFamily = 0;
};

// A thick segment's class in the type word.
inline constexpr std::uint8_t kThickSegmentClass = 5;
// Further names a name list may hold.
inline constexpr std::uint32_t kMaxFurtherNames = 255;

// Style selectors the decoder builds: the family's default style (kind 3,
// index 0, flag 0, level 2) and entry n of the family (kind 2).
std::uint16_t familyDefaultStyle(std::uint8_t family);
std::uint16_t familyEntryStyle(std::uint8_t family, std::uint32_t n);
// The index field of a selector (bits 7-12 for kind 2, 7-10 for kind 3,
// bits 2-15 otherwise).
std::uint32_t styleIndexOf(std::uint16_t style);

// The object address: the cell's bit offset in bits 0-26, the object's index
// in its cell in bits 27-31.
constexpr std::uint32_t objectAddress(std::uint32_t cellOffset, std::uint32_t index) {
    return (cellOffset & 0x7FFFFFFu) | (index << 27);
}

// Whether the box meets what the walk looks at: in label mode the render
// context's rectangle test on its x and y extent, else the walk's region
// (everything without one).  Hidden: culling is on and the box is not
// visible.
bool isBoxVisible(const MapDrawParams& params, const ObjectBox& box);
bool isBoxHidden(const MapDrawParams& params, const ObjectBox& box);
// The render context is placing labels.
bool inLabelMode(const MapDrawParams& params);

// A reader at a bit offset of the walk's drawing data.
os::BitReader groupReaderAt(const MapDrawParams& params, std::uint64_t bitOffset);

// One object as the cell walk hands it to the decoder.
struct ObjectRead {
    MapDecodeContext& ctx;
    os::BitReader& bits;
    const GroupCodeSet& codes;
    std::uint32_t cellOffset;
    MapDrawParams& params;
    // The consumer already holds the object's geometry (a cache row).
    bool cacheHit = false;
    // The object's record came from the section cache: its style is known.
    bool recordCached = false;
    // The next object's bit offset is known: the decoder may stop early.
    bool skippable = false;
    // In the hidden-object set: the geometry is passed over.
    bool hidden = false;
    StyleGuard* style = nullptr;
};

// The header fields that steer the geometry.
struct ObjectHeader {
    // The class of the type word (5: thick segment).
    std::uint8_t storedClass = 0;
    std::uint16_t parts = 1;
    // A name or a number.
    bool named = false;
};

// Reads the object header into the object up to its style (the class, the
// kind of the current object record, the name reference, the one-way flag,
// style bit or index, height) and its part count.  False when the decoder
// stops early (an unnamed object in label mode that can be skipped); an
// unnamed object that cannot be skipped is marked hidden instead.
bool readObjectHeader(ObjectRead& read, DecodedObject& object, ObjectHeader& header);

// What the first reading of a cell found, or what its record keeps.
struct CellHeader {
    std::uint32_t count = 0;
    // The record already knew the cell: the header was not read again.
    bool seen = false;
};
CellHeader readCellHeader(MapDecodeContext& ctx, os::BitReader& bits, const GroupCodeSet& codes);
// Moves the reader to an object's recorded offset (forward only).
void moveToObject(os::BitReader& bits, std::uint32_t offset);
// Records where object pos starts when no offset is known for it yet.
void recordObjectOffset(TinsInnerNode& cell, std::uint32_t pos, const os::BitReader& bits);
// After a complete run that was not an area pass, outside standalone
// reading: the union of the object boxes becomes the cell box when every
// one of them is known.
void learnCellBox(const MapDecodeContext& ctx, const TinsInnerNode& cell, std::uint32_t count,
                  ObjectBox& cellBox);

// The geometry of an object whose consumer does not want it: read without
// building, so that the reader ends behind it.
void passOverThickSegment(GeometryCall& call, bool anchor, os::Point3& out);
void passOverPart(GeometryCall& call, std::uint16_t rings, bool outlineOnly, bool anchor, os::Point3& out);

struct ObjectDecoder {
    // Reads one object record.  True when it was read to its end; false
    // when it stopped after the header (the caller moves the reader to the
    // next object's recorded offset).
    template <GroupObjectConsumer C>
    static bool decode(ObjectRead& read, C& consumer);
};

struct CellReader {
    // Reads the objects of the context's current cell; bits stands at the
    // cell's first bit, cellBox is the cell's box in its group (filled once
    // it can be learned).
    template <GroupObjectConsumer C>
    static void readObjects(MapDecodeContext& ctx, os::BitReader& bits, std::uint32_t cellOffset,
                            MapDrawParams& params, const GroupCodeSet& codes, ObjectBox& cellBox,
                            TinsNode& placeholder, C& consumer);
};

struct GroupReader {
    // Reads the cells of the group on top of the walk's path.
    template <GroupObjectConsumer C>
    static void readChildren(MapDecodeContext& ctx, TinsInnerNode& group, MapDrawParams& params,
                             const GroupCodeSet& codes, TinsNode& placeholder, C& consumer);
};

std::uint16_t readRingCount(const GroupCodeSet& codes, os::BitReader& bits);
std::int16_t readIndexDelta(const GroupCodeSet& codes, os::BitReader& bits);

template <GroupObjectConsumer C>
bool ObjectDecoder::decode(ObjectRead& read, C& consumer) {
    MapDecodeContext& ctx = read.ctx;
    const std::uint32_t pos = ctx.pos;
    GeometryCall call{ctx, read.codes.geometry, read.bits, read.params, pos == 0, read.cellOffset};
    // A hidden object is never handed on, not even from its row.
    if constexpr (CachingGroupConsumer<C>)
        if (read.cacheHit && !read.hidden) consumer.fromRow(call, pos);

    DecodedObject& object = consumer.object();
    ObjectHeader header;
    if (!readObjectHeader(read, object, header)) return false;
    if (!read.recordCached) {
        if (ctx.object != nullptr) ctx.object->style = object.style;
        if constexpr (C::kind == GroupConsumerKind::Draw || C::kind == GroupConsumerKind::Visitor)
            if (read.style != nullptr) read.style->switchTo(object.style);
        if constexpr (CachingGroupConsumer<C>)
            if (C::kind == GroupConsumerKind::Draw && !read.cacheHit && !read.hidden &&
                consumer.probe(
                    DecodedObjectCache::groupObjectKey(read.cellOffset, pos, ctx.mergeRefinements))) {
                read.cacheHit = true;
                consumer.fromRow(call, pos);
            }
    }

    const bool wanted = consumer.wants(object, read.cellOffset, pos);
    const bool passOver = read.cacheHit || read.hidden || !wanted;
    const bool anchor = header.named && !read.hidden && inLabelMode(read.params);
    if (passOver && read.skippable && !anchor) return false;

    ctx.insertAt = ctx.nextEdge = ctx.nextInsertAt = -1;
    ctx.partIndex = 0;
    ctx.vertexTotal = ctx.indexTotal = ctx.vertexBase = 0;
    ctx.pointsRead = 0;
    os::Point3 at;
    bool anchored = false;
    if (header.storedClass == kThickSegmentClass) {
        if (!passOver) {
            consumer.thickSegment(call);
        } else {
            passOverThickSegment(call, anchor, at);
            anchored = anchor;
        }
    } else {
        std::uint16_t rings = 0;
        bool ringsRead = false;
        if (!passOver && header.parts == 1) {
            rings = readRingCount(read.codes, read.bits);
            ringsRead = true;
            if (rings == 1) {
                if (object.geometryClass != 0)
                    consumer.outline(call, 1);
                else
                    consumer.area(call);
                consumer.finish(call, read.cellOffset, pos);
                return true;
            }
        }
        if (object.geometryClass == 1) {
            if (!ringsRead) rings = readRingCount(read.codes, read.bits);
            if (!passOver)
                consumer.outline(call, rings);
            else
                passOverPart(call, rings, true, false, at);
        } else {
            std::int16_t insertAt = -1;
            for (std::uint32_t i = 0; i < header.parts; ++i) {
                ctx.partIndex = i;
                ctx.insertAt = insertAt;
                if (i != 0 || !ringsRead) rings = readRingCount(read.codes, read.bits);
                ctx.nextEdge = -1;
                insertAt = -1;
                if (i + 1 < header.parts && read.bits.read(1) != 0) {
                    ctx.nextEdge = readIndexDelta(read.codes, read.bits);
                    insertAt = readIndexDelta(read.codes, read.bits);
                }
                ctx.nextInsertAt = insertAt;
                call.absolute = pos == 0 && i == 0;
                if (!passOver) {
                    consumer.refinedPart(call, rings);
                } else {
                    // A single ring of a class that is not an area is an
                    // outline, as when it is decoded: it has no triangles.
                    const bool outline = object.geometryClass != 0 && header.parts == 1 && rings == 1;
                    passOverPart(call, rings, outline, anchor && !anchored && !outline, at);
                    anchored = anchored || (anchor && !outline);
                }
            }
        }
    }
    if constexpr (AnchoringGroupConsumer<C>)
        if (anchored) consumer.anchor(call, at);
    consumer.finish(call, read.cellOffset, pos);
    return true;
}

template <GroupObjectConsumer C>
void CellReader::readObjects(MapDecodeContext& ctx, os::BitReader& bits, std::uint32_t cellOffset,
                             MapDrawParams& params, const GroupCodeSet& codes, ObjectBox& cellBox,
                             TinsNode& placeholder, C& consumer) {
    TinsInnerNode& cell = *ctx.cell;
    const CellHeader head = readCellHeader(ctx, bits, codes);
    MapRenderContextSeam* context = params.ctx;
    // The frame's passes are the draw pass's: every other consumer reads
    // whole cells whatever pass the render context is in.
    const bool drawing = C::kind == GroupConsumerKind::Draw && context != nullptr && !context->labelMode();
    const bool linePass = drawing && context->stage() == 1;
    const bool areaPass = drawing && !linePass;
    bool reposition = head.seen;
    for (std::uint32_t pos = 0; pos < head.count; ++pos) {
        ctx.pos = pos;
        ObjectGuard entered(pos, params.data, params, ctx, placeholder);
        TinsNode& record = entered.object();
        const bool recordCached = !entered.created();
        const bool skippable = head.seen && (pos + 1 == head.count || cell.positions[pos + 1] != 0);
        if (linePass && skippable && recordCached && record.kind == 160) {
            reposition = true;
            continue;
        }
        StyleGuard style(context);
        style.switchTo(record.style);
        bool cacheHit = false;
        if constexpr (CachingGroupConsumer<C>)
            cacheHit =
                consumer.probe(DecodedObjectCache::groupObjectKey(cellOffset, pos, ctx.mergeRefinements));
        const bool hidden = context != nullptr && context->isObjectHidden(objectAddress(cellOffset, pos));
        if (skippable) {
            bool skip =
                (recordCached && isBoxHidden(params, cell.boxes[pos]) && !cell.boxes[pos].isUnknown()) ||
                hidden;
            if constexpr (CachingGroupConsumer<C>)
                if (!skip && recordCached && cacheHit) {
                    GeometryCall call{ctx, codes.geometry, bits, params, pos == 0, cellOffset};
                    consumer.fromRow(call, pos);
                    skip = true;
                }
            if (skip) {
                reposition = true;
                continue;
            }
        }
        if (reposition) {
            moveToObject(bits, cell.positions[pos]);
            reposition = false;
        } else {
            recordObjectOffset(cell, pos, bits);
        }
        ObjectRead read{ctx,      bits,         codes,     cellOffset, params,
                        cacheHit, recordCached, skippable, hidden,     &style};
        if (!ObjectDecoder::decode(read, consumer)) reposition = true;
        // Every area of a cell comes before its lines.
        if (areaPass && record.kind == 162) return;
    }
    if (!areaPass) learnCellBox(ctx, cell, head.count, cellBox);
}

template <GroupObjectConsumer C>
void GroupReader::readChildren(MapDecodeContext& ctx, TinsInnerNode& group, MapDrawParams& params,
                               const GroupCodeSet& codes, TinsNode& placeholder, C& consumer) {
    for (std::uint32_t i = 0; i < group.referenceCount; ++i) {
        CellGuard cell(i, *params.data, params, ctx);
        ObjectBox& box = group.boxes[i];
        // Entering stamped the cell: the cache keeps it though it is not read.
        if (!box.isUnknown() && isBoxHidden(params, box)) continue;
        const std::uint32_t offset = group.positions[i] & 0x7FFFFFFu;
        os::BitReader bits = groupReaderAt(params, offset);
        CellReader::readObjects(ctx, bits, offset, params, codes, box, placeholder, consumer);
    }
}

}  // namespace map
