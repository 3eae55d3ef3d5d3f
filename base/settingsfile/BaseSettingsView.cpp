#include "base/settingsfile/BaseSettingsView.h"

#include <atomic>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/threads/Mutex.h"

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

std::atomic<BaseSettingsView*> gInstalled{nullptr};
// Made on demand, and destroyed when a view over the same registry is
// installed: its keys would otherwise sit in that registry beside the
// installed owner's.
BuiltInKeys* gBuiltIn = nullptr;

// A function-local static, so that a view may be installed while static
// objects are still being built.
Mutex& viewLock() {
    static Mutex lock;
    return lock;
}

}  // namespace

BaseSettingsView& BaseSettingsView::instance() {
    if (BaseSettingsView* view = gInstalled.load(std::memory_order_acquire)) return *view;
    MutexLock guard(viewLock());
    if (BaseSettingsView* view = gInstalled.load(std::memory_order_acquire)) return *view;
    if (!gBuiltIn) gBuiltIn = new BuiltInKeys(SettingsRegistry::instance());
    return gBuiltIn->view;
}

BaseSettingsView* BaseSettingsView::installed() { return gInstalled.load(std::memory_order_acquire); }

void BaseSettingsView::install(BaseSettingsView* view) {
    MutexLock guard(viewLock());
    if (view) {
        view->previous_ = gInstalled.load(std::memory_order_acquire);
        if (gBuiltIn && gBuiltIn->elevationUnit.registry() == view->OptionElevationUnit.registry()) {
            delete gBuiltIn;
            gBuiltIn = nullptr;
        }
    }
    gInstalled.store(view, std::memory_order_release);
}

void BaseSettingsView::uninstall(BaseSettingsView* view) {
    if (!view) return;
    MutexLock guard(viewLock());
    BaseSettingsView* current = gInstalled.load(std::memory_order_acquire);
    if (current == view) {
        gInstalled.store(view->previous_, std::memory_order_release);
    } else {
        for (BaseSettingsView* v = current; v; v = v->previous_) {
            if (v->previous_ == view) {
                v->previous_ = view->previous_;
                break;
            }
        }
    }
    view->previous_ = nullptr;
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
