/*
 * Takes raster texture maps from file bytes to pixels. Maps are opened through the format
 * registry, setScene puts a globe view and a fresh black painter into the recording context,
 * drawFrame draws, and the pixels are then compared with fixed colours, earlier frames or golden
 * pictures. The fixture installs the map's factory and a memory probe that reads g_memory, and
 * puts the earlier ones back after the test. setScene has to run before a draw, because it makes
 * the painter that the context points to.
 */
#include "map/formats/RasterTextureMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/GlobeTexture.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/TestMap.h"
#include "mapwriter/RasterTextureWriter.h"

namespace map {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

// Differs from the opaque black that setScene paints, so a filled pixel can be told from an
// untouched one.
constexpr std::uint32_t kBackground = 0xFF402010u;

// The memory the next texture load sees.
RasterTextureMap::MemoryReading g_memory{64u << 20, false};
// Asked when a texture is loaded, so a test must set g_memory before a map's first draw; a later
// change has no effect on a loaded texture.
RasterTextureMap::MemoryReading testMemory() { return g_memory; }

// The face size is in pixels, and a cube-shaped picture is three faces wide and two high: 16 gives
// 48 by 32.
Bytes textureFile(std::int32_t face, w::BitmapDepth depth, bool cubeShaped = true) {
    return w::writeRasterTextureMap(w::rasterTextureHeader(),
                                    w::writeBitmap(w::cubeTexture(face, cubeShaped), depth));
}

// A globe view: the anchor, radius R and the centre in whole degrees.
struct GlobeScene {
    std::int32_t width = 160;
    std::int32_t height = 120;
    os::Point anchor{80, 60};
    std::int32_t radius = 50;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::int32_t rotation = 0;
    std::int32_t projection = graphics::kProjectionGlobe;
    std::int32_t level = 25;
};

// 90 degrees are 0x20000000, so one degree is 5,965,232 after rounding down. Dividing first keeps
// the product within 32 bits (170 degrees give 1,014,089,440), where multiplying first would
// overflow from 4 degrees on. The price is a small error: 90 degrees come out 32 units short.
std::int32_t degreesToAngle(std::int32_t degrees) { return degrees * (0x20000000 / 90); }

class RasterTextureMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry and the probe outlive a test, so the earlier values are kept for TearDown
        // to put back.
        previousFactory_ = MapFormatRegistry::factory(MapClass::RasterTextureMap);
        MapFormatRegistry::setFactory(MapClass::RasterTextureMap, &createRasterTextureMap);
        previousProbe_ = RasterTextureMap::setMemoryProbe(&testMemory);
        // One test lowers this figure, so it is set back to 64 MB, which means no reduction,
        // before each test.
        g_memory = {64u << 20, false};
    }
    void TearDown() override {
        MapFormatRegistry::setFactory(MapClass::RasterTextureMap, previousFactory_);
        RasterTextureMap::setMemoryProbe(previousProbe_);
    }

    // Through the registry, as the atlas opens it; null when no entry takes it.
    std::unique_ptr<RasterTextureMap> open(const Bytes& file) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\earth.ytx");
        try {
            Map* map = MapFormatRegistry::instance().createMap(new testing::MemorySource(file), location,
                                                               0xFFDF, 0xFFFF, nullptr);
            // A map of another class fails the cast; it is deleted here, as the null pointer that
            // is returned could no longer free it.
            auto* texture = dynamic_cast<RasterTextureMap*>(map);
            if (map != nullptr && texture == nullptr) delete map;
            return std::unique_ptr<RasterTextureMap>(texture);
        } catch (const UnknownMapFormatException&) {
            return nullptr;
        }
    }

    void setScene(const GlobeScene& s) {
        context_.view.anchor = s.anchor;
        context_.view.screenSize = os::Point{s.width, s.height};
        context_.view.projection = s.projection;
        context_.view.level = s.level;
        graphics::GlobeViewValues& g = context_.view.globe;
        // The inverse of the map's own radius calculation: radius 50 gives a ratio of 1 to
        // 21,474,836, and 2^30 divided by that is 50 again.
        g.setScaleRatio(1, (1 << 30) / s.radius, false);
        g.setRotation(s.rotation);
        os::fixedSinCos(degreesToAngle(s.latitude), g.centerLatitudeSin, g.centerLatitudeCos);
        os::fixedSinCos(-degreesToAngle(s.longitude), g.centerLongitudeSin, g.centerLongitudeCos);
        // The new painter replaces and frees the one before, so the context must be pointed at it
        // again below.
        target_ = std::make_unique<graphics::Painter>(graphics::Argb32, s.width, s.height);
        target_->fillRect(os::Rect(0, 0, s.width, s.height), 0xFF000000u);
        context_.target = target_.get();
    }

    // A frame as the atlas draws the texture map: the background, then the
    // stages.
    void drawFrame(Map& map) {
        // Comes first, because it fills the whole clip and would paint over a globe drawn before
        // it.
        map.drawCoverage(context_, kBackground);
        map.drawPasses(context_, 0);
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const { return *target_->target->pixel32(x, y); }

    std::vector<std::uint32_t> pixels() const {
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < target_->height(); ++y) {
            for (std::int32_t x = 0; x < target_->width(); ++x) out.push_back(at(x, y));
        }
        return out;
    }

    void expectGolden(const std::string& name) {
        // Saved before the comparison, so the picture is there to look at when the comparison
        // fails.
        graphics::testing::saveForLooking(*target_, name);
        EXPECT_EQ(graphics::testing::compareWithGolden(*target_, __FILE__, name), "");
    }

    testing::RecordingRenderContext context_;
    std::unique_ptr<graphics::Painter> target_;

private:
    MapFactory previousFactory_ = nullptr;
    RasterTextureMap::MemoryProbe previousProbe_ = nullptr;
};

// --- the file ---

TEST_F(RasterTextureMapTest, HeaderCasesOfDetectionAndOpening) {
    const struct {
        const char* name;
        std::function<void(w::MapHeader&)> change;
        std::size_t size;
        bool accepted;
    } cases[] = {
        {"header alone", [](w::MapHeader&) {}, 208, true},
        {"207 bytes", [](w::MapHeader&) {}, 207, false},
        {"version 0", [](w::MapHeader& h) { h.version = 0; }, 208, false},
        {"version 2", [](w::MapHeader& h) { h.version = 2; }, 208, false},
        {"data size equals the file", [](w::MapHeader& h) { h.dataSize = 300; }, 300, true},
        {"data size beyond the file", [](w::MapHeader& h) { h.dataSize = 301; }, 300, false},
        {"signed bounds -5 .. 3", [](w::MapHeader& h) { h.minY = -5, h.maxY = 3; }, 208, true},
        {"signed bounds 3 .. -5", [](w::MapHeader& h) { h.minY = 3, h.maxY = -5; }, 208, false},
        {"word 92 set", [](w::MapHeader& h) { h.dataOffset = 1; }, 208, false},
    };
    for (const auto& c : cases) {
        w::MapHeader header = w::rasterTextureHeader();
        header.dataSize = 208;
        header.stamp = 0x8BADF00D;
        header.year = 2013;
        header.month = 7;
        header.day = 30;
        // Applied to a header that is otherwise accepted, so a refusal comes from the case's own
        // change or size.
        c.change(header);
        Bytes file = w::writeMapHeader(header);
        // Runs after the header is written: 207 cuts off its last byte, and 300 adds 92 zero bytes
        // behind it.
        file.resize(c.size, 0);
        const std::unique_ptr<RasterTextureMap> map = open(file);
        ASSERT_EQ(map != nullptr, c.accepted) << c.name;
        if (!map) continue;
        std::uint16_t year = 0;
        std::uint8_t month = 0;
        std::uint8_t day = 0;
        map->getDate(year, month, day);
        EXPECT_EQ(year, 2013) << c.name;
        EXPECT_EQ(month, 7) << c.name;
        EXPECT_EQ(day, 30) << c.name;
        EXPECT_EQ(map->getStamp(), 0x8BADF00Du) << c.name;
        // The header's bounds are not the map's.
        EXPECT_TRUE(map->bounds().isNull()) << c.name;
        EXPECT_TRUE(map->load(0xFFFF));
        EXPECT_TRUE(map->hasModelContent());
    }
}

TEST_F(RasterTextureMapTest, RoutingQuestionsFindNoRoadNetwork) {
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(4, w::BitmapDepth::Bits24));
    ASSERT_NE(map, nullptr);
    os::Point point{5, 5};
    map->getElementPoint(3, point);
    EXPECT_EQ(point, (os::Point{0, 0}));
    std::int32_t next = 7;
    EXPECT_EQ(map->nextGraphElement(1, next), -1);
    EXPECT_EQ(map->getGraphLevel(), 31);
    std::uint8_t a = 9;
    std::uint8_t b = 9;
    EXPECT_EQ(map->getEdgePair(1, 2, a, b, 0), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(map->hasRoutingGraph());
}

// --- coverage and the conditions of a draw ---

TEST_F(RasterTextureMapTest, CoverageFillsTheClipOnlyInGlobeViews) {
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(4, w::BitmapDepth::Bits24));
    ASSERT_NE(map, nullptr);
    const struct {
        std::int32_t projection;
        std::int32_t level;
        bool fills;
    } cases[] = {
        {0, 25, false},
        {graphics::kProjectionMercator, 25, false},
        {graphics::kProjectionGlobe, 5, true},
        {graphics::kProjectionGlobeZoomedOut, 20, false},
        {graphics::kProjectionGlobeZoomedOut, 21, true},
    };
    for (const auto& c : cases) {
        GlobeScene scene;
        scene.projection = c.projection;
        scene.level = c.level;
        setScene(scene);
        // The clip's right and bottom edges are outside it: the pixel at 29, 39 is the last one
        // filled, while 30, 39 stays black, as does 9, 20 on the left.
        target_->setClip(os::Rect(10, 20, 30, 40));
        EXPECT_EQ(map->drawCoverage(context_, kBackground), c.fills) << c.projection << " " << c.level;
        EXPECT_EQ(at(10, 20), c.fills ? kBackground : 0xFF000000u);
        EXPECT_EQ(at(29, 39), c.fills ? kBackground : 0xFF000000u);
        EXPECT_EQ(at(9, 20), 0xFF000000u);
        EXPECT_EQ(at(30, 39), 0xFF000000u);
    }
}

TEST_F(RasterTextureMapTest, DrawsOnlyInStageTwoOfAGlobeViewAndLoadsTheTextureOnce) {
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(16, w::BitmapDepth::Bits24));
    ASSERT_NE(map, nullptr);
    const std::vector<std::uint32_t> black(160 * 120, 0xFF000000u);
    GlobeScene flat;
    flat.projection = graphics::kProjectionGlobeZoomedOut;
    flat.level = 20;
    setScene(flat);
    map->drawPasses(context_, 0);
    EXPECT_EQ(pixels(), black);
    setScene(GlobeScene{});
    for (std::int32_t stage : {1, 0}) {
        context_.currentStage = stage;
        map->draw(context_, 0);
    }
    EXPECT_EQ(pixels(), black);
    // Shows that the stage and view checks come before the load, not merely before the painting.
    EXPECT_EQ(map->textureLoads(), 0u);
    EXPECT_EQ(map->texture(), nullptr);

    drawFrame(*map);
    drawFrame(*map);
    EXPECT_EQ(map->textureLoads(), 1u);
    ASSERT_NE(map->texture(), nullptr);
    EXPECT_EQ(map->texture()->width(), 48);
    EXPECT_NE(at(80, 60), 0xFF000000u);

    // Finer than 2^15 map units a pixel: k = 0, nothing painted.
    setScene(GlobeScene{});
    // 0x7FFF is 32,767, one below 2^15. The texture is already loaded by now, so the frame stays
    // black because of the scale alone.
    context_.view.globe.setScaleRatio(1, 0x7FFF, false);
    ASSERT_EQ(context_.view.globe.globeFactor, 0);
    map->drawPasses(context_, 0);
    EXPECT_EQ(pixels(), black);
}

TEST_F(RasterTextureMapTest, ImagesWithoutTheCubeLayoutAreRefusedOnceAndMissingOnesRetried) {
    const std::unique_ptr<RasterTextureMap> wide = open(textureFile(8, w::BitmapDepth::Bits24, false));
    ASSERT_NE(wide, nullptr);
    setScene(GlobeScene{});
    wide->drawPasses(context_, 0);
    wide->drawPasses(context_, 0);
    EXPECT_EQ(wide->textureLoads(), 1u);
    EXPECT_EQ(wide->texture(), nullptr);
    EXPECT_EQ(pixels(), std::vector<std::uint32_t>(160 * 120, 0xFF000000u));

    // No image behind the header: nothing drawn, and asked again next time.
    Bytes headerOnly = textureFile(8, w::BitmapDepth::Bits24);
    headerOnly.resize(208);
    // Bytes 8 to 11 hold the header's data size, low byte first. They are set to the new length of
    // 208, since a size beyond the end of the file would have the registry refuse the map before a
    // draw.
    headerOnly[8] = 208;
    headerOnly[9] = 0;
    headerOnly[10] = 0;
    headerOnly[11] = 0;
    const std::unique_ptr<RasterTextureMap> bare = open(headerOnly);
    ASSERT_NE(bare, nullptr);
    bare->drawPasses(context_, 0);
    EXPECT_EQ(bare->texture(), nullptr);
    EXPECT_EQ(pixels(), std::vector<std::uint32_t>(160 * 120, 0xFF000000u));
}

// --- resolution by memory ---

TEST_F(RasterTextureMapTest, ReductionFollowsTheAvailableMemory) {
    // The amounts sit on both sides of the limits: 0x4FFFFF and 0x500000, 0x8FFFFF and 0x900000.
    // With low set the amount no longer matters.
    const struct {
        std::size_t available;
        bool low;
        std::int32_t reduction;
    } cases[] = {
        {0, false, 2},        {0x4FFFFF, false, 2}, {0x500000, false, 1}, {0x8FFFFF, false, 1},
        {0x900000, false, 0}, {0x900000, true, 2},  {64u << 20, true, 2}, {64u << 20, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RasterTextureMap::textureReduction({c.available, c.low}), c.reduction)
            << std::hex << c.available << " low " << c.low;
    }
}

TEST_F(RasterTextureMapTest, ReducedTexturesKeepTheLayoutAtTheSmallerFaceSize) {
    const struct {
        std::size_t available;
        std::int32_t width;
    } cases[] = {{0x900000, 192}, {0x8FFFFF, 96}, {0x4FFFFF, 48}};
    for (const auto& c : cases) {
        // Set before the draw that loads the texture, and with a new map for each case, since a
        // loaded texture is not decoded again at another size.
        g_memory = {c.available, false};
        const std::unique_ptr<RasterTextureMap> map = open(textureFile(64, w::BitmapDepth::Bits24));
        ASSERT_NE(map, nullptr);
        setScene(GlobeScene{});
        drawFrame(*map);
        const graphics::Painter* texture = map->texture();
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->width(), c.width);
        ASSERT_EQ(texture->height(), c.width * 2 / 3);
        // The centre pixel shows the middle of the front face: u = W/2,
        // v = H/2 + h - 1.
        const std::int32_t h = c.width / 6;
        // At width 48 the picture is 32 high and half a face is 8, so the texture pixel compared
        // is at x = 24, y = 16 + 8 - 1 = 23.
        EXPECT_EQ(at(80, 60), *texture->target->pixel32(c.width / 2, c.width / 3 + h - 1)) << c.width;
        if (c.width == 48) expectGolden("globe_reduced");
    }
}

// --- pictures ---

TEST_F(RasterTextureMapTest, GlobeSeenFromTheFront) {
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(32, w::BitmapDepth::Bits24));
    ASSERT_NE(map, nullptr);
    setScene(GlobeScene{});
    drawFrame(*map);
    // This corner lies 100 pixels from the anchor at 80, 60, well outside radius 50, so the
    // background must show there.
    EXPECT_EQ(at(0, 0), kBackground);
    expectGolden("globe_front");
}

TEST_F(RasterTextureMapTest, TurnedGlobeIsTheSameFromBothBitmapDepths) {
    GlobeScene scene;
    scene.latitude = 40;
    scene.longitude = 30;
    scene.rotation = 30;
    scene.width = 200;
    scene.height = 150;
    scene.anchor = os::Point{100, 75};
    scene.radius = 70;
    std::vector<std::uint32_t> first;
    for (w::BitmapDepth depth : {w::BitmapDepth::Bits24, w::BitmapDepth::Palette8}) {
        const std::unique_ptr<RasterTextureMap> map = open(textureFile(32, depth));
        ASSERT_NE(map, nullptr);
        setScene(scene);
        drawFrame(*map);
        ASSERT_NE(map->texture(), nullptr);
        // The palette stays with the loaded texture, so the two depths reach a colour in different
        // ways and the pixels still have to agree.
        EXPECT_EQ(map->texture()->target->palette != nullptr, depth == w::BitmapDepth::Palette8);
        // True in the first round alone, since a frame has 30,000 pixels. The golden picture
        // checks that round, and the second round is checked against it.
        if (first.empty()) {
            first = pixels();
            expectGolden("globe_turned");
        } else {
            EXPECT_EQ(pixels(), first);
        }
    }
}

TEST_F(RasterTextureMapTest, GlobeAtACornerOfTheScreen) {
    GlobeScene scene;
    scene.width = 120;
    scene.height = 90;
    // With radius 70 the globe reaches from x -60 to 80 and from y 10 to 150, so the left and
    // lower edges of the 120 by 90 frame cut it.
    scene.anchor = os::Point{10, 80};
    scene.radius = 70;
    scene.latitude = -60;
    scene.longitude = 170;
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(32, w::BitmapDepth::Palette8));
    ASSERT_NE(map, nullptr);
    setScene(scene);
    drawFrame(*map);
    expectGolden("globe_corner");
}

TEST_F(RasterTextureMapTest, AWarmGlobeFrameAllocatesNothing) {
    const std::unique_ptr<RasterTextureMap> map = open(textureFile(32, w::BitmapDepth::Bits24));
    ASSERT_NE(map, nullptr);
    GlobeScene scene;
    scene.latitude = 20;
    scene.rotation = 10;
    setScene(scene);
    {
        // The counter sees the cold frame load the texture.
        os::testing::RefusingHeap counting;
        drawFrame(*map);
        EXPECT_GT(counting.requests(), 0u);
    }
    const std::vector<std::uint32_t> cold = pixels();
    // Blackens the painter, so that a warm frame which painted nothing could not pass the
    // comparison at the end.
    target_->fillRect(os::Rect(0, 0, 160, 120), 0xFF000000u);
    {
        os::testing::RefusingHeap heap;
        // A request would now fail as well as be counted.
        heap.refuseAll(true);
        drawFrame(*map);
        EXPECT_EQ(heap.requests(), 0u);
    }
    // Stands outside the block, because pixels() builds a vector and would itself ask for memory.
    EXPECT_EQ(pixels(), cold);
}

}  // namespace
}  // namespace map
