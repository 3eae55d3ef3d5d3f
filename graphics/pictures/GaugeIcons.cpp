/*
 * Turns angles into pictures of turn arrows, roundabouts, direction arrows and a compass needle.
 * Arrow outlines are computed in design units with y pointing down, scaled into the icon's box by
 * fitToRect, and converted to the painter's fixed-point form just before filling. They are drawn
 * into a bitmap of their own, which is then put onto the canvas. The needle is drawn straight into
 * the caller's painter instead, after an optional pass through the map's perspective. Colours are
 * looked up in the current skin at each drawing, with fixed ones standing in when no skin is
 * loaded.
 */
#include "graphics/pictures/GaugeIcons.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/view/MapViewportSeam.h"

namespace graphics {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Named colour indices of the skin file's colour table (the skin parser's
// numbering; graphics cannot include skin/).  TurnArrowColor is the
// fifteenth name of the table; the five after it follow in this order.
constexpr std::int32_t kBackgroundColor = 0;
constexpr std::int32_t kTurnArrowColor = 16;
constexpr std::int32_t kTurnArrowOutlineColor = 17;
constexpr std::int32_t kTurnArrowAutoColor = 18;
constexpr std::int32_t kTurnArrowAutoOutlineColor = 19;
constexpr std::int32_t kTurnArrowOffRoadColor = 20;
constexpr std::int32_t kTurnArrowOffRoadOutlineColor = 21;

constexpr Color kWhite = 0xFFFFFFFFu;
constexpr Color kBlack = 0xFF000000u;
// Colours hold alpha in the top byte, then blue, green and red, so this is full blue and the next
// one full red.
constexpr Color kNeedleBlue = 0xFFFF0000u;
constexpr Color kNeedleRed = 0xFF0000FFu;

std::int32_t roundToInt(float v) { return os::floatToInt(v + 0.5f); }

// (px, py) turned by the angle's sine and cosine and moved to (x, y), in the
// order of evaluation the outlines were designed with.
Point turned(float px, float py, float c, float s, std::int32_t x, std::int32_t y) {
    // With y pointing down, a positive angle turns clockwise: (700, 0) at 90 degrees becomes (0,
    // 700) before the move.
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return Point{os::floatToInt(px * c + fx - py * s + 0.5f), os::floatToInt(py * c + px * s + fy + 0.5f)};
}

// The icon outlines are whole pixels; the painter's polygons are 24.8 with
// pixel middles at multiples of 256.
std::vector<Point> toFixed8(const Point* points, std::int32_t count) {
    // A negative count gives an empty result. Pixel 3 becomes 768.
    std::vector<Point> fixed(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        fixed[static_cast<std::size_t>(i)] = Point{points[i].x * 256, points[i].y * 256};
    }
    return fixed;
}

// Fill comes before outline here, the reverse of ArrowIcon::colours; both have the same type, so a
// swap would still compile.
void fillOutlined(Painter& painter, const Point* points, std::int32_t count, Color fill, Color outline) {
    const std::vector<Point> fixed = toFixed8(points, count);
    painter.fillPolygonOutlined(fixed.data(), static_cast<std::uint32_t>(count), fill, outline);
}

// The steps every icon shares: a cleared bitmap of the rectangle's size with
// the canvas's antialias flags, the outline drawn into it, the bitmap put
// onto the canvas at the rectangle's corner.
template <class DrawOutline>
void drawIconThrough(Canvas& canvas, const Rect& rect, std::int32_t colourKind, DrawOutline&& drawOutline) {
    Color outline = 0, fill = 0;
    ArrowIcon::colours(colourKind, outline, fill);
    // An inverted rectangle counts as empty instead of giving a negative size.
    const Point size{std::max(rect.x1 - rect.x0, 0), std::max(rect.y1 - rect.y0, 0)};
    RenderTarget target;
    Painter& bitmap = target.ensureSize(size, true);
    canvas.copyAntialiasTo(bitmap);
    // The bitmap has its own origin, so the outline is fitted to a box at (0, 0); the rectangle's
    // corner comes in when the image is drawn.
    drawOutline(bitmap, Rect(0, 0, size.x, size.y), outline, fill);
    canvas.drawImage(target, Point{rect.x0, rect.y0}, 255, 1);
    target.release();
}

void drawTurn(Painter& bitmap, const Rect& box, float radians, Color outline, Color fill) {
    Point points[ArrowIcon::kArrowPoints];
    ArrowIcon::turnArrow(radians, points);
    ArrowIcon::fitToRect(points, ArrowIcon::kArrowPoints, box);
    fillOutlined(bitmap, points, ArrowIcon::kArrowPoints, fill, outline);
}

void drawRoundabout(Painter& bitmap, const Rect& box, float radians, Color outline, Color fill,
                    Color islandColour) {
    // Arrow and island share one array so that a single fitToRect scales and moves them together.
    // Fitted alone, the island would grow to fill the box.
    Point points[ArrowIcon::kArrowPoints + ArrowIcon::kIslandPoints];
    ArrowIcon::roundaboutArrow(radians, points);
    ArrowIcon::island(points + ArrowIcon::kArrowPoints);
    ArrowIcon::fitToRect(points, ArrowIcon::kArrowPoints + ArrowIcon::kIslandPoints, box);
    fillOutlined(bitmap, points, ArrowIcon::kArrowPoints, fill, outline);
    // The head again from the last outer-edge point to the first inner-edge
    // point, with an open outline, so that the head's base does not show the
    // ring's outline.
    constexpr std::int32_t kHeadFrom = 32;
    // Relies on the point order of roundaboutArrow: 0 is the stem, 1 to 32 the first arc, 33 to 37
    // the head, and 38 opens the second arc. Points 32 to 38 make seven.
    constexpr std::int32_t kHeadCount = ArrowIcon::kHeadPoints + 2;
    const std::vector<Point> head = toFixed8(points + kHeadFrom, kHeadCount);
    bitmap.fillPolygon(head.data(), kHeadCount, fill);
    bitmap.strokePolylineFixed(head.data(), kHeadCount, outline, 256);
    // Comes last, over the middle of the filled disc, which makes the disc look like a ring.
    fillOutlined(bitmap, points + ArrowIcon::kArrowPoints, ArrowIcon::kIslandPoints, islandColour, outline);
}

}  // namespace

// Kinds 0 to 2 select a pair of skin colours; other kinds give white with a black outline.
void ArrowIcon::colours(std::int32_t kind, Color& outline, Color& fill) {
    std::int32_t fillIndex = -1, outlineIndex = -1;
    switch (kind) {
    case 0:
        fillIndex = kTurnArrowColor;
        outlineIndex = kTurnArrowOutlineColor;
        break;
    case 1:
        fillIndex = kTurnArrowAutoColor;
        outlineIndex = kTurnArrowAutoOutlineColor;
        break;
    case 2:
        fillIndex = kTurnArrowOffRoadColor;
        outlineIndex = kTurnArrowOffRoadOutlineColor;
        break;
    default:
        break;
    }
    const os::RefPtr<SkinServices> skin = SkinServices::current();
    // Without a loaded skin the named colours do not exist: every kind then
    // looks like the unknown kinds.
    if (fillIndex < 0 || !skin) {
        fill = kWhite;
        outline = kBlack;
        return;
    }
    fill = skin->colour(fillIndex);
    outline = skin->colour(outlineIndex);
}

// Walks round a bent arrow: stem foot, outer arc of radius 650, head, inner arc of radius 350
// back, stem foot. At +90 degrees the middle line of radius 500 ends at (0, -500) and the head
// points right; at 0 each arc collapses to one point and the head points up. The count stays 1 +
// 32 + 5 + 32 + 1 = 71 whatever the angle, and kArrowPoints has to match it.
void ArrowIcon::turnArrow(float angle, Point* points) {
    const float a = os::wrapTurns(angle);
    // The outline is built for a right turn; a negative angle is mirrored at the end by negating
    // x.
    const float turn = std::fabs(a);
    Point* p = points;
    *p++ = Point{-650, 613};
    for (std::int32_t i = 0; i <= 31; ++i) {
        const float t = static_cast<float>(i) * turn / 31.0f;
        *p++ = Point{-roundToInt(650.0f * os::fastCos(t)), -roundToInt(650.0f * os::fastSin(t))};
    }
    // The head's design points along +x while the arc sets out upwards, hence the quarter turn
    // less. Its half width of 150 equals 650 - 500 and 500 - 350, so a neck as wide as the band
    // joins arc and head.
    p = addHead(p, -os::floatToInt(500.0f * os::fastCos(turn)), -os::floatToInt(500.0f * os::fastSin(turn)),
                turn - kPi / 2, 700, 150, 350);
    // Counts down so that the outline returns along the inner edge instead of crossing itself.
    for (std::int32_t i = 31; i >= 0; --i) {
        const float t = static_cast<float>(i) * turn / 31.0f;
        *p++ = Point{-roundToInt(350.0f * os::fastCos(t)), -roundToInt(350.0f * os::fastSin(t))};
    }
    *p++ = Point{-350, 613};
    if (a < 0) {
        for (std::int32_t i = 0; i < kArrowPoints; ++i) points[i].x = -points[i].x;
    }
}

// Outlines a disc of radius 600 with a stem at the bottom and an exit at the angle, clockwise from
// the top. Both arcs run at the full radius, the first from the stem up the left side to the exit,
// the second from there down the right side; the island painted on top supplies the middle.
void ArrowIcon::roundaboutArrow(float angle, Point* points) {
    // Half the angle that the 300-wide stem takes up on the circle, as 600 * 0.25 = 150. The arcs
    // keep this far from the middle of stem and exit: at angle 0 the first starts and ends at x =
    // -150.
    const float c = std::asin(0.25f);
    Point* p = points;
    *p++ = Point{-150, 613};
    for (std::int32_t i = 0; i <= 31; ++i) {
        const float phi = static_cast<float>(i) * (kPi - 2 * c + angle) / 31.0f + c - kPi;
        *p++ = Point{roundToInt(600.0f * os::fastSin(phi)), -roundToInt(600.0f * os::fastCos(phi))};
    }
    // Measured from the disc's centre, the head's base lies at 1000 - 350 = 650, just outside the
    // radius of 600, and its tip at 1175.
    p = addHead(p, 0, 0, angle - kPi / 2, 1000, 150, 350);
    // Counting down takes psi from angle + c to pi - c, from the exit to the right edge of the
    // stem.
    for (std::int32_t i = 31; i >= 0; --i) {
        const float psi = static_cast<float>(i) * (2 * c + angle - kPi) / 31.0f + kPi - c;
        *p++ = Point{roundToInt(600.0f * os::fastSin(psi)), -roundToInt(600.0f * os::fastCos(psi))};
    }
    *p++ = Point{150, 613};
}

void ArrowIcon::island(Point* points) {
    Point* p = points;
    // 62 points, with n = 61 and n = 0 both at the bottom, (0, 300), so the circle closes on
    // itself.
    for (std::int32_t n = 61; n >= 0; --n) {
        const float t = static_cast<float>(n) * 2 * kPi / 61.0f;
        *p++ = Point{roundToInt(300.0f * os::fastSin(t)), roundToInt(300.0f * os::fastCos(t))};
    }
}

// The shaft runs from 0 to f with half width e, the head from f to its tip at d with half width f;
// the whole is turned about the tail and moved to (x, y).
void ArrowIcon::straightArrow(std::int32_t x, std::int32_t y, float angle, std::int32_t d, std::int32_t e,
                              std::int32_t f, Point* points) {
    const float a = os::wrapTurns(angle);
    const float c = os::fastCos(a);
    const float s = os::fastSin(a);
    const float design[kStraightPoints][2] = {
        {0, static_cast<float>(-e)},
        {static_cast<float>(f), static_cast<float>(-e)},
        {static_cast<float>(f), static_cast<float>(-f)},
        {static_cast<float>(d), 0},
        {static_cast<float>(f), static_cast<float>(f)},
        {static_cast<float>(f), static_cast<float>(e)},
        {0, static_cast<float>(e)},
    };
    for (std::int32_t i = 0; i < kStraightPoints; ++i) {
        points[i] = turned(design[i][0], design[i][1], c, s, x, y);
    }
}

// Appends five points and returns the place for the next one. They run from the -e side to the +e
// side, the order in which the outlines pass from the first arc to the second. With d 700, e 150
// and f 350, the base lies 350 ahead of (x, y), the tip 700 + 175 = 875 ahead, and the barbs 350
// to either side.
Point* ArrowIcon::addHead(Point* points, std::int32_t x, std::int32_t y, float angle, std::int32_t d,
                          std::int32_t e, std::int32_t f) {
    const float a = os::wrapTurns(angle);
    const float c = os::fastCos(a);
    const float s = os::fastSin(a);
    const float base = static_cast<float>(d - f);
    const float design[kHeadPoints][2] = {
        {base, static_cast<float>(-e)}, {base, static_cast<float>(-f)}, {static_cast<float>(d + f / 2), 0},
        {base, static_cast<float>(f)},  {base, static_cast<float>(e)},
    };
    for (std::int32_t i = 0; i < kHeadPoints; ++i) {
        *points++ = turned(design[i][0], design[i][1], c, s, x, y);
    }
    return points;
}

// Works in place, with one factor for both axes to keep the shape, and centres the result. In a
// 100x100 box, spans of 1000 and 500 give 99 / 1000 = 0.099 and a size of 99 by 49.5, which leaves
// 24.75 above and below.
void ArrowIcon::fitToRect(Point* points, std::int32_t count, const Rect& rect) {
    if (count <= 0) return;
    Rect bounds;
    Rect::boundsOfPoints(bounds, points, static_cast<std::uint32_t>(count));
    // One less than the size, so that the right-most point still lands inside: x0 + 99 in a box
    // 100 wide.
    const float width = static_cast<float>(std::max(rect.x1 - rect.x0 - 1, 0));
    const float height = static_cast<float>(std::max(rect.y1 - rect.y0 - 1, 0));
    const float spanX = static_cast<float>(bounds.x1 - bounds.x0);
    const float spanY = static_cast<float>(bounds.y1 - bounds.y0);
    // A flat outline is scaled by the other axis alone; a single point not at all.
    float s = 0;
    if (spanX > 0 && spanY > 0) {
        s = std::min(width / spanX, height / spanY);
    } else if (spanX > 0) {
        s = width / spanX;
    } else if (spanY > 0) {
        s = height / spanY;
    }
    const float mx = (width - spanX * s) * 0.5f;
    const float my = (height - spanY * s) * 0.5f;
    for (std::int32_t i = 0; i < count; ++i) {
        points[i].x = rect.x0 + os::floatToInt(static_cast<float>(points[i].x - bounds.x0) * s + mx + 0.5f);
        points[i].y = rect.y0 + os::floatToInt(static_cast<float>(points[i].y - bounds.y0) * s + my + 0.5f);
    }
}

void ArrowIcon::drawTurnIcon(Canvas& canvas, const Rect& rect, float degrees, std::int32_t colourKind) {
    const float radians = degrees * kPi / 180.0f;
    drawIconThrough(canvas, rect, colourKind,
                    [&](Painter& bitmap, const Rect& box, Color outline, Color fill) {
                        drawTurn(bitmap, box, radians, outline, fill);
                    });
}

// Type 7 is the roundabout and alone uses islandColour; the rest of 0 to 10 get the turn arrow,
// and other values draw nothing.
void ArrowIcon::drawManeuverIcon(Canvas& canvas, const Rect& rect, float degrees, std::int32_t type,
                                 std::int32_t colourKind, Color islandColour) {
    const float radians = degrees * kPi / 180.0f;
    if (type == 7) {
        drawIconThrough(canvas, rect, colourKind,
                        [&](Painter& bitmap, const Rect& box, Color outline, Color fill) {
                            drawRoundabout(bitmap, box, radians, outline, fill, islandColour);
                        });
    } else if (type >= 0 && type <= 10) {
        drawTurnIcon(canvas, rect, degrees, colourKind);
    }
}

void ArrowIcon::drawDirection(Canvas& canvas, const Rect& rect, float bearing, std::int32_t colourKind) {
    // A bearing counts clockwise from the top, while the straight arrow points along +x at angle
    // 0: bearing 90 gives angle 0, an arrow to the right.
    const float radians = (bearing - 90.0f) * kPi / 180.0f;
    drawIconThrough(canvas, rect, colourKind,
                    [&](Painter& bitmap, const Rect& box, Color outline, Color fill) {
                        Point points[kStraightPoints];
                        straightArrow(0, 0, radians, 700, 150, 350, points);
                        // Recentres the arrow, so its origin does not matter and 700, 150, 350 act
                        // as proportions. The scale follows the bounds of the turned outline and
                        // can vary with the bearing.
                        fitToRect(points, kStraightPoints, box);
                        fillOutlined(bitmap, points, kStraightPoints, fill, outline);
                    });
}

// Takes points relative to the needle's centre. With a viewport they are moved to the map's
// anchor, put through the perspective there and moved back, so the needle is tilted as if it stood
// at the anchor; (x, y) is added last.
void CompassNeedle::placePoints(std::int32_t x, std::int32_t y, Point* points, std::uint32_t count,
                                const MapViewportSeam* viewport) {
    if (viewport != nullptr) {
        const Point anchor = viewport->screenAnchor();
        for (std::uint32_t i = 0; i < count; ++i) {
            points[i].x += anchor.x;
            points[i].y += anchor.y;
        }
        viewport->perspectivePoints(anchor, points, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            points[i].x -= anchor.x;
            points[i].y -= anchor.y;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        points[i].x += x;
        points[i].y += y;
    }
}

void CompassNeedle::draw(Painter& painter, std::int32_t x, std::int32_t y, std::int32_t length,
                         std::int32_t halfWidth, float degrees, const MapViewportSeam* viewport) {
    const float theta = degrees * kPi / 180.0f;
    const float s = os::fastSin(theta);
    const float k = os::fastCos(theta);
    const float w = static_cast<float>(halfWidth);
    const float len = static_cast<float>(length);
    // At 0 degrees p0 and p1 lie halfWidth to the right and left of the centre and the tip p2 at
    // (0, -length), straight up; 90 degrees puts the tip at (length, 0).
    const Point p0{roundToInt(w * k), roundToInt(w * s)};
    const Point p1{-p0.x, -p0.y};
    const Point p2{roundToInt(len * s), -roundToInt(len * k)};
    const Point p3{-p2.x, -p2.y};

    // The halves share the edge from p0 to p1; the halo visits all four corners and repeats p0 to
    // close.
    Point tipHalf[3] = {p0, p1, p2};
    Point tailHalf[3] = {p1, p0, p3};
    Point halo[5] = {p0, p2, p1, p3, p0};
    placePoints(x, y, tipHalf, 3, viewport);
    placePoints(x, y, tailHalf, 3, viewport);
    placePoints(x, y, halo, 5, viewport);

    const os::RefPtr<SkinServices> skin = SkinServices::current();
    const std::int32_t haloWidth = skin && skin->needleParameter() == 1 ? 3 : 4;
    const Color haloColour = skin ? skin->colourSetLead(0) : kBlack;
    const Color edge = skin ? skin->colour(kBackgroundColor) : kBlack;
    // The halo goes first, so that the filled halves cover the inner part of its line.
    painter.drawPolylineWidth(halo, 5, haloColour, haloWidth);
    fillOutlined(painter, tipHalf, 3, kNeedleBlue, edge);
    fillOutlined(painter, tailHalf, 3, kNeedleRed, edge);
}

}  // namespace graphics
