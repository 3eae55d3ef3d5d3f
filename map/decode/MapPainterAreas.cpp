// The areas and meshes of the drawing data: triangulated areas and 3D meshes
// (leaf kind 160), flat areas kept decoded in the object cache between
// frames (kind 164) and plain polygons filled with the background (kind
// 163).  Meshes go to the draw state's mesh store, flat areas are filled
// through their ring lists, raised areas are deferred to the end of the walk.
#include <algorithm>
#include <array>
#include <iterator>
#include <new>

#include "base/system/IntMath.h"
#include "map/decode/LeafWalk.h"
#include "map/decode/MapPainter.h"
#include "map/decode/MapSearchFilter.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

using namespace leafwalk;

namespace {

// Area record flags.
constexpr std::uint16_t kNoTriangles = 0x2;
// The blocks these flags announce follow the triangles in the order normals, texture coordinates,
// colours. Each one present must be read or skipped, or the name record after them is read from
// the wrong bit.
constexpr std::uint16_t kHasNormals = 0x8;
constexpr std::uint16_t kHasTexCoords = 0x10;
constexpr std::uint16_t kHasColours = 0x20;
// The cached path of kind 164 returns without drawing when any of these is set, as its rows have
// no room for per-vertex arrays.
constexpr std::uint16_t kAttributeFlags = kHasNormals | kHasTexCoords | kHasColours;

// Draw state flags.
constexpr std::uint32_t kDrawsFlat = 0x02;
constexpr std::uint32_t kDrawsHeights = 0x20;
// Either this flag or kDrawsFlat admits flat-only areas, but kDrawsFlat alone decides whether
// raised areas lose their height.
constexpr std::uint32_t kFlatAreas = 0x40;

// One of these bits in an identify request is enough to have all points of an area read instead of
// its first point and box. The 0x1000 that listObjects sends is among them.
constexpr std::uint32_t kIdentifyGeometry = 0x1180;
// Meshes wider or taller than this get texture coordinates scaled down.
constexpr std::int64_t kTooBigExtent = std::int64_t{1} << 26;

struct AreaType {
    std::uint16_t code = 0;
    std::uint8_t areaClass = 0;
    bool flatOnly = false;
};

// Splits the type word: bits 0 to 15 are the code, 16 to 19 the class, bit 24 marks flat-only.
// 0x01020404 gives code 1028, class 2 and flatOnly true. Other bits are ignored.
AreaType areaTypeOf(std::uint32_t word) {
    return {static_cast<std::uint16_t>(word & 0xFFFF), static_cast<std::uint8_t>((word >> 16) & 0xF),
            (word & (1u << 24)) != 0};
}

// Types that get a height step without storing one.
bool raisedByDefault(std::uint16_t code) { return code == 19 || (code >= 108 && code <= 111); }
// Types whose label sits at their label point rather than over their area.
bool labelledAtPoint(std::uint16_t code) { return code == 6 || raisedByDefault(code); }
// Anchor-only areas: they carry a label point, never a fill.
bool anchorOnly(std::uint16_t code) { return code == 74 || code == 75; }

// The codes 1027 and 1031 lie between the landmark ranges and do not count. Landmarks are left out
// of identifying and of result lists, and are neither culled nor moved to the leaf's origin unless
// walls or texture coordinates are generated for them.
bool isLandmark(const AreaType& type) {
    const std::uint16_t c = type.code;
    return type.areaClass == 2 &&
           (c == 1025 || c == 1026 || (c >= 1028 && c <= 1030) || (c >= 1032 && c <= 1035));
}
// Landmarks placed on the globe by their own coordinates.
bool isGlobeLandmark(const AreaType& type) {
    return type.areaClass == 2 && type.code >= 1028 && type.code <= 1030;
}

// The flags mean something only when the result is true. They are written in either case, 0 for a
// null context, so the caller's variable is never left unset.
bool drawState(const MapRenderContextSeam* ctx, std::uint32_t& flags) {
    flags = ctx ? ctx->drawStateFlags() : 0;
    return ctx && ctx->hasDrawState();
}

// A flat-only area is drawn only while the draw state draws flat.
bool flatOnlyAllowed(const MapRenderContextSeam* ctx) {
    std::uint32_t flags = 0;
    return drawState(ctx, flags) && (flags & (kDrawsFlat | kFlatAreas)) != 0;
}

// Raised areas keep their height only while the draw state draws in 3D.
bool drawsIn3D(const MapRenderContextSeam* ctx) {
    std::uint32_t flags = 0;
    return drawState(ctx, flags) && (flags & kDrawsFlat) == 0;
}

// Adds the name's anchor, scaled by the level shift, to the first vertex: x 1000 with anchor 3 and
// shift 4 gives 1048. The lift goes to z alone. Shifts and sums run on unsigned values so that
// damaged input wraps instead of overflowing a signed integer, and a shift of 32 or more,
// undefined in C++, gives 0.
os::Point3 labelPoint(const os::Point3& first, const MapNameRecord& name, std::uint32_t shift,
                      std::int32_t lift) {
    auto shifted = [shift](std::int32_t v) {
        return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
    };
    auto add = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    };
    return {add(first.x, shifted(name.anchor.x)), add(first.y, shifted(name.anchor.y)),
            add(add(first.z, shifted(name.anchor.z)), lift)};
}

// Reads the colour indices and drops them, only to bring the reader to the name record behind
// them.
void skipColours(os::BitReader& bits, const LeafDecodeScope& scope, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) scope.schema.colourTable().readIndex(bits);
}

// The area drawing of flat areas: visible bounds are filled through their
// ring list in the row's draw-order key.
void drawDecodedArea(MapDrawParams& params, const os::Rect& bounds, std::uint16_t code,
                     const os::Point* points, std::uint32_t count, const std::uint16_t* rings,
                     PackedStyle16 key) {
    MapRenderContextSeam* ctx = params.ctx;
    if (!ctx || !ctx->isRectVisible(bounds)) return;
    // The key is in force only for the fill below; the scope's destructor puts the previous one
    // back.
    MapPainter::StyleScope style(ctx, key);
    ctx->fillMesh(code, points, count, nullptr, 0, rings);
}

// The lists of a cached area row's index block (its byte length, then the
// entries): a raised row keeps 3T and its triangles before the ring list.
struct AreaLists {
    const std::uint16_t* rings = nullptr;
    const std::uint16_t* triangles = nullptr;
};

// Finds the lists inside a row's block. A raised row with two triangles and one ring of four
// points holds 18 bytes, thus 9 entries: 6, six indices, 4, 0. The rings then start at entry 7. A
// flat row has its rings at entry 0. Both pointers are null when there is no block or its lengths
// do not fit.
AreaLists listsOf(const CachedLeaf& row) {
    AreaLists lists;
    if (!row.indexBlock) return lists;
    const std::uint32_t entries = row.indexBlock[0] / 2u;
    const std::uint16_t* data = row.indexBlock + 1;
    std::uint32_t at = 0;
    if (row.height != 0 && entries > 0) {
        const std::uint32_t three = data[0];
        // At least one entry must remain behind the triangles for the ring list.
        if (1u + three >= entries) return lists;
        // Points at the count word 3T, not at the first index, which is the entry after it.
        lists.triangles = data;
        at = 1 + three;
    }
    // The ring list must end inside the block.
    if (std::find(data + at, data + entries, std::uint16_t{0}) == data + entries) return {};
    lists.rings = data + at;
    return lists;
}

// The area pass's part of a flat area: anchor-only types are never filled;
// a raised area with a row is deferred while the draw state draws in 3D.
void fillCachedArea(MapPainter& painter, MapDrawParams& params, const CachedLeaf& row,
                    const std::uint16_t* rings) {
    if (anchorOnly(row.typeCode)) return;
    MapRenderContextSeam* ctx = params.ctx;
    // Tested before the row is deferred, so the run after the walk gets only rows whose bounds are
    // visible.
    if (!ctx->isRectVisible(row.bounds)) return;
    if (row.height != 0 && drawsIn3D(ctx)) {
        // Only the row number is kept, and the row is drawn after the walk. A push that fails
        // throws, so the area is not lost silently.
        if (!painter.deferredRows().pushBack(static_cast<std::uint32_t>(row.row))) throw std::bad_alloc();
        return;
    }
    // The key comes from the row because drawCachedArea arrives here without the leaf's key.
    drawDecodedArea(params, row.bounds, row.typeCode, row.points, row.pointCount, rings,
                    PackedStyle16(row.drawOrder));
}

// Kind 164 in a frame's walk: decoded once into a row of the object cache,
// drawn from it in later frames.
void drawCachedAreaLeaf(MapPainter& painter, MapDrawParams& params, os::BitReader& bits, PackedStyle16 key) {
    MapRenderContextSeam* ctx = params.ctx;
    const bool labels = ctx->labelMode();
    // Areas are filled in stage 2 alone, while the label pass is let through in any stage.
    if (!labels && ctx->stage() != 2) return;
    TinsDataBlock& data = *params.data;
    const LeafDecodeScope scope = scopeOf(params);
    const MapPainter::LeafPlace& leaf = painter.leaf();
    DecodedObjectCache& cache = painter.cache();
    // Taken before the first field is read. The distance from here to the end of the lists is
    // stored in bits as geometryLength, and a later label pass skips that far to reach the name
    // record: a start at bit 800 and an end at 1250 store 450.
    const std::uint64_t recordStart = bitPositionOf(bits);

    CachedLeaf row;
    os::Point3 first;
    if (!cache.find(leaf.offset, row)) {
        const AreaType type = areaTypeOf(static_cast<std::uint32_t>(scope.schema.typeCode().decode(bits)));
        const auto flags = static_cast<std::uint16_t>(scope.schema.objectFlags().decode(bits));
        // Only class 0 without per-vertex arrays goes on. The test stands before addRow, so a
        // refused record leaves no row behind.
        if (type.areaClass != 0 || (flags & kAttributeFlags) != 0) return;
        // A stored height replaces the default step, even for the types that are raised by
        // default.
        std::uint8_t height = raisedByDefault(type.code) ? 1 : 0;
        if (bits.read(1)) height = scope.schema.readHeight(bits);
        const auto n = static_cast<std::uint16_t>(scope.schema.vertexCount().decode(bits));
        const bool onlyAnchor = anchorOnly(type.code);
        // An anchor-only area keeps one point however many the record has, and none when it has
        // none.
        const std::uint32_t stored = onlyAnchor ? std::min<std::uint32_t>(n, 1) : n;
        os::Point* out = nullptr;
        // The label pass adds no rows. When no row is made, out stays null and the points go to
        // the data's point buffer instead.
        const bool newRow = !labels && cache.addRow(leaf.offset, stored, out);
        if (!out) out = pointBuffer(painter, data, stored);
        os::Rect bounds;
        const bool flat = (flags & kNoTriangles) != 0;
        if (flat) height = 0;
        // What a damaged record leaves of a new row goes back.
        struct RowGuard {
            DecodedObjectCache& cache;
            // True while the new row is incomplete. It must be cleared as soon as the row is
            // finished or already dropped; otherwise the destructor would drop a good row, or the
            // one before it.
            bool armed;
            ~RowGuard() {
                if (armed) cache.dropLastRow();
            }
        } guard{cache, newRow};
        if (onlyAnchor) {
            ObjectBox box;
            // The reader gets the full count although one point is kept, because the index count
            // follows the last vertex in the record.
            LeafDecoders::readAnchor3D(first, bits, n, scope, leaf.origin, &box);
            if (stored) out[0] = first.xy();
            if (n) bounds = os::Rect(box.x0, box.y0, box.x1, box.y1);
        } else {
            LeafDecoders::readLine3D(first, bits, out, n, scope, leaf.origin, bounds);
        }
        // The ring list, and for raised areas the triangles before it.
        os::Vector<std::uint16_t>& scratch = painter.indexArray();
        std::uint32_t threeT = 0;
        std::uint32_t listEntries = 0;
        if (flat) {
            // Without triangles the outline is a single ring: five points give the list 5, 0,
            // where 0 ends the list.
            if (!scratch.resize(2)) throw std::bad_alloc();
            scratch[0] = static_cast<std::uint16_t>(n);
            scratch[1] = 0;
            listEntries = 2;
        } else {
            threeT = 3u * static_cast<std::uint16_t>(scope.schema.indexCount().decode(bits));
            if (onlyAnchor) {
                // Only moves the reader on. listEntries stays 0, so an anchor-only row gets no
                // index block.
                TriangleIndices::skipFans(bits, scope, threeT);
            } else {
                const std::uint32_t ringRoom = std::uint32_t{n} + 1;
                // A raised area needs its triangles again when it is drawn after the walk, so one
                // word for 3T and the indices go before the rings. A flat one keeps the rings
                // alone.
                const std::uint32_t lead = height != 0 ? 1 + threeT : 0;
                if (!scratch.resize(lead + ringRoom)) throw std::bad_alloc();
                std::uint16_t* lists = scratch.data();
                if (height != 0) lists[0] = static_cast<std::uint16_t>(threeT);
                // With n = 4 and two triangles, 3T is 6, lead is 7 and the array has 12 entries.
                // One ring makes the result 1, so 7 + 1 + 1 = 9 entries are kept, the last being
                // the closing 0.
                const std::uint32_t rings =
                    TriangleIndices::readRings(bits, scope, lists + lead, ringRoom,
                                               height != 0 ? lists + 1 : nullptr, threeT, 0);
                listEntries = lead + rings + 1;
            }
        }
        const auto geometryLength = static_cast<std::uint32_t>(bitPositionOf(bits) - recordStart);
        // Describes the area from the buffers just filled, with kNoRow as its number. This stands
        // when no cache row was made or its block was refused.
        row = CachedLeaf{};
        row.row = DecodedObjectCache::kNoRow;
        row.points = out;
        row.pointCount = stored;
        row.typeCode = type.code;
        row.flag = type.flatOnly;
        row.geometryLength = geometryLength;
        row.bounds = bounds;
        row.height = height;
        row.drawOrder = key.value();
        if (newRow) {
            cache.fillRow(type.code, 0, type.flatOnly, false, geometryLength, bounds, -1, height,
                          key.value());
            // The row added above is still the last one, since nothing else adds rows in between.
            const std::int32_t at = static_cast<std::int32_t>(cache.rowCount() - 1);
            std::uint16_t* block = listEntries ? cache.allocBlock(at, listEntries * 2) : nullptr;
            if (listEntries && !block) {
                // A row without its lists is of no use: the area is drawn
                // from the map's point buffer and the painter's array this
                // time.
                os::Point* buffer = pointBuffer(painter, data, stored);
                // The points lie in the row, so they are copied out before the row is dropped.
                std::copy_n(out, stored, buffer);
                row.points = buffer;
                cache.dropLastRow();
                guard.armed = false;
            } else {
                std::copy_n(scratch.data(), listEntries, block);
                guard.armed = false;
                // Looked up again so that row carries the real row number and points at the
                // cache's own arrays, no longer at the scratch array.
                if (!cache.find(leaf.offset, row)) return;
            }
        }
        if (row.row == DecodedObjectCache::kNoRow && listEntries) {
            // The painter's array in the block's layout: a length word first.
            if (!scratch.resize(listEntries + 1)) throw std::bad_alloc();
            // Source and target overlap in all but one entry, so the copy must run from the end; a
            // forward copy would spread the first entry over the whole list. The list 5, 0 becomes
            // 4, 5, 0 once the byte length is in front, which is the layout listsOf expects.
            std::copy_backward(scratch.data(), scratch.data() + listEntries,
                               scratch.data() + listEntries + 1);
            scratch[0] = static_cast<std::uint16_t>(listEntries * 2);
            row.indexBlock = scratch.data();
        }
    } else {
        // Rows keep their points without a height, so z starts at 0 here.
        if (row.pointCount > 0) first = os::Point3{row.points[0].x, row.points[0].y, 0};
        // Brings the reader to the name record, as if the geometry had been decoded.
        bits.skip(row.geometryLength);
    }

    // Tested only after the row was made, so a flat-only area is cached even in a frame that does
    // not draw it.
    if (row.flag && !flatOnlyAllowed(ctx)) return;
    // The bounds are handed over before the region test, so a leaf that lies outside has passed
    // them on as well.
    learnBox(leaf, row.bounds);
    if (outsideRegion(params, row.bounds)) return;
    const AreaLists lists = listsOf(row);

    if (labels) {
        MapNameRecord name;
        LeafDecoders::readNameRecord(bits, scope, name, false, 0);
        if (name.nameId == -1 || !data.textSource()) return;
        const bool hasRow = row.row != DecodedObjectCache::kNoRow;
        // The label rises with its area. An area without a row is filled flat, so its label stays
        // down too; with a row, height 3 and a unit of 100 lift it by 300.
        const std::int32_t lift = hasRow && drawsIn3D(ctx) ? row.height * params.heightUnit : 0;
        const os::Point3 at = labelPoint(first, name, params.shift, lift);
        // The label's own point decides, since the area's bounds can reach into the region while
        // the label lies outside.
        if (!MapPainter::isPointInRegion(params, at.xy())) return;
        os::String& text = painter.textBuffer();
        nameText(params, name.nameId, text);
        if (text.isEmpty()) return;
        if (labelledAtPoint(row.typeCode))
            ctx->queueAreaLabelAt(at, text, row.typeCode);
        else
            ctx->queueAreaLabel(row.typeCode, text, name.nameId, row.points, row.pointCount, false);
        return;
    }
    // The points and lists now lie in buffers that the next leaf reuses, so they must be drawn
    // before this returns and cannot wait for the end of the walk.
    if (row.row == DecodedObjectCache::kNoRow) {
        // Without a row nothing is deferred: it is filled now, flat.
        if (anchorOnly(row.typeCode)) return;
        drawDecodedArea(params, row.bounds, row.typeCode, row.points, row.pointCount, lists.rings, key);
        return;
    }
    fillCachedArea(painter, params, row, lists.rings);
}

// Gives the mesh store's arrays back unless the mesh was finished.
struct MeshArrays {
    os::Point3* vertices = nullptr;
    std::uint16_t* indices = nullptr;
};

// Serves drawing, labels, identifying, searching and sinks from one pass over the record. The
// fields come in a fixed order: type, flags, height, vertices, triangles, normals, texture
// coordinates, colours, name. A step whose values nobody wants must still consume its bits, or all
// later fields are misread.
void drawMeshLeaf(MapPainter& painter, std::uint8_t kind, MapDrawParams& params, os::BitReader& bits,
                  PackedStyle16 key) {
    MapRenderContextSeam* ctx = params.ctx;
    const bool labels = ctx && ctx->labelMode();
    if (ctx && !labels && ctx->stage() != 2) return;
    if (params.filter && !params.filter->hasKind(2)) return;
    TinsDataBlock& data = *params.data;
    LeafDecodeScope scope = scopeOf(params);
    const MapPainter::LeafPlace& leaf = painter.leaf();
    // True only for a frame's area pass without a caller. It decides between vertices written
    // straight into the mesh store and points read into the painter's buffers.
    const bool drawNow = ctx && !labels && !servesCaller(params);

    const AreaType type = areaTypeOf(static_cast<std::uint32_t>(scope.schema.typeCode().decode(bits)));
    std::uint32_t stateFlags = 0;
    const bool hasState = drawState(ctx, stateFlags);
    if (type.flatOnly) {
        // With a draw state its flags decide. Without one, a frame's walk skips the area, while
        // callers and walks without a context still get it.
        if (hasState ? (stateFlags & (kDrawsFlat | kFlatAreas)) == 0 : ctx && !servesCaller(params)) return;
    }
    const auto flags = static_cast<std::uint16_t>(scope.schema.objectFlags().decode(bits));
    if ((isLandmark(type) || type.areaClass == 4) && (params.identifyTarget || params.results)) return;
    if (params.filter && !params.filter->containsType(2, type.code)) return;

    std::uint8_t height = 0;
    // Other classes store no height bit at all, so nothing may be read for them here.
    if (type.areaClass == 0) {
        const bool present = bits.read(1) != 0;
        // In the label pass of a state with both flags the stored height is read past and stays 0,
        // so these labels are not lifted.
        if (labels && hasState &&
            (stateFlags & (kDrawsFlat | kDrawsHeights)) == (kDrawsFlat | kDrawsHeights)) {
            if (present) scope.schema.heightField().readRaw(bits);
        } else if (!present) {
            height = raisedByDefault(type.code) ? 1 : 0;
        } else if (!hasState || (stateFlags & kDrawsHeights)) {
            height = scope.schema.readHeight(bits);
        } else {
            // The state draws no heights, so the stored value is only passed over and 1 stands in
            // to keep the area marked as raised.
            scope.schema.heightField().readRaw(bits);
            height = 1;
        }
    }
    // An area without triangles is drawn flat.
    if (flags & kNoTriangles) height = 0;
    const auto n = static_cast<std::uint16_t>(scope.schema.vertexCount().decode(bits));

    MeshTypeRecord meshType;
    meshType.code = type.code;
    meshType.flags = flags;
    meshType.objectClass = type.areaClass;
    meshType.height = height;
    meshType.language = params.language;
    meshType.key = key;
    // From here on a plain return or an exception is enough to give an unfinished mesh back,
    // because the draft's destructor aborts it.
    MapPainter::MeshDraft draft(ctx);
    const std::int32_t lift = height * params.heightUnit;

    TinsBox ownBox = kEmptyTinsBox;
    // A reference into the parent's table, so bounds found below remain there for later visits. A
    // root leaf has no entry and uses a local box.
    TinsBox& box = leaf.box ? *leaf.box : ownBox;
    os::Point3 first;
    os::Point3* vertices = nullptr;
    os::Point* points = nullptr;
    os::Rect bounds;
    bool generateTexCoords = false;
    bool generateWalls = false;
    bool tooBig = false;
    std::int32_t extent = 0;
    std::uint32_t storeFlags = 0;
    if (drawNow) {
        if (type.areaClass == 4 && !(flags & kHasColours)) {
            MapMeshStore* store = ctx->meshStore();
            if (store) meshType.code = store->textureHandle(data, type.code);
        }
        if (!draft.begin(meshType)) return;
        vertices = draft.vertices(n);
        if (!vertices) return;
        // Can be read only after begin has succeeded, as the draft returns a null store before
        // that.
        storeFlags = draft.store()->flags();
        os::Point3 origin = leaf.origin;
        if (isGlobeLandmark(type)) {
            origin = os::Point3{0, 0, 0};
            // Globe landmarks count from zero, and their shift is reduced by the globe's: 10 and 4
            // give 6. A difference below 0 or above 32 becomes 0, so 3 and 4 give 0.
            const std::int32_t s = static_cast<std::int32_t>(params.shift) - ctx->globeShift();
            scope.shift = s < 0 || s > 32 ? 0 : static_cast<std::uint32_t>(s);
        }
        LeafDecoders::readVertices(first, bits, vertices, n, scope, origin);
        // The changed shift was meant for the vertices only; the rest of the record is decoded
        // with the level's own.
        scope.shift = params.shift;
        if (type.areaClass == 4 && MapPainter::hasModelSection(data)) ctx->objectFilterRecord(leaf.offset);
        // Coordinates are made up only when the store asks for them and the record brings none.
        const bool wantsTexCoords = (storeFlags & MapMeshStore::kTexCoords) && !(flags & kHasTexCoords);
        // The wall style is the upper byte of both flag words. Walls are generated when the store
        // asks for them and the record's own byte does not already say so.
        generateWalls = (storeFlags >> 8) == MapMeshStore::kGeneratedWalls &&
                        (flags >> 8) != MapMeshStore::kGeneratedWalls;
        bool culled = false;
        if (wantsTexCoords || generateWalls) {
            // The lift is passed so that the box used for culling reaches up to the raised top.
            // With walls, no oversize mark is asked for, so their texture coordinates are not
            // scaled down.
            culled = painter.placeMesh(origin, vertices, vertices + n, params, box, lift,
                                       generateWalls ? nullptr : &tooBig, &extent);
            generateTexCoords = wantsTexCoords && (!generateWalls || draft.store()->texturesWalls(meshType));
        } else if (!isLandmark(type)) {
            culled = painter.placeMesh(origin, vertices, vertices + n, params, box, 0, nullptr, &extent);
        }
        if (culled) return;
        if (generateTexCoords) {
            std::int32_t* coords = draft.texCoords(n);
            if (!coords) return;
            // Chooses the shift that brings the extent below 2^26. An extent of 100,000,000 gives
            // 1 after the shift by 26, which has one bit, so the coordinates are halved to a span
            // of 50,000,000.
            const std::uint32_t down =
                tooBig ? std::min<std::uint32_t>(os::bitLength(static_cast<std::uint32_t>(extent) >> 26), 31)
                       : 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                coords[2 * i] = vertices[i].x >> down;
                coords[2 * i + 1] = vertices[i].y >> down;
            }
        }
    } else {
        // A sink, a filter and some identify requests need the whole outline. For everything else
        // the first vertex and the box are enough and no point buffer is filled.
        const bool needPoints = params.sink || params.filter ||
                                (params.identifyTarget && (params.identifyFlags & kIdentifyGeometry));
        if (needPoints) {
            points = pointBuffer(painter, data, n);
            LeafDecoders::readLine3D(first, bits, points, n, scope, leaf.origin, bounds);
            // INT32_MAX marks a box that is not yet known. A known one is kept, and an empty
            // outline leaves the mark in place.
            if (box[0] == INT32_MAX && !bounds.isNull()) box = boxOf(bounds);
        } else {
            ObjectBox box3;
            // The box is gathered only while the parent's entry is still unknown, which spares the
            // work on later visits.
            const bool learn = box[0] == INT32_MAX;
            LeafDecoders::readAnchor3D(first, bits, n, scope, leaf.origin, learn ? &box3 : nullptr);
            if (learn && n) box = {box3.x0, box3.y0, box3.z0, box3.x1, box3.y1, box3.z1};
        }
        // Entries 0 and 1 are the lower x and y, 3 and 4 the upper ones. A known box takes the
        // place of the bounds just read.
        if (box[0] != INT32_MAX) bounds = os::Rect(box[0], box[1], box[3], box[4]);
        if (params.visibilityMode != MapDrawParams::kNoCulling &&
            MapPainter::regionTest(params, box) == MapRegion::kOutside)
            return;
    }

    // Triangles.
    std::uint16_t* indices = nullptr;
    std::uint32_t threeT = 0;
    if (!(flags & kNoTriangles)) {
        threeT = 3u * static_cast<std::uint16_t>(scope.schema.indexCount().decode(bits));
        if (drawNow) {
            indices = draft.indices(threeT);
            // A null array is accepted when there are no indices to store, so a mesh with a
            // triangle count of 0 goes on.
            if (!indices && threeT) return;
        } else if (points) {
            // Indices are kept only together with points. Otherwise the pointer stays null and the
            // readers below just move past the triangles.
            os::Vector<std::uint16_t>& scratch = painter.indexArray();
            if (!scratch.resize(threeT)) throw std::bad_alloc();
            indices = scratch.data();
        }
        // Kind 160 stores its triangles as strips, the other kinds as fans; the wrong reader would
        // leave the position off for all that follows.
        if (kind == 160)
            TriangleIndices::readAbsoluteStrips(bits, scope, indices, threeT, 0);
        else
            TriangleIndices::readFans(bits, scope, indices, threeT, 0);
    }
    if (params.sink) {
        // The record and the arrays it names are shared buffers of this leaf, so they hold only
        // for the duration of the call. An area without triangles passes null.
        const TriangleRecord triangles{indices, threeT, 0};
        params.sink->onArea(type.code, points, n, bounds, indices ? &triangles : nullptr);
    }

    // Per-vertex attributes.
    if (flags & kHasNormals) {
        // When the store does not want normals the pointer is null and the block is still read.
        // Null although they are wanted means the store refused, and the mesh is given up.
        std::int8_t* normals = drawNow && (storeFlags & MapMeshStore::kNormals) ? draft.normals(n) : nullptr;
        if (drawNow && (storeFlags & MapMeshStore::kNormals) && !normals) return;
        LeafDecoders::readNormals(bits, normals, n, scope);
    }
    if (flags & kHasTexCoords) {
        const bool take = drawNow && (storeFlags & MapMeshStore::kTexCoords);
        std::int32_t* coords = take ? draft.texCoords(n) : nullptr;
        if (take && !coords) return;
        LeafDecoders::readTexCoords(bits, coords, n, scope);
    }
    if (flags & kHasColours) {
        if (drawNow) {
            std::uint32_t* colours = draft.colours(n);
            if (!colours) return;
            LeafDecoders::readColours(bits, colours, n, scope, data.version() < 6);
        } else {
            skipColours(bits, scope, n);
        }
    }

    // The name is the last thing read from the record, so a pass that only draws can leave it
    // unread.
    if (labels || params.identifyTarget || params.results) {
        MapNameRecord name;
        LeafDecoders::readNameRecord(bits, scope, name, false, type.areaClass);
        const os::Point3 at = labelPoint(first, name, params.shift, lift);
        // A match copies the object's four attribute values to the painter, where lastReferences
        // and lastAttributeText find them. Without an outline the count is passed as 0 to agree
        // with the null points.
        if (params.identifyTarget && painter.identifyObject(params, leaf.offset, 2, type.code, name,
                                                            points ? n : 0, points, indices, threeT, bounds))
            std::copy(std::begin(name.attributes), std::end(name.attributes),
                      painter.lastAttributes().begin());
        // Only named areas are collected. With a filter, the outline must touch its region and the
        // name must match as well.
        if (params.results && name.nameId != -1) {
            bool taken = true;
            if (params.filter) {
                nameText(params, name.nameId, painter.textBuffer());
                taken = params.filter->touchesArea(points, n, indices, threeT, bounds) &&
                        params.filter->nameMatches(painter.textBuffer());
            }
            if (taken) params.results->push_back(leaf.offset);
        }
        if (labels && name.nameId != -1 && data.textSource() &&
            MapPainter::isPointInRegion(params, at.xy())) {
            nameText(params, name.nameId, painter.textBuffer());
            if (!painter.textBuffer().isEmpty()) ctx->queueAreaLabelAt(at, painter.textBuffer(), type.code);
        }
    }

    if (drawNow) {
        if (generateWalls && height != 0) {
            // The walls are built while the vertices are still at the ground. Only then is the top
            // raised by the lift: z 20 with height 3 and unit 100 becomes 320. In the reverse
            // order the walls would start from the raised level.
            draft.store()->buildExtrusion(vertices, n, indices, threeT, params.heightUnit, ctx->xScale());
            for (std::uint32_t i = 0; i < n; ++i)
                vertices[i].z = static_cast<std::int32_t>(static_cast<std::uint32_t>(vertices[i].z) +
                                                          static_cast<std::uint32_t>(lift));
        }
        // Closes the draft, so its destructor no longer gives the mesh back.
        draft.finish(threeT);
    }
}

}  // namespace

namespace leafwalk {

void drawAreaLeaf(MapPainter& painter, std::uint8_t kind, MapDrawParams& params, os::BitReader& bits,
                  PackedStyle16 key) {
    // Rows of the cache serve a frame alone. Callers and filtered walks need names, triangles or
    // sinks, so they decode the record each time.
    if (kind == 164 && params.ctx && !servesCaller(params) && !params.filter) {
        drawCachedAreaLeaf(painter, params, bits, key);
        return;
    }
    drawMeshLeaf(painter, kind, params, bits, key);
}

// True means the leaf is dealt with, even if nothing was drawn; false makes the caller decode it.
// The context must not be null here.
bool drawCachedArea(MapPainter& painter, std::uint8_t kind, MapDrawParams& params) {
    MapRenderContextSeam* ctx = params.ctx;
    // The label pass reads the name record of a cached area from the data.
    if (ctx->labelMode()) return false;
    CachedLeaf row;
    if (!painter.cache().find(painter.leaf().offset, row)) return false;
    if (kind == 163) {
        // Fewer than three points enclose no area, yet the leaf still counts as handled.
        if (row.pointCount >= 3 && (params.visibilityMode == MapDrawParams::kNoCulling ||
                                    !MapPainter::isRectHidden(row.bounds, params)))
            ctx->eraseArea(row.points, row.pointCount);
        return true;
    }
    if (kind != 164) return false;
    // Outside stage 2 a cached area has nothing to draw, and returning true spares the decoding.
    if (ctx->stage() != 2) return true;
    if (row.flag && !flatOnlyAllowed(ctx)) return true;
    if (outsideRegion(params, row.bounds)) return true;
    fillCachedArea(painter, params, row, listsOf(row).rings);
    return true;
}

}  // namespace leafwalk

// Takes the polygon from its row when there is one, otherwise decodes it, into a new row if a
// context is given. It then goes either to the sink or to the background fill, never to both.
void MapPainter::drawPlainArea(MapDrawParams& params, os::BitReader& bits) {
    if (params.sink && !params.sink->wantsKind(163)) return;
    MapRenderContextSeam* ctx = params.ctx;
    // Plain polygons carry no name, so the label pass has no use for them.
    if (ctx && ctx->labelMode() && !servesCaller(params)) return;
    TinsDataBlock& data = *params.data;
    const LeafDecodeScope scope = scopeOf(params);
    const std::uint64_t start = bitPositionOf(bits);
    CachedLeaf row;
    const os::Point* points = nullptr;
    std::uint32_t count = 0;
    os::Rect bounds;
    if (ctx && cache_.find(leaf_.offset, row)) {
        points = row.points;
        count = row.pointCount;
        bounds = row.bounds;
    } else {
        count = static_cast<std::uint16_t>(scope.schema.vertexCount().decode(bits));
        os::Point* out = nullptr;
        const bool newRow = ctx && cache_.addRow(leaf_.offset, count, out);
        if (!out) out = pointBuffer(*this, data, count);
        os::Point3 first;
        try {
            LeafDecoders::readLine3D(first, bits, out, count, scope, leaf_.origin, bounds);
        } catch (...) {
            // A row whose points were only partly read must not be found by a later frame, so it
            // is dropped before the exception goes on.
            if (newRow) cache_.dropLastRow();
            throw;
        }
        if (newRow)
            cache_.fillRow(kPlainPolygonType, 0, false, false,
                           static_cast<std::uint32_t>(bitPositionOf(bits) - start), bounds, -1);
        points = out;
    }
    learnBox(leaf_, bounds);
    if (params.sink) {
        params.sink->onArea(kPlainPolygonType, points, count, bounds, nullptr);
        return;
    }
    if (!ctx || count < 3) return;
    if (params.visibilityMode == MapDrawParams::kNoCulling || !isRectHidden(bounds, params))
        ctx->eraseArea(points, count);
}

// The order matters: the box is built and tested in map coordinates, and only then are the
// vertices made relative to the origin. They are converted even when the mesh is culled.
bool MapPainter::placeMesh(const os::Point3& origin, os::Point3* first, os::Point3* end,
                           MapDrawParams& params, TinsBox& box, std::int32_t heightOffset, bool* tooBig,
                           std::int32_t* extent) {
    if (box[0] == INT32_MAX) {
        ObjectBox b;
        for (os::Point3* v = first; v != end; ++v) {
            extendBox3(b, *v);
            // Each vertex counts twice, at its own height and raised by the offset: z 20 with
            // offset 300 makes the box span 20 to 320.
            extendBox3(b, os::Point3{v->x, v->y,
                                     static_cast<std::int32_t>(static_cast<std::uint32_t>(v->z) +
                                                               static_cast<std::uint32_t>(heightOffset))});
        }
        if (first != end) box = {b.x0, b.y0, b.z0, b.x1, b.y1, b.z1};
        // The difference of two 32-bit coordinates can exceed 32 bits, hence the wider type here
        // and the cap at INT32_MAX below.
        const std::int64_t w = std::int64_t{box[3]} - box[0];
        const std::int64_t h = std::int64_t{box[4]} - box[1];
        const std::int64_t larger = std::max(w, h);
        if (first != end && larger > kTooBigExtent) {
            if (tooBig) *tooBig = true;
            if (extent) *extent = static_cast<std::int32_t>(std::min<std::int64_t>(larger, INT32_MAX));
        }
    }
    bool culled = false;
    if (box[0] != INT32_MAX && params.visibilityMode != MapDrawParams::kNoCulling) {
        // Outside the region or too small for its distance, either one culls. A box still unknown,
        // as for a mesh without vertices, is never culled.
        culled = regionTest(params, box) == MapRegion::kOutside ||
                 (params.ctx && !isLargeEnough(box, *params.ctx));
    }
    for (os::Point3* v = first; v != end; ++v) {
        v->x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->x) -
                                         static_cast<std::uint32_t>(origin.x));
        v->y = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->y) -
                                         static_cast<std::uint32_t>(origin.y));
        v->z = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->z) -
                                         static_cast<std::uint32_t>(origin.z));
    }
    return culled;
}

// Compares the squared larger side of the box with four times its depth along the view direction.
// At depth 2500 a side of 101 passes, as 10201 exceeds 10000, while 100 does not. A centre behind
// the camera gives a negative depth and passes.
bool MapPainter::isLargeEnough(const TinsBox& box, const MapRenderContextSeam& ctx) const {
    const std::int64_t e = std::max(std::int64_t{box[3]} - box[0], std::int64_t{box[4]} - box[1]);
    const os::Point3 camera = ctx.cameraPosition();
    const os::Point3 dir = ctx.viewDirection();
    const std::int64_t mx = (std::int64_t{box[0]} + box[3]) / 2 - camera.x;
    const std::int64_t my = (std::int64_t{box[1]} + box[4]) / 2 - camera.y;
    const std::int64_t mz = (std::int64_t{box[2]} + box[5]) / 2 - camera.z;
    // Three products of 33-bit and 32-bit values can overflow 64 bits, so the sum is 128 bits
    // wide. The shift removes the 16 fraction bits of the direction.
    const __int128 d = (static_cast<__int128>(mx) * dir.x + static_cast<__int128>(my) * dir.y +
                        static_cast<__int128>(mz) * dir.z) >>
                       16;
    // k = trunc(7.5e-05 * 65536) = 4.
    return static_cast<__int128>(e) * e > 4 * d;
}

// Gives back a mesh that is still open before starting the next. The draft counts as open only
// once the store has accepted, so after a refusal every array request returns null.
bool MapPainter::MeshDraft::begin(const MeshTypeRecord& type) {
    abort();
    store_ = ctx_ ? ctx_->meshStore() : nullptr;
    if (!store_ || !store_->begin(type)) return false;
    open_ = true;
    return true;
}

os::Point3* MapPainter::MeshDraft::vertices(std::uint32_t n) { return open_ ? store_->vertices(n) : nullptr; }
std::uint16_t* MapPainter::MeshDraft::indices(std::uint32_t n) {
    return open_ ? store_->indices(n) : nullptr;
}
std::int8_t* MapPainter::MeshDraft::normals(std::uint32_t n) { return open_ ? store_->normals(n) : nullptr; }
std::int32_t* MapPainter::MeshDraft::texCoords(std::uint32_t n) {
    return open_ ? store_->texCoords(n) : nullptr;
}
std::uint32_t* MapPainter::MeshDraft::colours(std::uint32_t n) {
    return open_ ? store_->colours(n) : nullptr;
}

void MapPainter::MeshDraft::finish(std::uint32_t indexCount) {
    if (!open_) return;
    // Cleared before the store is called, so the abort in the destructor does nothing afterwards,
    // even if finish throws.
    open_ = false;
    store_->finish(indexCount);
}

// May be called repeatedly: only the first call on an open mesh reaches the store.
void MapPainter::MeshDraft::abort() {
    if (!open_) return;
    open_ = false;
    store_->abort();
}

}  // namespace map
