// The raster context of the program: every drawing operation takes a Painter
// and draws into the Surface it holds.  It carries the clip in three forms,
// the drawing mode with its two coverage masks, the colours and widths of the
// operation in progress, the stamp of wide lines, the dash pattern, the
// level map and the antialias settings.  Colour fields hold native values of
// the target's format.
//
// Public operations take Colors, convert them once and run the instance of
// their algorithm for the target's format.  Nothing reports errors: what
// cannot be drawn is not drawn.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/raster/core/CoverageMask.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PainterObserver.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/polygons/ScanEdges.h"

namespace os {
class InputStream;
}

namespace graphics {

class PolygonRasterizer;
struct ColorRamp;
struct ColorRamp2;
struct GradientPaint;
struct VectorPath;

// DrawMode: selects the plotting policy of every family.
enum DrawMode : std::int32_t {
    DrawModeNormal = 0,
    DrawModeOnce = 1,
    DrawModeUnmask = 2,
    DrawModeUnderMask = 3,
    DrawModeMask = 4,
    DrawModeMarkLine = 5,
    DrawModeUnderLine = 6,
};

// Style of the pending polygon batch: kind 0 solid, 1 none (no batch
// pending), 3 pattern from source.
struct FillStyle {
    std::int32_t kind = 1;
    std::uint32_t value = 0;
    Painter* source = nullptr;
};

// Kinds of FillStyle; any other kind paints nothing.
enum FillKind : std::int32_t {
    FillSolid = 0,
    FillNone = 1,
    FillPattern = 3,
};

// The pen record of the map's line styles: style 0 solid, 1 long dashes
// (6 pixels on, 6 off), 2 short dashes (3 on, 3 off); width in whole pixels.
struct StrokePen {
    std::int32_t style = 0;
    std::int32_t width = 0;
    Color color = 0;
};

// Jitter entries of the noise colour: R, G, B, A as signed bytes.
struct NoiseEntry {
    std::int8_t c[4];
};

class Painter {
public:
    // --- Construction ---------------------------------------------------
    // Shares the surface (not null), adding one reference.
    explicit Painter(const os::RefPtr<Surface>& surface);
    // A new surface, a deep copy of the other's target.
    Painter(const Painter& other);
    // A new surface of the format without pixels.
    explicit Painter(std::int32_t format);
    // A new surface with a pixel block; stride -1 is the natural one.
    Painter(std::int32_t format, std::int32_t width, std::int32_t height, std::int32_t stride = -1);
    Painter(std::int32_t format, const Point& size);
    // Shares the surface and re-dimensions it (natural stride, contents not
    // kept).
    Painter(const Point& size, const os::RefPtr<Surface>& surface);
    // Decodes the image file at path into a new surface of the format (the
    // clip stays empty unless the BMP reader sized the painter).
    Painter(const os::String& path, std::uint8_t flagA, std::int32_t format);
    // Decodes the stream (owned, may be null; deleted afterwards).
    Painter(os::InputStream* stream, std::uint8_t flagA, std::int32_t format, std::int32_t sizeShift);
    Painter& operator=(const Painter&) = delete;
    ~Painter();

    // The program's default painter: a 1 x 1 Argb32 bitmap made on first use.
    static Painter& current();

    // --- State ----------------------------------------------------------
    bool isValid() const { return target->width >= 0 && target->height >= 0 && target->pixels != nullptr; }
    std::uint32_t nativeColor(Color c) const { return target->nativeColor(c); }
    std::int32_t width() const { return target->width; }
    std::int32_t height() const { return target->height; }
    std::int32_t format() const { return target->format; }

    // A non-zero mode sizes both masks to the target; mode 0 leaves them.
    void setMode(std::int32_t mode);
    void observe(const PainterCall& call) const {
        if (observer != nullptr) observer->painterCall(call);
    }
    void setAntialias(std::uint8_t on, std::uint8_t param);
    void getAntialias(std::uint8_t& on, std::uint8_t& param) const;
    // Round ends of the wide pens' open polylines while set.
    void setMaskActive(std::uint8_t value) {
        observe(PainterCall{PainterCall::RoundCaps, nullptr, 0, 0, 0, value});
        maskActive = value;
    }
    void setThickEdges(std::uint8_t value) { thickEdges = value; }
    // Width 0 only turns the outline off.
    void setOutline(std::int32_t width, Color colour, std::uint32_t pattern, std::int32_t length,
                    std::uint8_t flag);
    void resetClip();
    // Clamps to the surface; an empty or inverted axis widens to the whole
    // surface.
    void setClip(const Rect& r);
    // r intersected with the clip; may be empty.
    void clipRect(Rect& r) const;
    void resize(const Point& size, std::int32_t stride);
    // Only a painter without pixels is re-dimensioned.
    void sizeIfEmpty(std::int32_t width, std::int32_t height, std::int32_t stride);

    // --- Masks and level map -------------------------------------------
    void clearMask1() { mask1.clear(); }
    void resizeLevelMap();
    void raiseLevel(std::int32_t x, std::int32_t y, std::uint8_t level);
    void fillLevelSpan(std::int32_t x0, std::int32_t x1, std::int32_t y);
    bool levelAt(const Point& p) const;

    // --- Shadow and shade lines, whole-surface effects --------------------
    // A one-pixel antialiased 24.8 polyline that darkens instead of painting:
    // full cover halves a pixel.  The count is taken modulo 65536.
    void drawShadowPolyline(const Point* points, std::uint32_t count);
    // Its clipped walk against any 24.8 clip; closed adds the segment from
    // the last point back to the first.
    void shadowPolylineFixed(const Point* points, std::uint16_t count, const Rect& fixedClip, bool closed);
    // The same walk raising levels of the level map (never lowering them);
    // it leaves levelMapDirty to its caller.
    void shadePolyline(const Point* points, std::uint32_t count, const Rect& fixedClip, bool closed);
    // Marks the level map dirty and shades the segment, clipped to clipFixed.
    void shadeLine(const Point& from, const Point& to);
    // These take the whole surface and ignore the clip.
    void toGreyscale();
    void darkenAll();
    // Pixels equal to the colour's native value in rows fromRow and below
    // (a negative fromRow counts from row 0); Argb32 compares alpha too.
    std::uint32_t countColor(Color c, std::int32_t fromRow) const;
    bool hasColor(Color c, std::int32_t fromRow) const;
    // Scales each pixel of a non-zero level L by (255 - 8 L) / 256 when the
    // map is dirty; the map is left as it is.
    void applyLevelMap();

    // --- Shadow polygons, colour-ramp polygons, extruded walls --------------
    // The map's footprints (the shapes of raised lines and arrows, without
    // colour) are drawn as shadows: shadowPolygon covers one polygon at once,
    // rasterizerAdd gathers polygons that shadowPending then resolves, and
    // shadowLine and shadeLine cover one-pixel lines.  The level map is their
    // 4-bit coverage layer: resizeLevelMap starts it sized to the surface and
    // cleared, levelAt tests a pixel, applyLevelMap composites it.
    // A 24.8 polygon (count taken modulo 65536) that halves the pixels it
    // covers and darkens partly covered ones by their coverage; or, with
    // toLevelMap, raises their levels in the level map (15 where covered,
    // coverage / 16 at the edges) and marks the map dirty.  Antialiased
    // edges only with a non-zero antialiasParam.
    void shadowPolygon(const Point* points, std::uint32_t count, bool toLevelMap);
    // Renders as a shadow, antialiased, what rasterizerFor and rasterizerAdd
    // put in the rasterizer.  0 without a rasterizer or after darkening the
    // surface; 1 after the level map, or when the surface cannot be darkened.
    std::int32_t shadowPending(bool toLevelMap);
    // One-pixel antialiased shadow line clipped to clipFixed; returns 1.
    std::int32_t shadowLine(const Point& from, const Point& to);
    // A 24.8 polygon of at most 32 vertices coloured from a ramp: vertex
    // corners[0..3] get ramp coordinates (0, 0), (65535, 0), (65535, 65535),
    // (0, 65535), the vertices between spread evenly; bit i of edgeFlags
    // antialiases edge i.  Modes 0 and 1 draw, 4 also sets mask1, others
    // draw nothing.  1 when the polygon meets clipFixed, else 0 (also for
    // more than 32 vertices and for a target that cannot be drawn).
    std::int32_t fillPolygonRamp(const Point* points, std::int32_t count, const ColorRamp* ramp,
                                 const std::int32_t corners[4], std::uint16_t edgeFlags);
    std::int32_t fillPolygonRamp2(const Point* points, std::int32_t count, const ColorRamp2* ramp,
                                  const std::int32_t corners[4], std::uint16_t edgeFlags);
    // The same polygon filled with an image stretched over it: corner j of
    // the image, (0, 0), (0xFFFF, 0), (0xFFFF, 0xFFFF), (0, 0xFFFF) in image
    // units, goes to vertex corners[j], the vertices between take their share
    // along the outline, and each pixel shows the nearest texel (blended by
    // the texel's alpha).  Only the edges whose bit is set in edgeMask are
    // antialiased.  Modes 0 and 1 draw, 4 also sets mask1, others draw
    // nothing.  1 when drawn; 0 for more than 32 vertices, a texture that
    // cannot be read, a target that cannot be drawn or nothing visible.
    std::int32_t fillTexturedPolygon(const Point* points, std::int32_t count, const Painter* texture,
                                     const std::int32_t corners[4], std::uint16_t edgeMask);
    // Lifts every point of the contours (zero-terminated counts) by height
    // (24.8: y -= height) in place and fills, antialiased, the walls below
    // the edges whose x decreases, down to the unlifted outline.  0 for a
    // target that cannot be drawn (points then unchanged), else 1; the
    // points also stay as they were when the rasterizer cannot be sized.
    std::int32_t fillPolygonWalls(Point* points, const std::uint16_t* counts, std::int32_t height, Color c);

    // --- Clipping helpers -----------------------------------------------
    // Clips a copy of source's window at p onto dest rectangle r (both
    // changed); true when something is left.
    static bool clipBlit(const Painter& source, const Painter& dest, Rect& r, Point& p, bool limitToSource);
    bool orderBox(std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1,
                  std::int32_t& widthLess1, std::int32_t& heightLess1) const;
    // Inclusive span a..b ordered and clamped to lo..hi - 1.
    static bool clipSpan(std::int32_t& a, std::int32_t& b, std::int32_t lo, std::int32_t hi);
    // Region code of a 24.8 point against a 24.8 rectangle.
    static std::int32_t outcode(const Point& p, const Rect& r);
    static bool segmentVisible(const Rect& r, const Point& a, const Point& b);

    // --- Fills and single pixels ---------------------------------------
    void fillRect(const Rect& r, Color c);
    void fillRectArgb(const Rect& r, Color c);
    void hline32(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    void hline16(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    void setPixel(std::int32_t x, std::int32_t y, Color c);
    // Inclusive runs in a native value, clipped.
    void drawHRun(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t value);
    void drawVRun(std::int32_t y0, std::int32_t y1, std::int32_t x, std::uint32_t value);
    // Raises saturation and contrast of the whole surface.
    void enhance();

    // --- Rectangle shading used by the canvas ---------------------------
    void drawFrame(const Rect& r, Color c, std::int32_t thickness);
    void darkenRect(const Rect& r);
    void fillGradientVertical(const Rect& r, Color top, Color bottom, std::uint32_t noise,
                              std::int32_t rampStart, std::int32_t rampLength);
    void fillRectOutlined(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color fill,
                          Color border);
    void drawLineWidth(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c,
                       std::int32_t width);
    void drawPolylineWidth(const Point* points, std::uint32_t count, Color c, std::int32_t width);
    // Noise and horizontal and radial gradients over a clipped rectangle; a
    // noise of 0 is none.  The radial ramp runs from inner at the centre to
    // outer at the rim point's distance and beyond.
    void fillRectNoise(const Rect& r, Color c, std::uint32_t noise);
    void fillGradientHorizontal(const Rect& r, Color left, Color right, std::uint32_t noise,
                                std::int32_t rampStart, std::int32_t rampLength);
    void fillGradientRadial(const Rect& r, const Point& center, const Point& rim, Color inner, Color outer,
                            std::uint32_t noise);
    // A gradient along the direction start -> end: from at start and on the
    // side before it, to at end and beyond, blended in between by the
    // projection of each pixel onto the direction.  Equal colours, or start
    // on end, fill with from.
    void fillLinearGradient(const Rect& r, const Point& start, const Point& end, Color from, Color to,
                            std::uint32_t noise);

    // --- Ellipses inscribed in a pixel box (corners in any order, right and
    // bottom exclusive); antialiased by antialiasParam.  0 when nothing is
    // visible, else 1.
    std::int32_t drawEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c);
    std::int32_t fillEllipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c);
    std::int32_t fillEllipseBordered(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                     Color fill, Color border, std::int32_t borderWidth);
    // The ellipse coloured by the distance of each pixel from middle: color0
    // there, color1 at the rim point's distance and beyond.
    std::int32_t fillEllipseRadial(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                   const Point& middle, const Point& rim, Color color0, Color color1,
                                   std::uint32_t noise);
    // The spans of the ellipse in the box at (x, y) of extent width x height
    // (pixel counts less one), each through radialSpan.
    void fillEllipseSpans(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Pixels x0..x1 (inclusive, any order) of row y from the RadialGradient
    // in spanContext.
    void radialSpan(std::int32_t x0, std::int32_t x1, std::int32_t y);

    // --- Image loading and pixel reads ---------------------------------
    void loadImage(os::InputStream& stream, const Rect* region, std::uint8_t flagA, std::int32_t sizeShift);
    bool loadPng(os::InputStream& stream, const Rect* region, std::uint8_t flagA);
    bool loadJpeg(os::InputStream& stream, const Rect* region);
    void readImage(const os::String& path, const Rect* region, std::uint8_t flagA);
    void getPixel(Color& out, std::int32_t x, std::int32_t y) const;
    std::uint8_t alphaAt(std::int32_t x, std::int32_t y) const;

    // --- Copies: the source comes first --------------------------------
    static std::int32_t blitAlpha(const Painter& source, Painter& dest, const Rect& destRect,
                                  const Point& sourcePoint, std::uint8_t alpha, bool perPixelAlpha);
    static std::int32_t blit(const Painter& source, Painter& dest, const Point& position, std::uint8_t alpha,
                             bool perPixelAlpha);
    static std::int32_t blitFrom(const Painter& source, Painter& dest, std::uint8_t alpha,
                                 bool perPixelAlpha);
    static std::int32_t blitRectDirect(const Painter& source, Painter& dest, const Rect& destRect,
                                       const Point& sourcePoint);
    static std::int32_t blitAt(const Painter& source, Painter& dest, const Rect& destRect,
                               const Point& sourcePoint) {
        return blitRectDirect(source, dest, destRect, sourcePoint);
    }
    static std::int32_t blitRect(const Painter& source, Painter& dest, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height, std::int32_t sourceX,
                                 std::int32_t sourceY);
    // Equal sizes only: source pixels equal to key are skipped, the others
    // blended with the constant alpha.
    static void copySameSize(const Painter& source, Painter& dest, std::uint8_t alpha, Color key);
    // An Argb32 premultiplied source at a 24.8 position (centred: the
    // position is the image's centre).
    static bool blitTo(const Painter& source, Painter& dest, const Point& position, bool centered);
    static bool blitFixed(Painter& dest, const Painter& source, const Point& position, bool centered);

    // --- Masks ----------------------------------------------------------
    // A whole-pixel rectangle through an 8-bit or 1-bit mask (flags 1
    // one-bit, 2 turned, 4 mirrored); the mask describes the unclipped
    // rectangle.
    void drawMask(const Rect& dest, const std::uint8_t* mask, std::uint32_t flags, Color c);
    void drawMaskRect(const Rect& dest, const std::uint8_t* mask, std::uint32_t flags, Color c) {
        const Rect copy = dest;
        drawMask(copy, mask, flags, c);
    }
    // A 24.8 rectangle through a mask with 2 x 2 area weights (flags 2
    // turned, 1 one-bit rows).
    void drawMaskFixed(const Rect& placed, const std::uint8_t* mask, std::uint32_t flags, Color c);

    // --- Image effects and scaled copies (graphics/raster/blits/) --------
    // Separable box blur of r (cut to the clip) in place: a vertical window
    // of 2 verticalRadius + 1 rows, then a horizontal one of
    // 2 horizontalRadius + 1 columns, the centre pixel counting
    // 1 + centerWeight times.  Rows and columns beyond the surface repeat its
    // edge.  Argb32 keeps alpha; 16-bit formats blur their raw fields.
    void blur(const Rect& r, std::int32_t verticalRadius, std::int32_t horizontalRadius,
              std::int32_t centerWeight);
    // Percentages, 50 neutral, over the clip; alpha is kept.
    void adjustBrightnessContrast(std::int32_t brightness, std::int32_t contrast);
    // Nearest-sample scaling between surfaces of one format; equal sizes are
    // blitRect.  A scaled copy stays inside the destination surface but does
    // not consult its clip.
    static void stretchBlit(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                            std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                            std::int32_t sw, std::int32_t sh);
    // Nearest-sample scaling composed onto the destination inside its clip,
    // with the opacity and per-pixel alpha of blitAlpha (any formats); equal
    // sizes are blitAlpha.  Samples outside the source are not drawn.
    static void stretchBlend(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                             std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                             std::int32_t sw, std::int32_t sh, std::uint8_t alpha, bool perPixelAlpha);
    // Bilinear enlargement of an Argb32 source (a larger source is cropped,
    // not shrunk); with blend, composed premultiplied inside the clip.
    static void stretchBlitBilinear(const Painter& source, Painter& dest, std::int32_t dx, std::int32_t dy,
                                    std::int32_t dw, std::int32_t dh, std::int32_t sx, std::int32_t sy,
                                    std::int32_t sw, std::int32_t sh, std::uint8_t alpha, bool blend);
    // The whole destination as the 2 x 2 averages of a source of its format
    // at least twice its size; otherwise nothing.
    static void downsampleHalf(const Painter& source, Painter& dest);
    // An Argb32 source copied opaque, leaving out pixels equal to key (alpha
    // not compared with ignoreAlpha).
    static void blitKeyed(const Painter& source, Painter& dest, const Rect& r, const Point& sourcePoint,
                          Color key, bool ignoreAlpha);
    // The mask's grey level becomes the Argb32 target's alpha and scales its
    // colour; false for a target that is not Argb32 or nothing to do.
    static bool applyMaskRect(Painter& target, const Painter& mask, const Rect& r, const Point& maskPoint,
                              std::uint8_t reserved);
    static bool applyMask(Painter& target, const Painter& mask);

    // --- Coverage rasterizer ---------------------------------------------
    // The painter's rasterizer, made on the first call (capacity 50); null
    // when memory runs out.
    PolygonRasterizer* ensureRasterizer();
    // Makes the rasterizer if needed, sizes it to the target and starts a new
    // path over rasterClip; false when nothing can be drawn.
    bool rasterizerFor();
    // A closed 24.8 polygon into the rasterizer; nothing without one.
    void rasterizerAdd(const Point* points, std::uint16_t count);

    // --- Wide antialiased strokes of 24.8 polylines ---------------------
    // Width in 24.8, at least one pixel (less counts as one); a stroke of
    // exactly one pixel is the thin antialiased polyline.  Wider strokes are
    // segment quads, joins and (with maskActive, on open ends) caps drawn
    // together through the rasterizer.  Modes 0 and 2 plain, mode 1 once
    // (where mask1 is clear); other modes draw nothing.
    void strokePolylineFixed(const Point* points, std::uint32_t count, Color c, std::int32_t width);
    // The width in whole pixels.
    void strokePolylineFixedPx(const Point* points, std::uint32_t count, Color c, std::int32_t width);
    // The polygon filled, then its closed one-pixel outline over the fill;
    // false for a target that cannot be drawn.
    bool fillPolygonOutlined(const Point* points, std::uint32_t count, Color fill, Color outline);
    // Solid pens stroke pen.width + 0.5 pixels (at least one); dashed pens
    // are one pixel wide whatever their width; other styles draw nothing.
    void strokePolylinePen(const Point* points, std::uint32_t count, const StrokePen& pen);

    // --- Pen stamp, wide segments and dashed pixel polylines -------------
    // (graphics/raster/lines/PenStamp.h, WideSegment.h, DashedLine.h.)
    // Rebuilds stamp, stampFirstStep and stampLastStep from the pen vector:
    // centred on the path pixel, or one-sided (from the far end of the
    // vector back to the center line, which is left out) when outlineWidth
    // and outlineFlag are both set; an axis pen is one pixel longer with
    // antialias.  False, with the stamp empty and both indices -1, when the
    // stamp cannot be sized.
    bool buildStamp(const Point& penVector);
    // The segment with the current stamp in penColor (and borderColor), the
    // writer picked by borderWidth, mode and antialias.
    void drawStampedLine(const Point& from, const Point& to);
    // Replaces the stamp's elements (not its indices) by borderWidth pixels
    // on the right or left side of from -> to, across the segment's major
    // axis, and walks it in borderColor: mode 0 plain, 1 under mask1.
    void drawSideBorder(const Point& from, const Point& to, bool rightSide);
    // One segment of a wide pen with its lane separators.
    void drawWideSegment(const Point& from, const Point& to, const Point& penVector);
    // A whole-pixel open polyline one pixel wide, dashed (bit i of pattern:
    // position i of every length positions is drawn); the dash runs on
    // across vertices and over the segments the clip hides.
    void drawPatternPolyline(const Point* points, std::uint32_t count, Color c, std::uint32_t pattern,
                             std::int32_t length);

    // --- Pen geometry and one-pixel antialiased polylines -----------------
    // The quadrilateral a - h, b - h, b + h, a + h (h the pen vector halved
    // away from zero) into the rasterizer; nothing without one.
    void addSegmentQuad(const Point& a, const Point& b, const Point& pen);
    // Frees mask1 where mask2 is set along the first n pixels from a toward
    // b (atStart) and from b toward a (atEnd) on the segment's major axis,
    // inside the clip, so that the next segment of a stroke can join.
    void unmaskSegmentEnds(const Point& a, const Point& b, std::int32_t n, bool atStart, bool atEnd);
    // An open 24.8 polyline one pixel wide, antialiased, with a dash pattern
    // (bit i set: pixel i of each period of length pixels is drawn) that runs
    // on from segment to segment and over the parts the clip hides.  Modes 0
    // and 1 (under the mask) only.
    void drawDashedPolyline(const Point* points, std::uint32_t count, Color c, std::uint32_t pattern,
                            std::int32_t length);

    // --- Whole-pixel thin lines --------------------------------------------
    // The Bresenham walk from -> to, both ends included, in penColor (and
    // borderColor) as the callers left them: plain, antialiased or bordered
    // by borderWidth, mode and antialias (graphics/raster/lines/ThinLine.h).
    // Every pixel is clip-tested; the points may lie anywhere.
    void drawThinLine(const Point& from, const Point& to);

    // --- Wide pens of whole-pixel polylines ---------------------------------
    // (graphics/raster/lines/WidePen.h.)  Strokes the polyline in penColor
    // with a pen of width (less than 1 counts as 1, more than 1024 as 1024)
    // and a border of borderWidth pixels in borderColor: segment bodies,
    // joins where long segments meet and, with maskActive on open ends, caps.
    // Sets fillColor, borderWidth and penWidth (the inner width) for its
    // pieces; nothing for an empty list or a target that cannot be drawn.
    void strokePolyline(const Point* points, std::uint32_t count, std::int32_t width, bool closed,
                        std::int32_t borderWidth);
    // The pieces, drawn with the painter's current pen fields.  A cap of a
    // pen within two pixels on both axes is a dot one pixel beyond at.
    void drawPenCap(const Point& at, std::int32_t nx, std::int32_t ny, bool isStart);
    void drawPenDot(const Point& at, const Point& v);
    void drawPenJoin(const Point* points, std::int32_t count, bool side, bool replacesOverlap);
    // In fillColor by mode: 0 plain, 1 and 6 under mask1, 5 marking; else 0.
    std::int32_t fillPenPolygon(const Point* points, std::int32_t count);
    void drawPenBorderEdges(const Point* points, std::uint32_t count, bool side);
    void drawBorderEdge(const Point& from, const Point& to);
    void plotCornerPixel(const Point& at, const Point& vector, bool side);
    void drawPolylineBordered(const Point* points, std::uint32_t count, Color c, Color border,
                              std::int32_t width, std::int32_t borderWidth);
    // The polygon filled without antialiased edges, then, when the fill drew,
    // its closed one-pixel outline; the fill's result.
    std::int32_t fillPixelPolygonOutlined(const Point* points, std::int32_t count, Color fill, Color outline);
    // Style 0 a solid stroke at least one pixel wide, 1 long and 2 short
    // one-pixel dashes; other styles draw nothing.
    void drawPolylinePen(const Point* points, std::uint32_t count, const StrokePen* pen);

    // --- 24.8 polygon fills through the rasterizer -------------------------
    // Points are 24.8 with pixel middles at multiples of 256; counts lists
    // are zero-terminated, one count a contour.  Even-odd per sub-scanline.
    // The fills return 1 for a drawable target (Argb32, Rgb565, Rgb555
    // without a palette), 0 otherwise.  A pending batch is drawn in its own
    // style before any of these fills adds to the rasterizer.
    // By mode: 0 and 1 plain, 2 clearing mask1, 3 under mask1; 4 to 6 draw
    // nothing.
    std::int32_t fillPolygon(const Point* points, std::int32_t count, Color c);
    // As fillPolygon, except that mode 1 clears mask2 and then marks (mask1
    // test-and-set, mask2 where newly set).
    std::int32_t fillContours(const Point* points, const std::uint16_t* counts, Color c);
    // The rectangle (24.8 corners) as a four-point polygon.
    std::int32_t fillRectFixed(const Rect& r, Color c);
    // A frame of width whole pixels inside r (24.8); a frame that leaves no
    // hole fills the whole rectangle; width 0 draws nothing.
    std::int32_t fillRectFrame(const Rect& r, std::int32_t width, Color c);
    // One-pixel antialiased line and closed contour outlines, plain whatever
    // the mode, clipped to clipFixed.
    void drawLineFixed(const Point& from, const Point& to, Color c);
    // The one-pixel line between two 24.8 points of the line and band
    // drawing of the map, drawn as drawLineFixed draws.
    void drawSegment(const Point& from, const Point& to, Color c);
    std::int32_t drawContourOutlines(const Point* points, const std::uint16_t* counts, Color c);
    // Each contour's closed outline stroked width (24.8) wide, as
    // strokePolylineFixed strokes a polyline: by mode, one pixel or less the
    // thin outline.
    void drawContourOutlinesWide(const Point* points, const std::uint16_t* counts, std::int32_t width,
                                 Color c);

    // --- Fill styles and batches ------------------------------------------
    // Solid: fillPolygon in the style's value; pattern (with a source): the
    // source's pixels tiled from the surface origin, edge pixels in the
    // style's value.  1 when drawn that way, 0 for any other style.
    std::int32_t fillPolygonStyled(const Point* points, std::int32_t count, const FillStyle& style);
    std::int32_t fillContoursStyled(const Point* points, const std::uint16_t* counts, const FillStyle& style);
    // Whole-pixel rectangle: solid through fillRect, other kinds as a 24.8
    // polygon through fillPolygonStyled.
    void fillRectStyled(const Rect& r, const FillStyle& style);
    std::int32_t fillPatternPolygon(const Point* points, std::int32_t count, const FillStyle& style);
    std::int32_t fillPatternContours(const Point* points, const std::uint16_t* counts,
                                     const FillStyle& style);
    // Batches: polygons of one style value gather in the rasterizer (clipped
    // by the clip in force when the batch started) and are drawn together,
    // antialiased, when a style of another value arrives or on flushBatch.
    // Nothing happens before a fill has sized the rasterizer.
    void batchPolygon(const Point* points, std::int32_t count, const FillStyle& style);
    void batchPath(const Point* points, std::int32_t count, const FillStyle& style);
    void batchContours(const Point* points, const std::uint16_t* counts, const FillStyle& style);
    void flushBatch();
    // The batch of a band pass: beginPolygonBatch draws what another batch
    // left pending, then makes the rasterizer if there is none and sizes it
    // to the surface and the clip, so that batchFillPolygon always has an
    // edge store to add to; endPolygonBatch draws what the pass added
    // (flushBatch).  batchFillPolygon adds as batchPolygon does.
    void beginPolygonBatch();
    void batchFillPolygon(const Point* points, std::int32_t count, const FillStyle& style);
    void endPolygonBatch();
    // Draws what the rasterizer holds in fillStyle (kept) and leaves the
    // rasterizer empty, drawn or not.
    void drawBatch();

    // --- Whole-pixel polygons through per-row edge lists -------------------
    // A polygon is walked into the edge lists (polygonBounds, then
    // fillPolygonSpans with an edge callback), then one row pass turns the
    // lists into spans over the bounds' rows.
    //
    // Bounds {min x, min y, max x, max y} (inclusive) against rasterClip and
    // the index of the top point (first of least y, ties to smaller x), or -1
    // when nothing is visible.  A polygon larger than the clip is clipped to
    // the clip grown by a pixel: points and count then name the clipped copy
    // in a process-wide buffer, valid until the next clipped polygon.
    std::int32_t polygonBounds(const Point*& points, std::uint32_t& count, Rect& bounds);
    // Builds the lists of the closed polygon, walking its edges from start.
    void fillPolygonSpans(const Point* points, std::uint32_t count, std::uint32_t start,
                          EdgeCallback callback, void* user);
    // Feeds one outline point; x is held to -32768..32767.
    void addEdgePoint(std::int32_t x, std::int32_t y);
    void openCrossing(std::int32_t x, std::int32_t y, std::uint8_t dir);
    void closeCrossing(std::int32_t x, std::int32_t y, std::uint8_t dir);
    // The plain edge callback: feeds the Bresenham points of the edge to the
    // painter of the EdgeWalkData (the painter argument is not used).
    static int walkEdge(Painter* unused, const Point* from, const Point* to, void* user);
    // Frees every list's spilled array and the lists themselves.
    void releaseScanEdges();

    // Row passes over rows firstRow..lastRow of the lists (phase 1 of the
    // path filler does nothing).  The 16-bit members serve Rgb565 and
    // Rgb555 alike: the colour is already native.
    void fillRowsSolid32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsSolid16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsMarking32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsMarking16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsUnmasking32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsUnmasking16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsUnderMask32(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);
    void fillRowsUnderMask16(std::int32_t firstRow, std::int32_t lastRow, const SpanTarget& t);

    // The SpanTarget of this painter: target, clip, colour and both masks.
    SpanTarget spanTarget(std::uint32_t native);
    // Whole-pixel polygon in the drawing mode: modes 0 (plain), 1 (mask2
    // cleared, then interiors marked) and 2 (mask1 cleared under it) draw;
    // with antialiasParam the edges get an antialiased band.  0 when nothing
    // was drawn (other modes, nothing visible, a target that cannot be
    // drawn), else 1.
    std::int32_t fillPixelPolygon(const Point* points, std::uint32_t count, Color c);
    std::int32_t fillPixelPolygonArgb32(const Point* points, std::uint32_t count, std::uint32_t native);
    std::int32_t fillPixelPolygonRgb565(const Point* points, std::uint32_t count, std::uint32_t native);
    std::int32_t fillPixelPolygonRgb555(const Point* points, std::uint32_t count, std::uint32_t native);
    // For the wide pens: in fillColor, never antialiased; mode 0 plain, mode 1
    // mask2 cleared then marked, other modes nothing (0).
    std::int32_t fillBorderedPenPolygon(const Point* points, std::uint32_t count);
    // Plain edge walk and solid pass; 0 when nothing is visible.
    std::int32_t fillPolygonPlain(const Point* points, std::uint32_t count, const SpanTarget& t);
    // The routine of one edge kind and pass, for t's format.  The
    // antialiased band's plotting follows the mode: plotAlpha in modes 0 and
    // 2, plotAlphaOnce in mode 1, plotAlphaUnderMask in modes 5 and 6 (no band
    // in other modes).  0 when nothing is visible, else 1.
    std::int32_t fillPolygonByMode(const Point* points, std::uint32_t count, const SpanTarget& t,
                                   bool antialiasedEdges, SpanPass pass);

    // --- Antialiased vector paths (graphics/raster/polygons/PathFill.h) ----
    // Fills the path, flattened at (position + offset) * scale, with 3 x 3
    // supersampled even-odd coverage in the colour, or in gradient while it
    // is set (the colour's alpha scales the fill; alpha 0 draws nothing).
    // The clip, scanline lists and phase are put back on every exit.
    void fillPath(float scaleX, float scaleY, float offsetX, float offsetY, const VectorPath& path, Color c);
    // The coverage pass over the supersampled lists, bounds in sub-pixels
    // with inclusive maxima.
    void fillCoverage(const Rect& bounds, Color c);

    // --- Fields, in this order -------------------------------------------
    os::RefPtr<Surface> surface;
    Surface* target;
    Rect clip{0, 0, 0, 0};
    Rect clipFixed{0, 0, 0, 0};
    Rect rasterClip{0, 0, 0, 0};
    NoiseEntry* noiseTable = nullptr;  // 53 entries, made on first use
    std::int32_t noisePosition = 0;
    Color noiseAmplitude = 0;
    std::uint8_t maskActive = 0;
    std::uint8_t thickEdges = 0;
    std::int32_t outlineWidth = 0;
    std::uint32_t outlineColor = 0;
    std::uint8_t outlineFlag = 0;
    std::int32_t mode = 0;
    std::uint32_t penColor = 0;
    std::uint32_t borderColor = 0;
    std::int32_t penWidth = 0;
    std::int32_t borderWidth = 0;
    std::int32_t stampFirstStep = -1;
    std::int32_t stampLastStep = -1;
    os::Vector<Point> stamp;
    CoverageMask mask1;
    CoverageMask mask2;
    // Told of the map drawing's calls (not owned; null: nobody).
    PainterObserver* observer = nullptr;
    PolygonRasterizer* rasterizer = nullptr;  // owned, made on first use
    std::uint32_t dashPattern = 0;
    std::int32_t dashLength = 0;
    std::int32_t dashPhase = 0;
    std::uint32_t fillColor = 0;
    os::Vector<std::uint8_t> levelMap;
    std::uint8_t levelMapDirty = 0;
    std::int32_t levelMapPitch = 0;
    Painter* subPainter = nullptr;
    void* spanContext = nullptr;
    std::int32_t edgeX = 0;  // last point fed to the edge lists
    std::int32_t edgeY = 0;
    std::uint8_t edgeOpen = 0;           // a point was fed
    std::uint8_t edgeSkip = 0;           // closing: complete the open passage only
    std::uint8_t edgeDown = 0;           // direction sense (1 for clockwise outlines)
    os::Vector<ScanEdgeList> scanEdges;  // one list per row of the target
    std::int32_t fillRule = 0;
    std::uint8_t antialias = 0;
    std::uint8_t antialiasParam = 0;
    std::int32_t lineMode = -1;
    const GradientPaint* gradient = nullptr;  // paints fillPath while set
    FillStyle fillStyle;

protected:
    // For the decoding constructors and Bitmap: the members without a clip
    // reset.
    struct NoClipReset {};
    Painter(std::int32_t format, NoClipReset);
};

// A Painter followed by a reference count: the shared form of decoded images,
// off-screen layers and render targets.
class Bitmap : public Painter {
public:
    // An Argb32 surface of the size with the natural stride; count 1.
    Bitmap(std::int32_t width, std::int32_t height);
    explicit Bitmap(const Point& size);
    // Decoded from the stream (owned, may be null) or from the file.
    explicit Bitmap(os::InputStream* stream);
    explicit Bitmap(const os::String& path);
    // A new surface, a deep copy of the other's target, as the painter copy
    // makes; the copy is counted on its own, from 1.
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap&) = delete;

    std::int32_t refCount = 1;
};

// A painter whose target the drawing loops may address: pixels, no negative
// size and no palette (a palette surface holds one byte a pixel whatever its
// format code, so loops that store two or four bytes a pixel would run past
// its rows).
inline bool drawable(const Painter& p) { return p.isValid() && p.target->palette == nullptr; }

// drawable, and of one of the three pixel formats.  withPixelType already
// does nothing for any other format code; this is for the callers that must
// know before they start: those that report whether they drew, that change
// the painter's state on the way, or that pick a pixel width themselves
// (Argb32, else 16 bits).
inline bool drawableWithFormat(const Painter& p) {
    const std::int32_t f = p.format();
    return drawable(p) && (f == Argb32 || f == Rgb565 || f == Rgb555);
}

}  // namespace graphics
