/*
 * Draws the next junction: the roads that meet there and the route through them as an arrow.
 * draw() unpacks the exits into headings in degrees; normalizeExits() spaces them, adds the
 * approach and converts them and the turn to radians. Geometry is worked out in virtual units with
 * the junction at the origin and y up. junctionOffset() says where that origin sits in the
 * picture, and toPixels() maps points into the rectangle before they are painted. Painting runs
 * from back to front, roads first and the route last. The U-turn pictures use neither the exits
 * nor the offset.
 */
#include "graphics/pictures/GuidancePicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/system/IntMath.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// The virtual picture is 1000 units wide whatever the rectangle's size, and its height follows the
// rectangle's proportions: 200 by 100 pixels give a half height of 250.
constexpr std::int32_t kVirtualHalfWidth = 500;
// Beyond this the picture is a sliver a few pixels wide; the limit keeps every
// virtual coordinate and product well inside 32 bits.
constexpr std::int64_t kMaxHalfHeight = std::int64_t{1} << 20;
// The junction never needs to sit farther from the centre than this; offsets
// computed from near-vertical or near-horizontal angles are held to it.
constexpr std::int32_t kMaxOffset = 1 << 24;
constexpr float kSpacing = 30.0f;     // degrees kept between neighbouring roads
constexpr float kTurnLimit = 150.0f;  // sharper turns are drawn along the approach
constexpr std::uint32_t kNoExit = 255;
constexpr std::int32_t kRoundabout = 7;

// The quarter turn as the degree conversion gives it, so that the approach
// road's angle (converted from -90 degrees) compares equal to -kHalfPi.
const float kHalfPi = os::degToRad(90.0f);
const float kApproach = -kHalfPi;

// Float to integer toward zero; out-of-range values saturate and NaN gives 0,
// as the ARM conversion does, instead of being undefined.
std::int32_t truncToInt(float v) {
    if (!(v == v)) return 0;
    // 2147483648 is exact as a float, while the largest 32-bit integer is not and would round up
    // to it. Testing with >= therefore catches the first value that the cast could not hold.
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// floor(v + 0.5), the pictures' rounding.
std::int32_t roundToInt(float v) { return truncToInt(std::floor(v + 0.5f)); }

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t magnitude(const Point& p) { return static_cast<std::int32_t>(os::hypot(p.x, p.y)); }
std::int32_t distanceBetween(const Point& from, const Point& to) {
    return static_cast<std::int32_t>(os::hypot(to.x - from.x, to.y - from.y));
}

// Widened before multiplying: a coordinate above 46340 would already overflow 32 bits when
// squared, and offsets may reach 2^24.
std::int64_t squaredLength(const Point& p) { return std::int64_t{p.x} * p.x + std::int64_t{p.y} * p.y; }

// A U-turn inside a roundabout: the route leaves back along the approach.
bool isRoundaboutUTurn(float turn) {
    // The tolerance of 0.1 is about 5.7 degrees to either side of straight down. junctionOffset()
    // and draw() both ask here, so the junction's place and the drawing chosen for it agree.
    return std::fabs(static_cast<double>(turn) + std::numbers::pi / 2) <= 0.1;
}

// Headings into [-180, 180].  Ours gives (-180, 180]; the two differ only
// at -180, which no value reaching here can be: exits are 0 to 508 and the
// converted values are 90 minus something in [-180, 180].
float wrapDegrees(float degrees) { return os::normalizeSignedDegrees(degrees); }

// Into [0, 2 pi).  os::normalizeRadians gives 2 pi for 0.
float wrapFullTurn(float radians) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    float r = std::fmod(radians, kTwoPi);
    if (r < 0) r += kTwoPi;
    // fmod keeps the sign of its input, and adding 2 pi to a tiny negative remainder can round to
    // exactly 2 pi. This step turns that into 0 and keeps the upper end open.
    if (r >= kTwoPi) r -= kTwoPi;
    return r;
}

// The square around the junction of the half side, mapped and made square
// in pixels by cutting its longer side; an ellipse box with exclusive ends.
Rect mappedSquare(const GuidanceView& view, std::int32_t halfSide) {
    Point corners[2] = {Point{-halfSide, -halfSide}, Point{halfSide, halfSide}};
    // toPixels() turns y over, so the corner with the smaller virtual y gets the larger pixel y;
    // that is why y0 comes from the second corner. The corners round separately, so the two sides
    // may differ by a pixel.
    GuidancePicture::toPixels(corners, 2, view);
    std::int32_t x0 = corners[0].x, x1 = corners[1].x;
    std::int32_t y0 = corners[1].y, y1 = corners[0].y;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    if (w > h)
        x1 = x0 + h;
    else
        y1 = y0 + w;
    return Rect{x0, y0, x1 + 1, y1 + 1};
}

// Fills integer points with the painter's fine-edge flag on.
void fillFine(Painter& painter, const Point* points, std::uint32_t count, std::uint32_t colour) {
    // The flag is painter state and is put to 0 afterwards, not back to an earlier value, so a
    // caller that had it on must set it again.
    painter.setThickEdges(1);
    painter.fillPixelPolygon(points, count, colour);
    painter.setThickEdges(0);
}

}  // namespace

// --- Layout and lines ---------------------------------------------------------

GuidanceLayout GuidanceLayout::make(std::int32_t halfWidth, std::int32_t halfHeight) {
    // Sizes follow the shorter side and use integer division. A square picture with half sides of
    // 500 gives m2 = 1000, shaft 71, head 142 wide to a side and 227 long, road 55, ring 200,
    // U-turn radius 166, margin 55 and stub 220.
    const std::int32_t m2 = 2 * std::min(halfWidth, halfHeight);
    GuidanceLayout l;
    l.halfWidth = halfWidth;
    l.halfHeight = halfHeight;
    l.shaftHalfWidth = m2 / 14;
    l.headHalfWidth = 2 * l.shaftHalfWidth;
    l.headLength = (16 * l.shaftHalfWidth) / 5;
    l.roadHalfWidth = m2 / 18;
    l.ringRadius = m2 / 5;
    l.uTurnRadius = m2 / 6;
    l.edgeMargin = m2 / 18;
    l.stubLength = 4 * l.edgeMargin;
    return l;
}

GuidanceLine GuidanceLine::atDistance(float theta, float d) {
    // The line is a*x + b*y + c = 0 with (a, b) the unit normal to the left of theta. A positive d
    // therefore lies to the left: theta 0 and d 55 give y = 55.
    return GuidanceLine{-std::sin(theta), std::cos(theta), -d};
}

GuidanceLine GuidanceLine::through(float theta, float x, float y) {
    const float s = std::sin(theta), k = std::cos(theta);
    return GuidanceLine{-s, k, s * x - k * y};
}

// Not for horizontal lines, where a is 0; yAt() likewise must not be given a vertical one.
// intersect() picks between them by the size of b.
float GuidanceLine::xAt(float y) const { return (-b * y - c) / a; }
float GuidanceLine::yAt(float x) const { return (-a * x - c) / b; }

bool GuidanceLine::passesThrough(float x, float y) const {
    // For lines made by atDistance() or through() the normal has length 1, so v is the distance
    // from the line in virtual units.
    const double v = static_cast<double>(a) * x + static_cast<double>(b) * y + c;
    return std::fabs(v) < 0.01;
}

bool GuidanceLine::intersect(const GuidanceLine& l1, const GuidanceLine& l2, Point& out) {
    // For unit normals det is the sine of the angle between the lines, so a value near 0 means
    // they are parallel.
    const float det = l1.a * l2.b - l1.b * l2.a;
    const float nx = l1.b * l2.c - l1.c * l2.b;
    const float ny = l1.c * l2.a - l1.a * l2.c;
    if (std::fabs(det) >= 1e-5f) {
        out = Point{truncToInt(nx / det), truncToInt(ny / det)};
        return true;
    }
    // Parallel lines that are apart leave out untouched and return false. If they coincide, a
    // point on an axis stands for the crossing. This happens where a road runs straight on: angles
    // 0 and pi with half width 55 share the line y = 55 and give (0, 55).
    if (std::fabs(nx) >= 1e-5f || std::fabs(ny) >= 1e-5f) return false;
    if (std::fabs(l1.b) < 1e-5f)
        out = Point{truncToInt(l1.xAt(0)), 0};
    else
        out = Point{0, truncToInt(l1.yAt(0))};
    return true;
}

// --- Exits and the turn -------------------------------------------------------

std::optional<std::int32_t> GuidancePicture::exitAngle(std::uint32_t word, std::int32_t i) {
    if (i < 0 || i >= 4) return std::nullopt;
    // Exits are packed from the low byte up in steps of two degrees. 0xFFFF5A2D holds 45 and 90,
    // thus 90 and 180 degrees, and then two empty slots.
    const std::uint32_t byte = (word >> (8 * i)) & 0xFFu;
    if (byte == kNoExit) return std::nullopt;
    return static_cast<std::int32_t>(2 * byte);
}

std::vector<float> GuidancePicture::exitHeadings(std::uint32_t word) {
    std::vector<float> headings;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::optional<std::int32_t> angle = exitAngle(word, i);
        // The first empty slot ends the list, so exits in higher bytes after a gap are ignored.
        if (!angle) break;
        headings.push_back(static_cast<float>(*angle));
    }
    return headings;
}

void GuidancePicture::spreadAngles(std::vector<float>& list) {
    const std::size_t n = list.size();
    if (n < 2) return;
    // The ends of the sorted list stay fixed. This pass pushes inner values down from their upper
    // neighbour, the next one up from their lower neighbour, and the second wins where room is
    // short. {-180, 0, 10, 20} becomes {-180, -40, -10, 20}.
    for (std::size_t i = n - 2; i >= 1; --i) list[i] = std::min(list[i], list[i + 1] - kSpacing);
    for (std::size_t i = 1; i + 1 < n; ++i) list[i] = std::max(list[i], list[i - 1] + kSpacing);
    // No room is left before the end, so the last inner value is dropped and the end takes its
    // slot: {150, 160, 180} becomes {150, 180}.
    if (list[n - 1] - list[n - 2] < kSpacing) {
        list[n - 2] = list[n - 1];
        list.pop_back();
    }
}

std::size_t GuidancePicture::placeTurn(std::vector<float>& exits, float turn) {
    std::sort(exits.begin(), exits.end());
    // The exits are split at the turn, and -180 and 180 stand for the approach behind. As the turn
    // is a fixed end of both lists, it keeps its angle while its neighbours move. An exit equal to
    // the turn goes into neither list, since the turn itself is added.
    std::vector<float> lower{-180.0f};
    std::vector<float> upper{turn};
    for (float e : exits) {
        if (e < turn) lower.push_back(e);
        if (e > turn) upper.push_back(e);
    }
    lower.push_back(turn);
    upper.push_back(180.0f);
    spreadAngles(lower);
    spreadAngles(upper);

    // The ends of both lists stay in [-150, 150] for the turns that get
    // here, so neither list merges down to a single value.
    exits.clear();
    // Takes out the -180 and the turn; the upper list supplies the turn once and loses its 180.
    // For turn 20 and exits 0, 10 and 100 the result is {-40, -10, 20, 100} with the turn at
    // position 2.
    if (lower.size() > 1) exits.assign(lower.begin() + 1, lower.end() - 1);
    const std::size_t position = exits.size();
    exits.insert(exits.end(), upper.begin(), upper.end() - (upper.size() > 1 ? 1 : 0));
    return position;
}

void GuidancePicture::normalizeExits(std::vector<float>& exits, float& turn) {
    for (float& e : exits) e = wrapDegrees(e);

    std::size_t turnAt = 0;
    // Turns beyond 150 degrees to either side are not placed among the exits; further down they
    // take the approach's direction.
    const bool clamped = turn > kTurnLimit || turn < -kTurnLimit;
    if (clamped) {
        std::sort(exits.begin(), exits.end());
        for (std::size_t i = 1; i < exits.size(); ++i) {
            if (exits[i] < exits[i - 1] + kSpacing)
                exits[i] = std::clamp(exits[i - 1] + kSpacing, -kTurnLimit, kTurnLimit);
        }
    } else {
        turnAt = placeTurn(exits, turn);
    }

    exits.push_back(180.0f);
    // Headings run clockwise from straight ahead, the geometry counterclockwise from the right: 0
    // becomes 90, 90 becomes 0, and the 180 just added becomes -90, the approach.
    for (float& e : exits) e = wrapDegrees(90.0f - e);
    // Must come before the sort: the approach is still last and turnAt still valid. The copied
    // value is then looked up in the sorted list to find its new position.
    turn = clamped ? exits.back() : exits[turnAt];

    std::sort(exits.begin(), exits.end());
    std::size_t position =
        static_cast<std::size_t>(std::find(exits.begin(), exits.end(), turn) - exits.begin());
    for (std::size_t i = 0; i + 1 < exits.size(); ++i) {
        if (exits[i] == exits[i + 1]) {
            exits.erase(exits.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // Keeps position on the turn's value when an entry at or before it is erased.
            if (position >= i + 1) --position;
        }
    }
    for (float& e : exits) e = os::wrapToPi(os::degToRad(e));
    // Taken from the list so that it equals its entry bit for bit; the road code compares exits
    // with the turn by ==, to leave the route's road at full length.
    turn = exits[position];
}

// --- Placing the junction and mapping to pixels -------------------------------

Point GuidancePicture::junctionOffset(float a, std::int32_t pictureType, const GuidanceLayout& layout) {
    const float s = std::sin(a);
    const float k = std::cos(a);
    const std::int32_t wv = layout.halfWidth;
    const std::int32_t hv = layout.halfHeight;
    // The clearance kept between the junction's centre and a border, 71 + 2 * 55 = 181 in the
    // square layout. A roundabout adds its ring radius.
    std::int32_t c = layout.shaftHalfWidth + 2 * layout.roadHalfWidth;
    std::int32_t r = 0;
    const std::int32_t l = layout.roadHalfWidth + layout.headLength;
    const std::int32_t q = static_cast<std::int32_t>(os::hypot(2 * layout.headHalfWidth, l)) / 2;

    if (pictureType == kRoundabout) {
        if (isRoundaboutUTurn(a)) return Point{0, hv - layout.ringRadius - c};
        r = layout.ringRadius;
        c += r;
    }

    auto held = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMaxOffset, kMaxOffset));
    };
    if (a >= 0) {
        const float t =
            static_cast<float>(2 * hv - layout.edgeMargin - q - r) - static_cast<float>(r + l / 2) * s;
        // Solves for a length u shared by the approach and the exit leg so that together they fill
        // the height. Straight on in the square layout t is 604, u is 302, and the junction lies
        // at y = 55 + 302 - 500 = -143. s is not negative in this branch apart from rounding, so
        // the divisor stays near 1 or above.
        const std::int32_t u = truncToInt(t / (s + 1));
        const std::int32_t v =
            std::max(truncToInt(static_cast<float>(std::int64_t{r} + l / 2 + u) * k + static_cast<float>(q)),
                     c);
        if (2 * wv - c < v) {
            const std::int32_t along = truncToInt(static_cast<float>(2 * wv - q - c) * s / k);
            return Point{a < kHalfPi ? c - wv : wv - c,
                         held(std::int64_t{hv} - std::max<std::int64_t>(std::int64_t{q} + along, c))};
        }
        // A right turn moves the junction to the left and a left turn to the right, by half of
        // what v exceeds c, which leaves more room on the side of the arrow.
        const std::int32_t x = held(a < kHalfPi ? -(std::int64_t{v} - c) / 2 : (std::int64_t{v} - c) / 2);
        return Point{x, held(std::int64_t{layout.edgeMargin} + u + r - hv)};
    }

    const std::int32_t v = truncToInt(static_cast<float>(2 * wv - q - c) * s / k);
    const std::int32_t w = 2 * hv - q - c;
    if (w >= v) return Point{a > -kHalfPi ? c - wv : wv - c, hv - c};
    const std::int32_t along = truncToInt(static_cast<float>(w) * k / s);
    const std::int64_t n = (std::max<std::int64_t>(std::int64_t{q} + along, c) - c) / 2;
    return Point{held(a > -kHalfPi ? -n : n), hv - c};
}

// The borders as seen from the junction, in the order bottom, top, left, right, which the enum in
// borderPoint() must match. An offset of y = -143 with half height 500 puts the bottom at -357 and
// the top at 643.
std::array<GuidanceLine, 4> GuidancePicture::borderLines(const GuidanceLayout& layout, const Point& offset) {
    const float wv = static_cast<float>(layout.halfWidth);
    const float hv = static_cast<float>(layout.halfHeight);
    const float ox = static_cast<float>(offset.x);
    const float oy = static_cast<float>(offset.y);
    // y = Y is {0, 1, -Y}; x = X is {1, 0, -X}.
    return {GuidanceLine{0, 1, -(-oy - hv)}, GuidanceLine{0, 1, -(hv - oy)},
            GuidanceLine{1, 0, -(-(wv + ox))}, GuidanceLine{1, 0, -(wv - ox)}};
}

Point GuidancePicture::borderPoint(const GuidanceLayout& layout, const Point& offset,
                                   const GuidanceLine& edge, float a) {
    enum { kBottom, kTop, kLeft, kRight };
    const std::array<GuidanceLine, 4> borders = borderLines(layout, offset);
    const std::int64_t minX = -std::int64_t{offset.x} - layout.halfWidth;
    const std::int64_t maxX = std::int64_t{layout.halfWidth} - offset.x;

    Point p{0, 0};
    const GuidanceLine& across = a > 0 ? borders[kTop] : borders[kBottom];
    // The top or bottom border counts only if the crossing lies between the side borders. A
    // horizontal edge is parallel to it and falls through to the left or right border.
    if (GuidanceLine::intersect(edge, across, p) && p.x >= minX && p.x <= maxX) return p;
    const bool right = a > 0 ? a < kHalfPi : a > -kHalfPi;
    p = Point{0, 0};
    GuidanceLine::intersect(edge, borders[right ? kRight : kLeft], p);
    return p;
}

void GuidancePicture::toPixels(Point* points, std::size_t count, const GuidanceView& view) {
    const Rect& r = view.rect;
    const std::int32_t wv = view.layout.halfWidth;
    const std::int32_t hv = view.layout.halfHeight;
    // The last pixel is one before the exclusive end, so the span is the width less one, held at 0
    // for an empty rectangle.
    const float w = static_cast<float>(std::max<std::int64_t>(std::int64_t{r.x1} - r.x0 - 1, 0));
    const float h = static_cast<float>(std::max<std::int64_t>(std::int64_t{r.y1} - r.y0 - 1, 0));
    // One scale for both axes keeps the proportions; the space left over on the other axis is
    // split evenly by mx and my. With a span of 100 for 1000 units s is 0.1, and x = 0 with no
    // offset lands 50 pixels in.
    const float s = std::min(w / static_cast<float>(2 * wv), h / static_cast<float>(2 * hv));
    const float mx = (w - static_cast<float>(2 * wv) * s) * 0.5f;
    const float my = (h - static_cast<float>(2 * hv) * s) * 0.5f;
    for (std::size_t i = 0; i < count; ++i) {
        Point& p = points[i];
        const auto vx = static_cast<float>(std::int64_t{p.x} + view.offset.x + wv);
        const auto vy = static_cast<float>(std::int64_t{p.y} + view.offset.y + hv);
        p.x = saturate(std::int64_t{r.x0} + truncToInt(std::floor(vx * s + mx + 0.5f)));
        p.y = saturate(std::int64_t{r.y1} - truncToInt(std::floor(vy * s + my + 0.5f)));
    }
}

// --- Roads ----------------------------------------------------------------------

void GuidancePicture::alignAcross(Point& moving, const Point& fixed, float direction) {
    // The line across the road through the fixed end. The other end slides along its own edge onto
    // it: with direction 0, (500, 55) beside (480, -55) becomes (480, 55). An end already on the
    // line is left alone, so it is not truncated again.
    const GuidanceLine perpendicular =
        GuidanceLine::through(direction + kHalfPi, static_cast<float>(fixed.x), static_cast<float>(fixed.y));
    if (perpendicular.passesThrough(static_cast<float>(moving.x), static_cast<float>(moving.y))) return;
    const GuidanceLine along =
        GuidanceLine::through(direction, static_cast<float>(moving.x), static_cast<float>(moving.y));
    Point crossing;
    if (GuidanceLine::intersect(along, perpendicular, crossing)) moving = crossing;
}

void GuidancePicture::alignEnds(Point& a, Point& b, float direction) {
    // The farther end is pulled back to the nearer one, because moving the nearer one outward
    // would take it past the border.
    if (squaredLength(a) > squaredLength(b))
        alignAcross(a, b, direction);
    else
        alignAcross(b, a, direction);
}

Point GuidancePicture::shortenRoad(const Point& base, const Point& end, std::int32_t length,
                                   std::int32_t edgeLength) {
    if (edgeLength <= 0) return end;
    return Point{saturate(base.x + (std::int64_t{end.x} - base.x) * length / edgeLength),
                 saturate(base.y + (std::int64_t{end.y} - base.y) * length / edgeLength)};
}

void GuidancePicture::shortenStub(const Point& cornerA, Point& endA, const Point& cornerB, Point& endB,
                                  std::int32_t stub, std::int32_t startRadius) {
    const std::int32_t lengthA = distanceBetween(cornerA, endA);
    const std::int32_t lengthB = distanceBetween(cornerB, endB);
    const bool cutA = lengthA <= lengthB;
    const Point& corner = cutA ? cornerA : cornerB;
    Point& end = cutA ? endA : endB;
    Point& otherEnd = cutA ? endB : endA;
    const std::int32_t edgeLength = cutA ? lengthA : lengthB;

    // The length to keep, measured from the corner. At a roundabout the corner lies inside the
    // ring, so the hidden part is added: a middle 80 units from the junction with ring 200 and
    // stub 220 gives 220 + 120 = 340.
    std::int64_t cut = stub;
    if (startRadius != 0) {
        // The road's centre line at the corner: half way across toward the
        // other edge.
        const Point middle{corner.x + (otherEnd.x - end.x) / 2, corner.y + (otherEnd.y - end.y) / 2};
        const std::int32_t fromJunction = magnitude(middle);
        if (fromJunction < startRadius) cut += startRadius - fromJunction;
    }
    if (edgeLength <= cut) return;
    const Point shortened = shortenRoad(corner, end, static_cast<std::int32_t>(cut), edgeLength);
    // The other end moves by the same vector, so the end stays square, provided alignEnds() ran
    // before. end must keep its old value until both differences are taken.
    otherEnd.x += shortened.x - end.x;
    otherEnd.y += shortened.y - end.y;
    end = shortened;
}

void GuidancePicture::addRoadPoints(std::vector<Point>& points, const GuidanceLayout& layout,
                                    const Point& offset, float road, float next, float turn,
                                    std::int32_t startRadius) {
    const auto half = static_cast<float>(layout.roadHalfWidth);
    const GuidanceLine leftEdge = GuidanceLine::atDistance(road, half);
    const GuidanceLine nextRightEdge = GuidanceLine::atDistance(next, -half);
    Point end = borderPoint(layout, offset, leftEdge, road);
    Point corner{0, 0};
    // Edges of one and the same road do not cross. That happens when the approach is the only road
    // and is its own neighbour; the corner then stays at the junction.
    GuidanceLine::intersect(leftEdge, nextRightEdge, corner);
    const Point nextEnd = borderPoint(layout, offset, nextRightEdge, next);

    if (!points.empty()) {
        // This road's right end was written by the previous call as its nextEnd. The reference is
        // used before the push_back calls below, which could invalidate it.
        Point& rightEnd = points.back();
        alignEnds(end, rightEnd, road);
        // The route's road and the approach run on to the border; other roads become stubs.
        if (points.size() > 1 && road != turn && road != kApproach) {
            const Point rightCorner = points[points.size() - 2];
            shortenStub(rightCorner, rightEnd, corner, end, layout.stubLength, startRadius);
        }
    }
    points.push_back(end);
    points.push_back(corner);
    points.push_back(nextEnd);
}

std::vector<Point> GuidancePicture::roadOutline(const GuidanceLayout& layout, const Point& offset,
                                                const std::vector<float>& exits, float turn,
                                                std::int32_t startRadius) {
    std::vector<Point> points;
    const std::size_t n = exits.size();
    if (n == 0) return points;
    points.reserve(3 * n);
    // Exits are sorted counterclockwise, so a road's left edge meets the right edge of the next
    // one, and the index wraps from the last road to the first. A road adds three points: its left
    // end, the corner, and the next road's right end.
    for (std::size_t i = 0; i < n; ++i)
        addRoadPoints(points, layout, offset, exits[i], exits[(i + 1) % n], turn, startRadius);

    // The first road's right edge came last: square and cut it now.
    const float first = exits[0];
    Point& rightEnd = points.back();
    alignEnds(points.front(), rightEnd, first);
    if (first != turn && first != kApproach)
        shortenStub(points[points.size() - 2], rightEnd, points[1], points[0], layout.stubLength,
                    startRadius);
    return points;
}

void GuidancePicture::drawRoads(Painter& painter, const GuidanceView& view, const std::vector<float>& exits,
                                float turn, std::int32_t startRadius, std::uint32_t fill,
                                std::uint32_t outline) {
    std::vector<Point> points = roadOutline(view.layout, view.offset, exits, turn, startRadius);
    if (points.empty()) return;
    toPixels(points.data(), points.size(), view);
    // The border is given the fill colour here, because the outline must not run across the road
    // ends. The loop below strokes each end, corner, end triple on its own and leaves the ends
    // open.
    painter.fillPixelPolygonOutlined(points.data(), static_cast<std::int32_t>(points.size()), fill, fill);
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        painter.drawPolylineWidth(points.data() + i, 3, outline, 1);
}

// --- Route ------------------------------------------------------------------------

void GuidancePicture::drawApproach(Painter& painter, const GuidanceView& view, std::int32_t startY,
                                   std::uint32_t colour) {
    const GuidanceLayout& l = view.layout;
    const std::int32_t half = l.shaftHalfWidth;
    // The shaft starts one margin above the lower border. With an offset of -143 in the square
    // layout this is 55 - 500 + 143 = -302.
    const std::int32_t bottom = saturate(std::int64_t{l.edgeMargin} - l.halfHeight - view.offset.y);
    Point points[4] = {Point{-half, -startY}, Point{half, -startY}, Point{half, bottom},
                       Point{-half, bottom}};
    toPixels(points, 4, view);
    fillFine(painter, points, 4, colour);

    // Round the end at the junction.
    const std::int32_t xl = points[0].x, xr = points[1].x, yt = points[0].y;
    // The disc is centred on the shaft's end and reaches a pixel beyond both sides: a shaft from
    // 10 to 24 has h = 7 and the box 9 to 26, end exclusive.
    const std::int32_t h = (xr - xl) / 2;
    painter.fillEllipse(xl - 1, yt - h - 1, xr + 2, yt + h + 2, colour);
}

bool GuidancePicture::arrowPoints(const GuidanceView& view, float direction, std::int32_t start,
                                  std::array<Point, 7>& points) {
    const GuidanceLayout& l = view.layout;
    const auto half = static_cast<float>(l.roadHalfWidth);
    Point left = borderPoint(l, view.offset, GuidanceLine::atDistance(direction, half), direction);
    Point right = borderPoint(l, view.offset, GuidanceLine::atDistance(direction, -half), direction);
    alignEnds(left, right, direction);
    const Point end{(left.x + right.x) / 2, (left.y + right.y) / 2};
    const std::int64_t w = magnitude(end);
    // The direction is taken from end / w below, so a road of no length cannot be drawn.
    if (w == 0) return false;

    // The tip stops one margin short of the border. For a road end 500 units out the head starts
    // at 500 - 55 - 227 = 218 and the tip is at 445. On a road too short for the head it starts at
    // the junction.
    const std::int64_t head = std::max<std::int64_t>(w - l.edgeMargin - l.headLength, 0);
    // t along the road and side across it (positive: left), in units of w.
    auto at = [&](std::int64_t t, std::int64_t side) {
        return Point{saturate((t * end.x - side * end.y) / w), saturate((t * end.y + side * end.x) / w)};
    };
    points = {at(start, l.shaftHalfWidth), at(head, l.shaftHalfWidth), at(head, l.headHalfWidth),
              at(head + l.headLength, 0),  at(head, -l.headHalfWidth), at(head, -l.shaftHalfWidth),
              at(start, -l.shaftHalfWidth)};
    return true;
}

void GuidancePicture::drawArrow(Painter& painter, const GuidanceView& view, float direction,
                                std::int32_t start, std::uint32_t colour, bool cap) {
    std::array<Point, 7> points;
    if (!arrowPoints(view, direction, start, points)) return;
    toPixels(points.data(), points.size(), view);
    fillFine(painter, points.data(), 7, colour);
    if (!cap) return;
    // Round the shaft's start where it leaves the ring.
    const std::int32_t hx = (points[6].x - points[0].x) / 2;
    const std::int32_t hy = (points[6].y - points[0].y) / 2;
    const Point centre{points[0].x + hx, points[0].y + hy};
    const auto r = static_cast<std::int32_t>(os::hypot(hx, hy));
    painter.fillEllipse(centre.x - r - 1, centre.y - r - 1, centre.x + r + 2, centre.y + r + 2, colour);
}

void GuidancePicture::drawRoute(Painter& painter, const GuidanceView& view, float turn,
                                std::uint32_t colour) {
    // Both shafts begin at the junction, and the disc that ends the approach fills the notch on
    // the outside of the bend between them.
    drawApproach(painter, view, 0, colour);
    drawArrow(painter, view, turn, 0, colour, false);
}

// --- Roundabouts --------------------------------------------------------------------

void GuidancePicture::drawRoundabout(Painter& painter, const GuidanceView& view, std::uint32_t fill,
                                     std::uint32_t outline) {
    const GuidanceLayout& l = view.layout;
    // Drawn after the roads, so the disc covers their inner ends. In the square layout it has
    // radius 255 and the island 145, which leaves a band as wide as a road, 110.
    const Rect ring = mappedSquare(view, l.ringRadius + l.roadHalfWidth);
    painter.fillEllipseBordered(ring.x0, ring.y0, ring.x1, ring.y1, fill, outline, 1);
    const Rect island = mappedSquare(view, l.ringRadius - l.roadHalfWidth);
    painter.fillEllipseBordered(island.x0, island.y0, island.x1, island.y1, 0, outline, 1);
}

std::int32_t GuidancePicture::arcSteps(float sweep) {
    // Returns the number of points between the two ends of the arc. The small margin makes 60 and
    // 180 degrees fall on the intended side despite float rounding.
    const float a = std::fabs(sweep);
    if (a <= std::numbers::pi_v<float> / 3 + 1e-5f) return 0;
    if (a >= std::numbers::pi_v<float> - 1e-5f) return 6;
    return 3;
}

std::vector<Point> GuidancePicture::roundaboutRoutePoints(const GuidanceLayout& layout, float turn,
                                                          std::uint8_t flag) {
    // The sweep starts at the approach, at the bottom of the ring, and runs counterclockwise; with
    // the flag it goes the other way round. An exit to the right, turn 0, gives 90 degrees in four
    // pieces, or -270 degrees in seven.
    float sweep = wrapFullTurn(turn + kHalfPi);
    if (flag) sweep -= 2.0f * std::numbers::pi_v<float>;
    const std::int32_t n = arcSteps(sweep) + 1;
    const auto radius = static_cast<float>(layout.ringRadius);
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i) {
        const float angle = static_cast<float>(i) * sweep / static_cast<float>(n);
        points.push_back(Point{roundToInt(radius * std::sin(angle)), roundToInt(-radius * std::cos(angle))});
    }
    return points;
}

void GuidancePicture::drawRoundaboutRoute(Painter& painter, const GuidanceView& view, float turn,
                                          std::uint32_t colour, std::uint8_t flag) {
    const GuidanceLayout& l = view.layout;
    std::vector<Point> points = roundaboutRoutePoints(l, turn, flag);
    toPixels(points.data(), points.size(), view);
    const Rect& r = view.rect;
    const float s =
        std::min(static_cast<float>(std::int64_t{r.x1} - r.x0) / static_cast<float>(2 * l.halfWidth),
                 static_cast<float>(std::int64_t{r.y1} - r.y0) / static_cast<float>(2 * l.halfHeight));
    // Twice the half width in pixels, with one pixel more on either side. At a scale of 0.1 a
    // shaft of 71 gives (7.1 + 1) * 2 = 16.2, so 16.
    const std::int32_t width = truncToInt((static_cast<float>(l.shaftHalfWidth) * s + 1) * 2);
    // The wide stroke takes 24.8 points, pixel middles on whole multiples.
    for (Point& p : points) p = Point{saturate(std::int64_t{p.x} * 256), saturate(std::int64_t{p.y} * 256)};
    painter.strokePolylineFixedPx(points.data(), static_cast<std::uint32_t>(points.size()), colour, width);

    drawApproach(painter, view, l.ringRadius, colour);
    drawArrow(painter, view, turn, l.ringRadius, colour, true);
}

void GuidancePicture::drawRoundaboutUTurn(Painter& painter, const GuidanceView& view, std::uint32_t colour) {
    const GuidanceLayout& l = view.layout;
    const Rect disc = mappedSquare(view, l.ringRadius + l.shaftHalfWidth);
    painter.fillEllipse(disc.x0, disc.y0, disc.x1, disc.y1, colour);
    // The order matters: the arrow starts at the ring's centre, and the island painted after it
    // covers its inner part, so that it seems to leave the ring itself.
    drawArrow(painter, view, kApproach, 0, colour, false);
    const Rect island = mappedSquare(view, l.ringRadius - l.shaftHalfWidth);
    painter.fillEllipseBordered(island.x0, island.y0, island.x1, island.y1, 0, colour, 1);
}

// --- U-turns ----------------------------------------------------------------------------

void GuidancePicture::drawUTurnRoads(Painter& painter, const GuidanceView& view, std::uint32_t fill,
                                     std::uint32_t outline) {
    const GuidanceLayout& l = view.layout;
    const std::int32_t bottom = -l.halfHeight;
    const std::int32_t top = l.headLength - l.halfHeight;
    const std::int32_t inner = l.uTurnRadius;
    // The roads lie from 166 to 276 on both sides in the square layout. Their middle, 221, equals
    // bend in uTurnArrow(), so the arrow's two legs run along them.
    const std::int32_t outer = l.uTurnRadius + 2 * l.roadHalfWidth;
    for (const std::int32_t side : {1, -1}) {
        // Open at the bottom border, where the roads go on.
        Point points[4] = {Point{side * inner, bottom}, Point{side * inner, top}, Point{side * outer, top},
                           Point{side * outer, bottom}};
        toPixels(points, 4, view);
        painter.fillPixelPolygon(points, 4, fill);
        painter.drawPolylineWidth(points, 4, outline, 1);
    }
}

void GuidancePicture::addHeadPoints(Point* out, std::int32_t distance, float angle,
                                    const GuidanceLayout& layout) {
    const std::int32_t shaft = layout.shaftHalfWidth;
    const std::int32_t head = layout.headHalfWidth;
    const std::int32_t tip = layout.headLength;
    // The head points along x before it is turned, six points from one side of the shaft to the
    // other. The tip is two points, one unit to either side, so it is slightly blunt. out must
    // have room for six.
    const Point base[6] = {Point{0, -shaft}, Point{0, -head}, Point{tip, -1},
                           Point{tip, 1},    Point{0, head},  Point{0, shaft}};
    const float s = std::sin(angle), k = std::cos(angle);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto x = static_cast<float>(base[i].x + distance);
        const auto y = static_cast<float>(base[i].y);
        out[i] = Point{roundToInt(x * k - y * s), roundToInt(x * s + y * k)};
    }
}

std::array<Point, 30> GuidancePicture::uTurnArrow(const GuidanceLayout& layout, std::int32_t pictureType) {
    const std::int32_t shaft = layout.shaftHalfWidth;
    const std::int32_t bend = layout.uTurnRadius + layout.roadHalfWidth;
    // Puts the top of the outer arc one shaft half width below the upper border: in the square
    // layout cy is 137, the outer radius 292, and the top 429 = 500 - 71.
    const std::int32_t cy = layout.halfHeight - 2 * shaft - bend;
    const float pi = std::numbers::pi_v<float>;
    std::array<Point, 30> p;
    std::size_t n = 0;
    p[n++] = Point{shaft, layout.edgeMargin - layout.halfHeight};
    const auto outer = static_cast<float>(bend + shaft);
    // The array is filled exactly: one point at the approach's foot, 16 on the outer arc, six for
    // the head, six back along the inner arc and one more at the foot make 30. Changing a step
    // count means changing the array's size.
    for (std::int32_t i = 0; i <= 15; ++i) {
        const float a = static_cast<float>(i) * pi / 15;
        p[n++] = Point{roundToInt(outer * std::cos(a) - static_cast<float>(bend)),
                       roundToInt(outer * std::sin(a) + static_cast<float>(cy))};
    }
    addHeadPoints(&p[n], layout.uTurnRadius, kApproach, layout);
    for (std::size_t i = 0; i < 6; ++i) p[n + i].x -= 2 * bend;
    n += 6;
    const auto inner = static_cast<float>(bend - shaft);
    for (std::int32_t i = 5; i >= 0; --i) {
        const float a = static_cast<float>(i) * pi / 5;
        p[n++] = Point{roundToInt(inner * std::cos(a) - static_cast<float>(bend)),
                       roundToInt(inner * std::sin(a) + static_cast<float>(cy))};
    }
    p[n++] = Point{-shaft, layout.edgeMargin - layout.halfHeight};
    for (Point& q : p) {
        // Until here the approach leg stands at x = 0 and the returning one at -2 * bend. The
        // shift centres the pair, with the approach on the right; type 9 is mirrored and has it on
        // the left.
        q.x += bend;
        if (pictureType == 9) q.x = -q.x;
    }
    return p;
}

// --- The picture ------------------------------------------------------------------------

void GuidancePicture::draw(Painter& painter, const Rect& rect, float turnAngle, std::int32_t pictureType,
                           std::uint8_t flag, const std::uint32_t* exitWord, std::uint32_t colour1,
                           std::uint32_t colour2, std::uint32_t colour3) {
    const std::int64_t width = std::int64_t{rect.x1} - rect.x0;
    const std::int64_t height = std::int64_t{rect.y1} - rect.y0;
    if (width <= 0 || height <= 0 || !std::isfinite(turnAngle)) return;
    const std::int64_t halfHeight = kVirtualHalfWidth * height / width;
    // Very flat rectangles reach 0 by integer division, such as 1000 by 1 pixels, and very tall
    // ones pass the limit, such as 1 by 2098. Nothing is drawn for either.
    if (halfHeight <= 0 || halfHeight > kMaxHalfHeight) return;

    // Without an exit word the four slots read as empty, and the picture has just the approach and
    // the road of the turn.
    std::vector<float> exits = exitHeadings(exitWord ? *exitWord : 0xFFFFFFFFu);
    float turn = pictureType == 0 ? 0.0f : turnAngle;
    // Changes turn from degrees to radians in place, so the layout and drawing calls must come
    // after it.
    normalizeExits(exits, turn);
    const GuidanceLayout layout =
        GuidanceLayout::make(kVirtualHalfWidth, static_cast<std::int32_t>(halfHeight));

    if (pictureType == 9 || pictureType == 10) {
        const GuidanceView view{rect, layout, Point{0, 0}};
        drawUTurnRoads(painter, view, colour1, colour2);
        std::array<Point, 30> arrow = uTurnArrow(layout, pictureType);
        toPixels(arrow.data(), arrow.size(), view);
        painter.fillPixelPolygon(arrow.data(), static_cast<std::uint32_t>(arrow.size()), colour3);
        return;
    }

    const GuidanceView view{rect, layout, junctionOffset(turn, pictureType, layout)};
    if (pictureType == kRoundabout) {
        drawRoads(painter, view, exits, turn, layout.ringRadius, colour1, colour2);
        if (isRoundaboutUTurn(turn)) {
            drawRoundaboutUTurn(painter, view, colour3);
        } else {
            drawRoundabout(painter, view, colour1, colour2);
            drawRoundaboutRoute(painter, view, turn, colour3, flag);
        }
        return;
    }
    drawRoads(painter, view, exits, turn, 0, colour1, colour2);
    drawRoute(painter, view, turn, colour3);
}

}  // namespace graphics
