#include "base/settingsfile/BaseSettingsView.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace os {
namespace {

const char16_t* const kViewKeys[] = {u"OptionElevationUnit", u"OptionDistanceUnit",   u"OptionAzimuthFormat",
                                     u"OptionAreaUnit",      u"OptionPositionFormat", u"LogCOMPorts"};

// The six keys and a view over them, as an owner of all the settings holds
// them.
struct OwnedKeys {
    explicit OwnedKeys(SettingsRegistry& registry)
        : elevation(registry, u"OptionElevationUnit", 0),
          distance(registry, u"OptionDistanceUnit", 1),
          azimuth(registry, u"OptionAzimuthFormat", 1),
          area(registry, u"OptionAreaUnit", 1),
          position(registry, u"OptionPositionFormat", 0),
          logPorts(registry, u"LogCOMPorts", true),
          view(elevation, distance, azimuth, area, position, logPorts) {}
    EnumSetting elevation;
    EnumSetting distance;
    EnumSetting azimuth;
    EnumSetting area;
    EnumSetting position;
    BoolSetting logPorts;
    BaseSettingsView view;
};

// How often the key is registered; findSetting would hide a duplicate.
int registrations(SettingsRegistry& registry, const char16_t* key) {
    int n = 0;
    for (std::uint32_t i = 0; i < registry.settingCount(); ++i) {
        if (registry.settingAt(i)->key() == String(key)) ++n;
    }
    return n;
}

// A reader asked for the view before the owner existed: the built-in keys are
// then in the process registry under the owner's keys, and installing the
// owner's view must take them out.
TEST(BaseSettingsViewTest, InstallingOverTheBuiltInKeysRegistryLeavesEachKeyOnce) {
    SettingsRegistry& registry = SettingsRegistry::instance();
    BaseSettingsView::install(nullptr);
    EXPECT_FALSE(BaseSettingsView::instance().LogCOMPorts.get());
    for (const char16_t* key : kViewKeys) ASSERT_EQ(registrations(registry, key), 1) << testing::toUtf8(key);

    {
        OwnedKeys owned(registry);
        BaseSettingsView::install(&owned.view);
        for (const char16_t* key : kViewKeys) {
            EXPECT_EQ(registrations(registry, key), 1) << testing::toUtf8(key);
        }
        EXPECT_EQ(registry.findSetting(String(u"LogCOMPorts")), &owned.logPorts);
        EXPECT_EQ(&BaseSettingsView::instance(), &owned.view);
        EXPECT_TRUE(BaseSettingsView::instance().LogCOMPorts.get());
        BaseSettingsView::uninstall(&owned.view);
    }

    // Back to built-in keys, made afresh once the owner's are gone.
    EXPECT_EQ(BaseSettingsView::instance().OptionDistanceUnit.get(), 0);
    for (const char16_t* key : kViewKeys) EXPECT_EQ(registrations(registry, key), 1) << testing::toUtf8(key);
}

// Views may be taken out in any order; the current one is always one still
// installed.
TEST(BaseSettingsViewTest, UninstallInAnyOrderNeverLeavesARemovedViewCurrent) {
    BaseSettingsView::install(nullptr);
    SettingsRegistry first;
    SettingsRegistry second;
    auto a = std::make_unique<OwnedKeys>(first);
    auto b = std::make_unique<OwnedKeys>(second);

    BaseSettingsView::install(&a->view);
    BaseSettingsView::install(&b->view);
    BaseSettingsView::uninstall(&a->view);
    a.reset();
    EXPECT_EQ(&BaseSettingsView::instance(), &b->view);

    BaseSettingsView::uninstall(&b->view);
    b.reset();
    BaseSettingsView& builtIn = BaseSettingsView::instance();
    EXPECT_EQ(&builtIn.LogCOMPorts, SettingsRegistry::instance().findSetting(String(u"LogCOMPorts")));

    // And the other way round: the earlier view comes back.
    OwnedKeys c(first);
    OwnedKeys d(second);
    BaseSettingsView::install(&c.view);
    BaseSettingsView::install(&d.view);
    BaseSettingsView::uninstall(&d.view);
    EXPECT_EQ(&BaseSettingsView::instance(), &c.view);
    BaseSettingsView::uninstall(&c.view);
    EXPECT_EQ(&BaseSettingsView::instance(), &builtIn);
}

}  // namespace
}  // namespace os
