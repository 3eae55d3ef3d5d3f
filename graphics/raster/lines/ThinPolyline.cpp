// The solid one-pixel antialiased polyline: the walkers of AaWalk.h plotting
// both pixels of every step through one of the alpha policies.
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/AaPolyline.h"
#include "graphics/raster/lines/AaWalk.h"

namespace graphics {

namespace {

// Blends a polyline into the target one walker step at a time, with the pixel type and alpha
// policy settled before the walk starts. drawPolylineAA turns both into a plot function that is a
// template argument, so no step has to choose again. The walker then calls the sink's pair for
// each step, and the sink keeps nothing between calls. thinPolylineByMode sits in front and
// derives the policy from the painter's mode.
template <auto Plot>
struct ThinSink {
    const RowPaint& paint;

    void pair(std::int32_t x, std::int32_t y, std::int32_t nx, std::int32_t ny, bool neighbourInside,
              std::uint32_t alpha1, std::uint32_t alpha2) const {
        Plot(*paint.painter, x, y, paint.color, alpha1);
        // Of the two pixels only this one is tested, so a step on the clip's edge can still plot
        // its first pixel.
        if (neighbourInside) Plot(*paint.painter, nx, ny, paint.color, alpha2);
    }
    void advanceBy(std::int64_t) const {}
    void advance(const Point&, const Point&) const {}
};

template <auto Plot>
void drive(const RowPaint& paint, const Point* points, std::uint32_t count, const Rect& fixedClip,
           bool closed) {
    ThinSink<Plot> sink{paint};
    aawalk::drivePolyline(sink, points, count, aawalk::clipOnSurface(fixedClip, *paint.painter->target),
                          closed);
}

}  // namespace

void drawPolylineAA(const RowPaint& paint, const Point* points, std::uint32_t count, const Rect& fixedClip,
                    bool closed, AaPolicy policy) {
    Painter& p = *paint.painter;
    // Has to come before format() and before drive, which dereferences the target.
    if (!drawable(p)) return;
    withPixelType(p.format(), [&](auto px) {
        using Px = decltype(px);
        switch (policy) {
        case AaPolicy::Plain:
            drive<&plotAlpha<Px>>(paint, points, count, fixedClip, closed);
            break;
        case AaPolicy::Once:
            drive<&plotAlphaOnce<Px>>(paint, points, count, fixedClip, closed);
            break;
        case AaPolicy::UnderMask:
            drive<&plotAlphaUnderMask<Px>>(paint, points, count, fixedClip, closed);
            break;
        }
    });
}

void thinPolylineByMode(Painter& p, const Point* points, std::uint32_t count, std::int32_t width,
                        bool closed) {
    AaPolicy policy;
    switch (p.mode) {
    case DrawModeNormal:
    case DrawModeUnmask:
        policy = AaPolicy::Plain;
        break;
    case DrawModeOnce:
        // Only the sign of width counts here: 3 selects Once, 0 or -2 selects UnderMask, and the
        // line is equally thin either way.
        policy = width > 0 ? AaPolicy::Once : AaPolicy::UnderMask;
        break;
    default:
        // Returning here also keeps policy from being read without a value.
        return;
    }
    const RowPaint paint{&p, p.penColor};
    drawPolylineAA(paint, points, count, p.clipFixed, closed, policy);
}

}  // namespace graphics
