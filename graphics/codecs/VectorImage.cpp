/*
 * Turns a parsed vector image into pixels, either in a new bitmap or inside a painter that already
 * exists. Rendering starts in computeScale, which settles the pixel size, the scale and the
 * offset; these are then handed to the path shapes, and each one ends in the painter's fillPath. A
 * path with a gradient first has that gradient prepare a device-to-gradient paint and hang it on
 * the painter for the length of one fill. Rotation and tilt go through projectPoint for path
 * points and gradient end points alike, so both turn about the same centre. Points are in image
 * units, and the offset is added before the scale: pixel = (x + tx) * sx.
 */
#include "graphics/codecs/VectorImage.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

// --- AffineMatrix -------------------------------------------------------------

AffineMatrix AffineMatrix::multiply(const AffineMatrix& p, const AffineMatrix& c) {
    // The result applies c first and then p, so swapping the arguments changes the outcome. For p
    // a scale by 2 and c a shift by 5, e becomes 2 * 5 + 0 = 10: the shift is scaled too.
    AffineMatrix r;
    r.a = p.a * c.a + p.c * c.b;
    r.b = p.b * c.a + p.d * c.b;
    r.c = p.a * c.c + p.c * c.d;
    r.d = p.b * c.c + p.d * c.d;
    r.e = p.a * c.e + p.c * c.f + p.e;
    r.f = p.b * c.e + p.d * c.f + p.f;
    return r;
}

Point2f AffineMatrix::apply(const Point2f& p) const {
    return Point2f{a * p.x + c * p.y + e, b * p.x + d * p.y + f};
}

// Replaces the matrix by its inverse, in place. The new terms are gathered in r because each one
// reads several old ones. The determinant is a divisor, so a * d must differ from b * c.
void AffineMatrix::invert() {
    const float det = a * d - b * c;
    const float k = 1.0f / det;
    AffineMatrix r;
    r.a = d * k;
    r.b = -b * k;
    r.c = -c * k;
    r.d = a * k;
    r.e = (c * f - d * e) * k;
    r.f = (b * e - a * f) * k;
    *this = r;
}

// --- VectorShape ----------------------------------------------------------------

namespace {

// A function-local static gives id() something that outlives the call, as it returns a reference.
const os::String& emptyId() {
    static const os::String empty;
    return empty;
}

// Puts the painter's gradient back even when the fill leaves by an exception,
// so the painter never keeps pointing into a shape that may be deleted.
struct GradientScope {
    Painter& painter;
    VectorGradient* gradient;
    ~GradientScope() {
        // A path without a gradient leaves the painter's pointer as it found it. Otherwise the
        // pointer goes to null, not to an earlier value, and inUse returns to 1, which turns
        // further calls of the gradient's render into no-ops until a path sets it to 0 again.
        if (gradient == nullptr) return;
        gradient->inUse = 1;
        painter.gradient = nullptr;
    }
};

}  // namespace

VectorShape::~VectorShape() = default;

const os::String& VectorShape::id() const { return emptyId(); }

// Default for shapes that have no single colour; out is still written, so the caller never reads
// an unset value.
bool VectorShape::solidColor(Color& out) const {
    out = 0;
    return false;
}

void VectorShape::render(float, float, float, float, float, float, const Point2f&, Painter&) {}

// --- VectorGradient -------------------------------------------------------------

const os::String& VectorGradient::id() const { return name; }

AffineMatrix VectorGradient::matrix() const {
    AffineMatrix m;
    m.a = paint.a;
    m.b = paint.b;
    m.c = paint.c;
    m.d = paint.d;
    m.e = paint.e;
    m.f = paint.f;
    return m;
}

// Changes only the source paint. The prepared copy that the painter reads picks the new matrix up
// the next time render runs with inUse at 0.
void VectorGradient::setMatrix(const AffineMatrix& m) {
    paint.a = m.a;
    paint.b = m.b;
    paint.c = m.c;
    paint.d = m.d;
    paint.e = m.e;
    paint.f = m.f;
}

// Tells whether the gradient collapses to one colour. No stops at all counts as solid with colour
// 0. A radius of zero or more is tested as a circle, solid at radius 0; a negative one selects the
// test for coinciding end points. The last stop supplies the colour in these cases, and out is 0
// when the answer is false.
bool VectorGradient::solidColor(Color& out) const {
    const std::uint32_t n = paint.stops.size();
    if (n == 0) {
        out = 0;
        return true;
    }
    const bool solid = paint.radius >= 0.0f ? (n == 1 || paint.radius == 0.0f)
                                            : (n == 1 || (paint.x0 == paint.x1 && paint.y0 == paint.y1));
    out = solid ? paint.stops[n - 1].color : 0;
    return solid;
}

void VectorGradient::render(float sx, float sy, float tx, float ty, float rotation, float tilt,
                            const Point2f& center, Painter& painter) {
    if (inUse != 0) return;
    AffineMatrix m = matrix();
    m.a *= sx;
    m.b *= sx;
    m.c *= sy;
    m.d *= sy;
    m.e = (m.e + tx) * sx;
    m.f = (m.f + ty) * sy;
    const bool turned = rotation != 0.0f || tilt != 0.0f;
    Point2f p1{paint.x0, paint.y0};
    Point2f p2{paint.x1, paint.y1};
    if (turned) {
        const float sinR = static_cast<float>(std::sin(static_cast<double>(rotation)));
        const float cosR = static_cast<float>(std::cos(static_cast<double>(rotation)));
        const float sinT = static_cast<float>(std::sin(static_cast<double>(tilt)));
        const float cosT = static_cast<float>(std::cos(static_cast<double>(tilt)));
        // The end points are taken to pixels before projecting, because center is in pixels here.
        p1 = VectorImage::projectPoint(m.apply(p1), sinR, cosR, sinT, cosT, center);
        p2 = VectorImage::projectPoint(m.apply(p2), sinR, cosR, sinT, cosT, center);
    }
    // From here on m leads from pixels back to gradient space. The projected end points must
    // return through it, since prepared holds its points in gradient space next to this inverse
    // matrix.
    m.invert();
    if (turned) {
        p1 = m.apply(p1);
        p2 = m.apply(p2);
    }
    // The source paint stays in image units: a second path with this
    // gradient, or a second render, prepares it afresh.
    prepared.stops = paint.stops;
    prepared.a = m.a;
    prepared.b = m.b;
    prepared.c = m.c;
    prepared.d = m.d;
    prepared.e = m.e;
    prepared.f = m.f;
    prepared.x0 = p1.x;
    prepared.y0 = p1.y;
    prepared.x1 = p2.x;
    prepared.y1 = p2.y;
    prepared.radius = paint.radius;
    // The painter gets a pointer into this gradient, not a copy, so the gradient must stay alive
    // until GradientScope clears the pointer after the fill.
    painter.gradient = &prepared;
}

// --- VectorPathShape --------------------------------------------------------------

void VectorPathShape::render(float sx, float sy, float tx, float ty, float rotation, float tilt,
                             const Point2f& center, Painter& painter) {
    Color colour = fill;
    GradientScope scope{painter, gradient};
    if (gradient != nullptr) {
        Color solid = 0;
        if (gradient->solidColor(solid)) {
            const std::uint32_t fillAlpha = fill >> 24;
            const std::uint32_t newAlpha = solid >> 24;
            colour = solid;
            // Combines the path's own alpha with that of the solid colour. The + 1 lets a shift
            // replace a division by 255: fill alpha 127 with colour alpha 255 gives (128 * 255) >>
            // 8 = 127. An opaque fill would leave the alpha unchanged, so it skips the step.
            if (fillAlpha != 255 && newAlpha != 0) {
                colour = (solid & 0x00FFFFFFu) | ((((fillAlpha + 1) * newAlpha) >> 8) << 24);
            }
        }
        // Must come before the call, because the gradient's render returns at once while inUse is
        // nonzero.
        gradient->inUse = 0;
        gradient->render(sx, sy, tx, ty, rotation, tilt, center, painter);
    }
    // Projection is skipped for an unturned image because projectPoint shrinks slightly even at
    // zero angles, by a factor of 1 / 1.001.
    if (rotation != 0.0f || tilt != 0.0f) {
        const float sinR = static_cast<float>(std::sin(static_cast<double>(rotation)));
        const float cosR = static_cast<float>(std::cos(static_cast<double>(rotation)));
        const float sinT = static_cast<float>(std::sin(static_cast<double>(tilt)));
        const float cosT = static_cast<float>(std::cos(static_cast<double>(tilt)));
        // Path points are still in image units, so the pixel centre is brought back to them by
        // undoing the scale and then the offset. With center.x 100, sx 2 and tx -10 the local
        // centre is 50 + 10 = 60, and (60 - 10) * 2 is 100 again.
        const Point2f local{center.x / sx - tx, center.y / sy - ty};
        auto project = [&](float& x, float& y) {
            const Point2f q = VectorImage::projectPoint(Point2f{x, y}, sinR, cosR, sinT, cosT, local);
            x = q.x;
            y = q.y;
        };
        for (VectorSubpath& sub : data.contours) {
            project(sub.startX, sub.startY);
            for (VectorSegment& seg : sub.segments) {
                project(seg.x, seg.y);
                // A negative index becomes a huge unsigned value, so the single comparison with
                // the table size rejects it as well as one past the end.
                const std::uint32_t index = static_cast<std::uint32_t>(seg.index);
                if (seg.kind == SegmentCubic && index < data.cubics.size()) {
                    project(data.cubics[index].x1, data.cubics[index].y1);
                    project(data.cubics[index].x2, data.cubics[index].y2);
                } else if (seg.kind == SegmentQuad && index < data.quads.size()) {
                    project(data.quads[index].x, data.quads[index].y);
                } else if (seg.kind == SegmentEllipse && index < data.ellipses.size()) {
                    project(data.ellipses[index].rx, data.ellipses[index].ry);
                }
            }
        }
    }
    painter.fillPath(sx, sy, tx, ty, data, colour);
}

// --- VectorImage: sizes -----------------------------------------------------------

namespace {

// floor(v + 0.5) as an int32; values beyond the range are held at its ends
// and NaN gives 0, so no header can make the conversion undefined.
std::int32_t roundToInt(float v) {
    const double r = std::floor(static_cast<double>(v) + 0.5);
    // NaN fails both range tests below, so it has to be caught first or it would reach the cast.
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Truncation toward zero, held in the int32 range likewise.
std::int32_t truncToInt(float v) {
    const double r = std::trunc(static_cast<double>(v));
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

bool scaleUsable(float s) { return std::isfinite(s) && s > 0.0f; }

}  // namespace

void VectorImage::computeScale(const VectorImageHeader& header, std::int32_t mode, Point& size, float& sx,
                               float& sy, float& tx, float& ty) {
    float w = header.width;
    float h = header.height;
    float x0 = 0.0f;
    float y0 = 0.0f;
    // Mode 1 measures against nca and mode 2 against nia; other modes use the whole image. A
    // marker without positive width and height is ignored, and the whole image counts again.
    const VectorRect* marker = mode == 1 ? &header.nca : mode == 2 ? &header.nia : nullptr;
    if (marker != nullptr && marker->w > 0.0f && marker->h > 0.0f) {
        w = marker->w;
        h = marker->h;
        x0 = marker->x;
        y0 = marker->y;
    }
    // A side of 1 means "work it out", not one pixel. Both at 1 give the natural size at scale 1.
    // With one side given, its scale serves both axes and keeps the proportions: a 200 by 100
    // image asked for as 50 by 1 gets scale 0.25 and size 50 by 25. Two given sides scale
    // independently and may stretch the picture.
    if (size.x == 1 && size.y == 1) {
        size.x = roundToInt(w);
        size.y = roundToInt(h);
        sx = sy = 1.0f;
    } else if (size.x == 1) {
        sy = static_cast<float>(size.y) / h;
        sx = sy;
        size.x = roundToInt(sx * w);
    } else if (size.y == 1) {
        sx = static_cast<float>(size.x) / w;
        sy = sx;
        size.y = roundToInt(sx * h);
    } else {
        sx = static_cast<float>(size.x) / w;
        sy = static_cast<float>(size.y) / h;
    }
    if (mode == 1 || mode == 2) {
        tx = -x0;
        ty = -y0;
    } else {
        tx = ty = 0.0f;
    }
}

void VectorImage::measure(const VectorImageHeader& header, Point& size, std::int32_t mode, std::int32_t w,
                          std::uint16_t h) {
    // The requested size goes in and computeScale overwrites the sides that are 1; the scale and
    // offset are discarded.
    size = Point{w, h};
    float sx, sy, tx, ty;
    computeScale(header, mode, size, sx, sy, tx, ty);
}

void VectorImage::innerRect(const VectorImageHeader& header, Rect& out, std::int32_t mode, std::int32_t w,
                            std::uint16_t h) {
    Point size{w, h};
    float sx, sy, tx, ty;
    computeScale(header, mode, size, sx, sy, tx, ty);
    float x = header.nia.x;
    float y = header.nia.y;
    float rw = header.nia.w;
    float rh = header.nia.h;
    // Mode 1 draws with the nca origin moved to zero, so the inner rectangle is shifted to match
    // before scaling.
    if (mode == 1) {
        x -= header.nca.x;
        y -= header.nca.y;
    }
    x *= sx;
    y *= sy;
    rw *= sx;
    rh *= sy;
    out.x0 = truncToInt(x + 0.5f);
    out.y0 = truncToInt(y + 0.5f);
    // The width is rounded by itself and added to the rounded origin, so it does not vary with
    // position. An x of 10.4 and a width of 5.4 give 10 and 15, although the sum 15.8 would round
    // to 16.
    out.x1 = out.x0 + truncToInt(rw + 0.5f);
    out.y1 = out.y0 + truncToInt(rh + 0.5f);
}

Point2f VectorImage::projectPoint(const Point2f& p, float sinR, float cosR, float sinT, float cosT,
                                  const Point2f& c) {
    // Rotates about c in the plane, then tilts about the horizontal axis as if the picture lay at
    // depth 1, and finally divides by depth. With no tilt zp is 1, so g is 1 / 1.001: a point 100
    // right of c, turned by a quarter (sinR 1, cosR 0), lands about 99.9 along positive y from c.
    const float dx = p.x - c.x;
    const float dy = p.y - c.y;
    const float vx = dx * cosR - dy * sinR;
    const float vy = dy * cosR + dx * sinR;
    const float xp = vx;
    const float yp = vy * cosT + sinT;
    const float zp = cosT - vy * sinT;
    const float g = 1.0f / (zp * 0.001f + 1.0f);
    return Point2f{c.x + g * xp, c.y + g * yp};
}

// --- VectorImage: rendering -------------------------------------------------------

Bitmap* VectorImage::render(VectorImage& image, std::int32_t w, std::int32_t h, std::int32_t mode,
                            float rotation, float tilt) {
    Point size{w, h};
    float sx, sy, tx, ty;
    computeScale(image.header, mode, size, sx, sy, tx, ty);
    // The size may come from the file's own header: a picture larger than any
    // the program shows renders as an empty image instead of asking for
    // gigabytes.
    if (size.x > kMaxRenderSide || size.y > kMaxRenderSide ||
        static_cast<std::int64_t>(size.x) * size.y > kMaxRenderPixels)
        size = Point{0, 0};
    // Negative sides become 0. The caller owns the returned bitmap; until the return, the catch
    // block below frees it if drawing throws.
    Bitmap* bitmap = new Bitmap(size.x < 0 ? 0 : size.x, size.y < 0 ? 0 : size.y);
    try {
        const std::int32_t width = bitmap->target->width;
        const std::int32_t height = bitmap->target->height;
        bitmap->fillRect(Rect(0, 0, width, height), 0);
        // Half the real bitmap size, in pixels, is the point about which rotation and tilt turn.
        const Point2f center{static_cast<float>(width < 0 ? 0 : width) * 0.5f,
                             static_cast<float>(height < 0 ? 0 : height) * 0.5f};
        // A zero or non-finite scale (an image without size) has nothing to
        // draw and would only feed infinities to the fill.
        if (scaleUsable(sx) && scaleUsable(sy)) {
            for (std::uint32_t i = 0; i < image.shapes.count(); ++i) {
                VectorShape* shape = image.shapes[i];
                // Gradients are not drawn on their own; they take effect through the paths that
                // point to them.
                if (shape == nullptr || shape->kind != VectorShape::kPath) continue;
                shape->render(sx, sy, tx, ty, rotation, tilt, center, *bitmap);
            }
        }
    } catch (...) {
        delete bitmap;
        throw;
    }
    return bitmap;
}

void VectorImage::renderInto(VectorImage& image, Painter& bitmap, const VectorImageHeader& frame,
                             std::int32_t mode) {
    // The height of 1 makes computeScale derive the vertical scale from the painter's width, so
    // the frame keeps its proportions.
    Point size{bitmap.target->width, 1};
    float sx, sy, tx, ty;
    computeScale(frame, mode, size, sx, sy, tx, ty);
    const float kx = (frame.nia.w / image.header.width) * sx;
    const float ky = (frame.nia.h / image.header.height) * sy;
    // The smaller factor lets the whole image fit inside the frame's nia rectangle without
    // distortion.
    const float k = kx < ky ? kx : ky;
    // Centres the image, in frame units. Take a frame 400 wide with nia.x 50 and nia.w 300, a
    // painter 200 wide (sx 0.5), and an image 100 wide with k 0.5. The image covers 100 / 0.5 *
    // 0.5 = 100 frame units, so x0 is (300 - 100) / 2 + 50 = 150.
    float x0 = (frame.nia.w - (image.header.width / sx) * k) * 0.5f + frame.nia.x;
    float y0 = (frame.nia.h - (image.header.height / sy) * k) * 0.5f + frame.nia.y;
    if (mode == 1) {
        x0 -= frame.nca.x;
        y0 -= frame.nca.y;
    }
    // Has to precede the divisions by k below; an nia rectangle of zero width or height, for one,
    // can bring k to 0.
    if (!scaleUsable(k)) return;
    // Converts the origin from frame units to image units, because shapes add the offset before
    // scaling by k. It then lands at ox * k = x0 * sx pixels, which is 75 for x0 150 and sx 0.5.
    const float ox = x0 * sx / k;
    const float oy = y0 * sy / k;
    if (!std::isfinite(ox) || !std::isfinite(oy)) return;
    // With both angles at zero no projection takes place, so the centre passed here has no effect.
    const Point2f origin{0.0f, 0.0f};
    for (std::uint32_t i = 0; i < image.shapes.count(); ++i) {
        VectorShape* shape = image.shapes[i];
        if (shape == nullptr || shape->kind != VectorShape::kPath) continue;
        shape->render(k, k, ox, oy, 0.0f, 0.0f, origin, bitmap);
    }
}

}  // namespace graphics
