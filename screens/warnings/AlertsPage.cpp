/*
 * Builds the Alerts page from rows bound directly to settings, so a change is stored as it is made
 * and the page has no save step. Two bindings translate between row and setting: one converts km/h
 * to the user's speed unit, the other shows a mute flag as an enable switch. The sound blocks
 * listen to their settings and hide the sound type while sound is off. The choice of warning types
 * has a dialog of its own, run modally over the page and filled from the same catalog of
 * functions.
 */
#include "screens/warnings/AlertsPage.h"

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

namespace {

settings::Settings& alertSettings() { return settings::Settings::instance(); }

// Reads the preferences anew at each call, so the binding converts with the unit in force at that
// moment.
std::int32_t currentDistanceUnit() { return os::SettingsUnitPreferences().distanceUnit; }

// The display factors of the speed formatter, and the page's own way back to
// km/h in the statute system.
constexpr double kToMph = 0.6213882;
// Used in both directions, by multiplying and by dividing; the statute system has a separate
// factor for the way back.
constexpr double kToKnots = 0.5399568;
constexpr double kFromMph = 1.6093;
constexpr std::int32_t kNautical = 1;
constexpr std::int32_t kStatute = 2;

// Twice the skin's scale unit: the gap between the rows of an alert block.
std::int32_t blockGap() {
    // The cast comes before the doubling, so a fractional scale such as 1.5 would give 2, not 3.
    // Without a skin the rows stand without a gap.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? 2 * static_cast<std::int32_t>(skin->scaleValue()) : 0;
}

}  // namespace

// --- Bindings ---------------------------------------------------------------------------------

std::int32_t SpeedPenaltyBinding::shownFor(std::int32_t kmh, std::int32_t distanceUnit) {
    // Adding 0.5 and cutting off rounds correctly only above zero, so other values leave here
    // unchanged.
    if (kmh <= 0) return kmh;
    // 16 km/h gives 9.94, shown as 10 mph. Several stored values can share one position: 3 and 4
    // km/h both show as 2 mph.
    if (distanceUnit == kStatute) return static_cast<std::int32_t>(kmh * kToMph + 0.5);
    if (distanceUnit == kNautical) return static_cast<std::int32_t>(kmh * kToKnots + 0.5);
    return kmh;
}

// Converts back so that a chosen position survives: 10 mph is stored as 16 km/h and 10 knots as
// 19, and both show as 10 again. The reverse need not hold: a stored 4 km/h shows as 2 mph, which
// would be written as 3.
std::int32_t SpeedPenaltyBinding::storedFor(std::int32_t position, std::int32_t distanceUnit) {
    if (position <= 0) return position;
    if (distanceUnit == kStatute) return static_cast<std::int32_t>(position * kFromMph + 0.5);
    if (distanceUnit == kNautical) return static_cast<std::int32_t>(position / kToKnots + 0.5);
    return position;
}

std::int32_t SpeedPenaltyBinding::get() {
    return shownFor(alertSettings().SpeedometerVisualOverspeed.get(), currentDistanceUnit());
}

void SpeedPenaltyBinding::set(std::int32_t value) {
    alertSettings().SpeedometerVisualOverspeed.set(storedFor(value, currentDistanceUnit()));
}

// Listens on the setting itself, so the listener also hears of changes made elsewhere than in this
// slider. removeListener must name the same setting to undo it.
void SpeedPenaltyBinding::addListener(os::SettingListener* listener) {
    os::EnumSetting& setting = alertSettings().SpeedometerVisualOverspeed;
    setting.registry()->addListener(listener, setting);
}

void SpeedPenaltyBinding::removeListener(os::SettingListener* listener) {
    os::EnumSetting& setting = alertSettings().SpeedometerVisualOverspeed;
    setting.registry()->removeListener(listener, setting);
}

InvertingBinding::InvertingBinding(ui::SettingBinding* inner) : inner_(inner) {}

InvertingBinding::~InvertingBinding() = default;

// Any value but 0 counts as set, so the result is 0 or 1 whatever the inner binding returns.
std::int32_t InvertingBinding::get() { return inner_->get() == 0 ? 1 : 0; }

// The same mapping as get, so writing back what was read leaves a flag of 0 or 1 as it was.
void InvertingBinding::set(std::int32_t value) { inner_->set(value == 0 ? 1 : 0); }

// The listener hears of changes to the inner flag; it must read the state through this binding to
// get it inverted.
void InvertingBinding::addListener(os::SettingListener* listener) { inner_->addListener(listener); }

void InvertingBinding::removeListener(os::SettingListener* listener) { inner_->removeListener(listener); }

// The question comes in the switch's terms and is answered in the flag's: a locked mute value of 1
// means the switch's position 0 is locked.
bool InvertingBinding::isLocked(std::int32_t value) { return inner_->isLocked(value == 0 ? 1 : 0); }

void InvertingBinding::explainLocked() { inner_->explainLocked(); }

// --- Rows -------------------------------------------------------------------------------------

SpeedPenaltySlider::SpeedPenaltySlider()
    : SliderRow(nullptr, 0, kMaximum, os::String(), os::String(), false) {
    // Formats a speed of zero only to learn the unit's text; the number is dropped. The base class
    // is built with empty range texts because unit_ does not exist yet at that point.
    os::String value;
    os::Units::formatSpeed(value, unit_, 0.0f, os::SettingsUnitPreferences(), false);
    // The range counts in the user's unit, not in km/h: the top position 30 means 48 km/h stored
    // when the unit is mph.
    setRangeTexts(os::String::format(os::tr(u"+0 %ls").c_str(), unit_),
                  os::String::format(os::tr(u"+%d %ls").c_str(), kMaximum, unit_));
    bindSettings(new SpeedPenaltyBinding(), nullptr);
    setFlags(kFillWidth);
}

// lowValue is the slider's position, already converted by the binding, and must not be converted
// again.
os::String SpeedPenaltySlider::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"%ls (%ls)").c_str(), os::tr(u"Speed penalty"),
                              os::String::format(os::tr(u"+%d %ls").c_str(), lowValue, unit_));
}

SpeedLimitNotifyRow::SpeedLimitNotifyRow() : OptionItem(nullptr, os::String(), false) {
    // Both options are added before the setting is bound, an order AlertSoundTypeRow keeps too.
    addOption(os::tr(u"Notify always"), 0, 0);
    addOption(os::tr(u"Notify on overspeed"), 1, 0);
    wrapAndBind(new ui::ValueSettingBinding<os::EnumSetting>(alertSettings().SpeedLimitAlertOn));
}

// Does not depend on the setting's type, so it stands outside the template constructor, which
// calls it before binding.
void AlertSoundTypeRow::addOptions() {
    addOption(os::tr(u"Voice alert"), 0, 0);
    addOption(os::tr(u"Signal alert"), 1, 0);
}

ShowLanesRow::ShowLanesRow() : SwitchRow(nullptr, os::tr(u"Show traffic lanes")) {
    bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(alertSettings().ShowLanesGauge));
}

// --- Blocks -----------------------------------------------------------------------------------

AlertSoundBlock::AlertSoundBlock(ui::Widget* parent) : SettingsBlock(parent, 0, blockGap()) {}

// The middle part of addSoundRows: soundType_ is already set when this runs, which the refresh at
// the end relies on.
void AlertSoundBlock::placeSoundRows(std::uint32_t first, os::BoolSetting& mute,
                                     AlertSoundTypeRow& soundType) {
    switch_ = new ui::SwitchRow(nullptr, os::tr(u"Enable sound alert"));
    // The inverting binding owns the one over the mute flag, so muted reads as switch off.
    switch_->bindSetting(new InvertingBinding(new ui::ValueSettingBinding<os::BoolSetting>(mute)));
    addWidget(switch_, 0, first);
    // The sound type takes no room while it is hidden.
    addWidget(&soundType, 0, first + 1, 1, 1, 1);
    // Listening covers later changes only; the refresh that follows sets the visibility for the
    // state found now.
    listenTo(mute);
    refresh();
}

// Both row pointers are null until the rows are added, and a call before then does nothing. With
// the mute flag at 1 the inverted value is 0, and the sound type is hidden.
void AlertSoundBlock::refresh() {
    // The stored state, not the switch's: the switch may hear of a change
    // after the block does.
    if (switch_ && soundType_) soundType_->setHidden(switch_->binding()->get() == 0);
}

void AlertSoundBlock::layout() {
    // Must precede the grid's layout, which would otherwise give room to a row about to be hidden,
    // or none to one about to appear.
    refresh();
    SettingsBlock::layout();
}

SpeedLimitAlertBlock::SpeedLimitAlertBlock() : AlertSoundBlock(nullptr) {
    settings::Settings& s = alertSettings();
    notify_ = new SpeedLimitNotifyRow();
    addWidget(notify_, 0, 0);
    // The notify row holds row 0, so the switch goes to row 1 and the sound type to row 2.
    addSoundRows(1, s.SpeedLimitsSoundMute, s.SpeedLimitsSoundType);
    listenTo(s.SpeedLimitAlertOn);
}

SpeedcamAlertBlock::SpeedcamAlertBlock() : AlertSoundBlock(nullptr) {
    settings::Settings& s = alertSettings();
    // The two settings form a pair although their names differ: the sound type is kept under
    // WarnsSoundType.
    addSoundRows(0, s.SpeedCamSoundMute, s.WarnsSoundType);
}

// --- The types dialog -------------------------------------------------------------------------

SpeedcamTypesDlg::SpeedcamTypesDlg(const WarningTypeCatalog& types)
    : ui::StdDlg({u"Selecting SPEEDCAM types", nullptr}, true, true, false, false) {
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kButtonKind, os::String());
    rightButton_ = addRightButton(kButtonKind, os::String());

    auto* scroll = new ui::ScrollView(contentWidget(), false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    auto* column = new ui::ScrollContent(scroll, true);
    // Each pass adds exactly one icon and one switch, so a type is also its index in both vectors;
    // skipping a type would shift all later ones.
    for (std::int32_t type = 0; type < kRowCount; ++type) {
        auto* row = new ui::HBox(nullptr, 0, ui::Widget::kFillWidth);
        icons_.push_back(new ui::BackgroundBox(nullptr, types.listIcon(type), 0));
        row->addWidget(icons_.back(), 0);
        auto* toggle = new ui::SwitchRow(nullptr, types.displayName(type));
        row->addWidget(toggle, 0);
        // A type without a setting keeps its row and an unbound switch, which holds the indexes in
        // step.
        if (os::BoolSetting* setting = types.setting(type))
            toggle->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(*setting));
        switches_.push_back(toggle);
        new ui::LabeledRow(column, os::String(), row, false, 1, AlertsPageDlg::kPlainFont);
    }
    // Each call returns the next free focus position, so the switches follow one another in type
    // order.
    std::int32_t position = 0;
    for (ui::SwitchRow* toggle : switches_) position = ui::orderRowFocus(*root(), toggle, position);
    setFocus(leftButton_);
}

void SpeedcamTypesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // The null check matters because the button pointers are themselves null until the constructor
    // sets them.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        back();
    } else if (widget == rightButton_) {
        // Map sets the outcome itself instead of going through back: closed ends this dialog, and
        // the result makes those beneath it close as well.
        answer = kToMap;
        closed = true;
        result = app::Window::kCloseAll;
    }
}

// --- The page ---------------------------------------------------------------------------------

AlertsPageDlg::AlertsPageDlg(const WarningTypeCatalog& types)
    : SettingsPageDlg({u"Alerts", nullptr}), types_(types) {
    // The rows appear in the order they are added to this column.
    ui::Widget* column = content();

    penalty_ = new SpeedPenaltySlider();
    new ui::LabeledRow(column, os::tr(u"Speed penalty"), penalty_, false, 1, kSectionFont);

    speedLimits_ = new SpeedLimitAlertBlock();
    new ui::LabeledRow(column, os::tr(u"Speed limits"), speedLimits_, true, 1, kSectionFont);
    speedcams_ = new SpeedcamAlertBlock();
    new ui::LabeledRow(column, os::tr(u"SPEEDCAM"), speedcams_, true, 1, kSectionFont);

    // The icon of type 0 stands for the whole group. It is a member because the button is given
    // its address for the pressed look, and a local would be gone after the constructor.
    speedcamTypesIcon_ = types_.listIcon(0);
    speedcamTypesButton_ =
        ui::createButton(column, os::tr(u"Selecting SPEEDCAM types"), img::kSmDialogButton,
                         &img::kSmDialogButtonP, speedcamTypesIcon_, &speedcamTypesIcon_, kButtonFont);
    speedcamTypesButton_->setFlags(ui::Widget::kFillWidth);

    showLanes_ = new ShowLanesRow();
    new ui::LabeledRow(column, os::String(), showLanes_, false, 1, kPlainFont);

    // Comes last, once every row that can take the focus exists.
    orderFocus();
}

void AlertsPageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SettingsPageDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr ||
        widget != speedcamTypesButton_)
        return;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Without a running application there is nothing to run the dialog on, and the click has no
    // effect.
    if (application == nullptr) return;
    // The dialog lives on the stack for the length of the modal run. Its answer is not needed,
    // since the switches have already written their settings.
    SpeedcamTypesDlg types(types_);
    application->runModal(&types);
}

void runAlertsPage(const WarningTypeCatalog& types) { ui::runSettingsPage<AlertsPageDlg>(types); }

}  // namespace screens
