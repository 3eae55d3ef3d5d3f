// The speed over the map, in the user's unit, on a background that turns to
// notify at the road's limit and to alert at the limit plus the tolerance,
// with the limit's sign beside it while it matters and a warning sound when
// the speed first goes beyond the tolerance; and the scale bar of the map.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "screens/mapscreen/controls/TextGauges.h"

namespace render {
class MapViewport;
}

namespace screens {

class SpeedGauge final : public GaugeButton, public app::FixListener {
public:
    // States.
    static constexpr std::int32_t kShown = 0;
    static constexpr std::int32_t kTunnel = 1;
    static constexpr std::int32_t kNoSpeed = 2;
    // The limit of a road whose limit is not known, km/h.
    static constexpr std::int32_t kUnknownLimit = 250;

    explicit SpeedGauge(ui::Widget* parent);
    ~SpeedGauge() override;

    void onFix(const app::GpsFix& fix) override;
    os::String titleText() const override;
    void valueTexts(os::String& value, os::String& unit) const override;
    // The value's rectangle ends where the sign begins.
    void textAreas(ui::Rect& title, ui::Rect& value) override;
    // Never dropped by a fitting box.
    bool droppable() const override { return false; }
    bool changed() override;
    void paint(graphics::Canvas& canvas) override;

    // 0 while no sign is shown, else the sign's edge.
    std::int32_t limitSignSize() const;
    // The sign's top-left corner relative to the gauge.
    ui::Point limitSignOrigin() const;
    // The sign that would be drawn now; an empty descriptor for none.
    graphics::ImageSpec limitSign() const;
    void drawLimitSign(graphics::Canvas& canvas);

    // The limit of the road under the vehicle, km/h; kUnknownLimit when
    // there is no road or its limit cannot be read.
    static std::int32_t currentRoadSpeedLimit();

    std::int32_t gaugeState() const { return state_; }
    float speedUser() const { return speedUser_; }
    std::int32_t limitUser() const { return limitUser_; }
    std::int32_t limitKmh() const { return limitKmh_; }
    bool overWarned() const { return overWarned_ != 0; }
    const graphics::ImageSpec& alertImage() const { return alertImage_; }

private:
    void warn();

    std::int32_t state_ = kNoSpeed;
    float speedUser_ = 0;
    float speedKmh_ = 0;
    std::int32_t limitUser_ = 0;
    std::int32_t limitKmh_ = kUnknownLimit;
    std::uint8_t overWarned_ = 0;
    std::uint8_t showUnitTitle_ = 0;
    graphics::ImageSpec alertImage_;
    graphics::ImageSpec drawnSign_;
    std::int32_t drawnState_ = -1;
};

// The map's scale: "mb_scale.png" as long as the scale bar, and the bar's
// length as text.  Takes no taps.
class ScaleGauge final : public TextGauge, public MapControl {
public:
    ScaleGauge(ui::Widget* parent, const render::MapViewport* view);

    // The view's scale level differs from the one painted.
    bool scaleChanged() const;
    bool changed() override;
    void texts(os::String& value, os::String& unit) override;
    void layout() override;
    void setSize(const ui::Size& size) override;
    void drawBackground(graphics::Canvas& canvas) override;
    void drawTexts(graphics::Canvas& canvas) override;
    void paint(graphics::Canvas& canvas) override;

    std::int32_t drawnLevel() const { return drawnLevel_; }

private:
    // The skin's picture is an icon, not a bar that takes the label.
    bool iconOnly() const;
    const render::MapViewport* view_;
    std::int32_t drawnLevel_ = -1;
};

}  // namespace screens
