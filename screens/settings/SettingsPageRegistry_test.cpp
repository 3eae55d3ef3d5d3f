// The page registry: a command opens the page registered for it and reports
// what the page reports; any other command opens nothing.
#include "screens/settings/SettingsPageRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace screens {
namespace {

TEST(SettingsPageRegistry, ACommandOpensItsOwnPageAndAnUnregisteredOneNothing) {
    SettingsPageRegistry pages;
    std::string opened;
    pages.add(4101, [&] {
        opened += "interface,";
        return false;
    });
    pages.add(4142, [&] {
        opened += "profiles,";
        return true;
    });
    struct Case {
        std::uint16_t command;
        bool registered;
        bool completed;
        const char* opened;
    };
    const Case cases[] = {
        {4101, true, false, "interface,"},
        {4142, true, true, "profiles,"},
        // Neighbours of the registered ones and the GPS menu's command.
        {4100, false, false, ""},
        {4102, false, false, ""},
        {4169, false, false, ""},
        {0, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        opened.clear();
        EXPECT_EQ(pages.has(c.command), c.registered);
        EXPECT_EQ(pages.open(c.command), c.completed);
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(SettingsPageRegistry, ALaterPageTakesTheCommandAndAnEmptyOneOrClearTakesItOut) {
    SettingsPageRegistry pages;
    int first = 0;
    int second = 0;
    pages.add(4096, [&] {
        ++first;
        return false;
    });
    pages.add(4096, [&] {
        ++second;
        return true;
    });
    EXPECT_TRUE(pages.open(4096));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    pages.add(4096, {});
    EXPECT_FALSE(pages.has(4096));
    EXPECT_FALSE(pages.open(4096));

    int refreshes = 0;
    pages.add(4097, [] { return true; });
    pages.addRefresh([&] { ++refreshes; });
    pages.addRefresh([&] { refreshes += 10; });
    pages.offerUserMaps(true);
    pages.refreshAll();
    EXPECT_EQ(refreshes, 11);
    pages.clear();
    EXPECT_FALSE(pages.open(4097));
    EXPECT_FALSE(pages.userMapsOffered());
    pages.refreshAll();
    EXPECT_EQ(refreshes, 11);
}

// A page may change the registry while it is open, its own command
// included.
TEST(SettingsPageRegistry, APageThatEmptiesTheRegistryWhileOpenStillReportsItsOutcome) {
    SettingsPageRegistry pages;
    pages.add(4142, [&pages] {
        pages.clear();
        return true;
    });
    EXPECT_TRUE(pages.open(4142));
    EXPECT_FALSE(pages.has(4142));
}

}  // namespace
}  // namespace screens
