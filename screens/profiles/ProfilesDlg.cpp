/*
 * Lists the stored profiles and lets the user add, rename, delete and load them or reset the
 * settings. The model holds the sorted names, the renderer draws the rows and hands deletions and
 * renamings back to the dialog, and onWidgetCommand takes the buttons and the choice of a row.
 * Changes to the stored set end in reload(), which reads the names afresh, so a row number is good
 * only until then. Questions and name entry go through callbacks, and a missing one counts as a
 * refusal. A load that changes the language closes the dialog.
 */
#include "screens/profiles/ProfilesDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "app/profiles/ProfileTransaction.h"
#include "app/profiles/Profiles.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

namespace img = graphics::img;

// Command ids of the two dialog buttons.
constexpr std::int32_t kAddCommand = 1;
// onWidgetCommand tells the buttons apart by their widget, not by these ids.
constexpr std::int32_t kResetCommand = 2;
// The kinds of the title buttons.
constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kEditKind = 3;
// The kind the edit button takes while it reads "Done"; outside edit mode it has the edit kind and
// no text.
constexpr std::int32_t kPlainKind = 0;

}  // namespace

// --- ProfileListModel ------------------------------------------------------------------

void ProfileListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // A row outside the list is treated like measuring: the height is set and no name is read.
    if (measureOnly || !canvas || currentRow_ < 0 || currentRow_ >= count()) {
        rect.y1 = rect.y0 + std::max(ui::skinFontHeight(kLabelFont), minContentHeight());
        return;
    }
    drawTexts(*canvas, rect, nameAt(currentRow_), os::String(), os::String());
}

// Gives -1 for a name that is not listed. mayReplace() uses that as its test for existence, and
// reload() passes it on as no selection.
std::int32_t ProfileListModel::rowOf(const os::String& name) const {
    for (std::uint32_t i = 0; i < names_.size(); ++i) {
        if (names_[i].equals(name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// --- ProfileRowRenderer ----------------------------------------------------------------

ProfileRowRenderer::ProfileRowRenderer(ProfileListModel& model, ProfilesDlg& owner)
    : ui::ListRowRenderer(model, true), model_(model), owner_(owner) {}

void ProfileRowRenderer::drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // The profile in use cannot be deleted from under the settings: no marker,
    // but its text stays in line with the others.
    const bool current = model_.currentIndex() == model_.markedRow();
    ui::ListRowRenderer::drawLeading(current ? nullptr : canvas, rect, current || measureOnly);
}

// The list is read again inside this call, so the row may stand for another profile afterwards.
void ProfileRowRenderer::deleteRow(std::int32_t row) { owner_.deleteProfile(row); }

void ProfileRowRenderer::editRow(std::int32_t row) { owner_.renameProfile(row); }

// --- ProfilesDlg ------------------------------------------------------------------------

ProfilesDlg::ProfilesDlg(settings::Settings& settings, app::profile::ProfileHost& host,
                         ProfileDialogs dialogs)
    : ui::StdDlg({u"Profiles", nullptr}, true, true, false, false),
      settings_(settings),
      host_(host),
      dialogs_(std::move(dialogs)),
      model_(std::make_unique<ProfileListModel>()) {
    // Fills the model before the renderer and the list are built on it, so the view starts with
    // its rows and selection in place.
    reload();
    renderer_ = std::make_unique<ProfileRowRenderer>(*model_, *this);
    model_->setDecorator(renderer_.get());

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, model_.get(), true, true);
    list_->setFlags(ui::Widget::kFillBoth);
    // The list keeps plain pointers to the model and the renderer, both owned by the dialog.
    list_->setRowListener(renderer_.get());
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    backButton_ = addLeftButton(kBackKind, os::String());
    addButton_ = addDialogButton(os::tr(u"Add", u"Add new profile"), img::kSmDialogButton,
                                 &img::kSmDialogButtonP, &img::kSmDialogButtonD, kAddCommand);
    resetButton_ = addDialogButton(os::tr(u"Reset"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                   &img::kSmDialogButtonD, kResetCommand);
    editButton_ = addRightButton(kEditKind, os::String());

    // Edit mode starts off, whatever the renderer's own start.
    editMode_ = true;
    // As the flag was just set the other way, this call counts as a change and gives the edit
    // button its look too. The renderer and that button must therefore exist by now.
    setEditMode(false);
    setFocusOrder(list_, 0);
    setFocusOrder(backButton_, 1);
    setFocusOrder(addButton_, 2);
    setFocusOrder(resetButton_, 3);
    setFocusOrder(editButton_, 4);
    setFocus(list_);
    updateButtons();
}

ProfilesDlg::~ProfilesDlg() {
    // The view listens to the model and the renderer, which die before the
    // dialog's tree.
    delete list_;
    list_ = nullptr;
}

bool ProfilesDlg::run(settings::Settings& settings, app::profile::ProfileHost& host, ProfileDialogs dialogs) {
    ProfilesDlg screen(settings, host, std::move(dialogs));
    // Without an application nothing is shown and the call returns at once.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
    // Tells whether a load changed the language, not whether a profile was loaded.
    return screen.languageChanged();
}

void ProfilesDlg::reload() {
    os::Vector<os::String>& names = model_->names();
    names.clearAndFree();
    app::profile::listProfiles(settings_, names);
    // Sorted before the current row is looked up, since sorting moves the rows.
    std::sort(names.begin(), names.end(), [](const os::String& a, const os::String& b) { return a.less(b); });
    // The profile in use is both selected and marked.
    const std::int32_t current = model_->rowOf(settings_.CurrentProfile.get());
    model_->setSelectedRow(current);
    model_->setMarkedRow(current);
    model_->postChanged();
}

void ProfilesDlg::updateButtons() {
    if (editButton_) editButton_->setDisabled(model_->count() == 0);
}

void ProfilesDlg::setEditMode(bool on) {
    const bool changed = on != editMode_;
    editMode_ = on;
    renderer_->setActive(on);
    // Any row opened for editing is closed, even when the mode itself stays the same.
    renderer_->setEditingRow(-1);
    if (changed) {
        if (on) {
            setButtonKind(editButton_, kPlainKind, os::tr(u"Done"));
        } else {
            setButtonKind(editButton_, kEditKind, os::String());
        }
    }
    ui::DialogServices::requestUpdate();
}

void ProfilesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // The list's activation carries the row in its value, not the list.
    if (command.id == ui::ListView::kActivateCommand) {
        loadProfile();
        return;
    }
    if (widget == nullptr) return;
    if (command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == editButton_) {
        setEditMode(!editMode_);
    } else if (widget == backButton_) {
        back();
    } else if (widget == addButton_) {
        addProfile();
    } else if (widget == resetButton_) {
        // The dialog closes only when the reset reports success; a cancelled or missing one leaves
        // it open.
        if (dialogs_.resetSettings && dialogs_.resetSettings()) {
            closeWithResult();
            ui::MapWindowHooks::showOnTop();
        }
    } else {
        return;
    }
    updateButtons();
}

// This marks the dialog as closed and destroys nothing, so run() can still ask for
// languageChanged() afterwards.
void ProfilesDlg::closeWithResult() {
    answer = kToMap;
    closed = true;
    result = kClosedResult;
}

void ProfilesDlg::error(const os::String& text) {
    if (dialogs_.showError) {
        dialogs_.showError(text);
    } else {
        ui::showError(os::String(), text);
    }
}

// Without a callback the answer is no, so nothing is overwritten or loaded unasked.
bool ProfilesDlg::ask(const os::String& question) { return dialogs_.askYesNo && dialogs_.askYesNo(question); }

// The name goes in as the suggestion and comes out as typed. False means cancelled and ends the
// loops of the callers.
bool ProfilesDlg::enterName(const os::String& caption, os::String& name) {
    return dialogs_.enterName && dialogs_.enterName(caption, name, app::profile::kForbiddenNameCharacters);
}

bool ProfilesDlg::mayReplace(const os::String& name, bool& replacing) {
    // Set whatever the user answers, because renameProfile() passes it on to the command. The
    // check relies on the names of the last reload().
    replacing = model_->rowOf(name) >= 0;
    return !replacing ||
           ask(os::String::format(
               os::tr(u"Profile \"%ls\" already exists. Do you really want to overwrite it?").c_str(), name));
}

void ProfilesDlg::addProfile() {
    os::String name = app::profile::defaultProfileName();
    for (;;) {
        if (!enterName(os::tr(u"Save profile as"), name)) return;
        // A hardware keyboard types what the entry's keys leave out.
        if (!app::profile::isAcceptableProfileName(name)) {
            error(os::String::format(os::tr(u"Cannot save profile \"%ls\"").c_str(), name));
            return;
        }
        bool replacing = false;
        // A declined overwrite goes back to the entry, which still holds the typed name.
        if (mayReplace(name, replacing)) break;
    }
    // Saving replaces the copy of the same name only once the new one is
    // whole, so a failed save keeps the old profile.
    const os::String previous = settings_.CurrentProfile.get();
    // The settings in use are first kept under the old name, as the switch below would leave their
    // latest changes out of it. Going from "Car" to "Bike" writes Car, makes Bike current and then
    // writes Bike. With the same name the save below does it all.
    if (!previous.equals(name)) app::profile::saveCurrentProfile(settings_);
    settings_.CurrentProfile.set(name);
    if (settings_.registry().saveProfile(name)) {
        // Only now does the old copy go: one of another store version would
        // otherwise still be the one loaded under this name.
        if (os::SettingsStorage* storage = settings_.registry().storage()) {
            storage->removeOtherProfileVersions(name, storage->version());
        }
        reload();
        return;
    }
    error(os::String::format(os::tr(u"Cannot save profile \"%ls\"").c_str(), name));
    // The new profile was not stored, so the setting goes back to the one that exists.
    settings_.CurrentProfile.set(previous);
}

void ProfilesDlg::renameProfile(std::int32_t index) {
    if (index < 0 || index >= model_->count()) return;
    // A copy, as it is still needed for the messages and the command after the user has typed
    // another name.
    const os::String oldName = model_->nameAt(index);
    os::String name = oldName;
    bool replacing = false;
    // Both names are captured by reference, so the message shows the name as last typed.
    const auto refuse = [this, &oldName, &name] {
        error(os::String::format(os::tr(u"Cannot rename profile \"%ls\" to \"%ls\"").c_str(), oldName, name));
    };
    for (;;) {
        if (!enterName(os::tr(u"Rename profile as"), name)) return;
        // An unchanged name ends quietly. It also lets the current profile keep its own name
        // without meeting the refusal below.
        if (name.equals(oldName)) return;
        if (!app::profile::isAcceptableProfileName(name)) {
            refuse();
            return;
        }
        // The profile in use is not replaced by another one's copy under its
        // name: the settings in use would no longer match their profile.
        if (name.equals(settings_.CurrentProfile.get())) {
            error(os::String::format(os::tr(u"Cannot overwrite profile \"%ls\"").c_str(), name));
            return;
        }
        if (mayReplace(name, replacing)) break;
    }
    // The command deletes a profile in the way only when the move can go on.
    app::profile::RenameProfileCommand command(settings_, oldName, name, replacing);
    if (!app::profile::runRenameProfile(settings_, command)) {
        refuse();
        return;
    }
    reload();
}

bool ProfilesDlg::deleteProfile(std::int32_t index) {
    // A row that is gone is refused without a message; a failed deletion reports its error and
    // leaves the list as it was.
    if (index < 0 || index >= model_->count()) return false;
    const os::String name = model_->nameAt(index);
    if (!settings_.registry().deleteProfile(name)) {
        error(os::String::format(os::tr(u"Cannot delete profile \"%ls\"").c_str(), name));
        return false;
    }
    reload();
    // An empty list disables the edit button. If edit mode stayed on, the user could no longer
    // press "Done" to leave it.
    if (model_->count() == 0) setEditMode(false);
    updateButtons();
    return true;
}

void ProfilesDlg::loadProfile() {
    const std::int32_t row = model_->selectedRow();
    if (row < 0 || row >= model_->count()) return;
    const os::String name = model_->nameAt(row);
    if (!ask(os::String::format(os::tr(u"Load profile \"%ls\"?").c_str(), name))) {
        // Reading the list again puts the selection back on the profile in use.
        reload();
        return;
    }
    ui::WaitCursor wait;
    // Noted before the transaction, which may replace the settings, so that the two languages can
    // be compared at the end.
    const std::uint32_t language = settings_.SystemLanguage.get();
    app::profile::LoadProfileTransaction transaction(settings_, host_, name);
    transaction.append(new app::profile::MapsFolderWatchStep(host_));
    try {
        transaction.run();
    } catch (const app::profile::ProfileFormatException& e) {
        error(os::String(e.message()));
    }
    model_->setSelectedRow(model_->rowOf(name));
    // The mark follows the setting and not the choice: if "Bike" was chosen but "Car" is still in
    // use, Bike is selected and Car marked.
    model_->setMarkedRow(model_->rowOf(settings_.CurrentProfile.get()));
    model_->postChanged();
    if (settings_.SystemLanguage.get() != language) {
        languageChanged_ = true;
        closeWithResult();
    }
}

}  // namespace screens
