// The rastertexture_fuzz corpus, made by the map file writer: cube textures
// in both bitmap depths seen from several centres, anchors and frames, at
// every texture reduction, and the broken forms (an image wider than the
// cube layout, a header without an image, an image cut inside its rows).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/RasterTextureWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Settings bits of the fuzz prefix.
constexpr std::uint8_t kZoomedOut21 = 1;
constexpr std::uint8_t kZoomedOut20 = 2;
// Has the bits of both values above, so those two cannot be set together to mean anything but this
// flat view.
constexpr std::uint8_t kFlat = 3;
constexpr std::uint8_t kFrame565 = 4;
constexpr std::uint8_t kFramePalette = 8;

struct View {
    std::uint8_t settings = 0;
    std::int8_t latitude = 0;
    // In these steps a signed byte reaches 180 degrees at 120; a count of whole degrees would not
    // fit.
    std::int8_t longitude = 0;  // 1.5 degrees
    std::uint8_t rotation = 0;  // 1.5 degrees
    std::uint16_t radius = 20;
    std::int16_t x = 32;
    std::int16_t y = 24;
    std::uint8_t reduction = 0;
};

// The prefix takes 16 bytes: 11 for the view's fields in this order, then five zeros, with the map
// file behind it. The signed fields go out as their two's complement bits, so latitude -75 becomes
// 0xB5 and x -40 becomes 0xFFD8. A change to the order or to a width changes the bytes of the
// seeds, which then no longer match the committed ones.
Bytes input(const View& v, const Bytes& file) {
    w::ByteSink out;
    out.u8(v.settings);
    out.u8(static_cast<std::uint8_t>(v.latitude));
    out.u8(static_cast<std::uint8_t>(v.longitude));
    out.u8(v.rotation);
    out.u16(v.radius);
    out.u16(static_cast<std::uint16_t>(v.x));
    out.u16(static_cast<std::uint16_t>(v.y));
    out.u8(v.reduction);
    out.zeros(5);
    out.bytes(file);
    return out.data();
}

Bytes texture(std::int32_t face, w::BitmapDepth depth, bool cubeShaped = true) {
    return w::writeRasterTextureMap(w::rasterTextureHeader(),
                                    w::writeBitmap(w::cubeTexture(face, cubeShaped), depth));
}

testing::FuzzSeeds rasterTextureFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };

    // Both files carry the same picture, so paired seeds differ just in how the pixels are stored.
    const Bytes rgb = texture(4, w::BitmapDepth::Bits24);
    const Bytes indexed = texture(4, w::BitmapDepth::Palette8);
    add("front_24bit", input(View{}, rgb));
    add("front_palette", input(View{}, indexed));
    View turned;
    turned.latitude = 40;
    turned.longitude = 20;
    turned.rotation = 20;
    turned.radius = 30;
    add("turned_24bit", input(turned, rgb));
    add("turned_palette", input(turned, indexed));
    // Copies the turned view, so rotation 20 and radius 30 carry over; longitude 120 is 180
    // degrees.
    View south = turned;
    south.latitude = -75;
    south.longitude = 120;
    add("south_palette", input(south, indexed));
    View corner;
    corner.x = 2;
    corner.y = 45;
    corner.radius = 60;
    add("corner", input(corner, rgb));
    // Keeps radius 60, so the globe spans x from -100 to 20 although its anchor is left of the
    // frame.
    View off = corner;
    off.x = -40;
    off.y = 70;
    add("anchor_off_the_frame", input(off, rgb));
    View one;
    one.radius = 1;
    add("radius_one", input(one, indexed));
    View fine;
    fine.radius = 0;
    add("radius_zero", input(fine, rgb));
    View level21;
    level21.settings = kZoomedOut21;
    add("zoomed_out_level_21", input(level21, rgb));
    View level20;
    level20.settings = kZoomedOut20;
    add("zoomed_out_level_20", input(level20, rgb));
    View flat;
    flat.settings = kFlat;
    add("flat_view", input(flat, rgb));
    View frame565;
    frame565.settings = kFrame565;
    add("frame_565", input(frame565, rgb));
    View framePalette;
    framePalette.settings = kFramePalette;
    add("frame_palette", input(framePalette, indexed));
    // Faces of 8 pixels come down to 4 at reduction 1 and to 2 at reduction 2.
    for (std::uint8_t reduction : {1, 2}) {
        View reduced;
        reduced.reduction = reduction;
        add("reduced_" + std::to_string(reduction), input(reduced, texture(8, w::BitmapDepth::Bits24)));
    }

    add("broken_wide_image", input(View{}, texture(4, w::BitmapDepth::Bits24, false)));
    Bytes bare = w::writeRasterTextureMap(w::rasterTextureHeader(), {});
    add("broken_no_image", input(View{}, bare));
    Bytes cut = texture(8, w::BitmapDepth::Palette8);
    cut.resize(cut.size() - 100);
    w::MapHeader header = w::rasterTextureHeader();
    // The header is rewritten with the shorter length, so the size it states agrees with the file
    // and the damage lies in the picture's missing last 100 bytes.
    header.dataSize = static_cast<std::uint32_t>(cut.size());
    const Bytes head = w::writeMapHeader(header);
    // Overwrites the old header in place; the picture's bytes behind it stay where they are.
    std::copy(head.begin(), head.end(), cut.begin());
    add("broken_cut_rows", input(View{}, cut));
    return seeds;
}

TEST(RasterTexture, FuzzSeedCorpusIsTheWritersTextures) {
    testing::expectCommittedFuzzSeeds(__FILE__, "rastertexture_fuzz", rasterTextureFuzzSeeds());
}

}  // namespace
}  // namespace map
