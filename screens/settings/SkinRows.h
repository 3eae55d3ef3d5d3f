// The skin rows of the Interface page: which skin package the program is
// drawn with, and whether it shows its day or its night variant or lets the
// day/night switch decide.  A package that fails to open leaves the one in
// force and the "Skin" setting as they were; a variant that fails to show
// leaves the mode as it was.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace screens {

// The index of the candidate package that "Skin" names, letters compared
// without case; -1 for none.  Choosing candidate i opens it first and
// stores its absolute path only once it has opened.
class SkinBinding final : public ui::SettingBinding {
public:
    explicit SkinBinding(const os::Vector<os::Path>& candidates);

    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    const os::Vector<os::Path>& candidates_;
};

// The day/night switch's mode less one (0 day, 1 night, 2 automatic); -1,
// and a refused change, without the switch.
class SkinTypeBinding final : public ui::SettingBinding {
public:
    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
};

// One choice per candidate package: its file name over its folder.
class SkinRow final : public ui::ChoiceRow {
public:
    SkinRow(ui::Widget* parent, const os::Vector<os::Path>& candidates);
};

// "Day skin", "Night skin" or "Auto".
class SkinTypeRow final : public ui::OptionItem {
public:
    explicit SkinTypeRow(ui::Widget* parent);
};

class SkinBlock final : public ui::SettingsBlock {
public:
    // The candidates are the skin packages ("*.ys2") of the program's folder
    // and then of every content root's "Skins" folder, read once.
    explicit SkinBlock(ui::Widget* parent);

    // The skin row, then each option of the skin type row.
    std::int32_t orderFocus(ui::Widget& root, std::int32_t position) override;
    std::int32_t addToFocus(ui::Widget& root, std::int32_t position) { return orderFocus(root, position); }

    const os::Vector<os::Path>& candidates() const { return candidates_; }
    SkinRow* skinRow() const { return skin_; }
    SkinTypeRow* skinTypeRow() const { return type_; }

private:
    os::Vector<os::Path> candidates_;
    SkinRow* skin_ = nullptr;
    SkinTypeRow* type_ = nullptr;
};

}  // namespace screens
