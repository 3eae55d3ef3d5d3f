/*
 * Checks that nested language scopes unwind in reverse order.
 */
#include "base/testing/ScopedInterfaceLanguage.h"

#include <gtest/gtest.h>

#include "base/text/Locale.h"

namespace os::testing {
namespace {

TEST(ScopedInterfaceLanguage, SetsTheLanguageAndRestoresThePreviousOneInNestedScopes) {
    Locale& locale = Locale::instance();
    const std::uint16_t before = locale.langId();
    {
        ScopedInterfaceLanguage russian(1049);
        EXPECT_EQ(locale.langId(), 1049);
        {
            ScopedInterfaceLanguage turkish(1055);
            EXPECT_EQ(locale.langId(), 1055);
        }
        // The inner scope must restore the language that was current when it began, here 1049, and
        // not the one from before both scopes.
        EXPECT_EQ(locale.langId(), 1049);
    }
    EXPECT_EQ(locale.langId(), before);
}

}  // namespace
}  // namespace os::testing
