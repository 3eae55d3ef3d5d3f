#include "screens/settings/LanguagePage.h"

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/online/ConnectionPermission.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "map/formats/Map.h"
#include "screens/settings/LanguageChoices.h"
#include "screens/voice/VoicePage.h"
#include "screens/voice/VoiceScreenServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

// MapLanguage before a language was chosen.
constexpr std::uint16_t kUnsetLanguage = 0xFFFF;

std::uint16_t storedMapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

void disableWithoutChoice(ui::ChoiceRow& row) {
    if (row.choiceCount() < 2) row.setDisabled(true);
}

}  // namespace

LanguageSources LanguageSources::current() {
    LanguageSources sources;
    sources.catalogues = catalogueLanguages();
    if (map::Map* open = map::Map::currentMap()) open->getLanguages(sources.mapLanguages);
    return sources;
}

void applyLanguages() {
    if (app::Application* application = app::Application::instance()) application->applyLanguage();
}

// --- The rows ---------------------------------------------------------------------------------

InterfaceLanguageRow::InterfaceLanguageRow(bool initial, const LanguageSources& sources)
    : ChoiceRow(nullptr, {u"Interface language", nullptr}, false) {
    const std::uint16_t current = os::Locale::instance().langId();
    std::vector<std::uint16_t> ids{kEnglishUs};
    mergeLanguages(ids, sources.catalogues);
    for (std::uint16_t id : ids) addLanguageChoice(*this, id, current);
    auto* binding = new InterfaceLanguageBinding();
    // The language in force is the first start's proposal.
    if (initial) ui::writeSetting([&] { binding->set(current); });
    bindSetting(binding);
    disableWithoutChoice(*this);
}

MapLanguageRow::MapLanguageRow(std::uint16_t proposed, const LanguageSources& sources)
    : ChoiceRow(nullptr, {u"Map language", nullptr}, false) {
    const std::uint16_t stored = storedMapLanguage();
    std::vector<std::uint16_t> ids{kEnglishUs};
    if (stored != kUnsetLanguage) ids.push_back(stored);
    mergeLanguages(ids, sources.catalogues);
    mergeLanguages(ids, sources.mapLanguages);
    for (std::uint16_t id : ids) addLanguageChoice(*this, id, stored);
    bindSetting(new ui::ValueSettingBinding<os::IntSetting>(settings::Settings::instance().MapLanguage));
    if (proposed != 0) selectLanguage(proposed);
    disableWithoutChoice(*this);
}

bool MapLanguageRow::selectLanguage(std::uint16_t langId) {
    for (std::uint32_t i = 0; i < choiceCount(); ++i) {
        if (choiceAt(i).value != langId) continue;
        setCurrentIndex(static_cast<std::int32_t>(i));
        return true;
    }
    return false;
}

VoiceRow::VoiceRow(VoiceScreenServices* voices, std::uint16_t proposed)
    : ChoiceRow(nullptr, {u"Voice", nullptr}, false), voices_(voices) {
    // Choices come and go with the pack list; only an explicit choice
    // makes a pack current.
    refreshOnAdd = 0;
    if (voices_ == nullptr) return;
    voices_->reloadPacks();
    fill(-1);
    bindSetting(new VoicePackBinding(*voices_));
    if (proposed != 0) selectLanguage(proposed);
    if (currentIndex() < 0 && !languages_.empty()) setCurrentIndex(0);
}

void VoiceRow::fill(std::int32_t packIndex) {
    clear();
    languages_.clear();
    if (voices_ == nullptr) return;
    std::int32_t shown = -1;
    const std::int32_t count = voices_->packCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (!voices_->isInstalled(i)) continue;
        const auto choice = static_cast<std::int32_t>(choiceCount());
        addChoice(voices_->packName(i), i);
        const std::uint16_t language = voices_->packLanguage(i);
        if (languages_.find(language) == languages_.end() || voices_->isPreferredPack(i))
            languages_[language] = choice;
        if (i == packIndex) shown = choice;
    }
    if (shown < 0) return;
    // The pack that is current already is only shown.
    if (binding() != nullptr && binding()->get() == packIndex)
        ChoiceButton::setCurrent(shown);
    else
        setCurrentIndex(shown);
}

bool VoiceRow::selectLanguage(std::uint16_t langId) {
    const auto found = languages_.find(langId);
    if (found == languages_.end()) return false;
    setCurrentIndex(found->second);
    return true;
}

void VoiceRow::openChoiceList() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (voices_ == nullptr || application == nullptr) return;
    const std::int32_t started = currentValue();
    const std::int32_t current = currentIndex() >= 0 ? started : -1;
    std::int32_t chosen = current;
    {
        VoicePageDlg page(*voices_, current);
        application->runModal(&page);
        if (page.answer == ui::StdDlg::kAccepted) chosen = page.selectedIndex();
    }
    fill(chosen);
}

// --- The block --------------------------------------------------------------------------------

LanguageBlock::LanguageBlock(ui::Widget* parent, bool initial, LanguageBlockOwner* owner,
                             VoiceScreenServices* voices, const LanguageSources& sources)
    : SettingsBlock(parent, 0, 0), owner_(owner), voices_(voices) {
    if (voices_ != nullptr) download_ = std::make_unique<VoicePackDownload>(*voices_, *this);
    interface_ = new InterfaceLanguageRow(initial, sources);
    addWidget(interface_->outer(), 0, 0);
    const auto proposed = initial ? static_cast<std::uint16_t>(interface_->currentValue()) : std::uint16_t{0};
    map_ = new MapLanguageRow(proposed, sources);
    addWidget(map_->outer(), 0, 1);
    voice_ = new VoiceRow(voices_, proposed);
    addWidget(voice_->outer(), 0, 2);
}

LanguageBlock::~LanguageBlock() = default;

std::int32_t LanguageBlock::orderFocus(ui::Widget& root, std::int32_t position) {
    position = ui::orderRowFocus(root, interface_, position);
    position = ui::orderRowFocus(root, map_, position);
    return ui::orderRowFocus(root, voice_, position);
}

bool LanguageBlock::handleCommand(ui::Widget* widget, ui::Command& command) {
    if (widget == nullptr || widget != interface_ || command.id != ui::ChoiceButton::kChangedCommand)
        return false;
    interfaceLanguageChanged();
    return true;
}

void LanguageBlock::interfaceLanguageChanged() {
    const auto language = static_cast<std::uint16_t>(interface_->currentValue());
    if (voices_ != nullptr) {
        voices_->reloadPacks();
        voice_->fill(voices_->currentPack());
    }
    const bool allowed = app::ConnectionPermission().check() == app::ConnectionPermission::kAllowed;
    bool finishNow = voice_->selectLanguage(language) || !allowed || voices_ == nullptr;
    if (!finishNow) {
        // The question comes in the new language.
        applyLanguages();
        std::int32_t offered = -1;
        for (std::int32_t i = 0; i < voices_->packCount() && offered < 0; ++i)
            if (voices_->packLanguage(i) == language) offered = i;
        // A declined question reports back at once; a download that cannot
        // start does not report at all.
        if (offered < 0 || !download_->start(offered, true)) finishNow = !finished();
    }
    map_->selectLanguage(language);
    if (finishNow) finish();
}

void LanguageBlock::installed() { finish(); }

void LanguageBlock::finish() {
    if (finished_) return;
    finished_ = 1;
    if (owner_ != nullptr) owner_->languageBlockFinished();
}

// --- The Language page ------------------------------------------------------------------------

LanguagePageDlg::LanguagePageDlg(VoiceScreenServices* voices, const LanguageSources& sources)
    : StdDlg({u"Language", nullptr}, true, true, true, false) {
    block_ = new LanguageBlock(nullptr, true, this, voices, sources);
    ui::makeSectionFrame(contentWidget(), block_);
    setButtonBar(false, false);
    ok_ = addRightButton(kOkKind, os::tr(u"Ok"));
    exit_ = addLeftButton(kExitKind, os::tr(u"Exit"));
    setFocusOrder(exit_, 0);
    setFocusOrder(ok_, 1);
    block_->orderFocus(*root(), 2);
    setFocus(ok_);
}

void LanguagePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (!block_->handleCommand(widget, command) && command.id == ui::ClickableImage::kClickCommand &&
        widget != nullptr) {
        if (widget == exit_) {
            if (ui::askQuitSimple()) closeWith(kRejected);
        } else if (widget == ok_) {
            closeWith(kAccepted);
        }
    }
    if (block_->finished()) closeWith(kToMap);
}

void LanguagePageDlg::languageBlockFinished() { closeWith(kToMap); }

void LanguagePageDlg::closeWith(std::int32_t value) {
    answer = value;
    closed = true;
    result = 0;
}

bool LanguagePageDlg::show(VoiceScreenServices* voices) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    for (;;) {
        std::int32_t answer = kRejected;
        {
            LanguagePageDlg page(voices);
            application->runModal(&page);
            answer = page.answer;
        }
        if (answer != kToMap) return answer == kAccepted;
        applyLanguages();
    }
}

}  // namespace screens
