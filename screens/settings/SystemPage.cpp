/*
 * Builds the System page and ties its rows to the settings singleton. Most rows wrap a setting in
 * a value binding, so choosing an option or moving a slider writes the setting directly; the
 * download folder needs its own binding to turn a path into a choice index. Setting notices come
 * back to the rows: the power row uses them to keep its two options consistent, and the display
 * block to pass brightness and contrast to the GL scene. The page's constructor creates the rows
 * from top to bottom, fetches two blocks from the row registry, and sets the focus order last.
 */
#include "screens/settings/SystemPage.h"

#include "app/content/ContentFolders.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "device/power/PowerMonitor.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "screens/settings/DownloadLock.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

settings::Settings& systemSettings() { return settings::Settings::instance(); }

// The command a check item or an exclusive option sends when it is chosen.
constexpr std::int32_t kSelectionCommand = 9;

// The registry's places of the blocks other screens lend the page.
constexpr std::int32_t kGpsPlace = 1;
constexpr std::int32_t kAudioPlace = 4;

}  // namespace

// --- Option rows ------------------------------------------------------------------------------

ClockOptionsRow::ClockOptionsRow() : OptionRow(nullptr, os::String(), false) {
    // Each binding is added right after its option, which pairs the two, and loadValues() comes
    // last, when both bindings are there to be read.
    settings::Settings& s = systemSettings();
    addOption(os::tr(u"Correct system clock using GPS time"), 0, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.FixupClock));
    addOption(os::tr(u"Update time zone automatically"), 1, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.FixupTimezone));
    loadValues();
}

PowerOptionsRow::PowerOptionsRow(bool backlightPresent) : OptionRow(nullptr, os::String(), false) {
    settings::Settings& s = systemSettings();
    // The count before adding is the index the new option gets: 0 for the power, then 1 for the
    // backlight.
    power_ = static_cast<std::int32_t>(optionCount());
    addOption(os::tr(u"Keep power on while the application is active"), power_, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.KeepPowerOn));
    // Without the device backlight_ stays -1, which onSettingChanged() takes as the sign that
    // there is nothing to keep in step.
    if (backlightPresent) {
        backlight_ = static_cast<std::int32_t>(optionCount());
        addOption(os::tr(u"Keep screen backlight on while the application is active"), backlight_, 0);
        addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.KeepBackLightOn));
    }
    loadValues();
    // Start from the stored values. If they stayed false, a setting that was already on would look
    // like a change at the first notice.
    powerOn_ = s.KeepPowerOn.get();
    backlightOn_ = s.KeepBackLightOn.get();
}

// Compares both settings with what was last heard, since the notice does not say which one
// changed, and then carries the change over to the other option.
void PowerOptionsRow::onSettingChanged() {
    OptionRow::onSettingChanged();
    settings::Settings& s = systemSettings();
    const bool power = s.KeepPowerOn.get();
    const bool backlight = s.KeepBackLightOn.get();
    const bool powerChanged = power != powerOn_;
    const bool backlightChanged = backlight != backlightOn_;
    // Remembered before setChecked() is called below: its write enters this method again, and the
    // inner call must not see the same change a second time.
    powerOn_ = power;
    backlightOn_ = backlight;
    if (backlight_ < 0) return;
    // The two writes below come back as notices of their own, which find
    // both settings agreeing and write nothing more.
    if (powerChanged && !power) setChecked(backlight_, false);
    // With both off, checking the backlight checks the power too; the inner notice then sees the
    // power go on, which calls for no write. With both on, clearing the power clears the backlight
    // in the same way.
    if (backlightChanged && backlight) setChecked(power_, true);
}

QuitPromptRow::QuitPromptRow() : OptionRow(nullptr, os::String(), false) {
    addOption(os::tr(u"Quit prompt: Don't ask"), 0, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(systemSettings().QuitPromptDontAsk));
    loadValues();
}

// --- The download folder ----------------------------------------------------------------------

std::int32_t DownloadFolderBinding::get() {
    const os::Path stored = systemSettings().DownloadFolder.get();
    for (std::uint32_t i = 0; i < candidates_.size(); ++i) {
        // The first candidate with an equal path wins, and its position is the value the row shows
        // as its choice.
        if (candidates_[i].text().equals(stored.text())) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void DownloadFolderBinding::set(std::int32_t index) {
    // An index outside the list is ignored without an error. That includes -1, so showing no
    // choice never overwrites the stored folder.
    if (index < 0 || static_cast<std::uint32_t>(index) >= candidates_.size()) return;
    systemSettings().DownloadFolder.set(os::Path(candidates_[static_cast<std::uint32_t>(index)].text()));
}

void DownloadFolderBinding::addListener(os::SettingListener* listener) {
    os::PathSetting& setting = systemSettings().DownloadFolder;
    setting.registry()->addListener(listener, setting);
}

void DownloadFolderBinding::removeListener(os::SettingListener* listener) {
    os::PathSetting& setting = systemSettings().DownloadFolder;
    setting.registry()->removeListener(listener, setting);
}

// The value is ignored because a running download locks all folders alike. The state is asked for
// on each call, so the lock ends with the download.
bool DownloadFolderBinding::isLocked(std::int32_t) { return DownloadLock::downloadRunning(); }

void DownloadFolderBinding::explainLocked() {
    ui::showInfoText(
        os::tr(u"Download is in progress right now. Folder settings can't be changed before it's finished."));
}

DownloadFolderRow::DownloadFolderRow() : ChoiceRow(nullptr, {u"Download folder", nullptr}, false) {
    // The list is filled before the choices and the binding are made. Choice i stands for
    // candidates_[i] in both, so the list must not be reordered or changed afterwards.
    app::ContentFolders::downloadFolders(candidates_);
    for (std::uint32_t i = 0; i < candidates_.size(); ++i) {
        // Starts at zero, so a folder whose free space is not filled in is still offered, with
        // nothing free.
        std::uint64_t bytes = 0;
        os::Path::freeSpace(candidates_[i], bytes);
        os::String free;
        os::Units::formatByteSize(free, bytes, false);
        addChoice(os::String::format(os::tr(u"%ls (%ls free)").c_str(), candidates_[i].resolveAlias(), free),
                  static_cast<std::int32_t>(i));
    }
    // The binding keeps a reference to the member and makes no copy of the list.
    wrapAndBind(new DownloadFolderBinding(candidates_));
    // A stored folder that is none of the candidates shows no choice rather
    // than the first one; nothing is written.
    if (binding() != nullptr && binding()->get() < 0) setCurrentIndex(-1);
}

DownloadFolderRow::~DownloadFolderRow() = default;

// --- The display ------------------------------------------------------------------------------

BrightnessRow::BrightnessRow()
    : SliderRow(nullptr, kMinimum, kMaximum, os::tr(u"Min"), os::tr(u"Max"), false) {
    // The second binding is null because the slider has a single value, which is why valueText()
    // uses the low value alone. The caption is refreshed after binding so that it shows the stored
    // value.
    bindSettings(new ui::ValueSettingBinding<os::IntSetting>(systemSettings().Brightness), nullptr);
    refreshCaption();
    setFlags(kFillWidth);
}

os::String BrightnessRow::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"Display brightness (%d%)").c_str(), lowValue);
}

// Shares the limits of the brightness slider, 20 to 80, so changing those constants moves both
// sliders.
ContrastRow::ContrastRow()
    : SliderRow(nullptr, BrightnessRow::kMinimum, BrightnessRow::kMaximum, os::tr(u"Min"), os::tr(u"Max"),
                false) {
    bindSettings(new ui::ValueSettingBinding<os::IntSetting>(systemSettings().Contrast), nullptr);
    refreshCaption();
    setFlags(kFillWidth);
}

os::String ContrastRow::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"Display contrast (%d%)").c_str(), lowValue);
}

DisplayBlock::DisplayBlock() : SettingsBlock(nullptr, 0, 0) {
    brightness_ = new BrightnessRow();
    addWidget(brightness_, 0, 0);
    contrast_ = new ContrastRow();
    addWidget(contrast_, 0, 1);
    settings::Settings& s = systemSettings();
    // A change of either setting leads to refresh(), also when it was made outside this page.
    listenTo(s.Contrast);
    listenTo(s.Brightness);
}

// Hands over both values whichever one changed. Without a scene there is nothing to update, and
// the settings keep their values. The sliders' range of 20 to 80 fits the byte each value is cast
// to.
void DisplayBlock::refresh() {
    graphics::GLSceneContext* scene = graphics::GLSceneContext::current();
    if (scene == nullptr) return;
    settings::Settings& s = systemSettings();
    scene->setContrast(static_cast<std::uint8_t>(s.Contrast.get()));
    scene->setBrightness(static_cast<std::uint8_t>(s.Brightness.get()));
}

// --- The page ---------------------------------------------------------------------------------

SystemPageDlg::SystemPageDlg() : SystemPageDlg(device::PowerMonitor::backlightDevicePresent()) {}

// The order of the calls is the order on the page. The registry puts its blocks into the column
// itself, so each make() has to stand between the addRow() calls of its neighbours.
SystemPageDlg::SystemPageDlg(bool backlightPresent) : SettingsPageDlg({u"System", nullptr}) {
    SettingsRowRegistry& rows = SettingsRowRegistry::instance();
    ui::Widget& column = *content();
    // Null when nothing is registered for the place; the same goes for audio_.
    gps_ = rows.make(SettingsRowPage::kSystem, kGpsPlace, column);
    clock_ = new ClockOptionsRow();
    addRow(clock_);
    power_ = new PowerOptionsRow(backlightPresent);
    addRow(power_);
    audio_ = rows.make(SettingsRowPage::kSystem, kAudioPlace, column);
    quit_ = new QuitPromptRow();
    addRow(quit_);
    folder_ = new DownloadFolderRow();
    // The column gets the row's outer widget, while the focus order below is given the row itself.
    addRow(folder_->outer());
    display_ = new DisplayBlock();
    addRow(display_);

    // The lent blocks may sit inside holders of their own on the column, so
    // the order follows the rows themselves rather than the column.
    std::int32_t position = 0;
    ui::Widget& top = *root();
    // Repeats the order in which the rows were made, so a row added above needs an entry here too.
    // Each call returns the position at which the next row continues.
    for (ui::Widget* row : {gps_, static_cast<ui::Widget*>(clock_), static_cast<ui::Widget*>(power_), audio_,
                            static_cast<ui::Widget*>(quit_), static_cast<ui::Widget*>(folder_),
                            static_cast<ui::Widget*>(display_)})
        position = ui::orderRowFocus(top, row, position);
    // The buttons come after the last row.
    addButtonsToFocusOrder(position);
}

// The body is laid out before the base class handles the command, and the command is passed on
// whether or not it was a selection.
void SystemPageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    if (command.id == kSelectionCommand) {
        if (ui::Widget* body = contentWidget()) body->layout();
    }
    SettingsPageDlg::onWidgetCommand(widget, command);
}

void showSystemPage() { ui::runSettingsPage<SystemPageDlg>(); }

}  // namespace screens
