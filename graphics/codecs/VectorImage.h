// Vector images: small pictures of filled shapes in single-precision floats,
// read from the compact binary form ("VGPB") or from a subset of SVG text and
// rendered through the painter's antialiased path fill.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/polygons/PathFill.h"

namespace os {
class InputStream;
class DataReader;
class DataWriter;
}  // namespace os

namespace graphics {

class Painter;
class Bitmap;

// The painter's path record (contours, cubics, quads, ellipses) is the
// geometry block of a path shape; the painter's gradient paint (stops,
// matrix a..f, x0/y0 = p1, x1/y1 = p2, radius) is the record of a gradient.
using PathData = VectorPath;
using VectorSubpath = PathContour;
using VectorSegment = PathSegment;
using VectorArc = EllipseRadii;

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct AffineMatrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;

    // parent·child: the child's mapping is applied first.
    static AffineMatrix multiply(const AffineMatrix& parent, const AffineMatrix& child);
    Point2f apply(const Point2f& p) const;
    // A zero determinant is not checked.
    void invert();
};

struct VectorRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct VectorImageHeader {
    float width = 0.0f;
    float height = 0.0f;
    VectorRect nia;
    VectorRect nca;
};

class VectorShape {
public:
    static constexpr std::int32_t kGradient = 1;
    static constexpr std::int32_t kPath = 2;

    explicit VectorShape(std::int32_t kind) : kind(kind) {}
    VectorShape(const VectorShape&) = delete;
    VectorShape& operator=(const VectorShape&) = delete;
    virtual ~VectorShape();

    virtual const os::String& id() const;
    // Whether the shape reduces to one colour; the base gives false and 0.
    virtual bool solidColor(Color& out) const;
    virtual void render(float sx, float sy, float tx, float ty, float rotation, float tilt,
                        const Point2f& center, Painter& painter);
    // The record body of the binary form (no kind byte).
    virtual void write(os::DataWriter& writer) const = 0;

    std::int32_t kind;
    std::uint8_t inUse = 0;
};

class VectorGradient : public VectorShape {
public:
    VectorGradient() : VectorShape(kGradient) { paint.radius = -1.0f; }

    const os::String& id() const override;
    bool solidColor(Color& out) const override;
    // Prepares the paint for the pixels (into prepared, from paint, so that
    // every path sharing the gradient sees it prepared once) and makes it the
    // painter's current gradient; only while inUse is 0.
    void render(float sx, float sy, float tx, float ty, float rotation, float tilt, const Point2f& center,
                Painter& painter) override;
    void write(os::DataWriter& writer) const override;
    // Reads the record body (reader over stream); false when a value is not
    // finite or a count exceeds what the stream still holds.
    bool read(os::DataReader& reader, os::InputStream& stream);

    AffineMatrix matrix() const;
    void setMatrix(const AffineMatrix& m);

    // stops, matrix (gradient space to image units until rendered), p1 =
    // (x0, y0), p2 = (x1, y1), radius (negative: linear, else radial).
    GradientPaint paint;
    // The paint of the last render: matrix from pixels to gradient space.
    GradientPaint prepared;
    os::String name;  // the SVG id; empty for binary images
};

// A filled path (the painter's path record is also named VectorPath, so the
// shape carries this name).
class VectorPathShape : public VectorShape {
public:
    VectorPathShape() : VectorShape(kPath) {}

    void render(float sx, float sy, float tx, float ty, float rotation, float tilt, const Point2f& center,
                Painter& painter) override;
    void write(os::DataWriter& writer) const override;
    // Reads the record body after the gradient reference (which the image
    // resolves); false when a value is not finite, a count exceeds what the
    // stream still holds or a curve segment names a missing record.
    bool readGeometry(os::DataReader& reader, os::InputStream& stream);

    PathData data;
    // Builder state of the SVG reader.
    Point2f current{0.0f, 0.0f};
    Point2f lastControl{0.0f, 0.0f};
    VectorSubpath* currentSubpath = nullptr;  // null: none
    Color fill = 0xFF000000u;                 // opaque black
    VectorGradient* gradient = nullptr;       // not owned
    std::int32_t gradientIndex = 0;
};

class VectorImage {
public:
    static constexpr std::uint32_t kMagic = 0x42504756u;  // "VGPB"

    VectorImage() : shapes(true) {}

    // Deletes the shapes, then reads the binary form or, when the first four
    // bytes are not "VGPB", the SVG text.  Stream and XML exceptions pass.
    static void load(VectorImage& image, os::InputStream& stream);
    // The binary body after the magic.
    static void readVgpb(VectorImage& image, os::InputStream& stream);
    // Only the header; false for an unsupported binary version and for a
    // file cut short (a binary header missing bytes, a text whose svg
    // element does not end).
    static bool readHeader(os::InputStream& stream, VectorImageHeader& out);
    // The SVG subset, from the stream's current position; the header reader
    // leaves out all zero when the text gives nothing, and tells whether the
    // outermost svg element ended.
    static void parseSvg(VectorImage& image, os::InputStream& stream);
    static bool parseSvgHeader(os::InputStream& stream, VectorImageHeader& out);

    // Mode 0 the whole image, 1 the NCA rectangle, 2 the NIA rectangle; a
    // side of 1 is derived from the other.
    static void computeScale(const VectorImageHeader& header, std::int32_t mode, Point& size, float& sx,
                             float& sy, float& tx, float& ty);
    static void measure(const VectorImageHeader& header, Point& size, std::int32_t mode, std::int32_t w,
                        std::uint16_t h);
    static void innerRect(const VectorImageHeader& header, Rect& out, std::int32_t mode, std::int32_t w,
                          std::uint16_t h);
    // Limits of a rendering: larger sizes give an empty bitmap.
    static constexpr std::int32_t kMaxRenderSide = 16384;
    static constexpr std::int64_t kMaxRenderPixels = 16 * 1024 * 1024;
    // A new bitmap owned by the caller; angles in radians.
    static Bitmap* render(VectorImage& image, std::int32_t w, std::int32_t h, std::int32_t mode,
                          float rotation, float tilt);
    // Fits the image into the NIA rectangle of the frame header.
    static void renderInto(VectorImage& image, Painter& bitmap, const VectorImageHeader& frameHeader,
                           std::int32_t mode);
    static Point2f projectPoint(const Point2f& p, float sinR, float cosR, float sinT, float cosT,
                                const Point2f& c);

    os::PtrArray<VectorShape> shapes;
    VectorImageHeader header;
};

}  // namespace graphics
