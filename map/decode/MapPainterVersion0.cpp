// The walk of version-0 drawing data: nodes are byte-aligned records at
// absolute offsets of the data's main stream, read with little-endian reads,
// and the only leaves drawn are meshes, which go to the draw state's mesh
// store as the newer walk's meshes do.  The data is as untrusted as any map
// data: every read is checked against the end of the stream, every index
// against the mesh's vertices, and the walk's depth and the bytes it reads
// are bounded, so damage ends in "IO Exception".
#include <algorithm>
#include <array>

#include "base/streams/Stream.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

constexpr std::uint8_t kV0StyleNode = 5;
constexpr std::uint8_t kV0LanguageNode = 4;
constexpr std::uint8_t kV0Mesh = 160;
constexpr std::uint32_t kV0BoxBytes = 24;
constexpr std::uint16_t kV0NoIndices = 0x2;
constexpr std::uint16_t kV0Normals = 0x8;
constexpr std::uint16_t kV0TexCoords = 0x10;
constexpr std::uint32_t kV0MostChildren = 255;

// Little-endian reads from the data's main stream, each checked against its
// end and charged to the walk's byte budget.
class Version0Reader {
public:
    Version0Reader(os::InputStream& stream, std::uint64_t size, std::uint64_t& budget)
        : stream_(stream), size_(size), budget_(budget) {}

    void seek(std::uint64_t offset) {
        if (offset >= size_) throwTinsDataError();
        stream_.seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    }
    // Throws unless n more bytes lie before the end and within the budget.
    void reserve(std::uint64_t n) {
        const std::int64_t at = stream_.tell();
        if (at < 0 || static_cast<std::uint64_t>(at) > size_ || n > size_ - static_cast<std::uint64_t>(at) ||
            n > budget_)
            throwTinsDataError();
        budget_ -= n;
    }
    void skip(std::uint64_t n) {
        reserve(n);
        stream_.seek(static_cast<std::int64_t>(n), os::kSeekCurrent);
    }
    std::uint8_t u8() {
        std::uint8_t b[1];
        bytes(b, 1);
        return b[0];
    }
    std::uint16_t u16() {
        std::uint8_t b[2];
        bytes(b, 2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t u32() {
        std::uint8_t b[4];
        bytes(b, 4);
        return wordAt(b);
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    // Reads n words (reserved by the caller) through a small buffer.
    template <class Put>
    void words(std::uint32_t n, Put&& put) {
        std::array<std::uint8_t, 1536> chunk;
        std::uint32_t done = 0;
        while (done < n) {
            const std::uint32_t now = std::min<std::uint32_t>(n - done, chunk.size() / 4);
            fill(chunk.data(), 4 * now);
            for (std::uint32_t i = 0; i < now; ++i)
                put(done + i, static_cast<std::int32_t>(wordAt(chunk.data() + 4 * i)));
            done += now;
        }
    }
    void halves(std::uint32_t n, std::uint16_t* out) {
        std::array<std::uint8_t, 1536> chunk;
        std::uint32_t done = 0;
        while (done < n) {
            const std::uint32_t now = std::min<std::uint32_t>(n - done, chunk.size() / 2);
            fill(chunk.data(), 2 * now);
            for (std::uint32_t i = 0; i < now; ++i)
                out[done + i] = static_cast<std::uint16_t>(chunk[2 * i] | chunk[2 * i + 1] << 8);
            done += now;
        }
    }

private:
    static std::uint32_t wordAt(const std::uint8_t* b) {
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    void bytes(std::uint8_t* out, std::uint32_t n) {
        reserve(n);
        fill(out, n);
    }
    // Bytes already reserved.
    void fill(std::uint8_t* out, std::uint32_t n) {
        while (n > 0) {
            const std::uint32_t got = stream_.read(out, n);
            if (got == 0 || got > n) throwTinsDataError();
            out += got;
            n -= got;
        }
    }

    os::InputStream& stream_;
    std::uint64_t size_;
    std::uint64_t& budget_;
};

// Puts a value back on the way up, also when the subtree throws.
template <class T>
class Version0Restore {
public:
    Version0Restore(T& ref, T value) : ref_(ref), value_(value) {}
    ~Version0Restore() { ref_ = value_; }
    Version0Restore(const Version0Restore&) = delete;
    Version0Restore& operator=(const Version0Restore&) = delete;

private:
    T& ref_;
    T value_;
};

std::int8_t packedComponent(std::int32_t c) {
    if (c < -0x10000) return -128;
    if (c >= 0x10000) return 127;
    return static_cast<std::int8_t>(c >> 9);
}

}  // namespace

void MapPainter::packNormal(const os::Point3& normal, std::int8_t* out) {
    out[0] = packedComponent(normal.x);
    out[1] = packedComponent(normal.y);
    out[2] = packedComponent(normal.z);
}

void MapPainter::drawMapV0(MapDrawParams& params) {
    MapRenderContextSeam* ctx = params.ctx;
    // Meshes are drawn in the areas pass of a frame; the walk has nothing
    // for labels, other passes or callers.
    if (!ctx || ctx->labelMode() || ctx->stage() != 2) return;
    if (params.identifyTarget || params.results || params.sink || params.alternateTree) return;
    os::InputStream* stream = params.data->mainStream();
    if (!stream) return;
    dataSize_ = stream->size();
    const std::uint64_t root = params.data->rootA();
    if (root == 0 || root == dataSize_) return;
    byteBudget_ = dataSize_;
    depth_ = 0;
    drawNodeV0(static_cast<std::uint32_t>(root), params);
}

void MapPainter::drawNodeV0(std::uint32_t offset, MapDrawParams& params) {
    if (depth_ >= kMaxDepth) throwTinsDataError();
    Version0Restore<std::uint32_t> depth(depth_, depth_);
    ++depth_;
    Version0Reader in(*params.data->mainStream(), dataSize_, byteBudget_);
    in.seek(offset);
    std::uint8_t kind = in.u8();
    StyleScope style(nullptr, PackedStyle16());
    if (kind == kV0StyleNode) {
        PackedStyle16 key(1);
        key.setIndex(in.u8());
        style.pushStyle(params.ctx, key);
        kind = in.u8();
    }
    if (kind >= 1 && kind <= 3)
        drawListV0(kind, params);
    else if (kind == kV0LanguageNode)
        drawLanguageNodeV0(params);
    else if (kind == kV0Mesh)
        drawMeshV0(params);
}

void MapPainter::drawListV0(std::uint8_t kind, MapDrawParams& params) {
    Version0Reader in(*params.data->mainStream(), dataSize_, byteBudget_);
    const std::uint32_t n = in.u8();
    std::array<std::int8_t, kV0MostChildren> results;
    results.fill(static_cast<std::int8_t>(MapRegion::kInside));
    if (params.visibilityMode == MapDrawParams::kTestEach) {
        for (std::uint32_t i = 0; i < n; ++i) {
            TinsBox box;
            for (std::size_t c = 0; c < 6; ++c) box[c] = in.s32();
            results[i] = static_cast<std::int8_t>(regionTest(params, box));
        }
    } else {
        in.skip(std::uint64_t{n} * kV0BoxBytes);
    }
    std::array<std::uint32_t, kV0MostChildren> offsets;
    for (std::uint32_t i = 0; i < n; ++i) offsets[i] = in.u32();
    Version0Restore<std::int32_t> mode(params.visibilityMode, params.visibilityMode);

    if (kind == 1) {
        for (std::uint32_t i = 0; i < n; ++i) drawChildV0(results[i], offsets[i], params);
        return;
    }
    if (kind == 2) {
        const std::uint16_t choice = in.u16();
        MapRenderContextSeam* ctx = params.ctx;
        const std::uint32_t index = ctx && choice != 0 && choice < 16 ? ctx->choiceSwitch(choice) : 0;
        if (index < n) drawChildV0(results[index], offsets[index], params);
        return;
    }
    in.skip(12);
    // A level list compares the view's object height unit with its
    // thresholds; without a frame there is none to compare.
    if (!params.ctx) return;
    const std::int64_t unit = params.ctx->objectHeightUnit();
    std::int64_t low = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Read in turn: a drawn child ends the list where the stream stands.
        const std::int64_t threshold = in.u32();
        if (unit >= low && unit < threshold) {
            if (drawChildV0(results[i], offsets[i], params)) return;
            // A coarser child takes over the range of one outside the region.
            continue;
        }
        low = threshold;
    }
}

bool MapPainter::drawChildV0(std::int32_t region, std::uint32_t offset, MapDrawParams& params) {
    const std::int32_t mode = params.visibilityMode;
    if (mode != MapDrawParams::kNoCulling && mode != MapDrawParams::kTestEach) return false;
    if (mode == MapDrawParams::kTestEach && region == MapRegion::kOutside) return false;
    Version0Restore<std::int32_t> restore(params.visibilityMode, mode);
    if (mode == MapDrawParams::kTestEach) params.visibilityMode = region;
    drawNodeV0(offset, params);
    return true;
}

void MapPainter::drawLanguageNodeV0(MapDrawParams& params) {
    Version0Reader in(*params.data->mainStream(), dataSize_, byteBudget_);
    const std::uint32_t n = in.u8();
    in.skip(std::uint64_t{n} * kV0BoxBytes);
    std::array<std::uint32_t, kV0MostChildren> offsets;
    for (std::uint32_t i = 0; i < n; ++i) offsets[i] = in.u32();
    const std::uint16_t language = in.u16();
    Version0Restore<std::int32_t> mode(params.visibilityMode, params.visibilityMode);
    // Set back to 0 after the children (also when they throw), as for every
    // language node that changed it.
    const bool changes = language != params.language;
    Version0Restore<std::uint16_t> restoreLanguage(params.language, changes ? 0 : params.language);
    if (changes) params.language = language;
    params.visibilityMode = MapDrawParams::kNoCulling;
    for (std::uint32_t i = 0; i < n; ++i) drawChildV0(MapRegion::kInside, offsets[i], params);
}

void MapPainter::drawMeshV0(MapDrawParams& params) {
    Version0Reader in(*params.data->mainStream(), dataSize_, byteBudget_);
    MeshTypeRecord type;
    type.code = in.u16();
    type.objectClass = in.u8();
    type.flags = in.u16();
    type.language = params.language;
    const std::uint32_t n = in.u16();

    // Given back to the store unless finished (also when the data throws).
    MeshDraft draft(params.ctx);
    if (!draft.begin(type)) return;
    const std::uint32_t storeFlags = draft.store()->flags();
    os::Point3* vertices = draft.vertices(n);
    if (!vertices) return;
    in.reserve(std::uint64_t{n} * 12);
    in.words(3 * n, [vertices](std::uint32_t i, std::int32_t v) {
        os::Point3& p = vertices[i / 3];
        (i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : p.z) = v;
    });

    std::uint32_t indexCount = 0;
    if (!(type.flags & kV0NoIndices)) {
        indexCount = in.u16();
        std::uint16_t* indices = draft.indices(indexCount);
        if (!indices) return;
        in.reserve(std::uint64_t{indexCount} * 2);
        in.halves(indexCount, indices);
        // The store's index array counts from the mesh's first vertex: an
        // index past its vertices would make the draw read outside them.
        if (std::any_of(indices, indices + indexCount, [n](std::uint16_t i) { return i >= n; }))
            throwTinsDataError();
    }
    if (type.flags & kV0Normals) {
        if (storeFlags & MapMeshStore::kNormals) {
            std::int8_t* normals = draft.normals(n);
            if (!normals) return;
            in.reserve(std::uint64_t{n} * 12);
            os::Point3 normal;
            in.words(3 * n, [&normal, normals](std::uint32_t i, std::int32_t v) {
                (i % 3 == 0 ? normal.x : i % 3 == 1 ? normal.y : normal.z) = v;
                if (i % 3 == 2) packNormal(normal, normals + i - 2);
            });
        } else {
            in.skip(std::uint64_t{n} * 12);
        }
    }
    if (type.flags & kV0TexCoords) {
        if (storeFlags & MapMeshStore::kTexCoords) {
            std::int32_t* coords = draft.texCoords(n);
            if (!coords) return;
            in.reserve(std::uint64_t{n} * 8);
            in.words(2 * n, [coords](std::uint32_t i, std::int32_t v) { coords[i] = v; });
        } else {
            in.skip(std::uint64_t{n} * 8);
        }
    }
    draft.finish(indexCount);
}

}  // namespace map
