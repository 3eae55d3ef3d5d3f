// The earth texture opened by the map library as a texture map and painted
// as a globe: the graticule stands where the view puts the lines of latitude
// and longitude, and the globe shows both sea and land.
#include "tools/demoatlas/EarthTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <set>

#include "base/geometry/FixedTrig.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RasterTextureMap.h"
#include "map/testing/TestMap.h"

namespace map::demo {
namespace {

// Opaque black, which none of the texture's colours equals, so space and globe can be told apart.
constexpr std::uint32_t kSpace = 0xFF000000u;
constexpr std::int32_t kSize = 400;
// Leaves 20 pixels of space between the disc and each edge of the 400-pixel frame.
constexpr std::int32_t kRadius = 180;
constexpr std::int32_t kMiddle = kSize / 2;

// A fixed reading, so the outcome doesn't hang on the memory of the machine running the test.
map::RasterTextureMap::MemoryReading plentyOfMemory() { return {256u << 20, false}; }

// A texture colour (0xRRGGBB) as the painter holds it.
std::uint32_t painted(std::uint32_t rgb) {
    // The mask drops the alpha bits, as at() does, so the two can be compared directly.
    return graphics::color::make(rgb >> 16, rgb >> 8, rgb) & 0xFFFFFF;
}

// A quarter turn is 0x20000000. Dividing first gives 5965232 units a degree and keeps the product
// within 32 bits; 20 * 0x20000000 would overflow. The truncation costs 32 units at 90 degrees.
std::int32_t degreesToAngle(std::int32_t degrees) { return degrees * (0x20000000 / 90); }

// The format factory and the memory probe are set through static functions and outlive a test, so
// SetUp() keeps the previous ones and TearDown() puts them back.
class EarthTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousFactory_ = map::MapFormatRegistry::factory(map::MapClass::RasterTextureMap);
        map::MapFormatRegistry::setFactory(map::MapClass::RasterTextureMap, &map::createRasterTextureMap);
        previousProbe_ = map::RasterTextureMap::setMemoryProbe(&plentyOfMemory);
    }
    void TearDown() override {
        map::MapFormatRegistry::setFactory(map::MapClass::RasterTextureMap, previousFactory_);
        map::RasterTextureMap::setMemoryProbe(previousProbe_);
    }

    // The file through the registry, as the atlas opens it.
    static std::unique_ptr<map::RasterTextureMap> open(const std::vector<std::uint8_t>& file) {
        map::MapFileLocation location;
        location.path = os::String(u"\\maps\\earth.ytx");
        map::Map* opened = map::MapFormatRegistry::instance().createMap(new map::testing::MemorySource(file),
                                                                        location, 0xFFDF, 0xFFFF, nullptr);
        auto* texture = dynamic_cast<map::RasterTextureMap*>(opened);
        // The cast also gives null for a map of another class, which would leak unless deleted
        // here. Either way the caller gets null.
        if (opened && !texture) delete opened;
        return std::unique_ptr<map::RasterTextureMap>(texture);
    }

    // One frame of the globe view centred on (latitude, longitude).
    void paint(map::RasterTextureMap& texture, std::int32_t latitude, std::int32_t longitude) {
        context_.view.anchor = os::Point{kMiddle, kMiddle};
        context_.view.screenSize = os::Point{kSize, kSize};
        context_.view.projection = graphics::kProjectionGlobe;
        context_.view.level = 25;
        graphics::GlobeViewValues& g = context_.view.globe;
        // The scale is derived from kRadius, the same constant that the expected line positions
        // are computed from, so the two change together.
        g.setScaleRatio(1, (1 << 30) / kRadius, false);
        g.setRotation(0);
        os::fixedSinCos(degreesToAngle(latitude), g.centerLatitudeSin, g.centerLatitudeCos);
        // The longitude goes in negated: for 20 E the sine and cosine are those of -20 degrees.
        os::fixedSinCos(-degreesToAngle(longitude), g.centerLongitudeSin, g.centerLongitudeCos);
        target_ = std::make_unique<graphics::Painter>(graphics::Argb32, kSize, kSize);
        // Gives the area around the globe the colour that the test expects outside the disc.
        target_->fillRect(os::Rect(0, 0, kSize, kSize), kSpace);
        context_.target = target_.get();
        texture.drawCoverage(context_, kSpace);
        texture.drawPasses(context_, 0);
    }

    // Reads the frame last painted, so paint() must have run: target_ is null before. Coordinates
    // aren't checked and must lie in 0 to kSize - 1.
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return *target_->target->pixel32(x, y) & 0xFFFFFF;
    }

    // Whether a graticule pixel lies within 2 pixels of (x, y).
    bool lineNear(std::int32_t x, std::int32_t y) const {
        // The slack takes up rounding in the expected position and in the painting. A line one
        // degree wide covers about 3 pixels near the middle of the disc.
        for (std::int32_t dy = -2; dy <= 2; ++dy)
            for (std::int32_t dx = -2; dx <= 2; ++dx)
                if (at(x + dx, y + dy) == painted(kGraticule)) return true;
        return false;
    }

    map::testing::RecordingRenderContext context_;
    // Owned by the fixture because context_.target keeps a raw pointer to it and at() reads it
    // after paint() returns.
    std::unique_ptr<graphics::Painter> target_;

private:
    map::MapFactory previousFactory_ = nullptr;
    map::RasterTextureMap::MemoryProbe previousProbe_ = nullptr;
};

TEST_F(EarthTextureTest, TheTexturePaintsAGlobeWithItsGraticuleWhereTheViewPutsIt) {
    // The sea and land shares checked at the end hold for the continents of this seed; another
    // seed grows others.
    const std::unique_ptr<map::RasterTextureMap> texture = open(writeEarthTexture(1));
    ASSERT_NE(texture, nullptr);
    // Centred on 10 N 20 E: the parallels 30 N and 0 and the meridians 0
    // and 30 E lie where the sphere's projection puts them.
    paint(*texture, 10, 20);
    graphics::testing::saveForLooking(*target_, "demo_globe");
    ASSERT_NE(texture->texture(), nullptr);
    EXPECT_EQ(texture->texture()->width(), kEarthTextureWidth);
    EXPECT_EQ(texture->texture()->height(), kEarthTextureHeight);

    const double radians = std::numbers::pi / 180;
    // Seen from far away, a parallel d degrees from the centre's latitude crosses the middle
    // column at radius * sin(d). For 20 degrees that is 62 pixels, so 30 N is expected at y = 138;
    // for 10 degrees it is 31, which puts the equator at y = 231.
    const auto offset = [&](double degrees) {
        return static_cast<std::int32_t>(std::lround(kRadius * std::sin(degrees * radians)));
    };
    // The centre, 10 N 20 E, is 10 degrees from the nearest lines. The other negative checks also
    // sit about midway between lines, so a graticule painted everywhere would fail.
    EXPECT_FALSE(lineNear(kMiddle, kMiddle));
    EXPECT_TRUE(lineNear(kMiddle, kMiddle - offset(20)));  // 30 N
    EXPECT_TRUE(lineNear(kMiddle, kMiddle + offset(10)));  // the equator
    EXPECT_FALSE(lineNear(kMiddle, kMiddle - offset(10)));
    EXPECT_FALSE(lineNear(kMiddle, kMiddle + offset(20)));
    // The cosine of the centre's latitude narrows the spacing of the meridians: 20 degrees give 61
    // pixels and 10 give 31. The middle row strays slightly from 10 N, to about 9.4 N at 20
    // degrees, which moves a meridian by well under a pixel.
    const auto across = [&](double degrees) {
        return static_cast<std::int32_t>(
            std::lround(kRadius * std::cos(10 * radians) * std::sin(degrees * radians)));
    };
    EXPECT_TRUE(lineNear(kMiddle - across(20), kMiddle));  // 0
    EXPECT_TRUE(lineNear(kMiddle + across(10), kMiddle));  // 30 E
    EXPECT_FALSE(lineNear(kMiddle + across(20), kMiddle));

    // Inside the disc only the texture's colours, sea and land both well
    // represented; outside it space.
    const std::set<std::uint32_t> colours{painted(kDeepSea),  painted(kShallowSea), painted(kLowland),
                                          painted(kHighland), painted(kIce),        painted(kGraticule)};
    std::uint32_t sea = 0, land = 0, inside = 0;
    for (std::int32_t y = 0; y < kSize; ++y) {
        for (std::int32_t x = 0; x < kSize; ++x) {
            const std::int32_t dx = x - kMiddle, dy = y - kMiddle;
            const std::int32_t d2 = dx * dx + dy * dy;
            // Squared distances avoid a root. The ring from 178 to 182 pixels is left unchecked,
            // since rounding decides whether a pixel on the rim shows globe or space.
            if (d2 > (kRadius + 2) * (kRadius + 2)) {
                EXPECT_EQ(at(x, y), kSpace & 0xFFFFFF) << x << "," << y;
            } else if (d2 < (kRadius - 2) * (kRadius - 2)) {
                ++inside;
                const std::uint32_t c = at(x, y);
                EXPECT_TRUE(colours.count(c)) << x << "," << y << " " << std::hex << c;
                sea += c == painted(kDeepSea) || c == painted(kShallowSea);
                land += c == painted(kLowland) || c == painted(kHighland);
            }
        }
    }
    // Ice and graticule pixels count towards inside but towards neither sum, so the two shares
    // needn't add up to the whole disc.
    EXPECT_GT(sea, inside / 5);
    EXPECT_GT(land, inside / 10);
}

}  // namespace
}  // namespace map::demo
