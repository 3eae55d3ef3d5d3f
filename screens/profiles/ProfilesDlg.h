// The Profiles screen: the stored profiles with the current one marked; Add
// saves the settings in use under a new name, a tapped row loads that
// profile, Reset returns every setting to its default, and in edit mode each
// row offers Delete and Edit (rename).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapters.h"
#include "ui/lists/ListRowRenderer.h"

namespace settings {
class Settings;
}

namespace app::profile {
class ProfileHost;
}

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class ProfilesDlg;

// The dialogs the screen opens, which the dialogs above the toolkit provide.
// A missing hook answers "not confirmed" / "no" / "not reset".
struct ProfileDialogs {
    // The text entry captioned caption, starting with text, with the keys of
    // the characters in `forbidden` disabled.  True when confirmed; text then
    // holds what was entered.
    std::function<bool(const os::String& caption, os::String& text, const char16_t* forbidden)> enterName;
    // A yes/no box; true for Yes.
    std::function<bool(const os::String& question)> askYesNo;
    // Null: the program's error box.
    std::function<void(const os::String& text)> showError;
    // The reset settings action; true when the settings were reset.
    std::function<bool()> resetSettings;
};

// The names as shown, sorted, with the current profile marked.
class ProfileListModel : public ui::SettingsListAdapter {
public:
    std::int32_t count() override { return static_cast<std::int32_t>(names_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    os::Vector<os::String>& names() { return names_; }
    const os::String& nameAt(std::int32_t row) const { return names_[static_cast<std::uint32_t>(row)]; }
    // The row of the name; -1 when it is not listed.
    std::int32_t rowOf(const os::String& name) const;

private:
    os::Vector<os::String> names_;
};

// No marker on the current profile's row (its text keeps the same indent);
// Delete and Edit go to the screen.
class ProfileRowRenderer : public ui::ListRowRenderer {
public:
    ProfileRowRenderer(ProfileListModel& model, ProfilesDlg& owner);
    void drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

protected:
    void deleteRow(std::int32_t row) override;
    void editRow(std::int32_t row) override;

private:
    ProfileListModel& model_;
    ProfilesDlg& owner_;
};

class ProfilesDlg : public ui::StdDlg {
public:
    // The screen closed because the settings were reset or the interface
    // language changed.
    static constexpr std::int32_t kClosedResult = 2;

    ProfilesDlg(settings::Settings& settings, app::profile::ProfileHost& host, ProfileDialogs dialogs);
    ~ProfilesDlg() override;

    // Runs the screen modally; true when a loaded profile changed the
    // interface language, so the caller builds its screens again.
    static bool run(settings::Settings& settings, app::profile::ProfileHost& host, ProfileDialogs dialogs);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // Fills the list again and selects the current profile.
    void reload();
    void setEditMode(bool on);
    void updateButtons();
    void addProfile();
    void renameProfile(std::int32_t index);
    bool deleteProfile(std::int32_t index);
    // Loads the selected row's profile, after asking.
    void loadProfile();

    bool editMode() const { return editMode_; }
    bool languageChanged() const { return languageChanged_; }
    ProfileListModel& model() { return *model_; }
    ProfileRowRenderer& renderer() { return *renderer_; }
    ui::ListView* list() const { return list_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ImageButton* addButton() const { return addButton_; }
    ui::ImageButton* resetButton() const { return resetButton_; }
    ui::ImageButton* editButton() const { return editButton_; }

private:
    void error(const os::String& text);
    bool ask(const os::String& question);
    bool enterName(const os::String& caption, os::String& name);
    // Asks before a name in the list is replaced; the old copy stays until
    // its replacement is in place.  False when the user said No (and is
    // asked for another name).  replacing: the name is in the list.
    bool mayReplace(const os::String& name, bool& replacing);
    void closeWithResult();

    settings::Settings& settings_;
    app::profile::ProfileHost& host_;
    ProfileDialogs dialogs_;
    // The view listens to the model and the renderer: both outlive it.
    std::unique_ptr<ProfileListModel> model_;
    std::unique_ptr<ProfileRowRenderer> renderer_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* addButton_ = nullptr;
    ui::ImageButton* resetButton_ = nullptr;
    ui::ImageButton* editButton_ = nullptr;
    bool editMode_ = false;
    bool languageChanged_ = false;
};

}  // namespace screens
