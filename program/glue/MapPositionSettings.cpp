#include "program/glue/MapPositionSettings.h"

#include "settings/Settings.h"

namespace program {

void MapPositionSettings::setZoom(std::int32_t level) {
    settings::Settings::instance().MapZoom.set(static_cast<std::uint32_t>(level));
}

void MapPositionSettings::setCenter(std::int32_t x, std::int32_t y) {
    settings::Settings& settings = settings::Settings::instance();
    // Doubled in unsigned arithmetic: the stored value is the bit pattern
    // of the doubled coordinate, negative ones included, without the
    // overflow of a signed doubling.
    settings.MapXc.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * 2u));
    settings.MapYc.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(y) * 2u));
}

}  // namespace program
