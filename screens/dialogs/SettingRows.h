// A row of the settings pages that the rows of ui/settings do not have: a
// button that shows and picks a file path.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"
#include "ui/controls/ImageButtons.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingControls.h"

namespace screens {

// A button on the edit box picture that shows the path its text setting
// holds (or, while that is empty, a path of the page's choosing).  A tap
// asks the page for a new path: it posts kValueChangeCommand, and the page
// hands the chosen path to setPath, which writes it.
class FileButton : public ui::ImageButton {
public:
    static constexpr std::int32_t kValueChangeCommand = 8;
    static constexpr std::int32_t kFont = 54;  // "InputFont"

    explicit FileButton(ui::Widget* parent);
    ~FileButton() override;

    void bindSetting(ui::SettingBinding* binding);
    // Shown while the setting is empty; not stored.
    void setEmptyPath(const os::String& path);
    // Writes the path and shows it; a refused path leaves the shown one.
    void setPath(const os::String& path);
    // The path shown.
    os::String path();

    void onClick(ui::UIEvent& event) override;

private:
    void showStored();

    ui::BoundSettingListener listener_;
    std::unique_ptr<ui::SettingBinding> binding_;
    os::String emptyPath_;
};

}  // namespace screens
