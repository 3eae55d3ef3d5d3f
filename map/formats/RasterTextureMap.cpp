/*
 * Reads a map file's header when the map is opened and leaves the picture behind it alone until a
 * globe is drawn. The first draw that gets past the stage and view checks decodes the picture, at
 * a size picked from the memory available at that moment, and later draws reuse it. A picture of
 * the wrong shape is remembered as refused, while other failures are tried again at the next draw.
 * The background fill does not depend on the picture. The memory probe is one setting shared by
 * the maps of the program.
 */
#include "map/formats/RasterTextureMap.h"

#include <new>

#include "base/memory/Memory.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/display/Screen.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/view/MapViewportSeam.h"
#include "map/formats/GlobeTexture.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map {

namespace {

// Below these the texture is decoded at a quarter or half of its size.
constexpr std::size_t kQuarterBelow = 0x500000;
constexpr std::size_t kHalfBelow = 0x900000;

RasterTextureMap::MemoryReading systemMemory() {
    return RasterTextureMap::MemoryReading{os::Memory::availableBytes(), os::Memory::isLow()};
}

RasterTextureMap::MemoryProbe g_memoryProbe = &systemMemory;

// Streams opened for the texture are released however the load ends.
struct StreamCloser {
    // May be null, since deleting a null pointer does nothing; loadTexture tests the stream after
    // handing it over.
    os::InputStream* stream;
    ~StreamCloser() { delete stream; }
};

}  // namespace

// --- the texture map ---

RasterTextureMap::RasterTextureMap(MapFileLocation& location) : RasterTextureMapBase(location) {}

RasterTextureMap::~RasterTextureMap() = default;

bool RasterTextureMap::open(std::uint32_t) {
    os::InputStream* in = stream();
    if (in == nullptr) return false;
    in->seek(0, os::kSeekBegin);
    header_.read(*in);
    return header_.bytesRead() == MapFileHeader::kSize;
}

bool RasterTextureMap::load(std::uint32_t) { return true; }

void RasterTextureMap::getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
    year = header_.releaseYear();
    month = header_.releaseMonth();
    day = header_.releaseDay();
}

std::uint32_t RasterTextureMap::getStamp() { return header_.identity(); }

bool RasterTextureMap::hasModelContent() { return true; }

bool RasterTextureMap::drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) {
    if (!context.viewport().isGlobeView()) return false;
    if (graphics::Painter* painter = context.painter()) {
        // fillRect cuts the rectangle to the painter's clip.
        painter->fillRect(os::Rect(0, 0, painter->width(), painter->height()), colour);
    } else {
        context.fillSurface(colour);
    }
    return true;
}

std::int32_t RasterTextureMap::textureReduction(const MemoryReading& memory) {
    // The low flag outweighs the amount: 64 MB with low set still gives 2. The limits themselves
    // belong to the larger size, so exactly 0x500000 gives 1.
    if (memory.available < kQuarterBelow || memory.low) return 2;
    if (memory.available < kHalfBelow) return 1;
    return 0;
}

std::int32_t RasterTextureMap::textureReduction() const { return textureReduction(g_memoryProbe()); }

RasterTextureMap::MemoryProbe RasterTextureMap::setMemoryProbe(MemoryProbe probe) {
    const MemoryProbe previous = g_memoryProbe;
    // Null falls back to the system's figures, so g_memoryProbe can be called without a test.
    g_memoryProbe = probe != nullptr ? probe : &systemMemory;
    return previous;
}

bool RasterTextureMap::loadTexture() {
    if (texture_) return true;
    if (textureRefused_) return false;
    os::StreamSource* source = streamSource();
    if (source == nullptr) return false;
    StreamCloser image{source->openStream(kMapHeaderSize, 0)};
    if (image.stream == nullptr) return false;
    std::unique_ptr<graphics::Painter> painter(new (std::nothrow)
                                                   graphics::Painter(graphics::ScreenInfo::pixelFormat()));
    if (!painter) return false;
    // Counted before the result is known, so a refused picture counts too.
    ++textureLoads_;
    // Whether the reader liked the file shows in the painter, not its answer.
    graphics::BitmapFile::read(*image.stream, *painter, textureReduction(), true);
    // Leaves no mark, so the next draw tries again.
    if (!painter->isValid()) return false;
    // Tests the size after reduction, not the size stored in the file.
    if (!GlobeTextureShape::acceptable(painter->width(), painter->height())) {
        textureRefused_ = true;
        return false;
    }
    // Handed over after both checks, so texture_ never holds a picture that failed them.
    texture_ = std::move(painter);
    return true;
}

void RasterTextureMap::draw(MapRenderContextSeam& context, std::int32_t) {
    if (context.stage() != 2) return;
    const graphics::MapViewportSeam& view = context.viewport();
    if (!view.isGlobeView()) return;
    // The load follows the stage and view checks, so a flat view or another stage does not pay for
    // decoding.
    if (!loadTexture()) return;
    graphics::Painter* target = context.painter();
    if (target == nullptr) return;
    const graphics::GlobeViewValues& values = view.globeValues();
    // Finer than 2^15 map units a pixel the sphere has no size in the
    // projection's units: nothing to paint.
    if (values.globeFactor == 0) return;
    GlobeDrawParams params;
    params.view = &values;
    params.shape.width = texture_->width();
    params.shape.height = texture_->height();
    params.shape.faceExponent = GlobeTextureShape::faceExponentOf(params.shape.height);
    params.texture = texture_.get();
    params.target = target;
    // The radius is 2^30 times the view's scale, in pixels: a ratio of 1 to 21,474,836 gives 50. A
    // numerator of 2 would already take the product out of 32 signed bits, so it is left to
    // mulDiv.
    const std::int32_t radius = os::mulDiv(1 << 30, values.scaleNumerator, values.scaleDenominator);
    drawGlobeTexture(params, radius, view.screenAnchor());
}

Map* createRasterTextureMap(MapFileLocation& location) {
    return new (std::nothrow) RasterTextureMap(location);
}

}  // namespace map
