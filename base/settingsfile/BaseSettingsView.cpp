#include "base/settingsfile/BaseSettingsView.h"

#include <atomic>

#include "base/settingsfile/SettingsRegistry.h"

namespace os {

namespace {

// The six keys with their defaults, for as long as no program settings
// object has installed its own view.  Metric by default (distance 0 goes with
// elevation 1, metres); positions in the unit formatting's default form 2.
struct BuiltInKeys {
    explicit BuiltInKeys(SettingsRegistry& registry)
        : elevationUnit(registry, u"OptionElevationUnit", 1),
          distanceUnit(registry, u"OptionDistanceUnit", 0),
          azimuthFormat(registry, u"OptionAzimuthFormat", 0),
          areaUnit(registry, u"OptionAreaUnit", 0),
          positionFormat(registry, u"OptionPositionFormat", 2),
          logComPorts(registry, u"LogCOMPorts", false),
          view(elevationUnit, distanceUnit, azimuthFormat, areaUnit, positionFormat, logComPorts) {}

    EnumSetting elevationUnit;
    EnumSetting distanceUnit;
    EnumSetting azimuthFormat;
    EnumSetting areaUnit;
    EnumSetting positionFormat;
    BoolSetting logComPorts;
    BaseSettingsView view;
};

std::atomic<BaseSettingsView*> installed{nullptr};

}  // namespace

BaseSettingsView& BaseSettingsView::instance() {
    if (BaseSettingsView* view = installed.load(std::memory_order_acquire)) return *view;
    static BuiltInKeys keys(SettingsRegistry::instance());
    return keys.view;
}

void BaseSettingsView::install(BaseSettingsView* view) {
    installed.store(view, std::memory_order_release);
}

BaseSettingsView::BaseSettingsView(EnumSetting& elevationUnit, EnumSetting& distanceUnit,
                                   EnumSetting& azimuthFormat, EnumSetting& areaUnit,
                                   EnumSetting& positionFormat, BoolSetting& logComPorts)
    : OptionElevationUnit(elevationUnit),
      OptionDistanceUnit(distanceUnit),
      OptionAzimuthFormat(azimuthFormat),
      OptionAreaUnit(areaUnit),
      OptionPositionFormat(positionFormat),
      LogCOMPorts(logComPorts) {}

}  // namespace os
