// Version-0 drawing data comes from map files and skin packages: whatever its
// bytes, a frame's walk of it must finish with "IO Exception" or without
// error, never with a read or write outside a buffer (the mesh store's arrays
// included), an endless walk or one that reads the data over and over.
//
// Input: two bytes, then the TINS data.
//   byte 0  bit 0: the store takes normals, bit 1: texture coordinates,
//           bit 2: the region covers a corner of the plane only (children
//           are tested against it), bits 3-6: the draw state's choice switch
//   byte 1  the view's object height unit is 1 << (value & 31), 0 for 255
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"

namespace {

constexpr std::size_t kHeader = 2;

// Keeps the arrays of the open mesh at exactly the sizes it handed out, so
// that any write past them is caught.
class SizedMeshStore final : public map::MapMeshStore {
public:
    explicit SizedMeshStore(std::uint32_t flags) : flags_(flags) {}
    std::uint32_t flags() const override { return flags_; }
    bool texturesWalls(const map::MeshTypeRecord&) const override { return false; }
    std::uint16_t textureHandle(map::TinsDataBlock&, std::uint32_t) override { return 0; }
    bool begin(const map::MeshTypeRecord&) override {
        if (open_) __builtin_trap();
        open_ = true;
        return true;
    }
    os::Point3* vertices(std::uint32_t n) override { return exactly(vertices_, n); }
    std::uint16_t* indices(std::uint32_t n) override { return exactly(indices_, n); }
    std::int8_t* normals(std::uint32_t n) override { return exactly(normals_, 3 * n); }
    std::int32_t* texCoords(std::uint32_t n) override { return exactly(texCoords_, 2 * n); }
    std::uint32_t* colours(std::uint32_t n) override { return exactly(colours_, n); }
    void finish(std::uint32_t indexCount) override {
        // Every index names a vertex of the mesh.
        if (indexCount > indices_.size()) __builtin_trap();
        for (std::uint32_t i = 0; i < indexCount; ++i)
            if (indices_[i] >= vertices_.size()) __builtin_trap();
        open_ = false;
    }
    void abort() override { open_ = false; }
    void buildExtrusion(const os::Point3*, std::uint32_t, const std::uint16_t*, std::uint32_t, std::int32_t,
                        std::int32_t) override {}

private:
    template <class T>
    static T* exactly(std::vector<T>& v, std::uint32_t n) {
        v.assign(n, T{});
        v.shrink_to_fit();
        return v.data();
    }

    std::uint32_t flags_;
    bool open_ = false;
    std::vector<os::Point3> vertices_;
    std::vector<std::uint16_t> indices_;
    std::vector<std::int8_t> normals_;
    std::vector<std::int32_t> texCoords_;
    std::vector<std::uint32_t> colours_;
};

class Frame : public map::testing::PlainRenderContext {
public:
    Frame(map::MapMeshStore& store, const os::Rect& region) : store_(store), region_(region) {
        view.visible = region;
    }
    std::int32_t stage() const override { return 2; }
    bool labelMode() const override { return false; }
    bool isDrawing() const override { return true; }
    os::Rect clipRect() const override { return view.visible; }
    void prepareDrawParams(map::MapDrawParams& params) override {
        params.frustum = &region_;
        params.heightUnit = unit;
    }
    std::int32_t heightUnit() const override { return unit; }
    std::int32_t objectHeightUnit() const override { return unit; }
    bool hasDrawState() const override { return true; }
    std::uint32_t choiceSwitch(std::uint16_t) const override { return choice; }
    bool drawOrderKey(std::uint16_t& out) const override {
        out = key;
        return true;
    }
    void setDrawOrderKey(std::uint16_t value) override { key = value; }
    map::MapMeshStore* meshStore() override { return &store_; }

    std::int32_t unit = 0;
    std::uint32_t choice = 0;
    std::uint16_t key = 0x1234;

private:
    map::MapMeshStore& store_;
    map::RectRegion region_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t options = data[0];
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, size - kHeader),
                             os::String(u"fuzz.y3o"), 0, nullptr);
    map::TinsHeaderBlock header;
    try {
        if (!block.readHeader(&header, nullptr) || block.version() != 0) return 0;
    } catch (const os::IOException&) {
        return 0;
    }
    SizedMeshStore store((options & 1 ? map::MapMeshStore::kNormals : 0) |
                         (options & 2 ? map::MapMeshStore::kTexCoords : 0));
    const os::Rect region = options & 4
                                ? os::Rect(0, 0, 1 << 20, 1 << 20)
                                : os::Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
    Frame frame(store, region);
    frame.choice = (options >> 3) & 0xF;
    frame.unit = data[1] == 255 ? 0 : static_cast<std::int32_t>(1u << (data[1] & 31));
    map::MapPainter painter;
    // Twice: the second walk starts from what the first left behind.
    for (int i = 0; i < 2; ++i) {
        try {
            painter.drawInContext(frame, block);
        } catch (const os::IOException&) {
        }
        // The draw-order key comes back, also after damage.
        if (frame.key != 0x1234) __builtin_trap();
    }
    return 0;
}
