// The on-screen keyboard's rows of the Regional settings page: the keyboard
// layout (one of the layout set's sheets, stored by its name in
// KbrdSheetSwitch) and the keyboard languages (a check item per language
// of the set, stored in KbrdLangs as "0%x " per marked language, in the
// set's order).
//
// KbrdLangs is read as hexadecimal numbers, each a run of hexadecimal
// digits: "0409" marks English (United States) whatever its leading zeros,
// and 409 is not taken for part of 1409.
//
// The rows copy the set's names and languages when they are built and hold
// the set against a memory release while they live.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "ui/layouts/GridLayout.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingBindings.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class KeyboardLayoutSet;
class KeyboardLayoutUse;
class LabeledRow;
}  // namespace ui

namespace screens {

// The symbols sheet among the keyboard's languages.
inline constexpr std::uint16_t kSymbolsSheet = 0xFFFF;

// Whether the KbrdLangs text lists the language.
bool keyboardLanguageListed(const os::String& stored, std::uint16_t langId);
// The KbrdLangs text of the marked languages, in the order given.
os::String keyboardLanguagesText(const std::vector<std::uint16_t>& marked);
// The sheet a KbrdSheetSwitch text names (exactly): its index, 0 when it
// names none.
std::int32_t keyboardSheetIndex(const std::vector<os::String>& sheets, const os::String& stored);

// The keyboard layout row's value: the index of the stored sheet name.
class KeyboardLayoutBinding final : public ui::SettingBinding {
public:
    // Not owned; outlives the binding.
    explicit KeyboardLayoutBinding(const std::vector<os::String>& sheets) : sheets_(sheets) {}
    std::int32_t get() override;
    // Stores the name of sheet index; an index outside the sheets writes nothing.
    void set(std::int32_t index) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    const std::vector<os::String>& sheets_;
};

// A choice per sheet: its translated name, valued by its index.
class KeyboardLayoutRow final : public ui::ChoiceRow {
public:
    KeyboardLayoutRow(ui::Widget* parent, const std::vector<os::String>& sheets);
};

// "Keyboard layout" in its option frame.  The device cannot vibrate, so the
// "Vibrate on key press" switch is never part of it.
class KeyboardBlock final : public ui::SettingsBlock {
public:
    // Over the current layout set.
    explicit KeyboardBlock(ui::Widget* parent);
    KeyboardBlock(ui::Widget* parent, ui::KeyboardLayoutSet& set);
    ~KeyboardBlock() override;

    // The layout row at position; the next place.
    std::int32_t orderFocus(ui::Widget& root, std::int32_t position) override;

    KeyboardLayoutRow* layoutRow() const { return layoutRow_; }
    const std::vector<os::String>& sheets() const { return sheets_; }

private:
    std::unique_ptr<ui::KeyboardLayoutUse> use_;
    std::vector<os::String> sheets_;
    KeyboardLayoutRow* layoutRow_ = nullptr;
};

class KeyboardLanguagesRow;

// One item of the languages row: whether its language is listed; a change
// of any item writes the whole row's list.
class KeyboardLanguageBinding final : public ui::SettingBinding {
public:
    KeyboardLanguageBinding(KeyboardLanguagesRow& row, std::int32_t item) : row_(row), item_(item) {}
    std::int32_t get() override;
    // The value is not read: the row's marks are.
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    KeyboardLanguagesRow& row_;
    std::int32_t item_;
};

// "Keyboard languages": a check item per language, "Symbols" for the
// symbols sheet, each other language by its locale name.
class KeyboardLanguagesRow final : public ui::OptionRow {
public:
    // Over the current layout set's languages.
    explicit KeyboardLanguagesRow(ui::Widget* parent);
    KeyboardLanguagesRow(ui::Widget* parent, ui::KeyboardLayoutSet& set);
    // Over these languages, in this order.
    KeyboardLanguagesRow(ui::Widget* parent, std::vector<std::uint16_t> languages);
    ~KeyboardLanguagesRow() override;

    const std::vector<std::uint16_t>& languages() const { return languages_; }
    // The text of the marked items.
    os::String markedText() const;

private:
    void addItems();

    std::unique_ptr<ui::KeyboardLayoutUse> use_;
    std::vector<std::uint16_t> languages_;
};

}  // namespace screens
