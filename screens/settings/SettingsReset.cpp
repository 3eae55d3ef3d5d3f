/*
 * Asks for confirmation, resets the settings in phases and then repeats the first-start sequence.
 * The command gets its go-ahead and the personal-data choice from the host, runs a job whose steps
 * reset GPS, route and settings, and pushes the resulting contrast and brightness to the scene.
 * Personal data goes only if that was asked for. The language choice then decides between quitting
 * and carrying on with GPS detection and reopening the maps.
 */
#include "screens/settings/SettingsReset.h"

#include <exception>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/profiles/ProfileTransaction.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "screens/tracks/WaypointDlg.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr graphics::Color kOpaqueBlack = 0xFF000000u;
constexpr std::int32_t kCheckLook = 1;
constexpr std::int32_t kCheckStyle = 4;
// Russian: addresses are written street first.
constexpr std::int32_t kStreetFirstLanguage = 1049;

graphics::Color skinColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Without a skin the labels still get a visible colour, opaque black, instead of a fully
    // transparent 0.
    return skin ? skin->colour(index) : kOpaqueBlack;
}

std::int32_t scaleUnit() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin && skin->scaleValue() != 0 ? skin->scaleValue() : 1;
}

std::int32_t lineHeightOf(std::int32_t fontIndex) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // The skin may be missing, or may have no font at this index; either way the height is 0.
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    return font != nullptr ? font->lineHeight() : 0;
}

void setColour(ui::TextLabel* label, graphics::Color colour) {
    ui::TextColors colours;
    colours.text = colour;
    label->setColors(colours);
}

// Limits the value before it is narrowed to eight bits. A bare cast would turn 256 into 0 and -1
// into 255; here the first meets the upper limit and the second becomes 0.
std::uint8_t sceneLevel(std::int64_t value) {
    if (value < 0) return 0;
    if (value > graphics::GLSceneContext::kMaxLevel) return graphics::GLSceneContext::kMaxLevel;
    return static_cast<std::uint8_t>(value);
}

// A reset that half fails still has to leave the program usable: whatever
// a phase throws is dropped there.
template <class Phase>
void runPhase(Phase&& phase) {
    // A throw ends only the call it came from. run() wraps each step's phase separately, so the
    // other steps and the later phases still take place.
    try {
        phase();
    } catch (const os::Exception&) {
    } catch (const std::exception&) {
    }
}

}  // namespace

// --- ResetSettingsDlg ---------------------------------------------------------------------------

ResetSettingsDlg::ResetSettingsDlg() : ui::StdDlg({u"Reset settings", nullptr}, true, true, true, false) {
    const std::int32_t unit = scaleUnit();
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* grid = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillBoth);

    auto* spacer = new ui::Widget(nullptr, ui::Widget::kFillWidth);
    spacer->setSize(ui::Size{0, 10 * unit});
    grid->addWidget(spacer, 0, 0, 3);

    auto* imageCell = new ui::Widget(nullptr, ui::Widget::kFillHeight);
    auto* image = new ui::ImageBox(imageCell, img::kDsWarning);
    // The grid places the cell, not the image inside it, so the cell has to be given the image's
    // size.
    imageCell->setSize(image->size());
    grid->addWidget(imageCell, 0, 1);

    warning_ = new ui::TextLabel(nullptr, os::tr(u"WARNING: You will lose all your settings!"),
                                 lineHeightOf(kWarningFont), ui::Widget::kFillBoth | ui::Widget::kAlignLeft,
                                 kWarningFont, skinColour(kWarningColour), false);
    grid->addWidget(new ui::PaddingBox(nullptr, 2 * unit, 2 * unit, warning_), 1, 1, 2);

    clearBox_ = new ui::CheckButton(nullptr, os::tr(u"Clear personal data"), kCheckLook, kCheckStyle);
    clearBox_->setFlags(ui::Widget::kFillWidth);
    clearBox_->setChecked(0);
    grid->addWidget(clearBox_, 0, 2, 3);

    question_ =
        new ui::TextLabel(nullptr, os::tr(u"Do you really want to continue?"), lineHeightOf(kQuestionFont),
                          ui::Widget::kFillBoth, kQuestionFont, skinColour(kTextColour), false);
    grid->addWidget(question_, 0, 3, 3);

    // The grid was made without a parent; it reaches the content widget only through this padding.
    auto* padding = new ui::PaddingBox(content, 4 * unit, 4 * unit, grid);
    padding->setFlags(ui::Widget::kFillBoth);

    setButtonBar(false, false);
    cancelButton_ = addLeftButton(kButtonKind, os::String());
    okButton_ = addRightButton(kButtonKind, os::String());
    setFocusOrder(clearBox_, 0);
    setFocusOrder(cancelButton_, 1);
    setFocusOrder(okButton_, 2);
    // The focus starts on Cancel although the check box comes first in the order, so the button
    // that gives up the settings is not the one focused at opening.
    setFocus(cancelButton_);
    content->layout();
}

void ResetSettingsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    if (widget == nullptr || command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == okButton_) {
        // accept() and reject() set the answer that runResetSettingsDlg() compares after the modal
        // run.
        accept();
    } else if (widget == cancelButton_) {
        reject();
    }
}

void ResetSettingsDlg::resume() {
    // The labels keep the colours they were built with, so they are asked for again in case the
    // skin changed while the dialog was covered.
    takeColours();
    ui::StdDlg::resume();
}

void ResetSettingsDlg::takeColours() {
    setColour(warning_, skinColour(kWarningColour));
    setColour(question_, skinColour(kTextColour));
}

bool ResetSettingsDlg::clearPersonalData() const { return clearBox_->isChecked(); }

bool runResetSettingsDlg(bool& clearPersonalData) {
    ResetSettingsDlg dialog;
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    // The box is read whatever the answer was: a user who ticks it and then cancels leaves true
    // here with a false result. Callers have to test the result first.
    clearPersonalData = dialog.clearPersonalData();
    return dialog.answer == ui::StdDlg::kAccepted;
}

// --- SettingsResetJob ---------------------------------------------------------------------------

SettingsResetJob::SettingsResetJob(Steps steps) : steps_(std::move(steps)) {}

SettingsResetJob::~SettingsResetJob() = default;

// Makes three passes over the steps, not one: every before() has been called when the first run()
// starts, and every run() when the first after() starts. A step whose before() threw still gets
// its run() and after(). Empty slots are skipped.
void SettingsResetJob::run() {
    for (auto& step : steps_) {
        if (step) runPhase([&] { step->before(); });
    }
    for (auto& step : steps_) {
        if (step) runPhase([&] { step->run(); });
    }
    for (auto& step : steps_) {
        if (step) runPhase([&] { step->after(); });
    }
}

SettingsResetJob::Steps SettingsResetJob::resetSteps(settings::Settings& settings,
                                                     app::profile::ProfileHost& host) {
    // The slot order is the order within each pass, so the settings step comes after the GPS and
    // route steps every time.
    Steps steps;
    steps[0] = std::make_unique<app::profile::ResetGpsStep>(host);
    steps[1] = std::make_unique<app::profile::ClearRouteStep>(host);
    steps[2] = std::make_unique<app::profile::ResetSettingsStep>(settings);
    return steps;
}

// --- resetSettingsCommand -----------------------------------------------------------------------

std::int32_t resetSettingsCommand(settings::Settings& settings, SettingsResetHost& host) {
    bool clearPersonalData = false;
    // A refusal returns 0 before anything has been touched. Every later return is 1, since the
    // reset has then been carried out.
    if (!host.confirm(clearPersonalData)) return 0;

    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application != nullptr) application->setWaitCursor(true);
    app::profile::ProfileHost& profiles = host.profileHost();
    {
        // The inner block destroys the job and its steps before the scene and the personal data
        // are dealt with.
        SettingsResetJob job(SettingsResetJob::resetSteps(settings, profiles));
        job.run();
    }
    graphics::GLSceneContext& scene = graphics::GLSceneContext::instance();
    // Read after the job has run, so the scene takes the values the reset left and not the earlier
    // ones.
    scene.setContrast(sceneLevel(settings.Contrast.get()));
    scene.setBrightness(sceneLevel(settings.Brightness.get()));

    if (clearPersonalData) {
        // A host may have no waypoint store; then only this part is skipped and the history, route
        // and chats are still cleared.
        if (tracks::WaypointStore* waypoints = host.waypoints()) deleteAllWaypoints(*waypoints);
        search::SearchHistory::clearAll();
        profiles.clearRoute();
        host.dropChats();
    }
    // Switched off before the language choice, which waits for the user.
    if (application != nullptr) application->setWaitCursor(false);

    // The first start once more, as the program's own start runs it.
    if (!host.chooseLanguage()) {
        // Without a language the program is told to quit, and the rest of the first start is left
        // out: licence flag, address format, GPS and maps stay as the reset left them.
        host.quit();
        return 1;
    }
    host.forgetOnlineStart();
    settings.ShowLicense.set(false);
    // Read after the language choice, so that a language stored by it counts: 1049 gives 1, any
    // other, such as 1033, gives 0.
    settings.OptionPA_StreetAddressFormat.set(settings.SystemLanguage.get() == kStreetFirstLanguage ? 1 : 0);
    host.detectGps();
    if (app::GpsControllerSeam* gps = host.gpsController()) {
        gps->switchOffOrResume(0);
        // What toggle() does depends on the present state, so it is called only when the hub is
        // not running after the call above.
        if (!gps->isHubRunning()) gps->toggle();
    }
    profiles.reopenMaps();
    return 1;
}

}  // namespace screens
