// The base library's view of the six settings it reads itself: the unit
// choices of unit formatting and the switch of the receiver data log.  The
// program's settings object owns these keys with all the others and installs
// a view of its own at start-up; until then, and in programs without it
// (tests, tools), a built-in view keeps the six keys on the process-wide registry.
#pragma once

#include "base/settingsfile/Setting.h"

namespace os {

class SettingsRegistry;

class BaseSettingsView {
public:
    // The installed view; the built-in one, made on first use over
    // SettingsRegistry::instance(), while none is.  Callers take it afresh
    // for each use rather than keeping the reference.
    static BaseSettingsView& instance();
    // The view that instance() gives from now on; null returns to the
    // built-in one.  The view must outlive its installation.  Installing a
    // view over the registry that holds the built-in keys disposes of them,
    // so that no key is registered twice there.
    static void install(BaseSettingsView* view);
    // Takes the view out wherever it is among the installed ones; when it
    // was the current one, the view installed before it comes back (or the
    // built-in one when there is none).
    static void uninstall(BaseSettingsView* view);
    // The view installed now, null while instance() is the built-in one.
    static BaseSettingsView* installed();

    BaseSettingsView(EnumSetting& elevationUnit, EnumSetting& distanceUnit, EnumSetting& azimuthFormat,
                     EnumSetting& areaUnit, EnumSetting& positionFormat, BoolSetting& logComPorts);
    BaseSettingsView(const BaseSettingsView&) = delete;
    BaseSettingsView& operator=(const BaseSettingsView&) = delete;

    // Unit choices read by unit formatting.
    EnumSetting& OptionElevationUnit;
    EnumSetting& OptionDistanceUnit;
    EnumSetting& OptionAzimuthFormat;
    EnumSetting& OptionAreaUnit;
    EnumSetting& OptionPositionFormat;
    // Raw receiver data goes to the GPS text log while this is on.
    BoolSetting& LogCOMPorts;

private:
    // The view that was current when this one was installed.
    BaseSettingsView* previous_ = nullptr;
};

}  // namespace os
