/*
 * Checks the dialogs without showing one: with no usable screen, the question and the error box
 * must leave their text on standard error. The buttons and their answers are tested directly on a
 * NativeMessageDialog that is never run. The last test sends text through both conversions, first
 * with well-formed text that must survive the round trip, then with damaged text in each
 * direction.
 */
#include "app/window/NativeDialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/testing/StandardErrorCapture.h"
#include "app/window/PlatformWindow.h"
#include "base/testing/PlatformScopedEnv.h"

namespace app {
namespace {

using os::testing::ScopedEnv;
using testing::StandardErrorCapture;

TEST(NativeDialog, WithoutAScreenTheTextGoesToStandardErrorAndTheAnswerIsNo) {
    // The third case covers upper case and a list of drivers, where the dummy entry comes first;
    // the null one names no driver, so showing the box itself has to fail.
    const struct { const char* driver; } cases[] = {{"offscreen"}, {"dummy"}, {"DUMMY,x11"}, {nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "no driver and no display: the system cannot show it");
        const ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        // With a display left in the environment, the null case could open a real box and wait for
        // someone to answer it.
        const ScopedEnv display("DISPLAY", nullptr);
        const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        // Made anew for each case, so the text compared below holds just the two lines this case
        // wrote.
        StandardErrorCapture capture;
        EXPECT_EQ(askYesNoNever(u"Routes", u"Keep the route \u00FC?", u"Ja", u"Nein", u"Nie"),
                  PlatformWindow::kNo);
        showMessageBox(u"Error", u"No skin \u2013 cannot start.");
        EXPECT_EQ(capture.text(),
                  "Routes: Keep the route \xC3\xBC? [Ja / Nein / Nie] -> Nein\n"
                  "Error: No skin \xE2\x80\x93 cannot start.\n");
    }
}

TEST(NativeDialog, ButtonsInOrderWithTheirKeysAndAnswers) {
    const NativeMessageDialog dialog(u"c", u"m", u"Yes", u"N\u00F6", u"Never \U0001F6AB");
    const std::vector<platform::DialogButton> buttons = dialog.buttons();
    // Stops the test here on a wrong count, since the loop below indexes three buttons.
    ASSERT_EQ(buttons.size(), 3u);
    const struct {
        std::int32_t id;
        const char* text;
        std::uint32_t keys;
        std::int32_t answer;
    } expected[] = {
        {NativeMessageDialog::kYesId, "Yes", platform::DialogButton::kReturnKey, PlatformWindow::kYes},
        {NativeMessageDialog::kNoId, "N\xC3\xB6", platform::DialogButton::kEscapeKey, PlatformWindow::kNo},
        {NativeMessageDialog::kNeverId, "Never \xF0\x9F\x9A\xAB", 0, PlatformWindow::kNever},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(buttons[i].id, expected[i].id);
        EXPECT_EQ(buttons[i].text, expected[i].text);
        EXPECT_EQ(buttons[i].keys, expected[i].keys);
        EXPECT_EQ(NativeMessageDialog::answerFor(buttons[i].id), expected[i].answer);
    }
    // Closed without a button, or anything the system makes up: No.
    for (std::int32_t other : {-1, 0, 3, 11111, 11113})
        EXPECT_EQ(NativeMessageDialog::answerFor(other), PlatformWindow::kNo);
}

TEST(NativeDialog, TextCrossesToTheSystemAsUtf8) {
    const struct {
        const char* name;
        std::u16string text;
        std::string utf8;
    } both[] = {
        {"empty", u"", ""},
        {"ascii", u"Map", "Map"},
        {"two and three bytes", u"\u00E4\u20AC", "\xC3\xA4\xE2\x82\xAC"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : both) {
        SCOPED_TRACE(c.name);
        // Built from pointer and length, so the empty case goes through the same constructor as
        // the others.
        const os::String text(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(toSystemText(text), c.utf8);
        EXPECT_TRUE(fromSystemText(c.utf8).equals(text));
    }

    // Lone surrogates never reach the system as ill-formed UTF-8.
    const char16_t loneLow[] = {u'a', 0xDC00, u'b'};
    // The expected literal is split because b is a hex digit and would otherwise be read as part
    // of the \xBD escape.
    EXPECT_EQ(toSystemText(os::String(loneLow, 3)),
              "a\xEF\xBF\xBD"
              "b");
    const char16_t loneHighAtEnd[] = {u'a', 0xD83D};
    EXPECT_EQ(toSystemText(os::String(loneHighAtEnd, 2)), "a\xEF\xBF\xBD");
    const char16_t highThenLetter[] = {0xD83D, u'x'};
    EXPECT_EQ(toSystemText(os::String(highThenLetter, 2)), "\xEF\xBF\xBDx");

    // Bad bytes from the system cost one replacement each, not the text.
    const struct {
        const char* name;
        std::string utf8;
        std::u16string text;
    } incoming[] = {
        {"bad trail", "\xC3(", u"\uFFFD("},
        {"cut off at the end", "ok\xE2\x82", u"ok\uFFFD\uFFFD"},
        {"never a lead byte", "\xFFz", u"\uFFFDz"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"up to a zero byte", std::string("ab\0cd", 5), u"ab"},
    };
    for (const auto& c : incoming) {
        SCOPED_TRACE(c.name);
        const os::String expected(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_TRUE(fromSystemText(c.utf8).equals(expected));
    }
}

}  // namespace
}  // namespace app
