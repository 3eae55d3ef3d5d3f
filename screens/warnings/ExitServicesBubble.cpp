/*
 * Shows a framed bubble on the map with one row for each place given: a food or fuel icon and the
 * extra distance to it. update() drives it: it rebuilds the rows when they would read differently,
 * walks a set distance along the first place's path to find the anchor, and passes the anchor's
 * screen point to place(). That tries four frames, one for each diagonal direction from the
 * anchor, and grades them as free, covering or impossible. The chosen direction is kept between
 * calls, so the bubble stays put while its spot is still free. draw() can still suppress the
 * picture, depending on the route's state.
 */
#include "screens/warnings/ExitServicesBubble.h"

#include <algorithm>
#include <cmath>

#include "app/core/Application.h"
#include "app/route/RouteManagerSeam.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "render/context/MapRenderContext.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "warnings/sources/PlacesAhead.h"

namespace screens {

namespace {

// The order is a contract with place(), which takes 0 and 2 as lying left of the anchor and 0 and
// 1 as lying above it. The index must be below 4.
const graphics::ImageSpec& bubbleFrame(std::size_t index) {
    static const graphics::ImageSpec* const frames[4] = {&graphics::img::kExitToPoiTl,
                                                         &graphics::img::kExitToPoiTr,
                                                         &graphics::img::kExitToPoiBl,
                                                         &graphics::img::kExitToPoiBr};
    return *frames[index];
}

// Gives null when the object has no data view. The local reference ends on return, so the pointer
// is good only while something else, such as the object, keeps the view.
const warnings::FoundPlace* bubblePlaceOf(const warnings::WarningObject& object) {
    const os::RefPtr<warnings::WarningDataView> view = object.dataView();
    return view ? static_cast<const warnings::FoundPlace*>(
                      view->as(warnings::WarningDataView::foundPlaceClass()))
                : nullptr;
}

// Strictly wider and higher than tolerance.
bool overlapsBeyond(const os::Rect& a, const os::Rect& b, std::int32_t tolerance) {
    // Widths are taken in 64 bits so that far apart coordinates cannot overflow. Rectangles that
    // do not meet give a negative number. Spans 0..100 and 90..200 share 10, which with a
    // tolerance of 10 is not yet an overlap.
    const std::int64_t w = std::int64_t{std::min(a.x1, b.x1)} - std::max(a.x0, b.x0);
    const std::int64_t h = std::int64_t{std::min(a.y1, b.y1)} - std::max(a.y0, b.y0);
    return w > tolerance && h > tolerance;
}

// The sign tells on which side of the line a-b the point c lies, and 0 means on the line. For a
// (0,0), b (10,0) and c (5,3) it is 30; with c at (5,-3) it is -30. The differences are widened
// before multiplying.
std::int64_t crossOf(os::Point a, os::Point b, os::Point c) {
    return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
           (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
}

// Borders count as inside. This answers whether p lies on the segment only when p is already known
// to be on its line.
bool withinBox(os::Point a, os::Point b, os::Point p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the segments share a point, touching ends included.
bool segmentsMeet(os::Point a, os::Point b, os::Point c, os::Point d) {
    const std::int64_t d1 = crossOf(c, d, a);
    const std::int64_t d2 = crossOf(c, d, b);
    const std::int64_t d3 = crossOf(a, b, c);
    const std::int64_t d4 = crossOf(a, b, d);
    // A true crossing: each segment's ends lie strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // A zero means that an end lies on the other segment's line, and the box test then tells
    // whether it is on the segment itself. Segments on one line but apart give four zeros and fail
    // every box test.
    return (d1 == 0 && withinBox(c, d, a)) || (d2 == 0 && withinBox(c, d, b)) ||
           (d3 == 0 && withinBox(a, b, c)) || (d4 == 0 && withinBox(a, b, d));
}

}  // namespace

// --- The render context ----------------------------------------------------------------------

bool ContextBubbleView::isVisible(const os::Point3& point) const {
    // Both tests are needed: the point must be within the view and on the side of the globe that
    // faces the viewer.
    return context_.isPointVisible(point.xy(), false) && context_.view().onVisibleHemisphere(point.xy());
}

os::Point ContextBubbleView::toScreen(const os::Point3& point) const {
    os::Point out;
    context_.view().mapToScreen3(point.x, point.y, point.z, false, out);
    return out;
}

std::int32_t ContextBubbleView::screenWidth() const { return context_.screen().width; }

std::int32_t ContextBubbleView::screenHeight() const { return context_.screen().height; }

// --- The bubble ------------------------------------------------------------------------------

ExitServicesBubble::ExitServicesBubble(ui::Widget* parent, RouteManagerSource routes, WidthSource widths)
    : ui::ImageWidget(parent, graphics::img::kExitToPoiTl, 0, 1),
      skinFollower_(*this),
      routes_(std::move(routes)),
      widths_(std::move(widths)) {
    // testRoute() refills these two for each route segment and each candidate, so their room is
    // set aside once.
    segment_.reserve(2);
    corners_.reserve(4);
    readTolerance();
}

ExitServicesBubble::~ExitServicesBubble() = default;

// Without a width source the tolerance is 0, and then an overlap of a single pixel counts.
void ExitServicesBubble::readTolerance() { tolerance_ = widths_ ? 2 * widths_() : 0; }

// Rounds to the nearest 20 metres: 47 gives 40 and 50 gives 60. Below 10 metres that would give 0,
// so the distance is shown to the metre instead, and 9 stays 9.
std::int32_t ExitServicesBubble::shownDistance(float metres) {
    const auto rounded = static_cast<std::int32_t>(std::floor(metres / 20.0f + 0.5f) * 20.0f);
    return rounded != 0 ? rounded : static_cast<std::int32_t>(std::lround(metres));
}

// Walks kAnchorWalk along the path and returns the point reached, height included. With 30 left
// and a segment of 40, the anchor lies at 0.75 of it. A path that ends sooner leaves the anchor at
// the start of its last segment; one with fewer than two points gives (0, 0, 0).
os::Point3 ExitServicesBubble::anchorAlong(const std::vector<os::Point3>& path) {
    os::Point3 anchor{0, 0, 0};
    float remaining = kAnchorWalk;
    for (std::size_t i = 0; remaining >= 0.0f && i + 1 < path.size(); ++i) {
        const os::Point3& from = path[i];
        const os::Point3& to = path[i + 1];
        anchor = from;
        const float g = os::geo::distance(from.xy(), to.xy());
        // The second condition prevents a division by zero when two equal points follow with
        // nothing left to walk.
        if (g >= remaining && g > 0.0f) {
            const double f = static_cast<double>(remaining) / g;
            anchor.x += static_cast<std::int32_t>(std::lround((static_cast<double>(to.x) - from.x) * f));
            anchor.y += static_cast<std::int32_t>(std::lround((static_cast<double>(to.y) - from.y) * f));
            anchor.z += static_cast<std::int32_t>(std::lround((static_cast<double>(to.z) - from.z) * f));
        }
        remaining -= g;
    }
    return anchor;
}

bool ExitServicesBubble::update(const warnings::WarningList& places, const BubbleMapView& view,
                                const os::Vector<os::Rect>& avoid) {
    if (places.empty() || !places.front()) return false;
    const warnings::FoundPlace* first = bubblePlaceOf(*places.front());
    if (first == nullptr) return false;

    std::vector<std::int32_t> categories;
    std::vector<std::int32_t> distances;
    for (const os::RefPtr<warnings::WarningObject>& place : places) {
        categories.push_back(place->category());
        distances.push_back(shownDistance(place->sideDistance()));
    }
    // The rounded distances are compared, so the rows are not rebuilt for every metre driven. The
    // null test forces the first build.
    if (categories != categories_ || distances != distances_ || content_ == nullptr) {
        categories_ = std::move(categories);
        distances_ = std::move(distances);
        // Must follow the two assignments: it reads the categories and distances from the members,
        // not from the list.
        rebuildContent(places);
    }

    std::vector<os::Point3> path;
    path.reserve(first->path.size());
    for (const map::RoutePoint& p : first->path) path.push_back(os::Point3{p.x, p.y, p.value});
    anchor_ = anchorAlong(path);
    // The rows are up to date by now, but the position and the chosen frame keep their last values
    // until the anchor can be seen again.
    if (!view.isVisible(anchor_)) return false;
    place(view.toScreen(anchor_), view, avoid);
    return true;
}

void ExitServicesBubble::rebuildContent(const warnings::WarningList& places) {
    const graphics::Picture& style = picture();
    auto* grid = new ui::GridLayout(nullptr, 0, 0, 0);
    os::UnitPreferences& units = os::ApplicationSeam::units();
    for (std::size_t row = 0; row < places.size(); ++row) {
        // Rows match the places by index. Anything that is not food gets the fuel icon.
        const bool food = categories_[row] == warnings::kFoodCategory;
        auto* icon =
            new ui::ImageBox(nullptr, food ? graphics::img::kExitToPoiFood : graphics::img::kExitToPoiFuel);
        os::String value;
        os::String unit;
        os::Units::distanceParts(value, unit, static_cast<float>(distances_[row]), units);
        const os::String text = os::String::format(u"+%ls%ls", value, unit);
        ui::TextLabel* label =
            ui::TextLabel::TextLabelWithStyle(nullptr, text, style.colours[0], style.colours[2],
                                              style.colours[1], 0, ui::Widget::kAlignLeft, 0, true);
        label->autoWidth = 1;
        label->autoHeight = 1;
        grid->addWidget(icon, 0, static_cast<std::uint32_t>(row));
        grid->addWidget(label, 1, static_cast<std::uint32_t>(row));
    }
    // Done after the last row is in, because place() takes the grid's width and height to size the
    // frame.
    grid->setSize(ui::Size{0, 0});
    // The old grid goes only once its replacement is complete. On the first build the pointer is
    // null and the delete does nothing.
    delete content_;
    content_ = grid;
    addChild(grid);
}

// Marks a free candidate as covering when a route line touches one of its edges. Candidates
// already graded are skipped, so an impossible one is never raised to covering.
void ExitServicesBubble::testRoute(Candidate& candidate, const BubbleMapView& view) {
    const os::Rect& r = candidate.rect;
    // The corners go round the rectangle, so edge e runs from corner e to the next one, and the
    // remainder joins corner 3 back to 0.
    corners_.assign({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}});
    for (const std::vector<os::Point>& line : view.routeLines()) {
        float walked = 0.0f;
        for (std::size_t i = 0; candidate.state == kFree && i + 1 < line.size(); ++i) {
            walked += os::geo::distance(line[i], line[i + 1]);
            // The length is counted for each line separately. The segment that passes the limit is
            // left out as a whole.
            if (walked > kRouteTestLength) break;
            segment_.assign({view.toScreen(os::Point3{line[i].x, line[i].y, 0}),
                             view.toScreen(os::Point3{line[i + 1].x, line[i + 1].y, 0})});
            for (std::size_t e = 0; e < 4; ++e) {
                if (segmentsMeet(segment_[0], segment_[1], corners_[e], corners_[(e + 1) % 4])) {
                    candidate.state = kCovering;
                    break;
                }
            }
        }
    }
}

void ExitServicesBubble::place(os::Point anchor, const BubbleMapView& view,
                               const os::Vector<os::Rect>& avoid) {
    const graphics::Point contentSize =
        content_ != nullptr ? graphics::Point{content_->width(), content_->height()} : graphics::Point{0, 0};
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        Candidate& c = candidates_[i];
        c.frame = bubbleFrame(i);
        graphics::Picture frame;
        if (cache != nullptr) cache->resolvePicture(frame, c.frame);
        const graphics::Point outer = ui::Frame::outerSize(frame, contentSize, 0);
        const bool left = i == 0 || i == 2;
        const bool up = i == 0 || i == 1;
        // The frame's outer corner sits on the anchor. For an anchor at (400, 200) and an outer
        // size of 120 x 60, index 0 starts at (280, 140), 1 at (400, 140), 2 at (280, 200) and 3
        // at (400, 200).
        c.position = {anchor.x - (left ? outer.x : 0), anchor.y - (up ? outer.y : 0)};
        // The tests below use only the area inside the frame's borders, so the borders themselves
        // may pass the screen's edge or overlap something.
        c.rect = os::Rect(c.position.x + frame.left, c.position.y + frame.top,
                          c.position.x + outer.x - frame.right, c.position.y + outer.y - frame.bottom);
        c.state = kFree;
    }
    for (Candidate& c : candidates_) {
        if (c.rect.x0 < 0 || c.rect.y0 < 0 || c.rect.x1 > view.screenWidth() ||
            c.rect.y1 > view.screenHeight())
            c.state = kImpossible;
    }
    os::Vector<os::Rect> controls;
    if (parent() != nullptr) parent()->collectCoveringRects(this, controls);
    // Controls are tested before the areas to avoid, because they rule a candidate out while the
    // others only make it a second choice. The kFree condition lets the first verdict stand.
    for (Candidate& c : candidates_) {
        for (std::uint32_t k = 0; c.state == kFree && k < controls.size(); ++k)
            if (overlapsBeyond(c.rect, controls[k], tolerance_)) c.state = kImpossible;
        for (std::uint32_t k = 0; c.state == kFree && k < avoid.size(); ++k)
            if (overlapsBeyond(c.rect, avoid[k], tolerance_)) c.state = kCovering;
    }
    for (Candidate& c : candidates_) testRoute(c, view);

    auto firstWith = [this](std::int32_t state) {
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            if (candidates_[i].state == state) return static_cast<std::int32_t>(i);
        return -1;
    };
    // A chosen frame that is still free is kept even if an earlier one is free too. Otherwise the
    // first free one wins; failing that, a covering choice stays, and an impossible one gives way
    // to the first covering one. With candidates 1 and 2 covering and the rest impossible, a
    // choice of 2 stays and a choice of 0 becomes 1. If all are impossible, the choice does not
    // change.
    if (candidates_[static_cast<std::size_t>(chosen_)].state != kFree) {
        if (const std::int32_t free = firstWith(kFree); free >= 0) {
            chosen_ = free;
        } else if (candidates_[static_cast<std::size_t>(chosen_)].state != kCovering) {
            if (const std::int32_t covering = firstWith(kCovering); covering >= 0) chosen_ = covering;
        }
    }
    const Candidate& chosen = candidates_[static_cast<std::size_t>(chosen_)];
    setImage(chosen.frame, -1.0f, -1.0f);
    setPosition(chosen.position);
}

void ExitServicesBubble::draw(graphics::Canvas& canvas) {
    app::RouteManagerSeam* routes = nullptr;
    // A source given to the constructor takes precedence, even when it returns null; the
    // application is asked only if there is no source. With no route manager at all the bubble is
    // drawn.
    if (routes_) {
        routes = routes_();
    } else if (app::Application* application = app::Application::instance()) {
        routes = application->routeManager();
    }
    if (routes != nullptr && routes->getState() == kHiddenRouteState) return;
    ui::ImageWidget::draw(canvas);
}

}  // namespace screens
