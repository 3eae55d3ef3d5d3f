// Raster texture maps come from map files: whatever the file holds, opening
// it through the registry and painting the globe from it must end in a
// picture, the map format error or an IO error, never a crash, a read
// outside the texture or the frame, or an endless pass.
//
// Input: a 16-byte prefix, then a whole map file.
//   byte 0    bits 0-1 the projection (0 globe, 1 zoomed-out globe at level
//             21, 2 zoomed-out globe at level 20, 3 flat), bit 2 the frame
//             is 16-bit (RGB565), bit 3 the frame has a palette
//   byte 1    the centre latitude, signed, in degrees
//   byte 2    the centre longitude, signed, in 1.5 degrees
//   byte 3    the rotation in 1.5 degrees
//   bytes 4-5 the globe radius in pixels (low 9 bits)
//   bytes 6-7, 8-9 the anchor, signed
//   byte 10   the texture reduction the memory asks for (0 to 2)
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/geometry/FixedTrig.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/RasterTextureMap.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/PlainRenderContext.h"

namespace {

using namespace map;

constexpr std::size_t kPrefix = 16;
constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;

std::int32_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

class Frame : public MapRenderContextSeam {
public:
    explicit Frame(graphics::Painter& painter) : painter_(painter) {}
    std::int32_t stage() const override { return stage_; }
    void setStage(std::int32_t stage) override { stage_ = stage; }
    void drawQueuedObjects() override {}
    bool dualClip() const override { return false; }
    void setDualClip(bool) override {}
    const graphics::MapViewportSeam& viewport() const override { return view; }
    std::uint32_t backgroundColour() const override { return 0xFF000000u; }
    void fillSurface(std::uint32_t) override {}
    void fillPolygon(const os::Point*, std::uint32_t, std::uint32_t) override {}
    graphics::Painter* painter() override { return &painter_; }
    bool isRectVisible(const os::Rect&) const override { return true; }

    testing::PlainViewport view;

private:
    graphics::Painter& painter_;
    std::int32_t stage_ = 2;
};

RasterTextureMap::MemoryReading g_memory;
RasterTextureMap::MemoryReading fuzzMemory() { return g_memory; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) return 0;
    MapFormatRegistry::setFactory(MapClass::RasterTextureMap, &createRasterTextureMap);
    RasterTextureMap::setMemoryProbe(&fuzzMemory);
    static constexpr std::size_t kMemory[] = {64u << 20, 0x8FFFFF, 0x4FFFFF};
    g_memory = RasterTextureMap::MemoryReading{kMemory[data[10] % 3], false};

    const std::uint8_t settings = data[0];
    graphics::Painter painter((settings & 4) != 0 ? graphics::Rgb565 : graphics::Argb32, kWidth, kHeight);
    if (settings & 8) {
        std::uint32_t palette[256] = {};
        painter.target->setPalette(palette);
    }
    Frame frame(painter);
    testing::PlainViewport& view = frame.view;
    static constexpr std::int32_t kProjections[][2] = {{graphics::kProjectionGlobe, 0},
                                                       {graphics::kProjectionGlobeZoomedOut, 21},
                                                       {graphics::kProjectionGlobeZoomedOut, 20},
                                                       {0, 25}};
    view.projection = kProjections[settings & 3][0];
    view.level = kProjections[settings & 3][1];
    const std::int32_t radius = (data[4] | data[5] << 8) & 0x1FF;
    view.globe.setScaleRatio(1, radius > 0 ? (1 << 30) / radius : 0x7FFFFFFF, false);
    view.globe.setRotation(data[3] * 3 / 2);
    const std::int32_t degree = 0x20000000 / 90;
    os::fixedSinCos(static_cast<std::int8_t>(data[1]) * degree, view.globe.centerLatitudeSin,
                    view.globe.centerLatitudeCos);
    os::fixedSinCos(-(static_cast<std::int8_t>(data[2]) * 3 / 2) * degree, view.globe.centerLongitudeSin,
                    view.globe.centerLongitudeCos);
    view.anchor = os::Point{s16(data + 6), s16(data + 8)};

    MapFileLocation location;
    location.path = os::String(u"\\fuzz.ytx");
    try {
        std::unique_ptr<Map> map(MapFormatRegistry::instance().createMap(
            new testing::BorrowedSource(data + kPrefix, size - kPrefix), location, 0xFFDF, 0xFFFF, nullptr));
        if (map) {
            map->drawCoverage(frame, 0xFF204080u);
            map->drawPasses(frame, 0);
            // A second frame draws from the texture already loaded.
            map->drawPasses(frame, 0);
        }
    } catch (const os::IOException&) {
    } catch (const MapFormatException&) {
    }
    return 0;
}
