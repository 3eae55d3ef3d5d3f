/*
 * Builds the GPS settings page from the stored list of detected sources and the chosen kind. The
 * list is parsed into configs_, a configuration whose source the hub has becomes an option, and
 * optionConfigs_ leads from the option back to its configuration. The kind of the selected option
 * decides which settings stand below it. A changed list or a run of the autodetect dialog rebuilds
 * the selection and with it these settings, while a new selection rebuilds the settings only.
 * Rebuilding deletes widgets, so the plain pointers to them are cleared each time and the event
 * handler returns right after such an action.
 */
#include "screens/gps/GpsSettingsPage.h"

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "base/text/Translate.h"
#include "gps/demo/TrackReader.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/SettingRows.h"
#include "screens/gps/FileFormatChoosers.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/lists/ScrollView.h"
#include "ui/settings/PageRows.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kButtonFont = 11;   // "ControlsFont"
constexpr std::int32_t kCaptionFont = 76;  // "SettingsHeading2Font"
constexpr std::int32_t kStartSteps = 11;   // 0% to 100% in tens

// Takes the widget out of its parent before deleting it, so that the parent keeps no pointer to
// it, and sets the caller's pointer to null, so that a second call does nothing. A widget without
// a parent is simply deleted.
template <class W>
void destroyWidget(W*& widget) {
    if (widget == nullptr) return;
    if (ui::Widget* parent = widget->parent()) parent->removeChild(widget);
    delete widget;
    widget = nullptr;
}

// Where the track file picker starts while no track is chosen.
os::String tracksFolder() { return app::ContentFolders::root().join(os::String(u"Tracks")).text(); }

// A control under its caption, in the frames of the page's option rows.
ui::LabeledRow* headedRow(const os::String& caption, ui::Widget* control) {
    return ui::LabeledRow::LabeledRowWithImages(nullptr, caption, control, img::kNpGroupBoxAltBody,
                                                &img::kNpGroupBoxAltHeader, kCaptionFont);
}

// A command carries its sender's address as its value, so id and address together name one
// control. The null test matters because trackFile_ and logFile_ are null while another kind is
// shown, and a command with value 0 must not match them.
bool sentBy(const ui::Command& command, std::int32_t id, const ui::Widget* widget) {
    return widget != nullptr && command.id == id && command.value == reinterpret_cast<std::intptr_t>(widget);
}

}  // namespace

// --- Bindings ------------------------------------------------------------------------------

// The list's selection is GpsSource: the first option of the stored kind is
// selected; choosing an option stores its kind and, for a serial receiver,
// makes the port search use exactly that receiver.
class GpsSettingsPage::SourceListBinding final : public ui::SettingBinding {
public:
    SourceListBinding(GpsSettingsPage& page, GpsSourceList& list) : page_(page), list_(list) {}

    // Answers with an option index, not with a kind: for options of the kinds A, B, B and a stored
    // B it is 1. When no option has the stored kind the first one is answered, though GpsSource
    // itself is not changed by that.
    std::int32_t get() override {
        const auto kind = static_cast<std::int32_t>(settings::Settings::instance().GpsSource.get(1u));
        for (std::uint32_t i = 0; i < list_.valueCount(); ++i)
            if (list_.valueAt(i) == kind) return static_cast<std::int32_t>(i);
        return 0;
    }
    void set(std::int32_t option) override {
        // Tested before the cast below, as a negative option would turn into a huge index. An
        // option out of range stores nothing.
        if (option < 0 || static_cast<std::uint32_t>(option) >= list_.valueCount()) return;
        settings::Settings::instance().GpsSource.set(
            static_cast<std::uint32_t>(list_.valueAt(static_cast<std::uint32_t>(option))));
        // Looked up by option and not by kind: two serial receivers share one kind, and only the
        // configuration behind the option tells which port is meant.
        const gps::GpsSourceConfig* config = page_.configurationOfOption(option);
        if (config != nullptr && config->kind == gps::kSourceComPorts)
            gps::applyConfigToSettings(*config, gps::ProtocolMatch::ByName);
    }
    // GpsSource is all there is to follow. A new detected list does not change this list of
    // options but replaces it, together with its binding.
    void addListener(os::SettingListener* listener) override {
        settings::Settings& s = settings::Settings::instance();
        s.registry().addListener(listener, s.GpsSource);
    }
    void removeListener(os::SettingListener* listener) override {
        settings::Settings& s = settings::Settings::instance();
        s.registry().removeListener(listener, s.GpsSource);
    }

private:
    GpsSettingsPage& page_;
    GpsSourceList& list_;
};

// The switch shows whether the GPS connection is on and writes no setting:
// a change asks the GPS controller to switch.
class GpsSettingsPage::GpsSwitchBinding final : public ui::SettingBinding {
public:
    explicit GpsSwitchBinding(GpsSettingsServices& services) : services_(services) {}
    std::int32_t get() override { return services_.isGpsOn() ? 1 : 0; }
    void set(std::int32_t value) override {
        // toggleGps() only flips the state, so it is called just when the wanted state differs
        // from the present one. Setting "on" while the connection is on does nothing.
        if ((value != 0) != services_.isGpsOn()) services_.toggleGps();
    }
    // No setting stands behind the switch, so there is nothing to listen to; get() asks the
    // services each time.
    void addListener(os::SettingListener*) override {}
    void removeListener(os::SettingListener*) override {}

private:
    GpsSettingsServices& services_;
};

// --- GpsSourceList -------------------------------------------------------------------------

GpsSourceList::GpsSourceList(GpsSettingsPage& page)
    : SettingRadioGroup(nullptr, os::String(), false), page_(page) {}

// The selection is compared before and after the base class handled the event, so only an event
// that moved it rebuilds the settings below. The rebuild replaces optionsGrid_ and leaves this
// list alone, which is why it may run from inside the list's own handler.
void GpsSourceList::handleEvent(ui::UIEvent& event) {
    const std::int32_t before = currentIndex();
    SettingRadioGroup::handleEvent(event);
    if (currentIndex() != before) page_.buildSourceOptions();
}

// --- GpsSettingsPage -----------------------------------------------------------------------

GpsSettingsPage::GpsSettingsPage(ui::Widget* parent, GpsSettingsServices& services)
    : GridLayout(parent, 0, 4 * ui::skinLogPixel(), kFillWidth), services_(services) {
    autodetect_ =
        new ui::OverlayButton(nullptr, os::tr(u"Autodetect settings"), img::kSmDialogButton,
                              &img::kSmDialogButtonP, img::kNpGpsDetect, &img::kNpGpsDetectP, kButtonFont);
    autodetect_->setFlags(kFillWidth);
    addWidget(autodetect_, 0, 0);

    const std::int32_t margin = 2 * ui::skinLogPixel();
    // The two boxes stay as long as the page does; only the grids inside them are destroyed and
    // built again. One holds the switch and the source list, the other the settings of the
    // selected source.
    auto* boxes = new ui::VBox(nullptr, 0, kFillWidth);
    selectionBox_ = new ui::PaddingBox(nullptr, margin);
    selectionBox_->setFlags(kFillWidth);
    optionsBox_ = new ui::PaddingBox(nullptr, margin);
    optionsBox_->setFlags(kFillWidth);
    boxes->addWidget(selectionBox_, 1);
    boxes->addWidget(optionsBox_, 1);
    sourceRow_ = new ui::LabeledRow(nullptr, os::String(), boxes, false, 1, kCaptionFont);
    addWidget(sourceRow_, 0, 1, 1, 1, 1);

    settings::Settings& s = settings::Settings::instance();
    readDetectedSources();
    if (configs_.isEmpty() || static_cast<std::int32_t>(s.GpsSource.get()) == -1) {
        // Nothing chosen yet: find out what there is first.
        services_.runAutodetectInteractive();
        // The page does not listen to the settings yet, so a list the dialog has stored must be
        // read again here.
        readDetectedSources();
    }
    buildSourceSelection();
    // Added only now: the search above may store both settings, which would otherwise run
    // settingsChanged() on a page that is still being built.
    s.registry().addListener(this, s.GpsSource);
    s.registry().addListener(this, s.GpsDetectedSources);
}

GpsSettingsPage::~GpsSettingsPage() {
    // Comes first, so that no setting change can rebuild widgets while the page is being taken
    // down.
    settings::Settings::instance().registry().removeListenerFromAll(this);
    // The list's binding refers to the configurations: the widgets go first.
    destroyWidget(selectionGrid_);
    destroyWidget(optionsGrid_);
    configs_.resize(0);
    configs_.shrinkToFit();
}

// Option and configuration numbers differ once a source was skipped: if the hub lacks the source
// of configuration 1 out of three, optionConfigs_ is {0, 2} and option 1 leads to configs_[2]. The
// pointer refers into configs_, so it must not be kept across readDetectedSources().
const gps::GpsSourceConfig* GpsSettingsPage::configurationOfOption(std::int32_t option) const {
    if (option < 0 || static_cast<std::size_t>(option) >= optionConfigs_.size()) return nullptr;
    const std::uint32_t index = optionConfigs_[static_cast<std::size_t>(option)];
    // configs_ is read anew before the options are rebuilt, so in between an old index may lie
    // past its end.
    return index < configs_.size() ? &configs_[index] : nullptr;
}

// Refreshes configs_ only. The options on the page and optionConfigs_ still describe the former
// list until buildSourceSelection() has run, so that call has to follow.
void GpsSettingsPage::readDetectedSources() {
    const os::String stored = settings::Settings::instance().GpsDetectedSources.get();
    // Without a stored list the parser is not asked; the entries of an earlier list are dropped
    // here.
    if (stored.isEmpty()) {
        configs_.resize(0);
        return;
    }
    gps::parseDetectedSources(services_.sourceHub(), stored, configs_);
}

void GpsSettingsPage::buildSourceSelection() {
    // The switch and the source list go with their grid, so the pointers to them are cleared
    // before anything can use them.
    destroyWidget(selectionGrid_);
    switch_ = nullptr;
    sourceList_ = nullptr;
    optionConfigs_.clear();

    settings::Settings& s = settings::Settings::instance();
    // Both are needed. A list without a chosen kind, or a kind without a list, hides the whole
    // row; sourceList_ then stays null and no source settings are built either.
    if (static_cast<std::int32_t>(s.GpsSource.get()) != -1 && !configs_.isEmpty()) {
        sourceRow_->setHidden(false);
        const std::int32_t spacing = 2 * ui::skinLogPixel();
        selectionGrid_ = new ui::GridLayout(selectionBox_, 0, spacing, kFillWidth);

        switch_ = new ui::SwitchRow(nullptr, os::tr(u"Gps On/Off"));
        switch_->setFlags(kFillWidth);
        switch_->bindSetting(new GpsSwitchBinding(services_));
        selectionGrid_->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::String(), switch_,
                                                                       img::kNpGroupBoxAltBody, nullptr,
                                                                       kCaptionFont),
                                  0, 0);

        sourceList_ = new GpsSourceList(*this);
        sourceList_->setFlags(kFillWidth);
        gps::GpsSourceHub& hub = services_.sourceHub();
        for (std::uint32_t i = 0; i < configs_.size(); ++i) {
            gps::FixSource* source = hub.findSource(configs_[i].sourceName);
            // The configuration stays in configs_ although it gets no option. That is why
            // optionConfigs_ may grow only together with addOption().
            if (source == nullptr) continue;
            // The option's value is the kind, which the binding and buildSourceOptions() compare.
            // The configuration's index is kept beside it in optionConfigs_.
            sourceList_->addOption(source->describe(configs_[i], true), configs_[i].kind, 0);
            optionConfigs_.push_back(i);
        }
        selectionGrid_->addWidget(sourceList_, 0, 1, 1, 1, 1);
        // With one configuration there is nothing to choose, so the list is hidden and left
        // unbound. It is kept all the same, because buildSourceOptions() reads the kind from it.
        // Otherwise the binding is made after the last option was added, so that its get() can
        // find the stored kind among them.
        if (configs_.size() < 2)
            sourceList_->setHidden(true);
        else
            sourceList_->bindSetting(new SourceListBinding(*this, *sourceList_));
    } else {
        sourceRow_->setHidden(true);
    }
    // Called in both cases, so that the settings of a former source go away also when the
    // selection is hidden.
    buildSourceOptions();
}

void GpsSettingsPage::buildSourceOptions() {
    // The controls below go with the grid. Cleared pointers also keep handleEvent() from matching
    // a command to a control of the former source.
    destroyWidget(optionsGrid_);
    checkList_ = nullptr;
    trackFile_ = nullptr;
    logFile_ = nullptr;
    playRate_ = nullptr;
    start_ = nullptr;
    loop_ = nullptr;
    // Hidden until one of the functions below has something to show; a kind without settings of
    // its own leaves it so.
    optionsBox_->setHidden(true);

    if (sourceList_ != nullptr && sourceList_->optionCount() != 0) {
        const std::int32_t current = sourceList_->currentIndex();
        // The index is negative while nothing is selected, which can be so in a list that was not
        // bound. The first option counts then, and the test above has made sure that there is one.
        const std::int32_t kind = sourceList_->valueAt(static_cast<std::uint32_t>(current < 0 ? 0 : current));
        if (kind == gps::kSourceComPorts || kind == gps::kSourceGpsApi)
            addSerialOptions(kind);
        else if (kind == gps::kSourceDemoTrack)
            addDemoTrackOptions();
        else if (kind == gps::kSourceAndroidLog)
            addAndroidLogOptions();
    }
    // Done in each case, as the page needs a new layout when settings went away just as when they
    // came.
    relayoutUp();
}

void GpsSettingsPage::addSerialOptions(std::int32_t kind) {
    settings::Settings& s = settings::Settings::instance();
    // Made without a parent, unlike the grids of the other kinds: it is put into the box further
    // down, once it holds something, and destroyed otherwise.
    optionsGrid_ = new ui::GridLayout(nullptr, 0, 2 * ui::skinLogPixel(), kFillWidth);
    auto* checks = new ui::SettingOptionList(nullptr, os::String(), false);
    checks->setFlags(kFillWidth);
    // The Bluetooth line is for serial receivers alone, and only while the hub has that source and
    // the services report Bluetooth as on. Option and binding are added under the same condition,
    // so neither is there without the other.
    if (kind == gps::kSourceComPorts &&
        services_.sourceHub().findSource(gps::sourceKindName(gps::kSourceComPorts)) != nullptr &&
        services_.isBluetoothOn()) {
        checks->addOption(os::tr(u"Turn on Bluetooth before connection"), 0, 0);
        checks->addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.AutoTurnOnBT));
    }
    checks->addOption(
        os::tr(u"Record low-level data sent to or received from the GPS receiver to \\gps_log.txt"), 1, 0);
    checks->addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.LogCOMPorts));
    checks->loadValues();
    if (checks->optionCount() != 0) {
        optionsGrid_->addWidget(checks, 0, 0);
        checkList_ = checks;
    } else {
        delete checks;
    }
    if (optionsGrid_->childCount() != 0) {
        optionsBox_->setHidden(false);
        optionsBox_->addChild(optionsGrid_);
    } else {
        destroyWidget(optionsGrid_);
    }
}

void GpsSettingsPage::addDemoTrackOptions() {
    settings::Settings& s = settings::Settings::instance();
    optionsBox_->setHidden(false);
    optionsGrid_ = new ui::GridLayout(optionsBox_, 0, 2 * ui::skinLogPixel(), kFillWidth);

    trackFile_ = new screens::FileButton(nullptr);
    trackFile_->setFlags(kFillWidth);
    trackFile_->setEmptyPath(tracksFolder());
    trackFile_->bindSetting(new ui::StringSettingBinding(s.GpsDemoTrack));
    optionsGrid_->addWidget(headedRow(os::tr(u"Track file"), trackFile_), 0, 0);

    // Takes the rows 1 and 2, which is why Loop is put into row 3.
    addReplayRows(1);

    loop_ = new ui::SwitchRow(nullptr, os::tr(u"Loop"));
    loop_->setFlags(kFillWidth);
    loop_->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(s.GpsDemoLoop));
    optionsGrid_->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::String(), loop_,
                                                                 img::kNpGroupBoxAltBody, nullptr,
                                                                 kCaptionFont),
                            0, 3);
}

// Used for the demo track and the Android log. Both are bound to the same two settings, so a rate
// or start chosen for one holds for the other as well. It fills row and row + 1 of optionsGrid_,
// which the caller must have made before.
void GpsSettingsPage::addReplayRows(std::uint32_t row) {
    settings::Settings& s = settings::Settings::instance();
    playRate_ = new ui::SettingChoiceButton(nullptr, os::TrText{u"Play rate", nullptr}, true);
    playRate_->setFlags(kFillWidth);
    // The setting holds the exponent, not the factor: the choice shown as "x 8" stores 3, since 1
    // << 3 is 8.
    for (std::int32_t value = 0; value < kPlayRates; ++value)
        playRate_->addChoice(os::String::format(u"x %d", 1 << value), value);
    playRate_->wrapAndBind(new ui::ValueSettingBinding<os::IntSetting>(s.GpsDemoSpeed));
    optionsGrid_->addWidget(headedRow(os::tr(u"Play rate"), playRate_), 0, row);

    start_ = new ui::SettingChoiceButton(nullptr, os::TrText{u"Start at", nullptr}, true);
    start_->setFlags(kFillWidth);
    // Here the percentage itself is stored and not the step: step 3 shows "30%" and stores 30, and
    // the last step, 10, gives 100.
    for (std::int32_t step = 0; step < kStartSteps; ++step)
        start_->addChoice(os::String::format(u"%d%%", step * 10), step * 10);
    start_->wrapAndBind(new ui::ValueSettingBinding<os::IntSetting>(s.GpsDemoStart));
    optionsGrid_->addWidget(headedRow(os::tr(u"Start at"), start_), 0, row + 1);
}

void GpsSettingsPage::addAndroidLogOptions() {
    settings::Settings& s = settings::Settings::instance();
    // For the demo track the folder is only handed to the button as its empty path; here it is
    // written into the setting itself. This happens just while the setting is empty, so a file
    // chosen earlier is kept.
    if (s.AndroidGpsLogName.get().isEmpty()) s.AndroidGpsLogName.set(tracksFolder());
    optionsBox_->setHidden(false);
    optionsGrid_ = new ui::GridLayout(optionsBox_, 0, 2 * ui::skinLogPixel(), kFillWidth);

    logFile_ = new screens::FileButton(nullptr);
    logFile_->setFlags(kFillWidth);
    logFile_->bindSetting(new ui::StringSettingBinding(s.AndroidGpsLogName));
    optionsGrid_->addWidget(headedRow(os::tr(u"Android GPS log file"), logFile_), 0, 0);
    addReplayRows(1);
}

void GpsSettingsPage::handleEvent(ui::UIEvent& event) {
    // The base class goes first, so that the child controls have handled the event before its
    // commands are looked through.
    GridLayout::handleEvent(event);
    for (std::uint32_t i = 0; i < event.commands.size(); ++i) {
        const ui::Command& command = *event.commands[i];
        if (sentBy(command, ui::ClickableImage::kClickCommand, autodetect_)) {
            runAutodetect();
            // The rebuild has deleted widgets that later commands of this event may name as their
            // sender, so the rest of them is not looked at.
            return;
        }
        if (sentBy(command, screens::FileButton::kValueChangeCommand, trackFile_)) {
            chooseTrackFile();
            return;
        }
        if (sentBy(command, screens::FileButton::kValueChangeCommand, logFile_)) {
            chooseLogFile();
            return;
        }
    }
}

// Rebuilds the page whatever the dialog's outcome was. settingsChanged() answers only a change of
// the detected list, while an accepted search may also store another chosen kind.
void GpsSettingsPage::runAutodetect() {
    services_.runAutodetectInteractive();
    readDetectedSources();
    buildSourceSelection();
}

void GpsSettingsPage::chooseTrackFile() {
    // The picker gets the present path and changes this copy; the button takes it over only when a
    // file was chosen.
    os::String path = trackFile_->path();
    if (chooseFileToOpen(os::String(u"DemoTrack"), path, gps::trackFormatRegistry()))
        trackFile_->setPath(path);
}

void GpsSettingsPage::chooseLogFile() {
    screens::FilterRows rows;
    addFilterRow(rows, os::TrText{u"All formats", nullptr}, os::String(), os::String(u"*.txt"));
    addFilterRow(rows, os::TrText{u"TXT", nullptr}, os::String(u"*.txt"), os::String(u"txt"));
    os::String path;
    // Leaving the picker without a file keeps the path the button has.
    if (!screens::FileDlg::run(os::String(u"AndroidGPSLog"), rows, path)) return;
    logFile_->setPath(path);
}

void GpsSettingsPage::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& s = settings::Settings::instance();
    for (os::Setting* setting : changed) {
        // A change of GpsSource arrives here as well and is passed over. The selection is rebuilt
        // for a new list only, and once for the whole batch, however many settings are in it.
        if (setting != &s.GpsDetectedSources) continue;
        readDetectedSources();
        buildSourceSelection();
        return;
    }
}

// --- GpsSettingsDlg ------------------------------------------------------------------------

GpsSettingsDlg::GpsSettingsDlg(GpsSettingsServices& services)
    : OkCancelDlg(os::TrText{u"GPS", nullptr}, true, false, true) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(nullptr, false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    // With no list or no chosen kind stored, the page's constructor runs the autodetect dialog.
    // Making this dialog can therefore take as long as a search, and that happens before it is
    // shown itself.
    page_ = new GpsSettingsPage(nullptr, services);
    scroll->setContent(page_);
    grid->addWidget(scroll, 0, 0);
}

// Does nothing without a running application, as there is nothing to run the dialog on. The page
// and its switch keep a reference to services, so these must live until the dialog, a local here,
// is gone.
void showGpsSettings(GpsSettingsServices& services) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    GpsSettingsDlg dialog(services);
    application->runModal(&dialog);
}

void addGpsPages(SettingsPageRegistry& pages, GpsSettingsSource services) {
    pages.add(MenuCommand::kGpsSettings, [services = std::move(services)] {
        // The services are fetched anew at each opening and released when the dialog has closed.
        // An empty function or a null result opens nothing.
        if (std::unique_ptr<GpsSettingsServices> live = services ? services() : nullptr)
            showGpsSettings(*live);
        // The page has no OK step: there is nothing to complete.
        return false;
    });
}

}  // namespace screens
