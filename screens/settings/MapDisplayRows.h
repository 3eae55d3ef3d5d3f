// The rows of the Map page that set how the map is shown and moved: the
// orientation, automatic zoom with its scale range and preferred zoom,
// smoothing, the distance from which 3D models are drawn, the tilt, the time
// after which a moved map returns to the position, and what the route layer
// draws.  Each row binds its settings as it is built; the map window reads
// them.  The time sliders also serve the Interface page's hide times.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "ui/controls/SliderRow.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace os {
class EnumSetting;
}  // namespace os

namespace screens {

// The seven steps of the distance from which the 3D map draws models: step
// 0 draws none, steps 1 to 6 stand for growing distances.
class ModelDistanceSteps {
public:
    static constexpr std::int32_t kCount = 7;

    static bool hasDistance(std::int32_t step);
    // "Do not draw models" for step 0, else the step's distance in the
    // current units (feet by fives below 40, else by tens).
    static os::String text(std::int32_t step);
};

// Seconds in steps of five from five up, or 0 for never, as the positions of
// a slider whose last position (never) is neverPosition.
class SecondsStepBinding : public ui::SettingBinding {
public:
    SecondsStepBinding(os::EnumSetting& setting, std::int32_t neverPosition);

    static std::int32_t positionFor(std::int32_t stored, std::int32_t neverPosition);
    static std::int32_t storedFor(std::int32_t position, std::int32_t neverPosition);

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    os::EnumSetting& setting_;
    std::int32_t never_;
};

// "FollowObjectTime": 5, 10, 15 or 20 seconds, or 0 for never.
class FollowTimeBinding final : public SecondsStepBinding {
public:
    static constexpr std::int32_t kNever = 4;
    FollowTimeBinding();
};

// A slider over seconds in steps of five with "never" at its top: its
// caption is "<name> (<seconds> s)" or "<name> (never)".
class SecondsStepSlider : public ui::SliderRow {
public:
    SecondsStepSlider(ui::Widget* parent, const os::String& name, std::int32_t neverPosition,
                      SecondsStepBinding* binding);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;

private:
    os::String name_;
    std::int32_t never_;
};

// "Map's north is on top" or "Rotate map with movement".
class MapOrientationRow final : public ui::OptionItem {
public:
    explicit MapOrientationRow(ui::Widget* parent);
};

// "Smooth motion" and "Smooth zoom".
class SmoothingRow final : public ui::OptionRow {
public:
    explicit SmoothingRow(ui::Widget* parent);
};

// "Draw passed route" and "Show two following maneuvers".
class RouteDrawingRow final : public ui::OptionRow {
public:
    explicit RouteDrawingRow(ui::Widget* parent);
};

class ModelDistanceSlider final : public ui::SliderRow {
public:
    explicit ModelDistanceSlider(ui::Widget* parent);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

// "MapTilt" runs from 65 (slider 0) down to 25 (slider 40).
class MapTiltBinding final : public ui::SettingBinding {
public:
    static constexpr std::int32_t kTop = 65;

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
};

class MapTiltSlider final : public ui::SliderRow {
public:
    static constexpr std::int32_t kMaximum = 40;

    explicit MapTiltSlider(ui::Widget* parent);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
};

class FollowTimeSlider final : public SecondsStepSlider {
public:
    explicit FollowTimeSlider(ui::Widget* parent);
};

// The scale levels automatic zoom may use: two thumbs over the scale labels,
// at least one level apart.
class UsedScalesSlider final : public ui::SliderRow {
public:
    explicit UsedScalesSlider(const std::vector<os::String>& labels);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;

private:
    const std::vector<os::String>& labels_;
};

// Where inside the used scales automatic zoom prefers to be, as a
// percentage of that range; its ends and caption name the scales.
class PreferredZoomSlider final : public ui::SliderRow {
public:
    explicit PreferredZoomSlider(const std::vector<os::String>& labels);
    os::String valueText(std::int32_t lowValue, std::int32_t highValue) override;
    // The used scales' thumbs changed: the ends and the caption follow.
    void setUsedScales(std::int32_t low, std::int32_t high);
    // The scale label index of a percentage within [low, high].
    static std::int32_t preferredIndex(std::int32_t low, std::int32_t high, std::int32_t percent);

private:
    const std::vector<os::String>& labels_;
    std::int32_t low_ = 0;
    std::int32_t high_ = 0;
};

// "Automatic zoom" and, while it is on, the two scale sliders.
class AutoZoomBlock final : public ui::SettingsBlock {
public:
    explicit AutoZoomBlock(ui::Widget* parent);

    // The scale bar's texts of the levels from 0 up to the first far level,
    // in the current units.
    static std::vector<os::String> scaleLabels();

    void refresh() override;
    void layout() override;
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    // The switch, the used scales and the preferred zoom, one place each.
    std::int32_t orderFocus(ui::Widget& root, std::int32_t position) override;
    std::int32_t addToFocus(ui::Widget& root, std::int32_t position) { return orderFocus(root, position); }

    ui::SwitchRow* autoZoomSwitch() const { return switch_; }
    ui::GridLayout* innerGrid() const { return inner_; }
    UsedScalesSlider* usedScalesSlider() const { return usedScales_; }
    PreferredZoomSlider* preferredZoomSlider() const { return preferred_; }
    const std::vector<os::String>& labels() const { return labels_; }

private:
    void updatePreferredZoom();
    void updateVisibility();

    std::vector<os::String> labels_;
    ui::SwitchRow* switch_ = nullptr;
    ui::GridLayout* inner_ = nullptr;
    UsedScalesSlider* usedScales_ = nullptr;
    PreferredZoomSlider* preferred_ = nullptr;
};

}  // namespace screens
