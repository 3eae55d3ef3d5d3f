/*
 * Paints a town model into an ARGB surface and saves it as a PNG. The frame is worked out first
 * from the bounds of all towns and turns map units into pixels; the painter then draws areas,
 * river, buildings and roads in a fixed order, later layers covering earlier ones. Polygons go
 * through positions in 256ths of a pixel, lines with a width through whole pixels. Invalid input
 * is refused before anything is painted or written.
 */
#include "tools/demoatlas/TownPreview.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/debug/SaveSurface.h"

namespace map::demo {
namespace {

// Map units per metre near the demo towns, east and north.
constexpr double kUnitsPerMetreEast = 83.54;
// Fewer units make a metre north than east, so one unit north has to cover about 1.56 times as
// many pixels (83.54 / 53.59).
constexpr double kUnitsPerMetreNorth = 53.59;

constexpr graphics::Color kBackground = graphics::color::make(242, 239, 233);
constexpr graphics::Color kPark = graphics::color::make(190, 226, 170);
constexpr graphics::Color kWater = graphics::color::make(160, 200, 240);
constexpr graphics::Color kBuilding = graphics::color::make(214, 200, 190);
constexpr graphics::Color kBuildingEdge = graphics::color::make(190, 176, 166);
constexpr graphics::Color kBridgeCasing = graphics::color::make(80, 80, 80);
constexpr double kRiverMetres = 14;

// Width in metres, and at least so many pixels that a street still shows
// when a whole region is drawn.
struct RoadLook {
    graphics::Color colour;
    double metres;
    std::int32_t leastPixels;
};

// The last return is reached only by a value outside the enumeration; a new kind without a case
// would show as a thin black line.
RoadLook lookOf(RoadKind kind) {
    switch (kind) {
    case RoadKind::Motorway:
        return {graphics::color::make(224, 110, 90), 16, 4};
    case RoadKind::MotorwayLink:
        return {graphics::color::make(232, 150, 120), 9, 3};
    case RoadKind::Primary:
        return {graphics::color::make(246, 190, 110), 13, 4};
    case RoadKind::Secondary:
        return {graphics::color::make(246, 220, 130), 11, 3};
    case RoadKind::Tertiary:
        return {graphics::color::make(252, 246, 190), 9, 3};
    case RoadKind::Residential:
        return {graphics::color::make(255, 255, 255), 7, 3};
    case RoadKind::Service:
        return {graphics::color::make(255, 255, 255), 4, 2};
    case RoadKind::Footway:
        return {graphics::color::make(200, 110, 90), 1, 1};
    }
    return {graphics::color::make(0, 0, 0), 1, 1};
}

// A tunnel shows as a paler line: what lies over it stays on top.
graphics::Color faded(graphics::Color c) {
    // One part colour to three parts of the light grey 230, channel by channel: the motorway's
    // 224, 110, 90 becomes 228, 200, 195. Red sits in the lowest byte.
    const auto mix = [&](int shift) { return ((c >> shift & 0xFF) + 3 * 230) / 4; };
    return graphics::color::make(mix(0), mix(8), mix(16));
}

// Keeps references to the model and the frame, so both must outlive it.
class PreviewPainter {
public:
    // Pixels per unit times units per metre gives pixels per metre, and its inverse the scale for
    // line widths: 0.001 pixels a unit make about 12 metres a pixel.
    PreviewPainter(const Model& model, const PreviewFrame& frame)
        : model_(model),
          frame_(frame),
          painter_(graphics::Argb32, frame.width, frame.height),
          metresPerPixel_(1.0 / (frame.pixelsPerUnitX * kUnitsPerMetreEast)) {}

    graphics::Painter& painter() { return painter_; }

    void draw() {
        painter_.fillRect(graphics::Rect(0, 0, frame_.width, frame_.height), kBackground);
        // Parks come before water, in two passes, so that a pond inside a park is not painted
        // over, whatever the order of the areas in the model.
        for (const Area& a : model_.areas)
            if (a.kind == Area::Kind::Park) fill(a.outline, kPark);
        for (const Area& a : model_.areas)
            if (a.kind == Area::Kind::Water) fill(a.outline, kWater);
        for (const Waterway& w : model_.waterways) stroke(w.nodes, kWater, kRiverMetres, 2);
        for (const Building& b : model_.buildings) {
            fill(b.outline, kBuilding);
            outline(b.outline, kBuildingEdge);
        }
        // Least important first, so main roads lie over side streets;
        // tunnels under everything, bridges over everything.
        for (const Road& r : model_.roads)
            if (r.tunnel) road(r, faded(lookOf(r.kind).colour), 0);
        // Counts the enumeration down to Motorway at 0, so the drawing order hangs on the order in
        // which RoadKind is declared.
        for (int kind = static_cast<int>(RoadKind::Footway); kind >= 0; --kind)
            for (const Road& r : model_.roads)
                if (static_cast<int>(r.kind) == kind && !r.tunnel && !r.bridge)
                    road(r, lookOf(r.kind).colour, 0);
        for (const Road& r : model_.roads)
            if (r.bridge) {
                // The casing is two pixels wider than the road drawn on it, which leaves a dark
                // rim of about one pixel on either side.
                road(r, kBridgeCasing, 2);
                road(r, lookOf(r.kind).colour, 0);
            }
    }

private:
    graphics::Point pixel(std::uint32_t n) const {
        const Node& p = model_.nodes[n];
        return {static_cast<std::int32_t>(std::lround(frame_.pixelX(p.x))),
                static_cast<std::int32_t>(std::lround(frame_.pixelY(p.y)))};
    }
    // Fixed point with 8 fractional bits: pixel position 10.5 becomes 2688. Small buildings keep
    // their shape this way, where whole pixels would distort them.
    graphics::Point fixed(std::uint32_t n) const {
        const Node& p = model_.nodes[n];
        return {static_cast<std::int32_t>(std::lround(frame_.pixelX(p.x) * 256)),
                static_cast<std::int32_t>(std::lround(frame_.pixelY(p.y) * 256))};
    }

    void fill(const std::vector<std::uint32_t>& ring, graphics::Color c) {
        points_.clear();
        for (std::uint32_t n : ring) points_.push_back(fixed(n));
        painter_.fillPolygon(points_.data(), static_cast<std::int32_t>(points_.size()), c);
    }

    void outline(const std::vector<std::uint32_t>& ring, graphics::Color c) {
        points_.clear();
        for (std::uint32_t n : ring) points_.push_back(fixed(n));
        // The modulo joins the last corner to the first, since rings do not repeat their first
        // node.
        for (std::size_t k = 0; k < points_.size(); ++k)
            painter_.drawLineFixed(points_[k], points_[(k + 1) % points_.size()], c);
    }

    void road(const Road& r, graphics::Color c, std::int32_t extraPixels) {
        const RoadLook look = lookOf(r.kind);
        stroke(r.nodes, c, look.metres, look.leastPixels, extraPixels);
    }

    // Nodes that fall on the same pixel as the one before are dropped, and a line that shrinks to
    // a single pixel is not drawn at all.
    void stroke(const std::vector<std::uint32_t>& line, graphics::Color c, double metres,
                std::int32_t leastPixels, std::int32_t extraPixels = 0) {
        points_.clear();
        for (std::uint32_t n : line) {
            const graphics::Point p = pixel(n);
            if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
        }
        if (points_.size() < 2) return;
        // A 7 metre street at 0.5 metres a pixel is 14 pixels wide; at 10 metres a pixel it would
        // round to 1 and is raised to its least 3. The extra is added after that, so a casing
        // stays wider than its road at every scale.
        const auto width =
            std::max(leastPixels, static_cast<std::int32_t>(std::lround(metres / metresPerPixel_))) +
            extraPixels;
        painter_.drawPolylineWidth(points_.data(), static_cast<std::uint32_t>(points_.size()), c, width);
    }

    const Model& model_;
    const PreviewFrame& frame_;
    graphics::Painter painter_;
    double metresPerPixel_;
    // Scratch space shared by fill, outline and stroke; each clears it before use, and its storage
    // is kept from one shape to the next.
    std::vector<graphics::Point> points_;
};

}  // namespace

// The width is given and the height follows from the bounds, so that a metre has the same length
// in both directions.
PreviewFrame previewFrame(const Model& model, int width) {
    if (model.towns.empty()) throw std::invalid_argument("town preview: the model has no towns");
    if (width < 16) throw std::invalid_argument("town preview: a picture narrower than 16 pixels");
    Node lo = model.towns.front().min;
    Node hi = model.towns.front().max;
    for (const Town& t : model.towns) {
        lo = {std::min(lo.x, t.min.x), std::min(lo.y, t.min.y)};
        hi = {std::max(hi.x, t.max.x), std::max(hi.y, t.max.y)};
    }
    // A margin of 2 % around, at least one unit, so that a single point
    // still gets a frame.
    const std::int32_t marginX = std::max<std::int32_t>(1, (hi.x - lo.x) / 50);
    // Whole-number division: an extent of 1000 units gives a margin of 20, one below 50 gives 0
    // and is raised to 1. That also keeps the span used as a divisor below from being zero.
    const std::int32_t marginY = std::max<std::int32_t>(1, (hi.y - lo.y) / 50);
    PreviewFrame f;
    f.min = {lo.x - marginX, lo.y - marginY};
    f.max = {hi.x + marginX, hi.y + marginY};
    f.width = width;
    f.pixelsPerUnitX = width / static_cast<double>(f.max.x - f.min.x);
    f.pixelsPerUnitY = f.pixelsPerUnitX * kUnitsPerMetreEast / kUnitsPerMetreNorth;
    // Very flat bounds would round to a height of few or no pixels, so 16 is the least here too.
    f.height = std::max(16, static_cast<int>(std::lround((f.max.y - f.min.y) * f.pixelsPerUnitY)));
    return f;
}

void writeTownPreview(const Model& model, const std::string& pngPath, int width) {
    // This throws for bad input before a surface is made, and the frame stays alive here for as
    // long as the painter refers to it.
    const PreviewFrame frame = previewFrame(model, width);
    PreviewPainter preview(model, frame);
    preview.draw();
    if (!graphics::saveSurfacePng(*preview.painter().target, pngPath.c_str()))
        throw std::runtime_error("town preview: cannot write " + pngPath);
}

}  // namespace map::demo
