// What the route option rows and the pages built from them need in a test:
// the page fixture with the settings on a real settings file (so that saves
// can be counted), a current map whose routing features the test chooses,
// and a stand-in for the page that counts what the rows ask of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/map/MapAccess.h"
#include "app/route/RouteOptions.h"
#include "app/testing/FreshSettings.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/settings/RouteOptionRows.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"

namespace screens::testing {

// A map that answers every routing-feature question with the test's bits
// and keeps the options of the last question.
class FeatureMap final : public app::OpenedMap {
public:
    explicit FeatureMap(std::uint32_t& features, app::RouteOptions& asked)
        : features_(features), asked_(asked) {}
    void setLanguage(std::uint16_t) override {}
    std::vector<app::OpenedMapDescription> descriptions() override { return {}; }
    std::uint32_t routingCapabilities(const app::RouteOptions& options) override {
        asked_ = options;
        return features_;
    }

private:
    std::uint32_t& features_;
    app::RouteOptions& asked_;
};

class FeatureMapOpener final : public app::MapOpener {
public:
    std::unique_ptr<app::OpenedMap> open(const app::PathAndIndex&, std::uint16_t, std::uint16_t) override {
        return std::make_unique<FeatureMap>(features, asked);
    }
    std::uint32_t features = 0;
    app::RouteOptions asked;
};

// Counts what the rows ask of their page.
class CountingRoutePage final : public RouteOptionsPage {
public:
    void relayoutPage() override { ++relayouts; }
    void vehicleChanged() override { ++vehicleChanges; }
    std::int32_t relayouts = 0;
    std::int32_t vehicleChanges = 0;
};

// Counts the change notices of the keys it listens to.
class NoticeCounter final : public os::SettingListener {
public:
    explicit NoticeCounter(os::Setting& setting) : setting_(setting) {
        setting_.registry()->addListener(this, setting_);
    }
    ~NoticeCounter() override { setting_.registry()->removeListener(this, setting_); }
    void settingsChanged(const os::List<os::Setting*>&) override { ++notices; }
    std::int32_t notices = 0;

private:
    os::Setting& setting_;
};

class RoutePageFixture : public PageFixture {
protected:
    RoutePageFixture() {
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\cfg"), 8);
        settings::Settings::instance();
    }
    ~RoutePageFixture() override {
        maps_.reset();
        app::testing::dropSettings();
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // The settings file as it lies on the disk.
    std::string settingsFile() {
        auto* file = dynamic_cast<os::SettingsFile*>(os::SettingsRegistry::instance().storage());
        if (file == nullptr) return "<no settings file>";
        std::string relative;
        const os::String& path = file->mainPath().text();
        for (std::uint32_t i = 0; i < path.length(); ++i)
            relative += path.c_str()[i] == u'\\' ? '/' : static_cast<char>(path.c_str()[i]);
        return root_.readFile(relative.substr(relative.find_first_not_of('/')));
    }
    // A current map with these routing features from now on.
    void useMap(std::uint32_t features) {
        opener_.features = features;
        if (maps_) return;
        maps_ = std::make_unique<app::CurrentMapModule>(opener_, nullptr);
        maps_->open(u"\\Maps\\test", 0, 0);
    }
    // A change made elsewhere: one batch, as another page writes.
    template <class SettingType, class Value>
    void writeElsewhere(SettingType& setting, Value value) {
        os::SettingsRegistry& registry = os::SettingsRegistry::instance();
        registry.beginUpdate();
        setting.set(value);
        registry.endUpdate();
    }

    os::testing::TempDeviceRoot root_;
    FeatureMapOpener opener_;
    std::unique_ptr<app::CurrentMapModule> maps_;
    CountingRoutePage page_;
};

}  // namespace screens::testing
