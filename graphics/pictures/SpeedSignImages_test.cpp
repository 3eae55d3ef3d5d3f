// Speed-limit signs by speed, look and the user's speed unit.
#include "graphics/pictures/SpeedSignImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "graphics/skin/ImageSpec.h"

namespace graphics {
namespace {

// Installs itself as the unit source for its own lifetime. The destructor sets null instead of
// restoring an earlier source, so two of these must not overlap.
class FixedUnit : public SpeedUnitSource {
public:
    explicit FixedUnit(std::int32_t unit) : unit_(unit) { SpeedUnitSource::setCurrent(this); }
    ~FixedUnit() override { SpeedUnitSource::setCurrent(nullptr); }
    std::int32_t speedUnit() const override { return unit_; }

private:
    std::int32_t unit_;
};

// Turns a result into text the tables can compare. Narrowing each character suits the plain ASCII
// names used here, and a null name yields an empty string.
std::string nameOf(const ImageSpec& d) {
    // Compared by address, which works because forSpeed returns a reference to the shared object
    // and not a copy.
    if (&d == &ImageSpec::noImage()) return "(none)";
    std::string out;
    for (const char16_t* c = d.named.name; c && *c; ++c) out += static_cast<char>(*c);
    return out;
}

TEST(SpeedSignImages, SignBySpeedLookAndUnit) {
    const struct {
        std::int32_t unit;
        float speed;
        std::int32_t variant;
        const char* sign;
    } cases[] = {
        {0, 58.0f, 1, "re_warn_1_60.vgpb"},
        {0, 162.0f, 0, "re_warn_0_160.vgpb"},
        {0, 163.0f, 0, "(none)"},              // rounds to 165
        {2, 100.0f, 0, "re_warn_0_60.vgpb"},   // 62.14 -> 62 -> 60
        {1, 100.0f, 1, "re_warn_1_55.vgpb"},   // 53.996 -> 54 -> 55
        {2, 160.0f, 1, "re_warn_1_100.vgpb"},  // 99.42 -> 99 -> 100
        {2, 200.0f, 0, "(none)"},              // the limit is checked in km/h
        {0, 2.0f, 0, "(none)"},                // rounds to 0
        {0, 2.5f, 0, "re_warn_0_5.vgpb"},      // 3 rounds to 5
        {1, 6.0f, 0, "re_warn_0_5.vgpb"},      // 3.24 -> 3 -> 5
        {7, 58.0f, 0, "re_warn_0_60.vgpb"},    // an unknown unit shows km/h
        {0, 58.0f, 2, "re_warn_0_60.vgpb"},    // looks other than 1 are look 0
        {0, -40.0f, 1, "(none)"},
        {0, -3.0e38f, 1, "(none)"},
        {0, std::numeric_limits<float>::quiet_NaN(), 1, "(none)"},
        {0, std::numeric_limits<float>::infinity(), 1, "(none)"},
    };
    for (const auto& c : cases) {
        // Scoped to one pass, so the pointer is cleared again before the next case installs its
        // own unit.
        FixedUnit unit(c.unit);
        EXPECT_EQ(nameOf(SpeedSignImages::forSpeed(c.speed, c.variant)), c.sign)
            << "unit " << c.unit << " speed " << c.speed << " variant " << c.variant;
    }
}

// Every sign of both looks is reachable, and each is the registered image of its name.
TEST(SpeedSignImages, AllSixtyFourSignsAreTheRegisteredOnes) {
    // The loop below relies on unit 0, which applies without a source; with a conversion active, a
    // limit of 100 would no longer select the sign named 100.
    EXPECT_EQ(SpeedUnitSource::current(), nullptr);
    for (std::int32_t variant : {0, 1}) {
        for (std::int32_t limit = 5; limit <= 160; limit += 5) {
            const std::string name =
                "re_warn_" + std::to_string(variant) + "_" + std::to_string(limit) + ".vgpb";
            // Multiples of five this small are exact in float and round to themselves, so each
            // limit must return its own sign.
            const ImageSpec& sign = SpeedSignImages::forSpeed(static_cast<float>(limit), variant);
            EXPECT_EQ(nameOf(sign), name);
            const std::u16string wide(name.begin(), name.end());
            const std::int32_t slot =
                ImageSpec::findRegistered(wide.c_str(), static_cast<std::uint32_t>(wide.size()));
            // Must stop the test here, since a negative slot cast to unsigned below would index
            // far outside the registry.
            ASSERT_GE(slot, 0) << name;
            // Comparing addresses shows that the lookup table points at the registered object
            // itself; an equal copy would fail.
            EXPECT_EQ(ImageSpec::ms_registeredImages[static_cast<std::uint32_t>(slot)], &sign) << name;
            EXPECT_EQ(sign.kind, 1);
        }
    }
}

}  // namespace
}  // namespace graphics
