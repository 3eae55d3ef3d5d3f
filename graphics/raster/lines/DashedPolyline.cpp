// The dashed one-pixel antialiased polyline: the walkers of AaWalk.h with a
// pattern sampled at the pen's phase.  Both pixels of a step take the
// pattern's coverage times their alpha, so even a fully covered dash pixel is
// blended (255 * 255 >> 8 = 254), never stored.
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Plot.h"
#include "graphics/raster/lines/AaPolyline.h"
#include "graphics/raster/lines/AaWalk.h"

namespace graphics {

namespace {

template <auto Plot>
struct DashSink {
    DashPen& pen;

    // The phase does not move between the two pixels, so both get the same pattern coverage. With
    // coverage 255 and alpha 128 the plotted alpha is 255 * 128 >> 8 = 127.
    void pair(std::int32_t x, std::int32_t y, std::int32_t nx, std::int32_t ny, bool neighbourInside,
              std::uint32_t alpha1, std::uint32_t alpha2) const {
        Painter& p = *pen.painter;
        if (alpha1 != 0) {
            const std::uint32_t c = pen.coverage();
            if (c != 0) Plot(p, x, y, pen.color, (c * alpha1) >> 8);
        }
        if (neighbourInside && alpha2 != 0) {
            const std::uint32_t c = pen.coverage();
            if (c != 0) Plot(p, nx, ny, pen.color, (c * alpha2) >> 8);
        }
    }
    void advanceBy(std::int64_t d) const { pen.advanceBy(d); }
    void advance(const Point& from, const Point& to) const { pen.advance(from, to); }
};

template <auto Plot>
void drive(DashPen& pen, const Point* points, std::uint32_t count, const Rect& fixedClip, bool closed) {
    // The sink refers to the caller's pen, so the phase the walk reaches outlives the sink.
    DashSink<Plot> sink{pen};
    aawalk::drivePolyline(sink, points, count, aawalk::clipOnSurface(fixedClip, *pen.painter->target),
                          closed);
}

}  // namespace

DashPen DashPen::make(Painter& p, std::uint32_t color, std::uint32_t pattern, std::int32_t length) {
    // Without a positive length the line is solid: bit 0 is set and its successor wraps back to
    // bit 0, so coverage() gives 255. The period is then 256, never the 0 that advance() could not
    // divide by.
    if (length <= 0) {
        pattern = 1;
        length = 1;
    }
    return DashPen{&p, color, pattern, length, std::int64_t{length} * 256, 0};
}

// The phase counts 1/256 of a pattern position, and coverage runs linearly from the current
// position's bit to the next one's. With pattern 7, length 6 and phase 576, k is 2 and t is 64;
// bit 2 is set and bit 3 clear, giving 192 * 255 >> 8 = 191.
std::uint32_t DashPen::coverage() const {
    const std::int64_t k = phase >> 8;
    const std::uint32_t t = static_cast<std::uint32_t>(phase & 255);
    auto bit = [&](std::int64_t i) -> std::uint32_t {
        // The last position blends toward position 0; positions from 32 up have no bit and read as
        // gap.
        if (i >= length) i = 0;
        return i < 32 && ((pattern >> i) & 1u) != 0 ? 255u : 0u;
    };
    const std::uint32_t here = bit(k);
    const std::uint32_t next = bit(k + 1);
    if (here == next) return here;
    return ((256 - t) * here + t * next) >> 8;
}

void DashPen::advanceBy(std::int64_t d) {
    // A single subtraction brings the phase back below period only while d is at most one period.
    phase += d;
    if (phase >= period) phase -= period;
}

void DashPen::advance(const Point& from, const Point& to) {
    if (from == to) return;
    const std::int64_t dx = aawalk::absolute(std::int64_t{to.x} - from.x);
    const std::int64_t dy = aawalk::absolute(std::int64_t{to.y} - from.y);
    const std::int64_t d = (dx > dy ? dx : dy) + 256;
    // Whole periods go first, so one subtraction is enough afterwards. From (0, 0) to (2560, 512)
    // with period 1536, d is 2560 + 256 = 2816 and the phase moves by 1280.
    phase += d - period * (d / period);
    if (phase >= period) phase -= period;
}

void drawDashedPolylineAA(DashPen& pen, const Point* points, std::uint32_t count, const Rect& fixedClip,
                          bool closed, AaPolicy policy) {
    Painter& p = *pen.painter;
    if (!drawable(p) || pen.period <= 0) return;
    withPixelType(p.format(), [&](auto px) {
        using Px = decltype(px);
        switch (policy) {
        case AaPolicy::Plain:
            drive<&plotAlpha<Px>>(pen, points, count, fixedClip, closed);
            break;
        case AaPolicy::UnderMask:
            drive<&plotAlphaUnderMask<Px>>(pen, points, count, fixedClip, closed);
            break;
        case AaPolicy::Once:
            break;
        }
    });
}

void dashedPolylineByMode(Painter& p, const Point* points, std::uint32_t count, Color color,
                          std::uint32_t pattern, std::int32_t length) {
    AaPolicy policy;
    switch (p.mode) {
    case DrawModeNormal:
        policy = AaPolicy::Plain;
        break;
    case DrawModeOnce:
        policy = AaPolicy::UnderMask;
        break;
    default:
        return;
    }
    // The pen is local, so each call starts the pattern at phase 0 and drops the phase it ends
    // with.
    DashPen pen = DashPen::make(p, p.nativeColor(color), pattern, length);
    drawDashedPolylineAA(pen, points, count, p.clipFixed, false, policy);
}

void Painter::drawDashedPolyline(const Point* points, std::uint32_t count, Color c, std::uint32_t pattern,
                                 std::int32_t length) {
    PainterCall call;
    call.kind = PainterCall::DashedPolyline;
    call.points = points;
    call.count = count;
    call.colour = c;
    call.a = static_cast<std::int32_t>(pattern);
    call.b = length;
    // Reported ahead of the validity check, so a call that then draws nothing is passed on too.
    observe(call);
    if (!isValid()) return;
    dashedPolylineByMode(*this, points, count, c, pattern, length);
}

}  // namespace graphics
