// The diagnostic gauge that shows how long the skin took to load.  The gauge
// registry builds its kind from the description below and shows the value
// through valueAndUnit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/text/String.h"

namespace app {

// How a gauge kind describes itself to the gauge registry.
struct GaugeKindDescription {
    std::int32_t group;
    const char16_t* key;
    const char16_t* caption;
    const char16_t* description;
    std::array<std::uint8_t, 3> format;
    std::uint32_t flags;
};

// The value side of a gauge: its texts and the style numbers it is drawn with.
class GaugeValueSource {
public:
    virtual ~GaugeValueSource() = default;
    virtual void valueAndUnit(os::String& value, os::String& unit) = 0;
    virtual std::array<std::int32_t, 4> styles() const = 0;
};

class SkinLoadTimeGauge final : public GaugeValueSource {
public:
    static constexpr GaugeKindDescription kKind{
        11, u"skinloadtime", u"Skin load time", u"Time spent to load skin data.", {0, 1, 0}, 0};
    // Those of every diagnostic gauge.
    static constexpr std::array<std::int32_t, 4> kStyles{66, 65, 64, 63};

    // The skin's load time in milliseconds, 0 while no skin was loaded
    // (graphics::SkinProvider::loadTime of the application's skin).
    using LoadTime = std::function<std::int32_t()>;

    explicit SkinLoadTimeGauge(LoadTime loadTime) : loadTime_(std::move(loadTime)) {}

    // "Undefined" (not translated) while the time is 0; the unit is the
    // translated "ms".
    void valueAndUnit(os::String& value, os::String& unit) override;
    std::array<std::int32_t, 4> styles() const override { return kStyles; }

private:
    LoadTime loadTime_;
};

}  // namespace app
