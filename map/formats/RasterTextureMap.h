// The raster texture map (".ytx"): a map file that carries one picture, the
// cube-map texture of the whole earth, behind its 208-byte header.  It has
// no objects, names, road graph or search index; in a globe view it fills
// the screen's background and paints the textured globe (GlobeTexture.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapWithoutRoadGraph.h"

namespace graphics {
class Painter;
}

namespace map {

// A map without a road network (its answers come from the base); open,
// load, draw, hasModelContent and drawCoverage stay with the class below.
class RasterTextureMapBase : public MapWithoutRoadGraph {
public:
    using MapWithoutRoadGraph::MapWithoutRoadGraph;
};

class RasterTextureMap : public RasterTextureMapBase {
public:
    // What the texture's resolution is chosen from.
    struct MemoryReading {
        std::size_t available = 0;
        bool low = false;
    };
    using MemoryProbe = MemoryReading (*)();

    explicit RasterTextureMap(MapFileLocation& location);
    ~RasterTextureMap() override;

    // Reads the 208 header bytes from the start of the file; true when all
    // came.  The flags are not used.
    bool open(std::uint32_t loadFlags) override;
    // Nothing is loaded ahead of drawing.
    bool load(std::uint32_t loadFlags) override;
    // In stage 2 of a globe view: loads the texture on first need, then
    // paints the globe onto the context's painter.
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    void getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override;
    std::uint32_t getStamp() override;
    bool hasModelContent() override;
    // In a globe view fills the painter's clip with the colour and answers
    // true; otherwise draws nothing and answers false.
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;

    // The loaded texture; null before the first draw that loaded it.
    const graphics::Painter* texture() const { return texture_.get(); }
    // How many times the image was decoded.
    std::uint32_t textureLoads() const { return textureLoads_; }

    // The reduction exponent of the texture: 2 below 5 MB of available
    // memory or when memory is low, 1 below 9 MB, else 0.
    static std::int32_t textureReduction(const MemoryReading& memory);
    std::int32_t textureReduction() const;
    // Replaces what the available memory is read from (null: the memory
    // layer's own figures); returns the probe it replaced.
    static MemoryProbe setMemoryProbe(MemoryProbe probe);

private:
    // Decodes the image behind the header into a painter in the screen's
    // pixel format; false when there is none to draw.
    bool loadTexture();

    std::unique_ptr<graphics::Painter> texture_;
    MapFileHeader header_;
    // The image was read and does not have the cube layout; its bytes will
    // not change, so it is not decoded again for every frame.
    bool textureRefused_ = false;
    std::uint32_t textureLoads_ = 0;
};

// The registry's factory of raster texture maps; the program's map class
// registration installs it.
Map* createRasterTextureMap(MapFileLocation& location);

}  // namespace map
