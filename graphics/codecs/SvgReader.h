// The skin pictures' SVG subset: filled path, polygon, rect, ellipse and
// circle shapes with a colour or a linear or radial gradient, grouped by g
// elements that pass down a fill and a transform.  Everything else of SVG is
// ignored.  The text comes from outside: a value that does not parse counts
// as absent, and only malformed XML raises (XMLFormatException).
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/codecs/VectorImage.h"

namespace os {
class XMLReader;
}

namespace graphics {

// The path-building steps of the SVG reader on a VectorPathShape.  Relative forms
// add the current point at the start of the step to every point given.  The
// steps that append report false only when memory runs out.
namespace VectorPathBuilder {
void setCurrentPoint(VectorPathShape& path, Point2f p, bool relative);
bool beginSubpath(VectorPathShape& path);
void moveTo(VectorPathShape& path, Point2f p, bool relative);
bool addLine(VectorPathShape& path, Point2f p, bool relative);
bool addHorizontal(VectorPathShape& path, float x, bool relative);
bool addVertical(VectorPathShape& path, float y, bool relative);
bool cubicTo(VectorPathShape& path, Point2f c1, Point2f c2, Point2f p, bool relative);
bool smoothCubicTo(VectorPathShape& path, Point2f c2, Point2f p, bool relative, bool reflect);
bool quadTo(VectorPathShape& path, Point2f c, Point2f p, bool relative);
bool smoothQuadTo(VectorPathShape& path, Point2f p, bool relative, bool reflect);
bool arcTo(VectorPathShape& path, float rx, float ry, float rotation, bool largeArc, bool sweep, Point2f p,
           bool relative);
bool close(VectorPathShape& path);
void applyMatrix(VectorPathShape& path, const AffineMatrix& m);
}  // namespace VectorPathBuilder

// One parse: the viewport gives default positions and the base of
// percentages; the stacks hold what g elements pass down.
struct SvgContext {
    os::XMLReader* reader = nullptr;
    VectorRect viewport;
    // The fill stack holds indices into fillValues so that a deep nesting of
    // groups inheriting a long value does not copy it once per level.
    os::Vector<std::uint32_t> fillStack;
    os::Vector<os::String> fillValues;
    os::Vector<AffineMatrix> transformStack;
    VectorGradient* currentGradient = nullptr;  // not owned
};

class SvgReader {
public:
    // Number scanners: p advances over what was read, also on failure.
    static bool parseNumber(const char16_t*& p, float& out);
    static bool parseSignedNumber(const char16_t*& p, float& out);
    static bool skipCommaWsp(const char16_t*& p);
    static bool parsePair(const char16_t*& p, Point2f& out);

    // Whole attribute values.
    static bool parseLength(const os::String& value, float base, float& out);
    static bool parseNumberValue(const os::String& value, float& out);
    static bool parseColour(const os::String& value, Color& out);
    static bool parseUrlRef(const os::String& value, os::String& id);
    static bool parseTransform(const os::String& value, AffineMatrix& out);
    // Appends to the path; false when the data fails (the path is then to be
    // dropped).
    static bool parsePathData(const os::String& value, VectorPathShape& path);
    // floor(v·255) clamped to 0..255.
    static bool parseOpacity(const os::String& value, std::uint8_t& alpha);

    // Attributes of the current element.
    static bool lengthAttribute(const SvgContext& ctx, const char16_t* name, float base, float& out);
    static bool numberAttribute(const SvgContext& ctx, const char16_t* name, float& out);
    static bool opacityAttribute(const SvgContext& ctx, const char16_t* name, std::uint8_t& alpha);
    static std::uint8_t elementOpacity(const SvgContext& ctx);
    static bool parseGeometry(const SvgContext& ctx, VectorRect& rect);
    static void parseViewBox(SvgContext& ctx);

    // Shapes (null when not created; the caller owns the result).
    static VectorPathShape* createRectPath(const SvgContext& ctx);
    static VectorPathShape* ellipseElement(const SvgContext& ctx);
    static VectorPathShape* circleElement(const SvgContext& ctx);
    static VectorPathShape* createEllipsePath(const SvgContext& ctx, float rx, float ry);
    static VectorPathShape* createPathFromData(const SvgContext& ctx);
    static VectorPathShape* createPolygonPath(const SvgContext& ctx);
    static VectorGradient* createGradient(const SvgContext& ctx, bool radial);
    static void addStop(const SvgContext& ctx, VectorGradient& gradient);
    static void setFill(VectorPathShape& path, const os::String& value, std::uint8_t opacity,
                        os::PtrArray<VectorShape>& shapes);
};

}  // namespace graphics
