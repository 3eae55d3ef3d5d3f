// The large panel over the map while warnings are active: the icons of up
// to three active warnings, the speed that matters for a camera, and a
// vertical road strip of the next 700 m with the vehicle at the bottom, the
// warnings ahead placed by distance, rays over each camera's control zone
// and the distance that remains.  A tap dismisses the active warnings.
//
// WarningRoadStrip does the drawing; the event gauge's rows use it for their
// icons and distance texts.  It smooths the distances between position
// updates by dead reckoning.
//
// Application thread only.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "screens/warnings/WarningGaugeViews.h"
#include "ui/core/Widget.h"
#include "warnings/objects/WarningObject.h"

namespace graphics {
class Canvas;
struct ImageSpec;
}  // namespace graphics

namespace os {
class UnitPreferences;
}

namespace app {
class Application;
class FixProcessorAccess;
class RouteManagerSeam;
}  // namespace app

namespace screens {

class WarningSkin;

// What the gauges read outside the skin.
class WarningGaugeEnvironment {
public:
    // The route manager's state while a new route is calculated.
    static constexpr std::int32_t kCalculatingRoute = 5;

    virtual ~WarningGaugeEnvironment() = default;
    virtual std::int32_t routeState() const = 0;
    // The last fix's speed in km/h; false when it carries none.
    virtual bool fixSpeed(float& kmh) const = 0;
    // Milliseconds on the 32-bit tick counter.
    virtual std::uint32_t tickCount() const = 0;
    virtual const os::UnitPreferences& units() const = 0;
    virtual void requestUpdate() = 0;
    // The top dialog repaints whole at its next frame.
    virtual void repaintTopDialog() = 0;
};

// Over the application's route manager and fix processor (either may be
// null: no route, no speed), its unit preferences and tick counter.
class LiveWarningGaugeEnvironment final : public WarningGaugeEnvironment {
public:
    LiveWarningGaugeEnvironment(app::Application* application, app::RouteManagerSeam* route,
                                app::FixProcessorAccess* fixes)
        : application_(application), route_(route), fixes_(fixes) {}

    std::int32_t routeState() const override;
    bool fixSpeed(float& kmh) const override;
    std::uint32_t tickCount() const override;
    const os::UnitPreferences& units() const override;
    void requestUpdate() override;
    void repaintTopDialog() override;

private:
    app::Application* application_;
    app::RouteManagerSeam* route_;
    app::FixProcessorAccess* fixes_;
};

// round20(d) = 20 * trunc(d / 20 + 0.5).
float roundTo20Metres(float metres);

class WarningRoadStrip {
public:
    // The metres the notify gauge's strip shows.
    static constexpr float kNotifyRange = 700.0f;
    static constexpr float kNoDistance = FLT_MAX;

    // mode 0 for the notify gauge, 1 for the event gauge's rows.
    WarningRoadStrip(std::int32_t mode, const WarningSkin& skin, WarningGaugeEnvironment& environment);

    // A drawing pass over the box: clips the canvas to it; end puts the clip
    // back.
    void begin(graphics::Canvas& canvas, const ui::Rect& box, float range);
    void end();
    // The engine advanced that far since its last progress event.
    void advance(float distance);
    void clearMotion();

    void setItems(const warnings::WarningList& warnings, const os::RefPtr<warnings::WarningObject>& first,
                  const warnings::WarningList& active, bool alert, std::int32_t top);
    void drawStrip();
    void drawDistance();
    void drawCursor();
    // Value and unit side by side in the middle of the box, squeezed
    // (spaces out, then smaller fonts) until they fit.
    void drawValueUnit(const ui::Rect& box, const os::String& value, const os::String& unit,
                       graphics::Color valueColour, graphics::Color unitColour, bool compact);

    // --- What the pass worked out ----------------------------------------------------
    std::int32_t roadWidth() const { return road_; }
    std::int32_t tenth() const { return tenth_; }
    std::int32_t textHeight() const { return textHeight_; }
    const ui::Rect& box() const { return box_; }
    const ui::Rect& roadBox() const { return roadBox_; }
    const ui::Rect& stripBox() const { return stripBox_; }
    float scale() const { return scale_; }
    float remainingDistance() const { return remaining_; }
    float offset() const { return offset_; }
    float speed() const { return speed_; }
    bool alertLook() const { return alert_ != 0; }
    const std::vector<warnings::WarningList>& rows() const { return rows_; }
    const std::vector<std::int32_t>& rowHeights() const { return rowHeights_; }
    // Row positions of the last drawStrip.
    const std::vector<std::int32_t>& rowPositions() const { return rowPositions_; }
    // The font factor of the last drawValueUnit (1 unshrunk).
    float lastFontFactor() const { return lastFactor_; }
    graphics::Canvas* canvas() const { return canvas_; }

private:
    std::int32_t px(float metres) const;
    void computeRowPositions();
    void drawRoadLine();
    void drawZoneMarks();
    void drawVertical(const graphics::ImageSpec& picture, std::int32_t width, std::int32_t top,
                      std::int32_t length);
    bool isStripActive(const warnings::WarningObject& warning) const;

    std::int32_t mode_;
    const WarningSkin& skin_;
    WarningGaugeEnvironment& environment_;
    graphics::Canvas* canvas_ = nullptr;
    ui::Rect savedClip_;
    ui::Rect box_;
    std::int32_t road_ = 0;
    std::int32_t roadCopy_ = 0;
    std::int32_t tenth_ = 0;
    ui::Rect roadBox_;
    ui::Rect stripBox_;
    std::int32_t textHeight_ = 0;
    float scale_ = 0.0f;
    float range_ = 0.0f;
    float remaining_ = kNoDistance;
    std::uint8_t alert_ = 0;
    float speed_ = 0.0f;
    std::uint32_t lastTime_ = 0;
    float offset_ = 0.0f;
    float residual_ = 0.0f;
    warnings::WarningList warnings_;
    warnings::WarningList active_;
    std::vector<warnings::WarningList> rows_;
    std::vector<std::int32_t> rowPositions_;
    std::vector<std::int32_t> rowHeights_;
    float lastFactor_ = 1.0f;
    std::int32_t lastGroupLeft_ = 0;
};

// Command 32: the notify gauge was tapped, the active warnings go.
inline constexpr std::int32_t kWarningsDismissCommand = 32;

class WarningNotifyGauge final : public ui::Widget, public WarningNotifyGaugeView {
public:
    WarningNotifyGauge(ui::Widget* parent, const WarningSkin& skin, WarningGaugeEnvironment& environment);

    // --- WarningNotifyGaugeView -------------------------------------------------------------
    void setLists(const warnings::WarningList& all, const warnings::WarningList& active) override;
    void advance(float metres) override { strip_.advance(metres); }
    ui::Widget& widget() override { return *this; }

    // --- ui::Widget ------------------------------------------------------------------------
    void setSize(const ui::Size& size) override;
    bool setHidden(bool hidden) override;
    void handleEvent(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    const WarningRoadStrip& strip() const { return strip_; }
    // The header's warnings of the last paint, left to right.
    const warnings::WarningList& headerWarnings() const { return header_; }

private:
    const WarningSkin& skin_;
    WarningGaugeEnvironment& environment_;
    warnings::WarningList all_;
    warnings::WarningList active_;
    WarningRoadStrip strip_;
    warnings::WarningList header_;
};

}  // namespace screens
