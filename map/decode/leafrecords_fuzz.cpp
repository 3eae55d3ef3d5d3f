// Leaf object records come from map files: any bytes must decode, or give
// the data error, never a read or write outside a buffer, an endless loop or
// a huge allocation.
//
// Input: a header of kHeader bytes, the TINS data whose level 0 holds the
// coders, then the record bits.
//   byte 0  the coordinate shift (mod 33)
//   byte 1  the name id width (mod 34)
//   byte 2  the vertex count of every decoder (mod 40)
//   byte 3  bit 0 old palette, bit 1 first in group, bits 2-3 the name form
//   bytes 4-7 the length of the TINS data (u32)
//
// Every decoder runs in turn over the records, each after the one before,
// so the reader's position after damage is exercised too.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/decode/LeafDecoders.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::uint32_t kMostVertices = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint32_t tinsSize =
        data[4] | data[5] << 8 | data[6] << 16 | static_cast<std::uint32_t>(data[7]) << 24;
    if (tinsSize > size - kHeader) return 0;
    const std::uint8_t* records = data + kHeader + tinsSize;
    const std::size_t recordSize = size - kHeader - tinsSize;
    const std::uint32_t shift = data[0] % 33u;
    const std::uint32_t count = data[2] % kMostVertices;
    const bool oldPalette = data[3] & 1;
    const bool firstInGroup = (data[3] & 2) != 0;
    const std::uint32_t form = (data[3] >> 2) & 3u;

    map::PrefixCodeTable table0;
    map::TinsDataBlock block(new map::testing::BorrowedSource(data + kHeader, tinsSize),
                             os::String(u"fuzz.y3d"), 0, nullptr);
    block.setTextSource(nullptr, data[1] % 34u);
    map::TinsHeaderBlock header;
    try {
        if (!block.readHeader(&header, &table0) || !block.loadTables(false)) return 0;
    } catch (const os::IOException&) {
        return 0;
    }
    os::CMemoryInputStream stream(records, static_cast<std::uint32_t>(recordSize));
    os::BitReader bits(stream, 0);
    const map::LeafDecodeScope scope{block.levelRecord(0), block, shift};

    os::Point points[kMostVertices];
    os::Point3 vertices[kMostVertices];
    std::int8_t normals[3 * kMostVertices];
    std::int32_t texCoords[2 * kMostVertices];
    std::uint32_t colours[kMostVertices];
    std::uint16_t indices[3 * kMostVertices];
    std::uint16_t rings[8];
    using Step = void (*)(os::BitReader&, const map::LeafDecodeScope&, void*);
    struct Buffers {
        os::Point* points;
        os::Point3* vertices;
        std::int8_t* normals;
        std::int32_t* texCoords;
        std::uint32_t* colours;
        std::uint16_t* indices;
        std::uint16_t* rings;
        std::uint32_t count;
        bool oldPalette, firstInGroup;
        std::uint32_t form;
    } buffers{points, vertices, normals,    texCoords,    colours, indices,
              rings,  count,    oldPalette, firstInGroup, form};
    const Step steps[] = {
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            os::Rect bounds;
            map::LeafDecoders::readLine2D(b, f.points, f.count, s, {1, 2}, bounds);
            map::LeafDecoders::readLineBounds2D(b, f.count, s, {1, 2}, bounds);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            os::Rect bounds;
            os::Point3 first;
            map::LeafDecoders::readLine3D(first, b, f.points, f.count, s, {1, 2, 3}, bounds);
            map::LeafDecoders::readVertices(first, b, f.vertices, f.count, s, {1, 2, 3});
            map::ObjectBox box;
            map::LeafDecoders::readAnchor3D(first, b, f.count, s, {0, 0, 0}, &box);
            map::LeafDecoders::readAnchor3D(first, b, f.count, s, {0, 0, 0}, nullptr);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::TriangleIndices::readRelativeStrips(b, s, f.indices, 3 * f.count);
            map::TriangleIndices::skipRelativeStrips(b, s, 3 * f.count);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::TriangleIndices::readAbsoluteStrips(b, s, f.indices, 3 * f.count, 7);
            map::TriangleIndices::skipAbsoluteStrips(b, s, 3 * f.count);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::TriangleIndices::readFans(b, s, f.indices, 3 * f.count, 3);
            map::TriangleIndices::skipFans(b, s, 3 * f.count);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::TriangleIndices::readRings(b, s, f.rings, 8, f.indices, 3 * f.count, 0);
            map::TriangleIndices::readRings(b, s, f.rings, 8, nullptr, 3 * f.count, 0);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::LeafDecoders::readNormals(b, f.normals, f.count, s);
            map::LeafDecoders::readNormals(b, nullptr, f.count, s);
            map::LeafDecoders::readTexCoords(b, f.texCoords, f.count, s);
            map::LeafDecoders::readTexCoords(b, nullptr, f.count, s);
            map::LeafDecoders::readColours(b, f.colours, f.count, s, f.oldPalette);
        },
        [](os::BitReader& b, const map::LeafDecodeScope& s, void* p) {
            auto& f = *static_cast<Buffers*>(p);
            map::MapNameRecord name;
            map::LeafDecoders::readNameRecord(b, s, name, f.firstInGroup, f.form);
        },
    };
    for (Step step : steps) {
        try {
            step(bits, scope, &buffers);
        } catch (const os::IOException&) {
        }
    }
    return 0;
}
