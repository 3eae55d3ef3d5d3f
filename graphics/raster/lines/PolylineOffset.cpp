#include "graphics/raster/lines/PolylineOffset.h"

#include <climits>
#include <cmath>
#include <initializer_list>

#include "base/system/IntMath.h"

namespace graphics {

namespace {

// 16.16 vectors of the working arrays; products with a 16.16 distance are
// the 64-bit product shifted back by 16.
struct Normal {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

std::int64_t fixedMul(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// os::hypot of the difference; a difference beyond int32 (points more than
// 32767 pixels apart) is measured at a halved scale until it fits.
std::int64_t lengthOf(std::int64_t dx, std::int64_t dy) {
    int shift = 0;
    while (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) {
        dx /= 2;
        dy /= 2;
        ++shift;
    }
    return std::int64_t{os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy))} << shift;
}

struct Outline {
    Point* out;
    std::int32_t& count;
    std::int64_t distance;
    std::uint8_t* markers;
    std::int32_t capacity;

    void append(std::int64_t x, std::int64_t y, std::uint8_t marker) {
        if (out == nullptr || count >= capacity) return;
        out[count] = Point{low32(x), low32(y)};
        if (markers != nullptr) markers[count] = marker;
        ++count;
    }
};

void join(Outline& o, const Point& v, const Normal& u, const Normal& w, const Normal& b, std::int64_t s,
          bool crossNonNegative) {
    const std::int64_t d = o.distance;
    if (crossNonNegative == (d >= 0)) {
        // Outer side: a bevel from the end of one offset segment to the
        // start of the next.
        o.append(v.x + fixedMul(u.x, d), v.y + fixedMul(u.y, d), 1);
        o.append(v.x + fixedMul(w.x, d), v.y + fixedMul(w.y, d), 0);
        return;
    }
    // Inner side: the mitre point where the two offset segments cross,
    // v + d b / (1 + u.w) = v + 2 d b / |b|^2.  A line that turns straight
    // back has no such point.
    const std::int32_t divisor = low32(s);
    if (divisor == 0) return;
    o.append(v.x + 2 * std::int64_t{low32(d * b.x / divisor)},
             v.y + 2 * std::int64_t{low32(d * b.y / divisor)}, 0);
}

}  // namespace

void offsetPolyline(const Point* points, std::int32_t count, std::int32_t offsetA, Point* outA,
                    std::int32_t& countA, std::int32_t offsetB, Point* outB, std::int32_t& countB,
                    std::uint8_t* markers, std::int32_t capacity) {
    countA = 0;
    countB = 0;
    if (points == nullptr || count <= 0) return;
    Outline a{outA, countA, offsetA, markers, capacity};
    Outline b{outB, countB, offsetB, nullptr, capacity};
    if (count == 1) {
        a.append(points[0].x, points[0].y, 0);
        return;
    }
    const std::int32_t n = count < kOffsetPolylineMaxPoints ? count : kOffsetPolylineMaxPoints;

    std::int64_t length[kOffsetPolylineMaxPoints];
    Normal normal[kOffsetPolylineMaxPoints];
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        const std::int64_t dx = std::int64_t{points[i + 1].x} - points[i].x;
        const std::int64_t dy = std::int64_t{points[i + 1].y} - points[i].y;
        length[i] = lengthOf(dx, dy);
        if (length[i] == 0) {
            normal[i] = Normal{};
        } else {
            normal[i].x = dy * 65536 / length[i];
            normal[i].y = -(dx * 65536 / length[i]);
        }
    }
    // The end of the line continues straight on.
    normal[n - 1] = normal[n - 2];
    length[n - 1] = 0;

    auto nextSegment = [&](std::int32_t from) {
        std::int32_t j = from;
        while (j < n && length[j] == 0) ++j;
        return j;
    };
    std::int32_t i = nextSegment(0);
    if (i >= n) return;

    for (Outline* o : {&a, &b})
        o->append(points[i].x + fixedMul(normal[i].x, o->distance),
                  points[i].y + fixedMul(normal[i].y, o->distance), 0);

    while (i < n) {
        const std::int32_t j = nextSegment(i + 1);
        const Normal& u = normal[i];
        const Normal& w = j + 1 < n ? normal[j] : normal[i];
        const Normal sum{u.x + w.x, u.y + w.y};
        const std::int64_t s = ((sum.x * sum.x) >> 16) + ((sum.y * sum.y) >> 16);
        const std::int64_t cross = ((u.x * w.y) >> 16) - ((u.y * w.x) >> 16);
        const Point& v = points[i + 1];
        for (Outline* o : {&a, &b}) join(*o, v, u, w, sum, s, cross >= 0);
        i = j;
    }
}

const float* buildLengthTable() {
    static const struct Table {
        float entries[1275];
        Table() {
            for (std::int32_t i = 1; i <= 50; ++i)
                for (std::int32_t j = 1; j <= i; ++j)
                    entries[j + i * (i - 1) / 2 - 1] = std::sqrt(static_cast<float>(i * i + j * j));
        }
    } table;
    return table.entries;
}

namespace {

// Built before any drawing; a caller from another static initialiser that
// runs first builds it on the spot instead.
const float* lengthTable = buildLengthTable();

}  // namespace

float shortVectorLength(std::int32_t dx, std::int32_t dy) {
    const std::int64_t ax = dx < 0 ? -std::int64_t{dx} : dx;
    const std::int64_t ay = dy < 0 ? -std::int64_t{dy} : dy;
    const std::int64_t i = ax > ay ? ax : ay;
    const std::int64_t j = ax > ay ? ay : ax;
    if (j == 0) return static_cast<float>(i);
    if (i > 50) {
        const double sum = static_cast<double>(i) * i + static_cast<double>(j) * j;
        return static_cast<float>(std::sqrt(sum));
    }
    const float* table = lengthTable != nullptr ? lengthTable : buildLengthTable();
    return table[j + i * (i - 1) / 2 - 1];
}

}  // namespace graphics
