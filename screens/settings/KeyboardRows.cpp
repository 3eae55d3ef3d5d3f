/*
 * Ties the two keyboard settings to the rows that show them. The layout is stored in
 * KbrdSheetSwitch as a sheet's name, and its binding translates between that name and the index
 * the choice row works with. The languages share one text setting, KbrdLangs, a list of
 * hexadecimal ids: each option's binding looks up its own id in it, and a change to any option
 * rewrites the whole text from the row's checks. Both bindings pass listeners on to the registry
 * of their setting.
 */
#include "screens/settings/KeyboardRows.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "base/text/Translate.h"
#include "base/text/Translator.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/LabeledRow.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace screens {

namespace {

settings::Settings& keyboardSettings() { return settings::Settings::instance(); }

// The digit's value, as 11 for "b" or "B", or -1 for anything else; the parser below also uses the
// -1 to find where a number ends.
std::int32_t hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Twice the skin's scale unit: the gap between the rows of the keyboard block.
std::int32_t keyboardRowGap() {
    // Without a skin there is no scale unit, and the rows stand without a gap.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? 2 * static_cast<std::int32_t>(skin->scaleValue()) : 0;
}

// The symbols sheet by its fixed name, a language by its own name, else its
// English one, else its id.
os::String itemText(std::uint16_t id) {
    // Tested before the locale lookup, because this id stands for a sheet and not for a language.
    if (id == kSymbolsSheet) return os::String(u"Symbols");
    const os::LocaleEntry& entry = os::Locale::findByLangId(id);
    if (!entry.nativeName.isEmpty()) return entry.nativeName;
    if (!entry.englishName.isEmpty()) return entry.englishName;
    // Padded to four digits: id 0x409 without names shows as "<0409>".
    return os::String::format(u"<%04x>", static_cast<std::uint32_t>(id));
}

}  // namespace

// Each unbroken run of hex digits is one number and every other character separates, so "0409 0419
// " lists 0x409 and 0x419. An "x" separates too: "0x409" reads as 0 and then 0x409.
bool keyboardLanguageListed(const os::String& stored, std::uint16_t langId) {
    const std::uint32_t length = stored.length();
    const char16_t* text = stored.c_str();
    std::uint32_t i = 0;
    while (i < length) {
        if (hexDigit(text[i]) < 0) {
            ++i;
            continue;
        }
        // A number past 16 bits names no language; its digits are still one token.
        std::uint32_t value = 0;
        // Remembers an overflow until the token ends. In "104090409" the value passes 16 bits at
        // 0x10409 and restarts from 0, so the remaining digits add up to 0x409; without the flag
        // that language would count as listed.
        bool tooLarge = false;
        for (; i < length && hexDigit(text[i]) >= 0; ++i) {
            value = value * 16 + static_cast<std::uint32_t>(hexDigit(text[i]));
            if (value > 0xFFFFu) {
                tooLarge = true;
                value = 0;
            }
        }
        if (!tooLarge && value == langId) return true;
    }
    return false;
}

// Writes what keyboardLanguageListed() reads: 0x409 and 0x419 become "0409 0419 ". The space after
// each id keeps neighbours from running together into one number. No marked language gives an
// empty text.
os::String keyboardLanguagesText(const std::vector<std::uint16_t>& marked) {
    os::String text;
    for (std::uint16_t id : marked) text.append(os::String::format(u"0%x ", static_cast<std::uint32_t>(id)));
    return text;
}

// A stored name that matches no sheet falls back to index 0, which is also the answer for an empty
// list, so the result is not proof that such a sheet exists.
std::int32_t keyboardSheetIndex(const std::vector<os::String>& sheets, const os::String& stored) {
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].equals(stored)) return static_cast<std::int32_t>(i);
    return 0;
}

// --- The keyboard layout ----------------------------------------------------------------------

std::int32_t KeyboardLayoutBinding::get() {
    return keyboardSheetIndex(sheets_, keyboardSettings().KbrdSheetSwitch.get());
}

void KeyboardLayoutBinding::set(std::int32_t index) {
    // An index outside the list leaves the stored name as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) return;
    keyboardSettings().KbrdSheetSwitch.set(sheets_[static_cast<std::size_t>(index)]);
}

void KeyboardLayoutBinding::addListener(os::SettingListener* listener) {
    os::StringSetting& setting = keyboardSettings().KbrdSheetSwitch;
    setting.registry()->addListener(listener, setting);
}

void KeyboardLayoutBinding::removeListener(os::SettingListener* listener) {
    os::StringSetting& setting = keyboardSettings().KbrdSheetSwitch;
    setting.registry()->removeListener(listener, setting);
}

KeyboardLayoutRow::KeyboardLayoutRow(ui::Widget* parent, const std::vector<os::String>& sheets)
    : ChoiceRow(parent, {u"Keyboard layout", nullptr}, true) {
    // Only the caption is translated. The choice's value is the sheet's index, and the binding
    // gets the same list in the same order, so the untranslated name is what gets stored.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        addChoice(os::Translator::instance().translateUncached(sheets[i].c_str()),
                  static_cast<std::int32_t>(i));
    bindSetting(new KeyboardLayoutBinding(sheets));
}

KeyboardBlock::KeyboardBlock(ui::Widget* parent) : KeyboardBlock(parent, ui::KeyboardLayoutSet::current()) {}

KeyboardBlock::KeyboardBlock(ui::Widget* parent, ui::KeyboardLayoutSet& set)
    : SettingsBlock(parent, 0, 0),
      use_(std::make_unique<ui::KeyboardLayoutUse>(set)),
      sheets_(set.layoutNames()) {
    setFlags(kFillWidth);
    auto* inner = new ui::GridLayout(nullptr, 0, keyboardRowGap(), 0);
    inner->setFlags(kFillWidth);
    addWidget(ui::makeOptionFrame(nullptr, os::tr(u"Keyboard layout"), inner, true), 0, 0);
    layoutRow_ = new KeyboardLayoutRow(nullptr, sheets_);
    inner->addWidget(layoutRow_, 0, 0);
}

KeyboardBlock::~KeyboardBlock() = default;

std::int32_t KeyboardBlock::orderFocus(ui::Widget& root, std::int32_t position) {
    return ui::orderRowFocus(root, layoutRow_, position);
}

// --- The keyboard languages -------------------------------------------------------------------

std::int32_t KeyboardLanguageBinding::get() {
    const auto item = static_cast<std::size_t>(item_);
    // An item without a language reads as unchecked; a negative index becomes a huge one in the
    // cast and ends here too.
    if (item >= row_.languages().size()) return 0;
    return keyboardLanguageListed(keyboardSettings().KbrdLangs.get(), row_.languages()[item]) ? 1 : 0;
}

// The value passed in is not used: one setting holds all the languages, so its text is rebuilt
// from the row. The row's check must therefore already show the change when this runs. Stored ids
// that the row does not list are dropped by the rewrite.
void KeyboardLanguageBinding::set(std::int32_t) { keyboardSettings().KbrdLangs.set(row_.markedText()); }

void KeyboardLanguageBinding::addListener(os::SettingListener* listener) {
    os::StringSetting& setting = keyboardSettings().KbrdLangs;
    setting.registry()->addListener(listener, setting);
}

void KeyboardLanguageBinding::removeListener(os::SettingListener* listener) {
    os::StringSetting& setting = keyboardSettings().KbrdLangs;
    setting.registry()->removeListener(listener, setting);
}

KeyboardLanguagesRow::KeyboardLanguagesRow(ui::Widget* parent)
    : KeyboardLanguagesRow(parent, ui::KeyboardLayoutSet::current()) {}

KeyboardLanguagesRow::KeyboardLanguagesRow(ui::Widget* parent, ui::KeyboardLayoutSet& set)
    : OptionRow(parent, os::tr(u"Keyboard languages"), true),
      use_(std::make_unique<ui::KeyboardLayoutUse>(set)),
      languages_(set.languages()) {
    addItems();
}

// Takes the languages as given and sets up no KeyboardLayoutUse, so this way of building the row
// needs no layout set.
KeyboardLanguagesRow::KeyboardLanguagesRow(ui::Widget* parent, std::vector<std::uint16_t> languages)
    : OptionRow(parent, os::tr(u"Keyboard languages"), true), languages_(std::move(languages)) {
    addItems();
}

KeyboardLanguagesRow::~KeyboardLanguagesRow() = default;

// Option, binding and language share the index i; get() and markedText() rely on it, so no
// language may be skipped here without shifting the others.
void KeyboardLanguagesRow::addItems() {
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        const std::uint16_t id = languages_[i];
        addOption(itemText(id), static_cast<std::int32_t>(id), 0);
        addBinding(new KeyboardLanguageBinding(*this, static_cast<std::int32_t>(i)));
    }
    // Runs once every option has its binding, so the first checks come from the stored text.
    loadValues();
}

// The ids come out in the row's order, whatever order the stored text had before.
os::String KeyboardLanguagesRow::markedText() const {
    std::vector<std::uint16_t> marked;
    for (std::size_t i = 0; i < languages_.size(); ++i)
        if (isChecked(static_cast<std::int32_t>(i))) marked.push_back(languages_[i]);
    return keyboardLanguagesText(marked);
}

}  // namespace screens
