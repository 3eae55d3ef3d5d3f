/*
 * Turns a vehicle kind number into its routing class, its limits and its display name. Limits come
 * from a constant table for the fixed trucks or from the settings for kind 10, and
 * vehicleDimensions only repackages what vehicleLimits yields. Nothing is cached here: the
 * settings are read on each call for a truck kind, so a changed unit or measure shows in the next
 * one.
 */
#include "app/route/Vehicles.h"

#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace app {

namespace {

// Weights are in kilograms, the metric column in centimetres, the imperial one in hundredths of a
// foot. The two columns are rounded separately: a length of 2460 converts to 749, not to the 750
// beside it.
struct FixedTruck {
    std::int32_t totalWeight, axleWeight;
    std::int32_t metricLength, metricWidth, metricHeight;
    std::int32_t imperialLength, imperialWidth, imperialHeight;
};

// Kinds 7, 8 and 9.
constexpr FixedTruck kFixedTrucks[] = {
    {12000, 8000, 750, 250, 350, 2460, 820, 1150},
    {3500, 2500, 550, 230, 220, 1805, 755, 720},
    {20000, 10000, 1875, 255, 400, 6150, 835, 1310},
};

}  // namespace

std::int32_t routingClassOfVehicle(std::int32_t kind) {
    if (kind == 0 || kind == 1) return kind;
    if (kind >= 7 && kind <= 10) return 7;
    return 2;
}

bool vehicleDimensions(std::int32_t kind, VehicleDimensions& out) {
    // Routing compares these with the maps' limits in centimetres, so it
    // takes the limits the vehicle rows show and store, never the raw
    // imperial column.
    bool builtIn = false;
    if (!vehicleLimits(kind, out.totalWeight, out.axleWeight, out.length, out.width, out.height, &builtIn))
        return false;
    // Reached only for the kinds 7 to 10, so anything that is not built in is kind 10.
    out.custom = !builtIn;
    return true;
}

std::int32_t hundredthsOfFootToCentimetres(std::int32_t hundredths) {
    // A hundredth of a foot is 0.3048 cm. The product is taken in 64 bits because it leaves the
    // 32-bit range above 704555 hundredths.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(hundredths) * 3048 / 10000);
}

bool vehicleLimits(std::int32_t kind, std::int32_t& totalWeight, std::int32_t& axleWeight,
                   std::int32_t& length, std::int32_t& width, std::int32_t& height, bool* builtIn) {
    settings::Settings& s = settings::Settings::instance();
    if (kind >= 7 && kind <= 9) {
        // The table has no kind column: its rows must stay in the order 7, 8, 9 and match the
        // range tested above.
        const FixedTruck& t = kFixedTrucks[kind - 7];
        // Every unit but the metric one shows feet.
        const bool metric = s.OptionDistanceUnit.get() == 0;
        totalWeight = t.totalWeight;
        axleWeight = t.axleWeight;
        length = metric ? t.metricLength : hundredthsOfFootToCentimetres(t.imperialLength);
        width = metric ? t.metricWidth : hundredthsOfFootToCentimetres(t.imperialWidth);
        height = metric ? t.metricHeight : hundredthsOfFootToCentimetres(t.imperialHeight);
        if (builtIn) *builtIn = true;
        return true;
    }
    if (kind == 10) {
        totalWeight = static_cast<std::int32_t>(s.VehicleTotalWeight.get());
        axleWeight = static_cast<std::int32_t>(s.VehicleAxleWeight.get());
        length = static_cast<std::int32_t>(s.VehicleLength.get());
        width = static_cast<std::int32_t>(s.VehicleWidth.get());
        height = static_cast<std::int32_t>(s.VehicleHeight.get());
        if (builtIn) *builtIn = false;
        return true;
    }
    return false;
}

os::String vehicleDisplayName(std::int32_t kind) {
    switch (kind) {
    case 0:
        return os::tr(u"Pedestrian");
    case 1:
        return os::tr(u"Bicycle");
    case 2:
        return os::tr(u"Car/Motorcycle");
    default:
        return os::String();
    }
}

}  // namespace app
