// The rows of the Regional settings page over fresh settings: the unit rows'
// stored values (which are not their places in the lists), the texts and
// order of language choices, the interface language's keyboard languages,
// the catalogues found beside the program, and the keyboard rows over
// KbrdSheetSwitch and KbrdLangs, whose languages are read as numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/settings/KeyboardRows.h"
#include "screens/settings/LanguageChoices.h"
#include "screens/settings/UnitRows.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Works against a settings folder made for the test alone: the constructor opens the registry
// there and the destructor leaves fresh settings behind for whichever test runs next.
class RegionalRowsTest : public testing::PageFixture {
protected:
    // Settings over a file, which counts its saves.
    RegionalRowsTest() {
        // The order counts: the folder must exist before the registry opens it, the old settings
        // are dropped before that, and instance() comes last, so that the settings are built over
        // the newly opened file.
        root_.makeFolder("Settings");
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\Settings"), 8);
        settings::Settings::instance();
    }
    // The body runs before root_ is destroyed, so the settings are exchanged while their folder
    // still exists.
    ~RegionalRowsTest() override { app::testing::freshSettings(); }

    settings::Settings& s() { return settings::Settings::instance(); }
    // A running count. Tests read it just before the step they look at and compare the difference,
    // so saves made while setting up do not matter.
    static std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // Finds a choice by its whole text, the first match winning; -1 when no choice has it. The
    // tests need this because a choice's place says nothing about its stored value.
    static std::int32_t indexOfText(const ui::ChoiceButton& row, const char* text) {
        for (std::uint32_t i = 0; i < row.choiceCount(); ++i)
            if (toUtf8(row.choiceAt(i).text) == text) return static_cast<std::int32_t>(i);
        return -1;
    }

    os::testing::TempDeviceRoot root_;
};

// --- Unit rows --------------------------------------------------------------------------------

TEST_F(RegionalRowsTest, EachUnitChoiceStoresTheUnitSystemsValueAndAChangeElsewhereMovesTheRow) {
    // In each case the value written elsewhere differs from the one stored by the choice, so the
    // second half is a real change. Feet in the elevation row stores 0 and Meters 1, which would
    // catch a row that stored its index in a list starting with metres.
    const struct Case {
        std::int32_t row;  // the place in the units block
        const char* caption;
        const char* choice;
        std::int32_t stored;
        std::int32_t elsewhere;  // written by someone else afterwards
        const char* shownAfter;
    } cases[] = {
        {0, "Length, speed", "Statute (feet, miles, mph)", 2, 1, "Nautical (feet, nautical miles, knots)"},
        {1, "Coordinates", "ddd.ddddd\u00b0", 1, 3, "ddd\u00b0mm'ss.s\""},
        {2, "Address format", "Street, number", 1, 0, "Number, street"},
        {3, "Azimuth", "Cardinal direction", 1, 0, "Degrees"},
        {4, "Elevation/altitude, depth", "Feet", 0, 1, "Meters"},
        {5, "Area", "Acres", 2, 3, "Hectares"},
        {5, "Area", "Square Feet, Square Miles", 1, 0, "Square Meters, Square Kilometers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        UnitsBlock block(nullptr);
        ASSERT_EQ(block.rows().size(), static_cast<std::size_t>(UnitsBlock::kRowCount));
        UnitRow& row = *block.rows()[static_cast<std::size_t>(c.row)];
        ASSERT_NE(row.frame(), nullptr);
        EXPECT_EQ(toUtf8(row.frame()->captionLabel()->text()), c.caption);
        // The index is looked up by text; a missing text gives -1 and ends the test here, before
        // it could be passed to setCurrentIndex.
        const std::int32_t index = indexOfText(row, c.choice);
        ASSERT_GE(index, 0);
        const std::uint32_t before = saves();
        row.setCurrentIndex(index);
        EXPECT_EQ(row.binding()->get(), c.stored);
        EXPECT_EQ(saves(), before + 1) << "one change, one save";
        // Lets the notice of the row's own change pass first, so that the next step sees only the
        // change from elsewhere.
        takeCommands();

        row.binding()->set(c.elsewhere);
        // Taken after set(), whose own save is thereby left out; what remains to be seen is
        // whether the row writes while it follows.
        const std::uint32_t afterElsewhere = saves();
        takeCommands();
        EXPECT_EQ(toUtf8(row.currentText()), c.shownAfter);
        EXPECT_EQ(saves(), afterElsewhere) << "following a change writes nothing";
    }
}

// --- Language choices -------------------------------------------------------------------------

TEST_F(RegionalRowsTest, ALanguageIsOfferedByItsNamesOrItsId) {
    // The ids are Windows language ids, written here in decimal or hexadecimal: 1031 is 0x0407 and
    // 1033 is 0x0409.
    const struct Case {
        std::uint16_t id;
        const char* text;
    } cases[] = {
        {1031, "Deutsch (German)"},
        {1033, "English"},   // both names the same: one, without brackets
        {0x007f, "<007f>"},  // no row names it: the id, four lower-case digits
        {0x0c7a, "<0c7a>"},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8(languageChoiceText(c.id)), c.text) << c.id;

    // Bare: a framed row on the stack would leave its frame behind.
    ui::ChoiceRow row(nullptr, {u"Interface language", nullptr}, true);
    // The last argument is the language to be shown as current. 1031 is added second of three, so
    // the row must neither stay on the first choice nor move to the last one added.
    for (std::uint16_t id : {1033, 1031, 1049}) addLanguageChoice(row, id, 1031);
    EXPECT_EQ(row.currentValue(), 1031);
    EXPECT_EQ(toUtf8(row.currentText()), "Deutsch (German)");
}

TEST_F(RegionalRowsTest, LanguagesAreMergedOnceAndOrderedByTheirEnglishNames) {
    // 1049 and 1033 are in both lists and must appear once. The result is not in number order:
    // French (1036) comes before German (1031).
    std::vector<std::uint16_t> ids{1049, 1033};
    mergeLanguages(ids, {1031, 1049, 1036, 1033});
    // English, French, German, Russian.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1033, 1036, 1031, 1049}));
    // Only the sign of the result is compared: German sorts before Russian, the swapped pair gives
    // the opposite sign, and a language compared with itself gives zero.
    EXPECT_LT(compareLanguageNames(1031, 1049), 0);
    EXPECT_GT(compareLanguageNames(1049, 1031), 0);
    EXPECT_EQ(compareLanguageNames(1031, 1031), 0);
}

TEST_F(RegionalRowsTest, ChoosingGermanWritesItAndTheKeyboardLanguagesInOneSave) {
    // English is stored first, so that choosing German at index 1 is a change for the binding to
    // write.
    s().SystemLanguage.set(1033);
    // Bare: a framed row on the stack would leave its frame behind.
    ui::ChoiceRow row(nullptr, {u"Interface language", nullptr}, true);
    for (std::uint16_t id : {1033, 1031}) addLanguageChoice(row, id, 1033);
    row.bindSetting(new InterfaceLanguageBinding());
    const std::uint32_t before = saves();
    row.setCurrentIndex(1);
    EXPECT_EQ(s().SystemLanguage.get(), 1031u);
    // Four hexadecimal digits for each language, 1033 as 0409 and 1031 as 0407, with no blank at
    // the end. KeyboardLanguagesRow writes a blank after each entry, so readers of this setting
    // must accept both forms.
    EXPECT_EQ(toUtf8(s().KbrdLangs.get()), "0409 0407");
    // Two settings were written but one save is counted, so both writes must stay in the same
    // batch.
    EXPECT_EQ(saves(), before + 1);
}

TEST_F(RegionalRowsTest, TheCataloguesBesideTheProgramNameTheirLanguages) {
    ASSERT_EQ(std::system("msgfmt --version >/dev/null 2>&1"), 0) << "GNU msgfmt (package gettext) is needed";
    os::testing::TempDeviceRoot& root = root_;
    root.makeFolder("Program");
    // The catalogue source is found next to this test by its compiled-in path, so the source tree
    // must still be at that path when the test runs.
    const std::string po =
        std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/testdata/de_DE.po";
    // The same German source is compiled under three names. Russian can therefore only be found by
    // the file's name, not by its content.
    for (const char* code : {"de_DE", "ru_RU", "xx_YY"}) {
        const std::string command =
            "msgfmt -o '" + root.hostOf(std::string("Program/") + code + ".mo") + "' '" + po + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    root.writeFile("Program/notes.txt", "not a catalogue");
    std::vector<std::uint16_t> found = catalogueLanguages(u"\\Program");
    // Merging in an empty list only brings the result into its fixed order; a folder listing
    // promises none.
    mergeLanguages(found, {});
    // xx_YY names no language of the table.
    EXPECT_EQ(found, (std::vector<std::uint16_t>{1031, 1049}));
    EXPECT_TRUE(catalogueLanguages(u"\\Missing").empty());
}

// --- Keyboard rows ----------------------------------------------------------------------------

TEST_F(RegionalRowsTest, TheLayoutRowShowsTheStoredSheetAndStoresTheChosenNameExactly) {
    const std::vector<os::String> sheets{u"QWERTY v3", u"ABC", u"AZERTY"};
    // The expected number is the place in the sheets list. A name that is not listed, one
    // differing in case and the empty string show the first sheet, 0.
    const struct Case {
        const char16_t* stored;
        std::int32_t shown;
    } cases[] = {{u"ABC", 1}, {u"AZERTY", 2}, {u"Dvorak", 0}, {u"abc", 0}, {u"", 0}};
    for (const Case& c : cases) {
        s().KbrdSheetSwitch.set(c.stored);
        KeyboardLayoutRow row(nullptr, sheets);
        EXPECT_EQ(row.currentIndex(), c.shown) << toUtf8(os::String(c.stored));
    }
    // The row starts on a sheet it does not know, and a choice made from there must still store
    // the full name of sheet 2.
    s().KbrdSheetSwitch.set(u"Dvorak");
    KeyboardLayoutRow row(nullptr, sheets);
    row.setCurrentIndex(2);
    EXPECT_EQ(toUtf8(s().KbrdSheetSwitch.get()), "AZERTY");
    s().KbrdSheetSwitch.set(u"ABC");
    // Counted after the change from elsewhere, so a save by the row while it moves to index 1
    // would show.
    const std::uint32_t before = saves();
    takeCommands();
    EXPECT_EQ(row.currentIndex(), 1);
    EXPECT_EQ(saves(), before);
}

TEST_F(RegionalRowsTest, KeyboardLanguagesAreReadAsNumbers) {
    // Each entry must match as a whole number. "00000409" is 0x409 and matches, while "10409" and
    // "FFFF0409" do not, although their low 16 bits are 0x0409. "04O9" holds the letter O, so it
    // is not 0x0409 either. Upper-case and lower-case digits are equal, and a comma separates as a
    // blank does.
    const struct Case {
        const char16_t* stored;
        std::uint16_t id;
        bool listed;
    } cases[] = {
        {u"0409 0407 ", 0x0409, true}, {u"0409 0407", 0x0407, true}, {u"1409 ", 0x0409, false},
        {u"0409 ", 0x1409, false},     {u"409", 0x0409, true},       {u"00000409", 0x0409, true},
        {u"0409,0419", 0x0419, true},  {u"0ffff ", 0xFFFF, true},    {u"ffff", 0x0FFF, false},
        {u"10409 ", 0x0409, false},    {u"", 0x0409, false},         {u"04O9", 0x0409, false},
        {u"FFFF0409", 0x0409, false},  {u"0C0A", 0x0c0a, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboardLanguageListed(c.stored, c.id), c.listed)
            << toUtf8(os::String(c.stored)) << " " << c.id;
}

TEST_F(RegionalRowsTest, TheLanguagesRowWritesEveryMarkedItemInOrder) {
    // The stored entry lacks the leading zero the row itself writes; it must still mark 0x1409,
    // and the row's first write replaces it by "01409 ".
    s().KbrdLangs.set(u"1409 ");
    KeyboardLanguagesRow row(nullptr, {0x0409, 0x1409, 0x0419, kSymbolsSheet});
    ASSERT_EQ(row.optionCount(), 4u);
    EXPECT_EQ(toUtf8(static_cast<ui::CheckButton*>(row.optionAt(3))->caption()), "Symbols");
    EXPECT_EQ(toUtf8(static_cast<ui::CheckButton*>(row.optionAt(2))->caption()),
              "\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
    EXPECT_FALSE(row.isChecked(0)) << "409 is not part of 1409";
    EXPECT_TRUE(row.isChecked(1));

    // The steps build on each other. Each entry is a zero, the hexadecimal digits without padding
    // and a blank: 0x409 gives "0409 ", 0x1409 gives "01409 ". Entries stand in the order of the
    // items, not of the clicks, so 0409 comes before the older 01409.
    const struct Step {
        std::int32_t item;
        bool checked;
        const char* stored;
    } steps[] = {
        {0, true, "0409 01409 "},
        {3, true, "0409 01409 0ffff "},
        {1, false, "0409 0ffff "},
        {0, false, "0ffff "},
        {3, false, ""},
    };
    for (const Step& step : steps) {
        const std::uint32_t before = saves();
        row.setChecked(step.item, step.checked);
        EXPECT_EQ(toUtf8(s().KbrdLangs.get()), step.stored);
        EXPECT_EQ(saves(), before + 1);
        takeCommands();
    }
    // The interface language's write reaches the open row.
    s().KbrdLangs.set(u"0409 0419");
    // Read after the write above, so the count covers only what the row does when the notice
    // arrives.
    const std::uint32_t before = saves();
    takeCommands();
    EXPECT_TRUE(row.isChecked(0));
    EXPECT_FALSE(row.isChecked(1));
    EXPECT_TRUE(row.isChecked(2));
    EXPECT_EQ(saves(), before);
}

}  // namespace
}  // namespace screens
