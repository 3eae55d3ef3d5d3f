// The road events' pictures as the vector renderer draws them: a map icon
// for every type 0 to 25 and for no other name, one look per type the user
// reports and the other warnings' look for the types above them, and the
// dialog's four type icons, white glyphs that differ from each other.  A
// sheet of them is saved as road_event_pictures.png for looking.
#include "tools/skinmaker/RoadEventArt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LookPng.h"

namespace skin::maker {
namespace {

const IconFont& eventIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

constexpr int kSide = 48;

std::unique_ptr<graphics::Bitmap> renderEventSvg(const std::string& svg) {
    graphics::VectorImage image;
    os::CMemoryInputStream stream(svg.data(), static_cast<std::uint32_t>(svg.size()));
    graphics::VectorImage::parseSvg(image, stream);
    return std::unique_ptr<graphics::Bitmap>(
        graphics::VectorImage::render(image, kSide, kSide, 0, 0.0f, 0.0f));
}

std::uint32_t pixelOf(const graphics::Bitmap& bmp, int x, int y) { return *bmp.target->pixel32(x, y); }

// Opaque and of one colour, within the renderer's rounding.
bool sameColour(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 4 || d < -4) return false;
    }
    return true;
}

int differing(const graphics::Bitmap& a, const graphics::Bitmap& b) {
    int n = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) n += pixelOf(a, x, y) != pixelOf(b, x, y);
    return n;
}

std::unique_ptr<graphics::Bitmap> mapIcon(int type) {
    const std::string svg = roadEventVectorSvg(eventIcons(), "event_" + std::to_string(type) + ".vgpb");
    EXPECT_FALSE(svg.empty()) << type;
    return svg.empty() ? nullptr : renderEventSvg(svg);
}

TEST(RoadEventArt, EveryTypeFromNoneTo25GetsAMapIconAndOtherNamesNone) {
    for (int type = 0; type <= kRoadEventLastType; ++type) {
        SCOPED_TRACE(type);
        const std::unique_ptr<graphics::Bitmap> icon = mapIcon(type);
        ASSERT_NE(icon, nullptr);
        // An opaque disc: its middle and a point inside its rim are drawn,
        // the corners are clear.
        EXPECT_EQ(pixelOf(*icon, kSide / 2, 3) >> 24, 0xFFu);
        EXPECT_EQ(pixelOf(*icon, 0, 0) >> 24, 0u);
    }
    for (const char* name : {"event_26.vgpb", "event_.vgpb", "event_07.vgpb", "event_1.png", "events_1.vgpb",
                             "event_-1.vgpb", "re_event_1.vgpb"})
        EXPECT_TRUE(roadEventVectorSvg(eventIcons(), name).empty()) << name;
}

TEST(RoadEventArt, TheReportedTypesLookApartAndTheTypesAboveThemAsOtherWarnings) {
    std::vector<std::unique_ptr<graphics::Bitmap>> icons;
    for (int type = 0; type <= kRoadEventLastType; ++type) icons.push_back(mapIcon(type));
    for (int a = 0; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b) EXPECT_GT(differing(*icons[a], *icons[b]), 100) << a << " " << b;
    for (int type = 5; type <= kRoadEventLastType; ++type)
        EXPECT_EQ(differing(*icons[4], *icons[type]), 0) << type;
}

TEST(RoadEventArt, TheDialogsTypeIconsAreTheMapIconsGlyphsOnTiles) {
    std::vector<std::unique_ptr<graphics::Bitmap>> glyphs;
    for (int type = 1; type <= kRoadEventTypeIconCount; ++type) {
        SCOPED_TRACE(type);
        glyphs.push_back(renderEventSvg(roadEventTypeIconSvg(eventIcons(), type)));
        // An opaque tile of the map icon's colour, corner to corner but for
        // the rounding, under a glyph of another colour.
        const graphics::Bitmap& tile = *glyphs.back();
        const std::unique_ptr<graphics::Bitmap> disc = mapIcon(type);
        const std::uint32_t ground = pixelOf(tile, 3, kSide / 2);
        EXPECT_TRUE(sameColour(ground, pixelOf(*disc, kSide / 2, 6))) << std::hex << ground;
        EXPECT_TRUE(sameColour(ground, pixelOf(tile, kSide - 4, kSide / 2)));
        int glyph = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) glyph += !sameColour(pixelOf(tile, x, y), ground);
        EXPECT_GT(glyph, 300);
    }
    for (int a = 0; a < kRoadEventTypeIconCount; ++a)
        for (int b = a + 1; b < kRoadEventTypeIconCount; ++b)
            EXPECT_GT(differing(*glyphs[a], *glyphs[b]), 100) << a << " " << b;
    for (int type : {0, 5, -1}) EXPECT_THROW(roadEventTypeIconSvg(eventIcons(), type), std::invalid_argument);

    // The sheet: the map icons of types 0 to 4 and 25 over a grey row, the
    // type icons on the dialog's panel colour below them.
    graphics::Painter sheet(graphics::Argb32, 6 * kSide, 2 * kSide);
    sheet.fillRect(graphics::Rect(0, 0, 6 * kSide, kSide), 0xFFB0B0B0u);
    sheet.fillRect(graphics::Rect(0, kSide, 6 * kSide, 2 * kSide), 0xFFF2F4F4u);
    const int shown[] = {0, 1, 2, 3, 4, 25};
    for (int i = 0; i < 6; ++i) {
        const std::unique_ptr<graphics::Bitmap> icon = mapIcon(shown[i]);
        graphics::Painter::blitTo(*icon, sheet, os::Point{(i * kSide + kSide / 2) * 256, (kSide / 2) * 256},
                                  true);
    }
    for (int i = 0; i < kRoadEventTypeIconCount; ++i)
        graphics::Painter::blitTo(*glyphs[static_cast<std::size_t>(i)], sheet,
                                  os::Point{(i * kSide + kSide / 2) * 256, (kSide + kSide / 2) * 256}, true);
    EXPECT_FALSE(graphics::testing::saveForLooking(sheet, "road_event_pictures").empty());
}

}  // namespace
}  // namespace skin::maker
