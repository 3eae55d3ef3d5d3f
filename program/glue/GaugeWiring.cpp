/*
 * Builds the dashboard's gauge registry and ties its life to the GPS. Factories are gathered
 * first, the registry creates its fields from them, and only then is it installed and fed with
 * fixes; shutdown undoes this in reverse. Some factories keep a reference to the navigator, so it
 * must outlive the fields.
 */
#include "program/glue/GaugeWiring.h"

#include "gps/pipeline/GpsClockFixup.h"
#include "graphics/skin/SkinProvider.h"
#include "program/root/Navigator.h"
#include "screens/gauges/DiagnosticFields.h"
#include "screens/gauges/GpsDataFields.h"
#include "screens/gauges/MotionFields.h"
#include "screens/gauges/NavigationFields.h"
#include "screens/gauges/RouteProgressFields.h"
#include "screens/gauges/SunTimeFields.h"
#include "screens/gauges/TrafficFields.h"
#include "screens/gauges/TripFields.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace program {

void addProgramGaugeFactories(screens::GaugeFactories& factories, Navigator& navigator) {
    settings::Settings& settings = settings::Settings::instance();
    if (app::FixProcessorAccess* processor = navigator.fixProcessorAccess())
        screens::addTripComputerGauges(factories, settings, *processor);
    screens::addMotionFields(factories);
    screens::addAltitudeField(factories);
    screens::addRouteProgressFields(factories, settings);
    // The battery monitor may come after the fields: each reading asks for
    // the one the navigator holds then.
    screens::addNavigationFields(factories, [&navigator] {
        // Asked anew at each reading, so a monitor that is missing now gives a default status and
        // one that appears later is picked up without rebuilding the field.
        const app::BatteryMonitor* monitor = navigator.battery();
        return monitor != nullptr ? screens::batteryReadingOf(*monitor)() : screens::BatteryStatus();
    });
    screens::addSunTimeFields(factories);
    screens::addGpsDataFields(factories, settings, gps::GpsClockFixup::instance());
    screens::addMapDiagnosticFields(factories);
    screens::addRunDiagnosticFields(factories, navigator, [&navigator] { return navigator.roadMatcher(); });
    screens::addSystemDiagnosticFields(factories, settings.registry());
    screens::addMemoryFields(factories);
    screens::addSkinLoadTimeGauge(factories, [] {
        const graphics::SkinProvider* provider = ui::Toolkit::skinProvider();
        // Zero stands for the load time while the toolkit has no skin provider.
        return provider != nullptr ? provider->loadTime() : 0;
    });
    screens::addTrafficFields(factories, navigator);
}

ProgramGauges::ProgramGauges(Navigator& navigator)
    : registry_(screens::GaugeRegistry::Ask(), &settings::Settings::instance().registry()) {
    screens::GaugeFactories factories;
    addProgramGaugeFactories(factories, navigator);
    registry_.create(factories);
    // Installed and following only after create, so neither the screens nor a fix meets the
    // registry before its fields are made.
    screens::GaugeRegistry::install(&registry_);
    gps::addFixFollower(&registry_);
}

ProgramGauges::~ProgramGauges() {
    // Fixes must stop before the fields go, or a fix could reach a field already destroyed.
    gps::removeFixFollower(&registry_);
    // Clears the installed pointer only if it is still this registry; another one installed since
    // stays in place.
    if (screens::GaugeRegistry::installed() == &registry_) screens::GaugeRegistry::install(nullptr);
    registry_.destroy();
}

}  // namespace program
