// What the base library asks of the application core beyond ApplicationBaseSeam:
// its unit preferences.  Until the application core installs its own, the
// preferences are a process-wide SettingsUnitPreferences (reading the
// settings, grouping digits).
#pragma once

namespace os {

class UnitPreferences;

class ApplicationSeam {
public:
    // The application's preferences; they live as long as the application
    // (the built-in ones until exit).
    static UnitPreferences& units();
    // Installs the application's own preferences and returns the previous
    // installed ones; null puts the built-in ones back.  The object must
    // outlive its installation.
    static UnitPreferences* setUnits(UnitPreferences* preferences);
};

}  // namespace os
