/*
 * Checks which file a language text is loaded from and what the user is told when there is none.
 * The fixture makes a temporary device root the program folder and swaps the error box for a
 * recorder. A test then writes files through root_, loads a text, and compares the text and the
 * recorded boxes with what it expects.
 */
#include "ui/dialogs/LanguageText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/testing/Printers.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/testing/TempDeviceRoot.h"
#include "ui/dialogs/DialogHooks.h"

namespace ui {
namespace {

// Outlives the fixture, so it is cleared before use. An entry is the caption, a bar and the text.
std::vector<std::u16string> gBoxes;

// The program folder is the device root of the test; the error boxes are
// recorded.
class LanguageTextTest : public ::testing::Test {
protected:
    LanguageTextTest() {
        os::Path::setApplicationFolder(os::Path(u"\\"));
        gBoxes.clear();
        setErrorBox([](const os::String& caption, const os::String& text) {
            gBoxes.push_back(std::u16string(caption.c_str(), caption.length()) + u"|" +
                             std::u16string(text.c_str(), text.length()));
        });
    }
    // This body runs before root_ is destroyed, so the hook and the folder are put back while the
    // temporary root still exists.
    ~LanguageTextTest() override {
        setErrorBox(nullptr);
        os::Path::setApplicationFolder(os::Path());
    }

    os::testing::TempDeviceRoot root_;
};

// The leading bar is what the recorder leaves of an empty caption.
std::u16string missing(const char16_t* name) {
    return std::u16string(u"|Incomplete setup!\nNo file ") + name + u"\nPlease reinstall application.";
}

TEST_F(LanguageTextTest, TheLanguagesFileElseTheEnglishOne) {
    // The c after \xA9 is written \x63 because a hex escape would take a plain c as one more of
    // its digits.
    const struct Case {
        const char* what;
        const char16_t* code;
        std::vector<std::pair<std::string, std::string>> files;
        const char16_t* text;
        std::vector<std::u16string> boxes;
    } cases[] = {
        {"its own file",
         u"fr",
         {{"Voice help (fr).txt", "Aide vocale \xC3\xA0 l'\xC3\xA9\x63oute"},
          {"Voice help (en).txt", "Voice help"}},
         u"Aide vocale \u00E0 l'\u00E9coute",
         {}},
        {"English without a message", u"fr", {{"Voice help (en).txt", "Voice help"}}, u"Voice help", {}},
        {"neither: the English file is named", u"fr", {}, u"", {missing(u"Voice help (en).txt")}},
        {"English tries no other file",
         u"en",
         {{"Voice help (fr).txt", "Aide"}},
         u"",
         {missing(u"Voice help (en).txt")}},
        // The code counts as English in any case, so no second file is tried
        // and the box names the one that was.
        {"EN is English", u"EN", {{"Voice help (fr).txt", "Aide"}}, u"", {missing(u"Voice help (EN).txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.files) root_.writeFile(name, bytes);
        gBoxes.clear();
        const os::String text = loadLanguageTextFor(os::String(u"Voice help"), os::String(c.code));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(gBoxes, c.boxes);
        // A file left behind would serve the next row: with the French text of the first row still
        // there, the second would never fall back to English.
        for (const auto& [name, bytes] : c.files) std::remove(root_.hostOf(name).c_str());
    }
}

// Both files are present in both halves, so neither result can come from the fallback for a
// missing file.
TEST_F(LanguageTextTest, TheInterfaceLanguageChoosesTheFile) {
    root_.writeFile("License Agreement (de).txt", "Ohne Gew\xC3\xA4hr.");
    root_.writeFile("License Agreement (en).txt", "Provided as is.");
    {
        os::testing::ScopedInterfaceLanguage german(1031);
        EXPECT_EQ(loadLanguageText(os::String(u"License Agreement")), u"Ohne Gew\u00E4hr.");
    }
    {
        os::testing::ScopedInterfaceLanguage english(1033);
        EXPECT_EQ(loadLanguageText(os::String(u"License Agreement")), u"Provided as is.");
    }
    EXPECT_TRUE(gBoxes.empty());
}

}  // namespace
}  // namespace ui
