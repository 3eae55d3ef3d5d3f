/*
 * Reads the parts of a group's cells that its consumers have in common: the cell header, the
 * object headers and the passing over of geometry nobody wants. The fields come from one bit
 * reader in stored order, so a value that is not needed is still decoded to keep the reader in
 * place. The first pass over a cell leaves its object count and offsets in the cell's node, and
 * later passes use them to jump straight to an object. Boxes learned on the way let whole cells be
 * culled. Data that cannot be right ends in throwTinsDataError.
 */
#include "map/decode/ObjectDecoder.h"

#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

// Guards each use of a code table: a table the data needs but did not bring is an error in the
// data, not a null access.
template <class Coder>
const Coder& present(const Coder* code) {
    if (code == nullptr || !code->isLoaded()) throwTinsDataError();
    return *code;
}

bool readFlag(os::BitReader& bits) { return bits.read(1) != 0; }

// A name index of W - 1 bits.
std::uint32_t nameBits(const GroupCodeSet& codes) {
    // One read yields at most 32 bits, so W may be 33 at most. A W of 0 or 1 gives an index of no
    // bits.
    if (codes.nameWidth > 33) throwTinsDataError();
    return codes.nameWidth > 1 ? codes.nameWidth - 1u : 0u;
}

bool isHeightOneType(std::uint16_t type) { return type == 19 || (type >= 108 && type <= 111); }

}  // namespace

// Family 3 gives 3 + (3 << 2) + (2 << 11) = 4111.
std::uint16_t familyDefaultStyle(std::uint8_t family) {
    // Kind 3: family in bits 2-6, index 0 (bits 7-10), level 2 (bits 11-13),
    // flag 0 (bit 14).
    return static_cast<std::uint16_t>(3u | (family & 31u) << 2 | 2u << 11);
}

// Kind 2, with the index in bits 7-12. Larger values of n wrap at 64; family 3 with n = 1 gives 2
// + 12 + 128 = 142, from which styleIndexOf gets 1 back.
std::uint16_t familyEntryStyle(std::uint8_t family, std::uint32_t n) {
    return static_cast<std::uint16_t>(2u | (family & 31u) << 2 | (n & 63u) << 7);
}

std::uint32_t styleIndexOf(std::uint16_t style) {
    switch (style & 3u) {
    case 2:
        return (style >> 7) & 63u;
    case 3:
        return (style >> 7) & 15u;
    default:
        return style >> 2;
    }
}

bool inLabelMode(const MapDrawParams& params) { return params.ctx != nullptr && params.ctx->labelMode(); }

// In label mode the context's view decides and the frustum is not looked at. Otherwise no frustum
// means everything is visible, and a box partly inside counts as visible.
bool isBoxVisible(const MapDrawParams& params, const ObjectBox& box) {
    if (inLabelMode(params)) return params.ctx->isRectVisible(os::Rect(box.x0, box.y0, box.x1, box.y1));
    return params.frustum == nullptr || params.frustum->testBox(box) != MapRegion::kOutside;
}

bool isBoxHidden(const MapDrawParams& params, const ObjectBox& box) {
    return params.visibilityMode != MapDrawParams::kNoCulling && !isBoxVisible(params, box);
}

os::BitReader groupReaderAt(const MapDrawParams& params, std::uint64_t bitOffset) {
    if (params.data == nullptr || params.data->mainStream() == nullptr) throwTinsDataError();
    // The reader takes a 32-bit byte offset and a bit within the byte, so bit 37 becomes byte 4,
    // bit 5. A larger offset would be cut off by the cast.
    if (bitOffset / 8 > UINT32_MAX) throwTinsDataError();
    return os::BitReader::BitReaderAt(*params.data->mainStream(), static_cast<std::uint32_t>(bitOffset / 8),
                                      static_cast<std::uint32_t>(bitOffset % 8));
}

std::uint16_t readRingCount(const GroupCodeSet& codes, os::BitReader& bits) {
    return static_cast<std::uint16_t>(present(codes.ringCount).decode(bits));
}

std::int16_t readIndexDelta(const GroupCodeSet& codes, os::BitReader& bits) {
    return readValue(codes.geometry.indexDelta, bits);
}

// Returns false only for an unnamed object in label mode that the caller may skip; the reader then
// stands in the middle of the header. If it may not be skipped, it is marked hidden and read to
// the end.
bool readObjectHeader(ObjectRead& read, DecodedObject& object, ObjectHeader& header) {
    os::BitReader& bits = read.bits;
    const GroupCodeSet& codes = read.codes;
    // Bits 0-15 hold the type, 16-19 the class, 20-23 zRow and bit 24 flatOnly: 0x0125001E is type
    // 30, class 5, zRow 2, flat.
    const auto type = static_cast<std::uint32_t>(present(codes.typeWord).decode(bits));
    header.storedClass = static_cast<std::uint8_t>((type >> 16) & 15u);
    object.typeCode = static_cast<std::uint16_t>(type);
    object.geometryClass = header.storedClass;
    object.zRow = static_cast<std::uint8_t>((type >> 20) & 15u);
    object.flatOnly = (type >> 24 & 1u) != 0;
    object.numberFlag = false;
    object.nameIndex = -1;
    object.nameListPosition = 0;
    object.oneWay = false;
    object.outline = false;

    const bool thick = header.storedClass == kThickSegmentClass;
    if (!thick) {
        object.detail = static_cast<std::uint16_t>(present(codes.detail).decode(bits));
    } else {
        // From here on a thick segment passes for an area; only header.storedClass still tells it
        // apart.
        object.geometryClass = 0;
        object.detail = 5;
        if (readFlag(bits)) {
            object.numberFlag = true;
            object.nameIndex = static_cast<std::int32_t>(bits.read(6));
        }
    }
    if (read.ctx.object != nullptr) read.ctx.object->kind = object.geometryClass != 0 ? 162 : 160;

    // A number and a name share nameIndex, so a numbered object has no name flag in the data.
    if (!object.numberFlag && readFlag(bits)) {
        const std::uint32_t width = nameBits(codes);
        object.nameIndex = static_cast<std::int32_t>(bits.read(width));
        if (codes.multipleNames && readFlag(bits)) {
            // Only the place of the further names is kept. They are skipped here, each followed by
            // a flag that tells whether another comes, and the limit ends the loop on damaged
            // data.
            object.nameListPosition = bitPosition(bits);
            std::uint32_t further = 0;
            do {
                if (++further > kMaxFurtherNames) throwTinsDataError();
                bits.skip(width);
            } while (readFlag(bits));
        }
    }
    header.named = object.numberFlag || object.nameIndex != -1;

    if (!header.named && inLabelMode(read.params)) {
        if (read.skippable) return false;
        read.hidden = true;
    }
    object.consumerTag = read.params.consumerTag;
    object.height = 0;

    const std::uint8_t family = codes.styleFamily;
    const std::uint16_t cellStyle = read.ctx.cell != nullptr ? read.ctx.cell->style : 0;
    std::uint16_t style;
    if (object.geometryClass != 0) {
        object.oneWay = readFlag(bits);
        style = familyDefaultStyle(family);
    } else if (codes.styleIndexFlag) {
        std::uint32_t index;
        // A style set for the cell replaces the object's own index, which is then not in the bits.
        if ((cellStyle & 3u) != 0)
            index = styleIndexOf(cellStyle);
        else
            index = present(codes.styleIndex).decode(bits);
        // Indices count from 99: 99 gives entry 0 and 100 gives entry 1.
        style = familyEntryStyle(family, static_cast<std::uint16_t>(index - 99u));
    } else if (read.ctx.cell != nullptr && read.ctx.cell->styleBits != 0) {
        style = readFlag(bits) ? familyDefaultStyle(family) : familyEntryStyle(family, 1);
    } else {
        style = familyEntryStyle(family, 1);
    }

    if (object.geometryClass == 0) {
        const MapRenderContextSeam* context = read.params.ctx;
        const bool drawState = context != nullptr && context->hasDrawState();
        const std::uint32_t flags = drawState ? context->drawStateFlags() : 0;
        const bool hasHeight = readFlag(bits);
        // With both flags set in label mode the height is read only to move on, so the object
        // stays flat.
        if (inLabelMode(read.params) && drawState && (flags & 0x22u) == 0x22u) {
            if (hasHeight) (void)present(codes.height).decode(bits);
        } else if (hasHeight) {
            const auto byte = static_cast<std::uint8_t>(present(codes.height).decode(bits));
            // Without flag 0x20 the draw state flattens a stored height to 1.
            object.height = !drawState || (flags & 0x20u) != 0 ? byte : 1;
        } else if (isHeightOneType(object.typeCode)) {
            object.height = 1;
        }
        // Raised areas take the default style, whichever was chosen above.
        if (object.height != 0) style = familyDefaultStyle(family);
    }
    object.style = style;
    header.parts = thick ? 1 : static_cast<std::uint16_t>(present(codes.partCount).decode(bits));
    return true;
}

CellHeader readCellHeader(MapDecodeContext& ctx, os::BitReader& bits, const GroupCodeSet& codes) {
    TinsInnerNode& cell = *ctx.cell;
    // A count already in the node means the header was read before. The reader is not moved then,
    // so the caller has to go by the recorded offsets. An empty cell keeps 0 and is read again
    // each time.
    if (cell.childCount != 0) return {cell.childCount, true};
    const auto count = static_cast<std::uint16_t>(present(codes.objectCount).decode(bits));
    // The index of an object in its address has five bits.
    if (count > TinsInnerNode::kMaxObjects) throwTinsDataError();
    const std::uint8_t styleBits = codes.styleIndexFlag ? 0 : static_cast<std::uint8_t>(bits.read(1));
    cell.childCount = static_cast<std::uint8_t>(count);
    cell.styleBits = styleBits;
    return {count, false};
}

void moveToObject(os::BitReader& bits, std::uint32_t offset) {
    // Only objects whose offsets were recorded are reached this way.
    if (offset == 0 || offset < bitPosition(bits)) throwTinsDataError();
    bits = os::BitReader::BitReaderAt(*bits.stream, offset / 8, offset % 8);
}

void recordObjectOffset(TinsInnerNode& cell, std::uint32_t pos, const os::BitReader& bits) {
    // The first recording stays. As 0 means unrecorded, an object at bit 0 cannot be stored.
    if (cell.positions[pos] != 0) return;
    const std::uint64_t at = bitPosition(bits);
    if (at == 0 || at > UINT32_MAX) throwTinsDataError();
    cell.positions[pos] = static_cast<std::uint32_t>(at);
}

void learnCellBox(const MapDecodeContext& ctx, const TinsInnerNode& cell, std::uint32_t count,
                  ObjectBox& cellBox) {
    if (!cellBox.isUnknown() || ctx.standalone || count == 0) return;
    ObjectBox all;
    for (std::uint32_t i = 0; i < count; ++i) {
        // One unknown box leaves the cell's box unknown too: a box too small would cull objects
        // that are in view.
        if (cell.boxes[i].isUnknown()) return;
        uniteBoxes(all, cell.boxes[i]);
    }
    cellBox = all;
}

void passOverThickSegment(GeometryCall& call, bool anchor, os::Point3& out) {
    out = thickSegmentAnchor(call.ctx, call.coders, call.bits, call.absolute, anchor);
}

void passOverPart(GeometryCall& call, std::uint16_t rings, bool outlineOnly, bool anchor, os::Point3& out) {
    MeasureRequest request;
    request.rings = rings;
    request.absolute = call.absolute;
    request.measure = anchor;
    request.outlineOnly = outlineOnly;
    os::Point3 at;
    measurePart(call.ctx, call.coders, call.bits, request, at);
    // The caller's point is left alone unless an anchor was asked for.
    if (anchor) out = at;
}

}  // namespace map
