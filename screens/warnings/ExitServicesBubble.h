// The bubble on the map beside the exit that leads to a filling station or
// a food place near the route ahead: one row per place with its pictogram
// and the detour ("+" and the distance).  It has four shapes, one for each
// corner it can stand in around its anchor, and takes the first corner that
// covers neither the screen's controls nor, if it can help it, the labels
// and the route; a corner that stays free is kept.
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/core/AppListener.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/layouts/ImageWidgets.h"
#include "warnings/objects/WarningObject.h"

namespace app {
class RouteManagerSeam;
}
namespace render {
class MapRenderContext;
}
namespace ui {
class GridLayout;
}

namespace screens {

// The map frame the bubble stands on.
class BubbleMapView {
public:
    virtual ~BubbleMapView() = default;
    // Inside the visible map rectangle and on the near side of the globe.
    virtual bool isVisible(const os::Point3& point) const = 0;
    // Screen pixels, the clipped conversion.
    virtual os::Point toScreen(const os::Point3& point) const = 0;
    virtual std::int32_t screenWidth() const = 0;
    virtual std::int32_t screenHeight() const = 0;
    // The route's point lists as this frame draws them, map units.
    virtual const std::vector<std::vector<os::Point>>& routeLines() const = 0;
};

// Over a map frame's render context and the route lines the map screen drew
// in it; both must outlive the view.
class ContextBubbleView final : public BubbleMapView {
public:
    ContextBubbleView(const render::MapRenderContext& context,
                      const std::vector<std::vector<os::Point>>& routeLines)
        : context_(context), routeLines_(routeLines) {}
    bool isVisible(const os::Point3& point) const override;
    os::Point toScreen(const os::Point3& point) const override;
    std::int32_t screenWidth() const override;
    std::int32_t screenHeight() const override;
    const std::vector<std::vector<os::Point>>& routeLines() const override { return routeLines_; }

private:
    const render::MapRenderContext& context_;
    const std::vector<std::vector<os::Point>>& routeLines_;
};

class ExitServicesBubble final : public ui::ImageWidget {
public:
    // Metres walked along the detour from the road to the anchor.
    static constexpr float kAnchorWalk = 20.0f;
    // Metres of each route line tested against a corner.
    static constexpr float kRouteTestLength = 10000.0f;
    // The route manager's state in which nothing of the route is drawn.
    static constexpr std::int32_t kHiddenRouteState = 5;

    enum State : std::int32_t { kImpossible = 0, kCovering = 1, kFree = 2 };

    struct Candidate {
        os::Rect rect{0, 0, 0, 0};
        graphics::ImageSpec frame;
        os::Point position{0, 0};
        std::int32_t state = kImpossible;
    };

    using RouteManagerSource = std::function<app::RouteManagerSeam*()>;
    // The first value of the skin's width table, asked whenever the skin
    // changes; the overlap tolerance is twice it.
    using WidthSource = std::function<std::int32_t()>;

    // routes and widths empty: the application's route manager, and no
    // tolerance.
    explicit ExitServicesBubble(ui::Widget* parent, RouteManagerSource routes = {}, WidthSource widths = {});
    ~ExitServicesBubble() override;
    ExitServicesBubble(const ExitServicesBubble&) = delete;
    ExitServicesBubble& operator=(const ExitServicesBubble&) = delete;

    // False when the bubble is not to be shown: no places, the first with
    // no place record, or its anchor out of view.  avoid: the screen
    // rectangles of the place labels.
    bool update(const warnings::WarningList& places, const BubbleMapView& view,
                const os::Vector<os::Rect>& avoid);
    // Chooses a corner around the anchor (screen pixels) and takes it.
    void place(os::Point anchor, const BubbleMapView& view, const os::Vector<os::Rect>& avoid);

    // Nothing while the route manager hides the route.
    void draw(graphics::Canvas& canvas) override;

    const std::vector<std::int32_t>& categories() const { return categories_; }
    const std::vector<std::int32_t>& distances() const { return distances_; }
    const std::array<Candidate, 4>& candidates() const { return candidates_; }
    std::int32_t chosen() const { return chosen_; }
    std::int32_t tolerance() const { return tolerance_; }
    ui::GridLayout* content() const { return content_; }
    // The anchor of the last update, map units.
    const os::Point3& anchor() const { return anchor_; }

    // Metres shown for a detour: the nearest multiple of 20, or the nearest
    // metre where that would be 0.
    static std::int32_t shownDistance(float metres);
    // kAnchorWalk metres along the path; (0, 0) for fewer than two points.
    static os::Point3 anchorAlong(const std::vector<os::Point3>& path);

private:
    class SkinFollower final : public app::AppListener {
    public:
        explicit SkinFollower(ExitServicesBubble& bubble) : bubble_(bubble) {}
        void onSkinChanged() override { bubble_.readTolerance(); }

    private:
        ExitServicesBubble& bubble_;
    };

    void readTolerance();
    void rebuildContent(const warnings::WarningList& places);
    void testRoute(Candidate& candidate, const BubbleMapView& view);

    SkinFollower skinFollower_;
    RouteManagerSource routes_;
    WidthSource widths_;
    std::vector<std::int32_t> categories_;
    std::vector<std::int32_t> distances_;
    std::array<Candidate, 4> candidates_;
    std::vector<os::Point> segment_;
    std::vector<os::Point> corners_;
    std::int32_t chosen_ = 0;
    std::int32_t tolerance_ = 0;
    os::Point3 anchor_{0, 0, 0};
    // A child: the widget tree deletes it.
    ui::GridLayout* content_ = nullptr;
};

}  // namespace screens
