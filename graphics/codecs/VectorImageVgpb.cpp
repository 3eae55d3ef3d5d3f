// The binary form of vector images.  Files come from skins and downloads, so
// every count is weighed against the bytes that remain, a gradient reference
// must name an earlier gradient record, segment indices must name records of
// their arrays, and non-finite coordinates end the reading: a bad file gives
// the shapes read before it, never a huge allocation or an endless curve.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "graphics/codecs/VectorImage.h"

namespace graphics {

namespace {

// The bytes left in the stream; 0 when its position is at or past the end.
std::uint64_t remaining(os::InputStream& stream) {
    const std::uint64_t size = stream.size();
    const std::int64_t pos = stream.tell();
    if (pos < 0) return size;
    const std::uint64_t p = static_cast<std::uint64_t>(pos);
    return p >= size ? 0 : size - p;
}

// Whether count records of at least recordSize bytes can still follow.
bool fits(os::InputStream& stream, std::uint32_t count, std::uint32_t recordSize) {
    return static_cast<std::uint64_t>(count) * recordSize <= remaining(stream);
}

// Reads up to n bytes; false when the stream ended before all of them.
bool readBytes(os::InputStream& stream, std::uint8_t* bytes, std::uint32_t n) {
    std::uint32_t got = 0;
    while (got < n) {
        const std::uint32_t r = stream.read(bytes + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got == n;
}

// Raw reads of 4, 8 or 16 bytes; bytes missing at the end read as 0, and
// the result is then false.
bool readFloats(os::InputStream& stream, float* out, std::uint32_t count) {
    std::uint8_t bytes[16] = {};
    const bool whole = readBytes(stream, bytes, count * 4);
    std::memcpy(out, bytes, count * 4);
    return whole;
}

bool finite(const float* v, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

void writeFloats(os::DataWriter& writer, const float* v, std::uint32_t count) {
    writer.writeBytes(v, count * 4);
}

// The ten values; false when one is not finite.  whole tells whether all
// their bytes were there: missing ones read as 0.
bool readHeaderBody(os::InputStream& stream, VectorImageHeader& out, bool& whole) {
    float v[10];
    whole = readFloats(stream, v, 4);
    whole = readFloats(stream, v + 4, 4) && whole;
    whole = readFloats(stream, v + 8, 2) && whole;
    if (!finite(v, 10)) return false;
    out.width = v[0];
    out.height = v[1];
    out.nia = VectorRect{v[2], v[3], v[4], v[5]};
    out.nca = VectorRect{v[6], v[7], v[8], v[9]};
    return true;
}

// Minimum record sizes, used to weigh counts against the stream.
constexpr std::uint32_t kStopSize = 8;
constexpr std::uint32_t kSubpathSize = 9;
constexpr std::uint32_t kSegmentSize = 10;
constexpr std::uint32_t kCubicSize = 16;
constexpr std::uint32_t kQuadSize = 8;
constexpr std::uint32_t kArcSize = 13;

}  // namespace

// --- Record bodies ----------------------------------------------------------------

bool VectorGradient::read(os::DataReader& reader, os::InputStream& stream) {
    const std::uint32_t count = reader.readVarUInt();
    if (!fits(stream, count, kStopSize)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        ColorStop stop{0.0f, 0};
        readFloats(stream, &stop.offset, 1);
        stop.color = static_cast<Color>(reader.readS32());
        if (!std::isfinite(stop.offset)) return false;
        if (!paint.stops.pushBack(stop)) return false;
    }
    float v[11];
    readFloats(stream, v, 4);
    readFloats(stream, v + 4, 4);
    readFloats(stream, v + 8, 2);
    readFloats(stream, v + 10, 1);
    if (!finite(v, 11)) return false;
    paint.a = v[0];
    paint.b = v[1];
    paint.c = v[2];
    paint.d = v[3];
    paint.e = v[4];
    paint.f = v[5];
    paint.x0 = v[6];
    paint.y0 = v[7];
    paint.x1 = v[8];
    paint.y1 = v[9];
    paint.radius = v[10];
    return true;
}

void VectorGradient::write(os::DataWriter& writer) const {
    writer.writeVarUInt(paint.stops.size());
    for (const ColorStop& stop : paint.stops) {
        writeFloats(writer, &stop.offset, 1);
        writer.writeU32(stop.color);
    }
    const float v[11] = {paint.a,  paint.b,  paint.c,  paint.d,  paint.e,     paint.f,
                         paint.x0, paint.y0, paint.x1, paint.y1, paint.radius};
    writeFloats(writer, v, 11);
}

bool VectorPathShape::readGeometry(os::DataReader& reader, os::InputStream& stream) {
    const std::uint32_t subpaths = reader.readVarUInt();
    if (!fits(stream, subpaths, kSubpathSize)) return false;
    for (std::uint32_t i = 0; i < subpaths; ++i) {
        if (!data.contours.pushBack(VectorSubpath())) return false;
        VectorSubpath& sub = data.contours.back();
        float start[2];
        readFloats(stream, start, 2);
        if (!finite(start, 2)) return false;
        sub.startX = start[0];
        sub.startY = start[1];
        const std::uint32_t segments = reader.readVarUInt();
        if (!fits(stream, segments, kSegmentSize)) return false;
        for (std::uint32_t j = 0; j < segments; ++j) {
            VectorSegment seg{SegmentLine, 0.0f, 0.0f, 0};
            seg.kind = reader.readU8();
            float end[2];
            readFloats(stream, end, 2);
            if (!finite(end, 2)) return false;
            seg.x = end[0];
            seg.y = end[1];
            seg.index = static_cast<std::int32_t>(reader.readVarUInt());
            if (!sub.segments.pushBack(seg)) return false;
        }
    }
    const std::uint32_t cubics = reader.readVarUInt();
    if (!fits(stream, cubics, kCubicSize)) return false;
    for (std::uint32_t i = 0; i < cubics; ++i) {
        float v[4];
        readFloats(stream, v, 4);
        if (!finite(v, 4)) return false;
        if (!data.cubics.pushBack(CubicControls{v[0], v[1], v[2], v[3]})) return false;
    }
    const std::uint32_t quads = reader.readVarUInt();
    if (!fits(stream, quads, kQuadSize)) return false;
    for (std::uint32_t i = 0; i < quads; ++i) {
        float v[2];
        readFloats(stream, v, 2);
        if (!finite(v, 2)) return false;
        if (!data.quads.pushBack(Point2f{v[0], v[1]})) return false;
    }
    const std::uint32_t arcs = reader.readVarUInt();
    if (!fits(stream, arcs, kArcSize)) return false;
    for (std::uint32_t i = 0; i < arcs; ++i) {
        float v[3];
        readFloats(stream, v, 2);
        readFloats(stream, v + 2, 1);
        const std::uint8_t flags = reader.readU8();
        if (!finite(v, 3)) return false;
        const VectorArc arc{v[0], v[1], v[2], static_cast<std::uint8_t>((flags >> 1) & 1),
                            static_cast<std::uint8_t>(flags & 1)};
        if (!data.ellipses.pushBack(arc)) return false;
    }
    // The fill reads the record a curve segment names: it must exist.
    for (const VectorSubpath& sub : data.contours) {
        for (const VectorSegment& seg : sub.segments) {
            const std::uint32_t index = static_cast<std::uint32_t>(seg.index);
            if ((seg.kind == SegmentCubic && index >= data.cubics.size()) ||
                (seg.kind == SegmentQuad && index >= data.quads.size()) ||
                (seg.kind == SegmentEllipse && index >= data.ellipses.size())) {
                return false;
            }
        }
    }
    return true;
}

void VectorPathShape::write(os::DataWriter& writer) const {
    writer.writeU32(fill);
    writer.writeVarUInt(gradient != nullptr ? static_cast<std::uint32_t>(gradientIndex) + 1 : 0);
    writer.writeVarUInt(data.contours.size());
    for (const VectorSubpath& sub : data.contours) {
        const float start[2] = {sub.startX, sub.startY};
        writeFloats(writer, start, 2);
        writer.writeVarUInt(sub.segments.size());
        for (const VectorSegment& seg : sub.segments) {
            writer.writeRepeated(static_cast<std::uint8_t>(seg.kind), 1);
            const float end[2] = {seg.x, seg.y};
            writeFloats(writer, end, 2);
            writer.writeVarUInt(static_cast<std::uint32_t>(seg.index));
        }
    }
    writer.writeVarUInt(data.cubics.size());
    for (const CubicControls& c : data.cubics) {
        const float v[4] = {c.x1, c.y1, c.x2, c.y2};
        writeFloats(writer, v, 4);
    }
    writer.writeVarUInt(data.quads.size());
    for (const Point2f& q : data.quads) {
        const float v[2] = {q.x, q.y};
        writeFloats(writer, v, 2);
    }
    writer.writeVarUInt(data.ellipses.size());
    for (const VectorArc& arc : data.ellipses) {
        const float v[3] = {arc.rx, arc.ry, arc.rotation};
        writeFloats(writer, v, 3);
        writer.writeRepeated(static_cast<std::uint8_t>(arc.sweep | (arc.largeArc << 1)), 1);
    }
}

// --- The file ---------------------------------------------------------------------

void VectorImage::readVgpb(VectorImage& image, os::InputStream& stream) {
    os::DataReader reader(stream);
    const std::uint32_t version = static_cast<std::uint32_t>(reader.readS32());
    if (version >= 2) return;
    VectorImageHeader header;
    // A header cut short is left to the stream's end, as a record cut short
    // is: the count that follows cannot be read.
    bool whole = false;
    if (!readHeaderBody(stream, header, whole)) return;
    image.header = header;
    // The count is only an upper bound: the list grows as records arrive and
    // every record takes at least its kind byte.
    const std::uint32_t count = reader.readVarUInt();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (remaining(stream) == 0) return;
        const std::uint8_t kind = reader.readU8();
        if (kind == VectorShape::kGradient) {
            // Held until stored: a stream exception inside the record frees it.
            std::unique_ptr<VectorGradient> gradient(new VectorGradient());
            if (!gradient->read(reader, stream) || !image.shapes.append(gradient.get())) return;
            gradient.release();
        } else if (kind == VectorShape::kPath) {
            std::unique_ptr<VectorPathShape> path(new VectorPathShape());
            path->fill = static_cast<Color>(reader.readS32());
            const std::uint32_t ref = reader.readVarUInt();
            if (ref != 0) {
                // Only an earlier record of gradient kind can be the paint.
                const std::uint32_t at = ref - 1;
                VectorShape* target = at < image.shapes.count() ? image.shapes[at] : nullptr;
                if (target == nullptr || target->kind != VectorShape::kGradient) return;
                path->gradient = static_cast<VectorGradient*>(target);
                path->gradientIndex = static_cast<std::int32_t>(at);
                target->inUse = 1;
            }
            if (!path->readGeometry(reader, stream) || !image.shapes.append(path.get())) return;
            path.release();
        } else {
            return;
        }
    }
}

bool VectorImage::readHeader(os::InputStream& stream, VectorImageHeader& out) {
    if (stream.readUInt32() == kMagic) {
        // The version is read whole, so that a file cut inside it is not
        // taken for version 0.
        std::uint8_t version[4] = {};
        if (!readBytes(stream, version, 4)) return false;
        if ((version[0] | (version[1] << 8) | (version[2] << 16) | (std::uint32_t{version[3]} << 24)) > 1)
            return false;
        // A header cut short is no header: its missing sizes would read as 0.
        VectorImageHeader header;
        bool whole = false;
        if (!readHeaderBody(stream, header, whole) || !whole) return false;
        out = header;
        return true;
    }
    stream.seek(0, os::kSeekBegin);
    out = VectorImageHeader();
    return parseSvgHeader(stream, out);
}

void VectorImage::load(VectorImage& image, os::InputStream& stream) {
    image.shapes.clear();
    if (stream.readUInt32() == kMagic) {
        readVgpb(image, stream);
        return;
    }
    stream.seek(0, os::kSeekBegin);
    parseSvg(image, stream);
}

}  // namespace graphics
