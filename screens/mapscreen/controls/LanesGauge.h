// The lanes of the road before the next junction on the route, one picture
// per lane with the lanes to take highlighted, on a strip with a progress
// bar under it that fills as the vehicle nears the junction; and the strip
// that scrolls sideways with the map's rotation like a compass tape.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/mapscreen/MapControls.h"
#include "screens/mapscreen/controls/SmallWidgets.h"
#include "ui/layouts/ImageWidgets.h"

namespace graphics {
class MapViewportSeam;
}

namespace screens {

class LanesGauge final : public TapAbsorbingWidget, public MapControl {
public:
    explicit LanesGauge(ui::Widget* parent);

    // The strip is centred on this screen x; below 1 on the gauge's middle.
    // The route panel sets it on each update.
    void setAnchorX(std::int32_t x) { anchorX_ = x; }
    // The route panels place the strip under the map's anchor.
    void setScreenAnchor(std::int32_t x) override { setAnchorX(x); }
    std::int32_t anchorX() const { return anchorX_; }

    // The width asked for; the height of the strip and the progress bar.
    void setSize(const ui::Size& size) override;
    void paint(graphics::Canvas& canvas) override;

    // Takes the lanes of the route manager's record; marks the gauge dirty
    // only when the pictures differ from those it holds.
    void setLanes(const app::RouteLanes& lanes) override;
    bool hasLanes() const override { return !laneImages_.isEmpty(); }

    float progress() const { return progress_; }
    const os::Vector<graphics::ImageSpec>& laneImages() const { return laneImages_; }
    const os::Vector<graphics::ImageSpec>& highlightImages() const { return highlightImages_; }
    // The strip's left edge and width for the gauge's present place; width
    // 0 with fewer than two lanes.
    void stripPlace(std::int32_t& left, std::int32_t& width) const;

private:
    std::int32_t anchorX_ = -1;
    float progress_ = 0;
    os::Vector<graphics::ImageSpec> laneImages_;
    os::Vector<graphics::ImageSpec> highlightImages_;
    os::Vector<graphics::ImageSpec> drawnLaneImages_;
    os::Vector<graphics::ImageSpec> drawnHighlightImages_;
};

// The compass tape: "mb_rotate_roller.png" stands for 360 degrees and
// scrolls under the frame "mb_rotate_bg.png" as the view rotates.
class RotateControl final : public ui::ImageWidget, public MapControl {
public:
    RotateControl(ui::Widget* parent, const graphics::MapViewportSeam& view);

    // The view's rotation as a compass angle, 0 <= a < 360.
    std::int32_t angle() const;
    // The angle or the frame changed since the last paint.
    bool changed();
    bool isAnimated() override { return changed(); }
    void onFling(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    std::int32_t drawnAngle() const { return drawnAngle_; }

private:
    const graphics::MapViewportSeam& view_;
    std::int32_t drawnAngle_ = -1;
};

}  // namespace screens
