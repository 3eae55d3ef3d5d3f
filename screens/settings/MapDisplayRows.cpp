/*
 * Builds the rows through which the map's display settings are edited: option rows, sliders and
 * the automatic zoom block. Each row is joined to its setting by a binding, which turns the stored
 * value into a control position and back; where the two scales differ, a binding of its own does
 * the conversion. Sliders turn a position into caption text in valueText(). The automatic zoom
 * block also listens to the settings, because its switch hides the two sliders and the used range
 * decides which scale the preferred zoom percentage stands for.
 */
#include "screens/settings/MapDisplayRows.h"

#include <algorithm>

#include "base/collections/List.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "render/view/MapViewport.h"
#include "settings/Settings.h"
#include "ui/controls/TrackBar.h"

namespace screens {

namespace {

settings::Settings& current() { return settings::Settings::instance(); }

// The setting's type is deduced from the argument, so a row can bind any setting that
// ValueSettingBinding accepts without naming its type.
template <class SettingType>
ui::SettingBinding* standard(SettingType& setting) {
    return new ui::ValueSettingBinding<SettingType>(setting);
}

// The model distances in metres; step 0 has none.
constexpr std::int32_t kModelDistances[ModelDistanceSteps::kCount] = {-1, 5, 8, 12, 20, 30, 50};

// Short distances in feet read as round numbers: by fives below 40, by tens above.
class ModelFeetRounder final : public os::FeetRounder {
public:
    // Adding 0.5 before the cast rounds to the nearest step, for feet that are not negative. The 5
    // metre distance is 16.4 feet and reads 15; 12 metres is 39.4 feet and reads 40; 20 metres is
    // 65.6 feet and reads 70.
    std::int32_t invoke(float feet) const override {
        const std::int32_t step = feet < 40.0f ? 5 : 10;
        return static_cast<std::int32_t>(feet / static_cast<float>(step) + 0.5f) * step;
    }
};

std::int32_t clampIndex(std::int32_t index, std::size_t count) {
    // With no entries the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (count == 0) return 0;
    return std::clamp(index, 0, static_cast<std::int32_t>(count) - 1);
}

// Returns a reference, either into the caller's list or to a static empty string, so an empty list
// still gives something valid. An index outside the list gives its nearest end.
const os::String& labelAt(const std::vector<os::String>& labels, std::int32_t index) {
    static const os::String kNone;
    return labels.empty() ? kNone : labels[static_cast<std::size_t>(clampIndex(index, labels.size()))];
}

os::String afterFiveSeconds() { return os::String::format(os::tr(u"after %d seconds").c_str(), 5); }

}  // namespace

// --- Model distance steps -----------------------------------------------------------------------

bool ModelDistanceSteps::hasDistance(std::int32_t step) {
    // The range is tested before the table is read, so any step may be passed; step 0 fails both
    // on the range and on its -1 entry.
    return step > 0 && step < kCount && kModelDistances[step] >= 0;
}

// Step 0 and steps outside the table share the text for drawing no models. The others go through
// the user's distance units, with the rounder for short distances in feet.
os::String ModelDistanceSteps::text(std::int32_t step) {
    if (!hasDistance(step)) return os::tr(u"Do not draw models");
    os::String out;
    const ModelFeetRounder rounder;
    os::Units::formatDistance(out, static_cast<float>(kModelDistances[step]), os::SettingsUnitPreferences(),
                              &rounder);
    return out;
}

// --- Seconds in steps of five -------------------------------------------------------------------

SecondsStepBinding::SecondsStepBinding(os::EnumSetting& setting, std::int32_t neverPosition)
    : setting_(setting), never_(neverPosition) {}

// Position 0 stands for 5 seconds, so a stored 20 gives 20 / 5 - 1 = 3. A stored 0 or less means
// never and goes to the last position.
std::int32_t SecondsStepBinding::positionFor(std::int32_t stored, std::int32_t neverPosition) {
    return stored > 0 ? stored / 5 - 1 : neverPosition;
}

// The reverse of positionFor() for multiples of five below the never position: position 3 gives (3
// + 1) * 5 = 20. Never is stored as 0.
std::int32_t SecondsStepBinding::storedFor(std::int32_t position, std::int32_t neverPosition) {
    return position == neverPosition ? 0 : (position + 1) * 5;
}

std::int32_t SecondsStepBinding::get() { return positionFor(setting_.get(), never_); }

void SecondsStepBinding::set(std::int32_t value) { setting_.set(storedFor(value, never_)); }

// Listeners are registered for the stored setting itself, so they also hear of changes made
// without this binding.
void SecondsStepBinding::addListener(os::SettingListener* listener) {
    setting_.registry()->addListener(listener, setting_);
}

void SecondsStepBinding::removeListener(os::SettingListener* listener) {
    setting_.registry()->removeListener(listener, setting_);
}

FollowTimeBinding::FollowTimeBinding() : SecondsStepBinding(current().FollowObjectTime, kNever) {}

SecondsStepSlider::SecondsStepSlider(ui::Widget* parent, const os::String& name, std::int32_t neverPosition,
                                     SecondsStepBinding* binding)
    : SliderRow(parent, 0, neverPosition, afterFiveSeconds(), os::tr(u"never"), false),
      name_(name),
      never_(neverPosition) {
    // The positions run from 0 to the never position, which is therefore the right end of the bar.
    // The second binding is null because the slider has one value.
    setFlags(kFillWidth);
    bindSettings(binding, nullptr);
}

// Repeats the arithmetic of storedFor(), so the caption agrees with what is stored: position 3
// reads 20 seconds. The two must be changed together.
os::String SecondsStepSlider::valueText(std::int32_t lowValue, std::int32_t) {
    const os::String value =
        lowValue == never_ ? os::tr(u"never")
                           : os::String::format(os::tr(u"%d %ls").c_str(), lowValue * 5 + 5, os::tr(u"s"));
    return os::String::format(os::tr(u"%ls (%ls)").c_str(), name_, value);
}

FollowTimeSlider::FollowTimeSlider(ui::Widget* parent)
    : SecondsStepSlider(parent, os::tr(u"Reset position"), FollowTimeBinding::kNever,
                        new FollowTimeBinding()) {}

// --- Option rows --------------------------------------------------------------------------------

MapOrientationRow::MapOrientationRow(ui::Widget* parent) : OptionItem(parent, os::String(), false) {
    addOption(os::tr(u"Map's north is on top"), 0, 0);
    addOption(os::tr(u"Rotate map with movement"), 1, 0);
    // One binding serves both options, so they exclude each other; the rows below give each option
    // a binding of its own.
    wrapAndBind(standard(current().MapOrientation));
}

// Each option is followed directly by its binding, and the values are loaded once both pairs are
// in place. The two ticks are independent.
SmoothingRow::SmoothingRow(ui::Widget* parent) : OptionRow(parent, os::String(), false) {
    addOption(os::tr(u"Smooth motion"), 0, 0);
    addBinding(standard(current().GpsEnableExtrapolation));
    addOption(os::tr(u"Smooth zoom"), 1, 0);
    addBinding(standard(current().SmoothZoom));
    loadValues();
}

RouteDrawingRow::RouteDrawingRow(ui::Widget* parent) : OptionRow(parent, os::String(), false) {
    addOption(os::tr(u"Draw passed route"), 0, 0);
    addBinding(standard(current().DrawPassedRoute));
    addOption(os::tr(u"Show two following maneuvers"), 1, 0);
    addBinding(standard(current().DrawSecondManeuverGauge));
    loadValues();
}

// --- Sliders ------------------------------------------------------------------------------------

ModelDistanceSlider::ModelDistanceSlider(ui::Widget* parent)
    : SliderRow(parent, 0, ModelDistanceSteps::kCount - 1, ModelDistanceSteps::text(0),
                ModelDistanceSteps::text(ModelDistanceSteps::kCount - 1), false) {
    setFlags(kFillWidth);
    bindSettings(standard(current().glDraw3DSceneDistance), nullptr);
}

// Position 0 shows its text alone, since the "from" wording needs a distance to go with it.
os::String ModelDistanceSlider::valueText(std::int32_t lowValue, std::int32_t) {
    if (!ModelDistanceSteps::hasDistance(lowValue)) return ModelDistanceSteps::text(0);
    return os::String::format(os::tr(u"Draw models from: %ls").c_str(), ModelDistanceSteps::text(lowValue));
}

// The slider runs against the stored value: position 0 is a stored kTop, and each step to the
// right lowers it by one. Subtracting from kTop undoes itself, so set() uses the same formula.
std::int32_t MapTiltBinding::get() { return kTop - static_cast<std::int32_t>(current().MapTilt.get()); }

void MapTiltBinding::set(std::int32_t value) {
    // The position must not exceed kTop, because a negative difference would become a huge
    // unsigned number.
    current().MapTilt.set(static_cast<std::uint32_t>(kTop - value));
}

void MapTiltBinding::addListener(os::SettingListener* listener) {
    os::IntSetting& setting = current().MapTilt;
    setting.registry()->addListener(listener, setting);
}

void MapTiltBinding::removeListener(os::SettingListener* listener) {
    os::IntSetting& setting = current().MapTilt;
    setting.registry()->removeListener(listener, setting);
}

MapTiltSlider::MapTiltSlider(ui::Widget* parent)
    : SliderRow(parent, 0, kMaximum, os::tr(u"Min"), os::tr(u"Max"), false) {
    setFlags(kFillWidth);
    bindSettings(new MapTiltBinding(), nullptr);
}

os::String MapTiltSlider::valueText(std::int32_t, std::int32_t) { return os::tr(u"Map tilt"); }

// The base class is given the parameter, not labels_, since the member is not built until the base
// is. With no labels the range shrinks to 0 to 0 and both end texts are empty.
UsedScalesSlider::UsedScalesSlider(const std::vector<os::String>& labels)
    : SliderRow(nullptr, 0, std::max<std::int32_t>(static_cast<std::int32_t>(labels.size()) - 1, 0),
                labelAt(labels, 0), labelAt(labels, static_cast<std::int32_t>(labels.size()) - 1), true),
      labels_(labels) {
    setFlags(kFillWidth);
    // Keeps the two ends at least one scale apart, so the used range cannot shrink to a single
    // scale.
    trackBar()->setMinGap(1);
    settings::Settings& s = current();
    bindSettings(standard(s.AutoZoomMin), standard(s.AutoZoomMax));
}

os::String UsedScalesSlider::valueText(std::int32_t lowValue, std::int32_t highValue) {
    return os::String::format(os::tr(u"Used scales: %ls-%ls").c_str(), labelAt(labels_, lowValue),
                              labelAt(labels_, highValue));
}

PreferredZoomSlider::PreferredZoomSlider(const std::vector<os::String>& labels)
    : SliderRow(nullptr, 0, 100, os::tr(u"Min."), os::tr(u"Max."), false), labels_(labels) {
    setFlags(kFillWidth);
    bindSettings(standard(current().AutoZoomAverage), nullptr);
}

// Takes the percentage of the way from low to high, and the 50 rounds to the nearest scale when
// high is not below low. For 4 to 10 at 30 percent: (6 * 30 + 50) / 100 + 4 = 6. At 0 it gives low
// and at 100 high.
std::int32_t PreferredZoomSlider::preferredIndex(std::int32_t low, std::int32_t high, std::int32_t percent) {
    return ((high - low) * percent + 50) / 100 + low;
}

os::String PreferredZoomSlider::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"%ls (%ls)").c_str(), os::tr(u"Preferred zoom"),
                              labelAt(labels_, preferredIndex(low_, high_, lowValue)));
}

void PreferredZoomSlider::setUsedScales(std::int32_t low, std::int32_t high) {
    low_ = low;
    high_ = high;
    setRangeTexts(labelAt(labels_, low), labelAt(labels_, high));
    // The percentage has not moved, but the scale it stands for may have, so the caption has to be
    // made again.
    refreshCaption();
}

// --- The automatic zoom block -------------------------------------------------------------------

std::vector<os::String> AutoZoomBlock::scaleLabels() {
    std::vector<os::String> labels;
    const os::SettingsUnitPreferences units;
    // Starts at level 0 and skips none, so a label's index equals its scale level; the stored
    // range can then index the labels directly. The list ends before the first far level or after
    // the highest one.
    for (std::uint32_t level = 0;
         level <= render::MapViewport::maxScaleLevel() && !render::MapViewport::isFarLevel(level); ++level) {
        char16_t buffer[32] = {};
        render::MapViewport::scaleLabel(level, units, buffer, false);
        labels.emplace_back(buffer);
    }
    return labels;
}

AutoZoomBlock::AutoZoomBlock(ui::Widget* parent) : SettingsBlock(parent, 0, 0), labels_(scaleLabels()) {
    settings::Settings& s = current();
    switch_ = new ui::SwitchRow(nullptr, os::tr(u"Automatic zoom"));
    switch_->bindSetting(standard(s.AutoZoom));
    addWidget(ui::makeOptionFrame(nullptr, os::String(), switch_, false), 0, 0);

    inner_ = new ui::GridLayout(nullptr, 0, 0, kFillWidth);
    addWidget(inner_, 0, 1, 1, 1, 1);
    usedScales_ = new UsedScalesSlider(labels_);
    inner_->addWidget(usedScales_, 0, 0);
    preferred_ = new PreferredZoomSlider(labels_);
    inner_->addWidget(preferred_, 0, 1);

    // The texts and the visibility are brought up to date once by hand, because listening starts
    // only afterwards and reports later changes.
    updatePreferredZoom();
    updateVisibility();
    listenTo(s.AutoZoom);
    listenTo(s.AutoZoomMin);
    listenTo(s.AutoZoomMax);
}

// One call may carry several changes, so all of them are handled before the single new layout.
// That layout goes upwards because hiding or showing the sliders changes the block's height.
void AutoZoomBlock::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = current();
    for (os::Setting* setting : changed) {
        if (setting == &s.AutoZoom) updateVisibility();
        if (setting == &s.AutoZoomMin || setting == &s.AutoZoomMax) updatePreferredZoom();
    }
    relayoutUp();
}

void AutoZoomBlock::refresh() {
    updatePreferredZoom();
    updateVisibility();
}

void AutoZoomBlock::layout() {
    // Comes before the base class's layout, so that hidden sliders take part in the measuring with
    // their present state.
    updateVisibility();
    SettingsBlock::layout();
}

void AutoZoomBlock::updatePreferredZoom() {
    // The stored range, not the bar's: the bar may hear of a change after
    // the block does.
    ui::SettingTrackBar* bar = usedScales_->settingTrackBar();
    if (!bar || !bar->primary() || !bar->secondary()) return;
    // The stored levels are clamped because they may lie outside the labels: with 15 labels, a
    // stored 20 is treated as 14.
    preferred_->setUsedScales(clampIndex(bar->primary()->get(), labels_.size()),
                              clampIndex(bar->secondary()->get(), labels_.size()));
}

void AutoZoomBlock::updateVisibility() {
    const bool off = switch_->binding() == nullptr || switch_->binding()->get() == 0;
    // layout() comes through here each time, so nothing is touched when both flags already match.
    // Both are tested because either could have been changed separately.
    if (inner_->isDisabled() == off && inner_->isHidden() == off) return;
    inner_->setDisabled(off);
    inner_->setHidden(off);
    // Sliders laid out while hidden have no size for the block to measure.
    if (!off) inner_->layout();
}

// Each call returns the next free position, which the following row continues from, so the focus
// moves from the switch to the used scales and then to the preferred zoom.
std::int32_t AutoZoomBlock::orderFocus(ui::Widget& root, std::int32_t position) {
    position = ui::orderRowFocus(root, switch_, position);
    position = ui::orderRowFocus(root, usedScales_, position);
    return ui::orderRowFocus(root, preferred_, position);
}

}  // namespace screens
