// The antialiased path fill: the path is flattened into a device space three
// times finer on both axes, walked into a second set of scanline lists, and a
// coverage row walk counts the covered sub-samples of every pixel (0 to 9)
// before blending the plain colour or the averaged gradient colour with that
// coverage, one pixel row at a time.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/polygons/PathFill.h"
#include "graphics/raster/polygons/ScanRows.h"

namespace graphics {

namespace {

// Fills a vector path by collecting polygon edges in temporary lists, one per sub-scanline, and
// turning them into per-pixel coverage. fillPath flattens the path, opens a SupersampleScope,
// feeds the contours into the swapped-in lists and passes their joint bounds to fillCoverage,
// which picks the solid or gradient accumulator and the pixel type. Both accumulators share the
// clipping and row tracking of CoverageRows and differ in what they sum per pixel column. The
// scope must stay open through feeding and walking, because the coverage reads the tripled clip,
// and spans must arrive grouped by pixel row and left to right within a sub-scanline.
constexpr float kThird = 0.33333334f;

std::int32_t saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Multiplies in 64 bits because k is 64-bit, so a very large clip sticks at the int32 limits
// instead of wrapping to the other sign.
Rect scaled(const Rect& r, std::int64_t k) {
    return Rect(saturate(r.x0 * k), saturate(r.y0 * k), saturate(r.x1 * k), saturate(r.y1 * k));
}

// Puts the painter's own clip, lists, phase and direction sense back however
// the fill ends, and frees the supersampled lists.
class SupersampleScope {
public:
    // The initialisers copy the painter's values and move its lists out before the body overwrites
    // them, so own_ holds the original lists when fine takes their place.
    SupersampleScope(Painter& p, os::Vector<ScanEdgeList>&& fine)
        : p_(p),
          clip_(p.clip),
          clipFixed_(p.clipFixed),
          rasterClip_(p.rasterClip),
          edgeDown_(p.edgeDown),
          own_(std::move(p.scanEdges)) {
        p.scanEdges = std::move(fine);
        p.fillRule = 1;
        p.edgeDown = 1;
        // A clip of 0..6 becomes 0..18 sub-samples, and clipFixed holds the same edges in 256ths,
        // so 18 becomes 4608. All three rectangles must change together to describe the same area.
        const Rect tripled = scaled(p.clip, 3);
        p.clip = tripled;
        p.clipFixed = scaled(tripled, 256);
        p.rasterClip = tripled;
    }
    ~SupersampleScope() {
        p_.fillRule = 0;
        // The entries go before the next line replaces the vector, since the supersampled lists
        // cannot be reached through the painter after that. Lists that no edge reached are still
        // zeroed from fillPath.
        for (ScanEdgeList& list : p_.scanEdges) releaseRowEntries(list);
        p_.scanEdges = std::move(own_);
        p_.clip = clip_;
        p_.clipFixed = clipFixed_;
        p_.rasterClip = rasterClip_;
        p_.edgeDown = edgeDown_;
    }
    SupersampleScope(const SupersampleScope&) = delete;
    SupersampleScope& operator=(const SupersampleScope&) = delete;

private:
    Painter& p_;
    Rect clip_;
    Rect clipFixed_;
    Rect rasterClip_;
    std::uint8_t edgeDown_;
    os::Vector<ScanEdgeList> own_;
};

// The integer part shared by the plain and the gradient coverage: which
// columns and rows are pending and which slots were touched.
struct CoverageRows {
    // x0 and x1 count sub-samples, with x1 exclusive, while firstColumn and columnCount count
    // whole pixels. A slot is a pixel column relative to firstColumn.
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::int32_t firstColumn = 0;
    std::int32_t columnCount = 0;
    Painter* painter = nullptr;
    std::int32_t pendingRow = 0;
    std::int32_t lastColumn = -1;
    std::int32_t lastSubRow = 0;
    // firstTouched equal to columnCount means that nothing is pending. Both flush functions put
    // that value back once the row is written.
    std::int32_t firstTouched = 0;
    std::int32_t lastTouched = 0;

    // False when no column is left to fill.
    bool init(const Rect& bounds, Painter& p) {
        painter = &p;
        x0 = std::max(bounds.x0, p.clip.x0);
        // The right bound is inclusive and the clip's is exclusive, hence the added one, which is
        // done in 64 bits so that INT32_MAX does not overflow.
        x1 = saturate(std::min<std::int64_t>(p.clip.x1, static_cast<std::int64_t>(bounds.x1) + 1));
        // Refusing a negative start keeps the later divisions by 3 equal to rounding down, so a
        // sub-sample cannot land in the wrong column.
        if (x0 < 0 || x1 <= x0) return false;
        firstColumn = x0 / 3;
        // Rounds the right end up to a whole pixel. For bounds 3..12 in a clip of 0..18, x0 is 3
        // and x1 is 13, so firstColumn is 1 and columnCount is 15 / 3 - 1 = 4, covering pixels 1
        // to 4.
        columnCount = static_cast<std::int32_t>((static_cast<std::int64_t>(x1) + 2) / 3 - firstColumn);
        const std::int32_t top = std::max(bounds.y0, p.clip.y0);
        pendingRow = top / 3;
        lastColumn = -1;
        // One sub-row above the first that can be filled, so the first span is not compared with a
        // mark that no span has set.
        lastSubRow = top - 1;
        firstTouched = columnCount;
        lastTouched = 0;
        return true;
    }
    bool pending() const { return firstTouched != columnCount; }

    // Clamps the span and drops what an earlier span of the sub-scanline
    // already counted; calls add(slot, count) for the pixels it covers and,
    // before a new pixel row, flush().
    template <class Flush, class Add>
    void span(std::int32_t left, std::int32_t right, std::int32_t y, Flush&& flush, Add&& add) {
        // From here on both ends are inclusive and lie within x0..x1 - 1, which keeps the slots
        // computed below inside the buffers.
        if (!Painter::clipSpan(left, right, x0, x1)) return;
        const std::int32_t e = y / 3;
        // Three sub-rows share one pixel row, so the sums are written only when y / 3 changes. A
        // walk that came back to an earlier pixel row would blend it a second time.
        if (e != pendingRow) {
            if (pending()) flush();
            pendingRow = e;
        }
        if (y == lastSubRow && left <= lastColumn) {
            // A span wholly inside what was counted leaves the mark where it
            // is, so no sample of the sub-scanline is counted twice.
            if (lastColumn >= right) return;
            // After a span 3..8, a span 6..12 counts only 9..12. Anything left of the mark is
            // taken as counted, which holds only while the spans of a sub-scanline arrive from
            // left to right.
            left = lastColumn + 1;
            lastColumn = right;
        } else {
            lastSubRow = y;
            lastColumn = right;
        }
        // The first sub-sample of slot 0. It is a multiple of 3, so the remainders taken from it
        // give the position inside a pixel.
        const std::int32_t c0 = 3 * firstColumn;
        const std::int32_t j = (left - c0) / 3;
        const std::int32_t k = (right - c0) / 3;
        firstTouched = std::min(firstTouched, j);
        lastTouched = std::max(lastTouched, k);
        add(left, right, j, k, c0);
    }
};

template <class Walk>
void walkRows(Painter& p, const Rect& bounds, Walk&& walk) {
    walkScanRows(p, bounds.y0, bounds.y1, walk);
}

// --- Plain colour -------------------------------------------------------------

struct SolidCoverage : CoverageRows {
    // Already in the target's own pixel format, so flush hands it to the blend function unchanged.
    // The fill's alpha is kept apart and scales the coverage instead.
    std::uint32_t color = 0;
    std::uint8_t alpha = 0;
    os::Vector<std::int32_t> counts;

    bool init(const Rect& bounds, Color c, Painter& p) {
        color = p.target->nativeColor(c);
        alpha = static_cast<std::uint8_t>(c >> 24);
        if (!CoverageRows::init(bounds, p)) return false;
        if (!counts.resizeNoInit(static_cast<std::uint32_t>(columnCount))) return false;
        // resizeNoInit leaves the counters unset, and flush takes any non-zero counter as
        // coverage.
        std::memset(counts.data(), 0, counts.size() * sizeof(std::int32_t));
        return true;
    }

    template <class Pixel, class Blend>
    void flush(Blend blend) {
        Surface& s = *painter->target;
        const std::int32_t y = pendingRow;
        for (std::int32_t slot = firstTouched; slot <= lastTouched && slot < columnCount; ++slot) {
            const std::int32_t n = counts[static_cast<std::uint32_t>(slot)];
            if (n == 0) continue;
            // Cleared before the surface test, so that a column outside the surface does not carry
            // its count into the next pixel row.
            counts[static_cast<std::uint32_t>(slot)] = 0;
            const std::int32_t x = firstColumn + slot;
            if (x < 0 || x >= s.width || y < 0 || y >= s.height) continue;
            // Nine samples give 252 rather than 255, so even a fully covered pixel keeps a trace
            // of what lay beneath it.
            std::uint32_t c = std::min<std::uint32_t>(28u * static_cast<std::uint32_t>(n), 255u);
            if (alpha != 255) {
                if (c == 0) continue;
                // Scaling by alpha + 1 and shifting by 8 avoids a division. Three samples at alpha
                // 128 give 84 * 129 = 10836, which becomes 42. A product below 256 would shift to
                // 0, so the pixel is skipped.
                c *= static_cast<std::uint32_t>(alpha) + 1;
                if (c < 256) continue;
                c = (c >> 8) & 255;
            }
            blend(reinterpret_cast<Pixel*>(s.row(y)) + x, color, c);
        }
        firstTouched = columnCount;
        lastTouched = 0;
    }

    template <class Pixel, class Blend>
    void run(const Rect& bounds, Blend blend) {
        auto flushRow = [&] { flush<Pixel>(blend); };
        auto add = [&](std::int32_t left, std::int32_t right, std::int32_t j, std::int32_t k,
                       std::int32_t c0) {
            std::int32_t* slots = counts.data();
            if (j == k) {
                slots[j] += right - left + 1;
                return;
            }
            // Splits the span into a partial first pixel, full middle pixels and a partial last
            // one. With c0 = 3, the span 4..11 adds 2, 3 and 3, which is its length of 8.
            slots[j] += 3 - (left - c0) % 3;
            for (std::int32_t i = j + 1; i < k; ++i) slots[i] += 3;
            slots[k] += (right - c0) % 3 + 1;
        };
        // Pending coverage is written even when the walk ends by an exception.
        struct Finish {
            SolidCoverage& s;
            decltype(flushRow)& f;
            ~Finish() {
                // The last pixel row has no later row to trigger its flush, so it is written here,
                // and it must be written before the counters are freed.
                if (s.pending()) f();
                s.counts.freeStorage();
            }
        } finish{*this, flushRow};
        walkRows(*painter, bounds,
                 [&](std::int32_t l, std::int32_t r, std::int32_t y) { span(l, r, y, flushRow, add); });
    }
};

// --- Gradient paint -------------------------------------------------------------

struct ColumnSums {
    // Sums of red, green, blue and alpha, in that order. At most nine samples of 255 are added, so
    // a sum stays at or below 2295.
    std::uint32_t sum[4];
    std::uint32_t samples;
};

// Samples the gradient at every covered sub-sample and averages the results per pixel. Only the
// alpha of the fill colour takes part; its red, green and blue are ignored.
struct GradientCoverage : CoverageRows {
    std::uint8_t alpha = 0;
    float kuX = 0, kvX = 0, kuY = 0, kvY = 0, ku0 = 0, kv0 = 0;
    const GradientPaint* paint = nullptr;
    bool radial = false;
    os::Vector<ColumnSums> sums;

    bool initCommon(const Rect& bounds, Color c, Painter& p, const GradientPaint& g, float s, float t) {
        alpha = static_cast<std::uint8_t>(c >> 24);
        paint = &g;
        // The gradient matrix expects device pixels while the samples are counted in thirds of a
        // pixel, so the x and y factors carry kThird. The constant terms are already in gradient
        // space and do not.
        kuX = g.a * s * kThird;
        kvX = g.b * t * kThird;
        kuY = g.c * s * kThird;
        kvY = g.d * t * kThird;
        ku0 = (g.e - g.x0) * s;
        kv0 = (g.f - g.y0) * t;
        if (!CoverageRows::init(bounds, p)) return false;
        if (!sums.resizeNoInit(static_cast<std::uint32_t>(columnCount))) return false;
        std::memset(static_cast<void*>(sums.data()), 0, sums.size() * sizeof(ColumnSums));
        return true;
    }
    bool initRadial(const Rect& bounds, Color c, Painter& p, const GradientPaint& g) {
        radial = true;
        // Dividing by the radius makes the length of (u, v) equal 1 on the circle, where the last
        // stop of a 0..1 gradient lies.
        const float s = 1.0f / g.radius;
        return initCommon(bounds, c, p, g, s, s);
    }
    bool initLinear(const Rect& bounds, Color c, Painter& p, const GradientPaint& g) {
        radial = false;
        const float dx = g.x1 - g.x0;
        const float dy = g.y1 - g.y0;
        // Projects onto the line from start to end: u + v is the dot product with (dx, dy) over
        // the squared length, so it is 0 at the start and 1 at the end. If both points coincide,
        // the factors are infinity times 0, which is not a number, and colorAt then returns the
        // last stop.
        const float r = 1.0f / (dy * dy + dx * dx);
        return initCommon(bounds, c, p, g, r * dx, r * dy);
    }

    Color sampleColor(std::int32_t x, std::int32_t y) const {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float u = fy * kuY + fx * kuX + ku0;
        const float v = fy * kvY + kvX * fx + kv0;
        const float p = radial ? std::sqrt(u * u + v * v) : u + v;
        return paint->colorAt(p);
    }

    template <class Pixel, class Blend>
    void flush(Blend blend) {
        Surface& s = *painter->target;
        const std::int32_t y = pendingRow;
        for (std::int32_t slot = firstTouched; slot <= lastTouched && slot < columnCount; ++slot) {
            ColumnSums& cs = sums[static_cast<std::uint32_t>(slot)];
            const std::uint32_t n = cs.samples;
            if (n == 0) continue;
            // Alpha is divided by all nine samples but the colour by the covered ones only. Six
            // opaque samples give 6 * 255 / 9 = 170 as coverage, while their colour is not
            // darkened by the three missing ones.
            const std::uint32_t q = cs.sum[3] / 9;
            const Color colour = color::make(cs.sum[0] / n, cs.sum[1] / n, cs.sum[2] / n, 255);
            cs = ColumnSums{{0, 0, 0, 0}, 0};
            if (q == 0) continue;
            std::uint32_t cover = q;
            if (alpha != 255) {
                // The same scaling as in the solid fill, but q can reach 255: at alpha 128, 255 *
                // 129 >> 8 gives 128.
                cover = q * (static_cast<std::uint32_t>(alpha) + 1);
                if (cover <= 255) continue;
                cover = (cover >> 8) & 255;
            }
            const std::int32_t x = firstColumn + slot;
            if (x < 0 || x >= s.width || y < 0 || y >= s.height) continue;
            blend(reinterpret_cast<Pixel*>(s.row(y)) + x, colour, cover);
        }
        firstTouched = columnCount;
        lastTouched = 0;
    }

    template <class Pixel, class Blend>
    void run(const Rect& bounds, Blend blend) {
        auto flushRow = [&] { flush<Pixel>(blend); };
        // span does not pass y on to add, so the walk callback stores it here before each call. A
        // flush triggered inside span is unaffected, as it uses pendingRow.
        std::int32_t subRow = 0;
        auto add = [&](std::int32_t left, std::int32_t right, std::int32_t, std::int32_t, std::int32_t) {
            for (std::int32_t i = left; i <= right; ++i) {
                const Color c = sampleColor(i, subRow);
                // i / 3 - firstColumn gives the same slots that span has just marked as touched,
                // so flush visits each column summed here.
                ColumnSums& cs = sums[static_cast<std::uint32_t>(i / 3 - firstColumn)];
                cs.sum[0] += color::red(c);
                cs.sum[1] += color::green(c);
                cs.sum[2] += color::blue(c);
                cs.sum[3] += color::alpha(c);
                cs.samples += 1;
            }
        };
        struct Finish {
            GradientCoverage& s;
            decltype(flushRow)& f;
            ~Finish() {
                if (s.pending()) f();
                s.sums.freeStorage();
            }
        } finish{*this, flushRow};
        walkRows(*painter, bounds, [&](std::int32_t l, std::int32_t r, std::int32_t y) {
            subRow = y;
            span(l, r, y, flushRow, add);
        });
    }
};

void blend32(std::uint32_t* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel32(d, v, a); }
void blend565(std::uint16_t* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel565(d, v, a); }
void blend555(std::uint16_t* d, std::uint32_t v, std::uint32_t a) { pixel::blendPixel555(d, v, a); }

// The averaged gradient colour (a Color with alpha 255) into 16-bit fields.
void gradient565(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t v =
        ((color::red(c) & 0xF8u) << 8) | ((color::green(c) >> 2) << 5) | (color::blue(c) >> 3);
    pixel::blendPixel565(d, v, a);
}
// Five bits per channel, with red in bits 10 to 14: a red of 255 gives 0xF8 << 7 = 0x7C00.
void gradient555(std::uint16_t* d, Color c, std::uint32_t a) {
    const std::uint32_t v =
        ((color::red(c) & 0xF8u) << 7) | ((color::green(c) >> 3) << 5) | (color::blue(c) >> 3);
    pixel::blendPixel555(d, v, a);
}

}  // namespace

// Finds the first stop beyond p and blends from the one before it, so the stops must be in
// increasing offset order. A p that is not a number fails every comparison and ends on the last
// stop.
Color GradientPaint::colorAt(float p) const {
    const std::uint32_t n = stops.size();
    if (n == 0) return 0;
    if (p <= stops[0].offset) return stops[0].color;
    for (std::uint32_t i = 0;; ++i) {
        if (i + 1 >= n) return stops[i].color;
        const ColorStop& a = stops[i];
        const ColorStop& b = stops[i + 1];
        if (p < b.offset) {
            // For ordered stops, p lies at or past a and before b, so the divisor is above 0.
            // Halfway from 0xFF0000FF to 0xFF00FF00, red and green both reach 127.5 and are cut to
            // 127, giving 0xFF007F7F.
            const float w = (p - a.offset) / (b.offset - a.offset);
            std::uint32_t out = 0;
            for (std::uint32_t k = 0; k < 32; k += 8) {
                const auto from = static_cast<std::int32_t>((a.color >> k) & 0xFF);
                const auto to = static_cast<std::int32_t>((b.color >> k) & 0xFF);
                const float v = static_cast<float>(to - from) * w + static_cast<float>(from);
                // Held to 0..255 before the conversion: w may be anything for
                // offsets that are not numbers.
                std::uint32_t byte = 0;
                if (v >= 255.0f)
                    byte = 255;
                else if (v > 0.0f)
                    byte = static_cast<std::uint32_t>(v);
                out |= byte << k;
            }
            return out;
        }
        // Returns the stop's exact colour. When two stops share an offset, p on it gives the first
        // one's colour, and any larger p blends from the second, which makes a hard edge.
        if (p == b.offset) return b.color;
    }
}

// Expects bounds in sub-samples and a painter whose lists and clip are already tripled. A target
// in any format other than the three tested is left unpainted.
void Painter::fillCoverage(const Rect& bounds, Color c) {
    const std::int32_t fmt = target->format;
    if (!gradient) {
        SolidCoverage s;
        if (!s.init(bounds, c, *this)) return;
        if (fmt == PixelFormat::Argb32)
            s.run<std::uint32_t>(bounds, blend32);
        else if (fmt == PixelFormat::Rgb565)
            s.run<std::uint16_t>(bounds, blend565);
        else if (fmt == PixelFormat::Rgb555)
            s.run<std::uint16_t>(bounds, blend555);
        return;
    }
    // A gradient without stops has no colour to paint.
    if (gradient->stops.isEmpty()) return;
    GradientCoverage g;
    // A radius of 0 or less selects the linear gradient, so initRadial does not divide by 0.
    const bool ok = gradient->radius > 0 ? g.initRadial(bounds, c, *this, *gradient)
                                         : g.initLinear(bounds, c, *this, *gradient);
    if (!ok) return;
    if (fmt == PixelFormat::Argb32)
        g.run<std::uint32_t>(bounds, blend32);
    else if (fmt == PixelFormat::Rgb565)
        g.run<std::uint16_t>(bounds, gradient565);
    else if (fmt == PixelFormat::Rgb555)
        g.run<std::uint16_t>(bounds, gradient555);
}

void Painter::fillPath(float scaleX, float scaleY, float offsetX, float offsetY, const VectorPath& path,
                       Color c) {
    if (!isValid() || target->palette) return;
    const float m = scaleX >= scaleY ? scaleX : scaleY;
    // The larger scale sets the tolerance for both axes, and the 3 accounts for the finer grid. At
    // scale 1 it is about 0.083.
    const float tolerance = 0.25f / (3.0f * m);
    os::Vector<Point> points;
    os::Vector<std::uint32_t> ends;
    const std::uint32_t contours =
        VectorPath::flatten(3.0f * scaleX, 3.0f * scaleY, offsetX, offsetY, tolerance, path, points, ends);
    if (contours == 0) return;
    // This and the next test leave before any list is allocated or the painter is changed.
    if ((c >> 24) == 0) return;
    if (gradient && gradient->stops.isEmpty()) return;

    const std::uint64_t rows = static_cast<std::uint64_t>(target->height) * 3;
    if (rows > UINT32_MAX) return;
    os::Vector<ScanEdgeList> fine;
    if (!fine.resizeNoInit(static_cast<std::uint32_t>(rows))) return;
    // The lists must start out zeroed, because the scope releases the entries of every list,
    // including those that no edge was added to.
    if (!fine.isEmpty()) std::memset(static_cast<void*>(fine.data()), 0, fine.size() * sizeof(ScanEdgeList));

    // From here every return, and any exception, restores the painter through the destructor.
    SupersampleScope scope(*this, std::move(fine));
    EdgeWalkData walk{this, 0};
    Rect bounds(0, 0, 0, 0);
    bool fed = false;
    auto feed = [&](const Point* first, std::uint32_t count) {
        // Two points or fewer enclose no area.
        if (count <= 2) return;
        const Point* pts = first;
        std::uint32_t n = count;
        Rect b(0, 0, 0, 0);
        const std::int32_t start = polygonBounds(pts, n, b);
        if (start == -1) return;
        // The first contour sets the bounds instead of joining them, since a union with the
        // initial empty rectangle would pull in the origin.
        if (fed)
            bounds.unionWith(b);
        else
            bounds = b;
        fed = true;
        fillPolygonSpans(pts, n, static_cast<std::uint32_t>(start), &Painter::walkEdge, &walk);
    };
    // flatten fills ends only for two or more contours, so a single contour owns all the points.
    if (contours == 1) {
        feed(points.data(), points.size());
    } else {
        std::uint32_t begin = 0;
        for (std::uint32_t end : ends) {
            // Ends that could not be stored leave their contours undrawn.
            if (end > points.size() || end < begin) break;
            feed(points.data() + begin, end - begin);
            begin = end;
        }
    }
    if (!fed) return;
    // Set after the last contour is fed and before the walk, so that all contours are resolved
    // together in one fill and a ring keeps its hole. The scope sets the rule to 0 on leaving.
    fillRule = 2;
    fillCoverage(bounds, c);
}

}  // namespace graphics
