// The two lines of a map object in the history lists.
#include "search/history/ObjectDisplayTexts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/FreshSettings.h"
#include "settings/Settings.h"

namespace search {
namespace {

// Names a single code, so a row with 0x2B00 shows what happens when the lookup returns an empty
// name.
os::String typeNamed(std::int32_t, std::uint16_t type) {
    return type == 0x2F01 ? os::String(u"Fuel station") : os::String();
}

std::u16string plainText(const map::ComposedText& text) {
    return std::u16string(text.text().c_str(), text.text().length());
}

TEST(ObjectDisplayTexts, NameAndDescriptionFromTheAddressParts) {
    struct Case {
        const char* label;
        std::int32_t streetFirst;
        const char16_t *a, *b, *c, *d, *e;
        std::int32_t type;
        const char16_t* name;
        const char16_t* description;
    };
    // The rows follow the branches of the composer. In the fourth, A and C are both "12", so the
    // title falls back to the type while the number stays in the address line. In the fifth, D
    // equals A, the address line is emptied, and the type name takes its place. The last has
    // neither address nor type name, which leaves the bare brackets "()".
    const Case cases[] = {
        {"street before number", 1, u"Inn", u"Main St", u"12", u"Oldtown", u"Lane County", 0x2B00, u"Inn",
         u"Main St, 12, Oldtown, Lane County"},
        {"number before street", 0, u"Inn", u"Main St", u"12", u"Oldtown", u"", 0x2B00, u"Inn",
         u"12, Main St, Oldtown"},
        {"no name: the type names it", 1, u"", u"Main St", u"12", u"", u"", 0x2F01, u"(Fuel station)",
         u"Main St, 12"},
        {"name equal to C: the type names it", 1, u"12", u"Main St", u"12", u"", u"", 0x2F01,
         u"(Fuel station)", u"Main St, 12"},
        {"description equal to the name goes", 1, u"Oldtown", u"", u"", u"Oldtown", u"", 0x2F01, u"Oldtown",
         u"(Fuel station)"},
        {"a name without address is described by its type", 1, u"Inn", u"", u"", u"", u"", 0x2F01, u"Inn",
         u"(Fuel station)"},
        {"a type without a name", 1, u"Inn", u"", u"", u"", u"", 0x2B00, u"Inn", u"()"},
    };
    // Has to come before the loop, since the composer reads the street order from the shared
    // settings.
    app::testing::freshSettings();
    setHistoryTypeNames(&typeNamed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set again for each row, because the order is read at composing time and the previous row
        // may have used the other one.
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(
            static_cast<std::uint32_t>(c.streetFirst));
        map::ComposedText name, description;
        objectDisplayTexts(os::String(c.a), os::String(c.b), os::String(c.c), os::String(c.d),
                           os::String(c.e), 1, c.type, name, description);
        EXPECT_EQ(plainText(name), std::u16string(c.name));
        EXPECT_EQ(plainText(description), std::u16string(c.description));
    }
    // The lookup is global to the process, so it is taken out again before other tests run.
    setHistoryTypeNames(nullptr);
    app::testing::dropSettings();
}

}  // namespace
}  // namespace search
