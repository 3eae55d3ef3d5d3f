// The search screens' pictures as the skin tool writes them: the history's
// house and crossing icons are plates with a clear border, the "Clear list"
// icon is a menu icon of its own glyph in its three states, and a sheet of
// them is kept as a golden.
#include "tools/skinmaker/SearchArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "tools/skinmaker/SkinArt.h"

namespace skin::maker {
namespace {

// The font is loaded on first use and shared by the tests of this file, so its files are read
// once.
const IconFont& searchIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// A registered picture as the package holds it, read back from its bytes.
std::unique_ptr<graphics::Painter> writtenPicture(const std::string& name) {
    // The writer stages each picture as a file before it returns the bytes, so the folder must
    // exist before image runs and can go as soon as it returns.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "search_art_pictures";
    std::filesystem::create_directories(folder);
    ArtWriter writer(folder.string(), searchIcons());
    // One frame in the day colours; the single frame matters, because the list icons' own branch
    // in ArtWriter::image is taken only for it.
    const std::string png = writer.image(name, 1, false);
    std::filesystem::remove_all(folder);
    auto painter = std::make_unique<graphics::Painter>(graphics::Argb32);
    os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
    // A failed load is reported but does not stop here, so the caller still gets a painter and
    // never a null pointer.
    EXPECT_TRUE(painter->loadPng(stream, nullptr, 0)) << name;
    return painter;
}

graphics::Color pixel(const graphics::Painter& painter, int x, int y) {
    graphics::Color c = 0;
    painter.getPixel(c, x, y);
    return c;
}

// Counts over the size of the first picture and reads the second at the same coordinates, so both
// should be equally large.
int differingPixels(const graphics::Painter& a, const graphics::Painter& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += pixel(a, x, y) != pixel(b, x, y) ? 1 : 0;
    return n;
}

TEST(SearchArt, TheListIconsAreKnownByNameWithStatesAndExtensions) {
    for (const char* name :
         {"fba_building.png", "fba_crossroad.png", "fba_building_p.png", "fba_crossroad"}) {
        EXPECT_TRUE(isSearchListIcon(name)) << name;
        EXPECT_FALSE(searchListIconSvg(searchIcons(), name).empty()) << name;
    }
    // Near misses: an unknown word, a menu icon of the same screens, a suffix that baseOf does not
    // strip, and the empty name. The predicate and the SVG have to agree on each.
    for (const char* name : {"fba_house.png", "sm_delete_all_wp.png", "fba_building_x.png", ""}) {
        EXPECT_FALSE(isSearchListIcon(name)) << name;
        EXPECT_TRUE(searchListIconSvg(searchIcons(), name).empty()) << name;
    }
    for (const char* name : {"sm_delete_all_wp.png", "sm_delete_all_wp_p.png", "sm_delete_all_wp_d.png"}) {
        EXPECT_EQ(searchMenuGlyph(name), "delete_sweep") << name;
        // By the general table alone the word "delete" in the name would win; this holds only
        // because the lookup asks searchMenuGlyph first.
        EXPECT_EQ(iconGlyph(name), "delete_sweep") << "the skin draws it with the search screens' glyph";
    }
    EXPECT_EQ(searchMenuGlyph("sm_delete_wp.png"), "");
    EXPECT_NE(iconGlyph("sm_delete_wp.png"), "delete_sweep") << "other delete icons keep theirs";
}

// Checks the finished PNG rather than the SVG, because the clear border comes from
// ArtWriter::image: it renders the plate 38 pixels wide and copies it to (1, 1) of a 40-pixel
// picture.
TEST(SearchArt, ListIconsArePlatesWithAClearBorder) {
    const auto house = writtenPicture("fba_building.png");
    const auto crossing = writtenPicture("fba_crossroad.png");
    for (const graphics::Painter* icon : {house.get(), crossing.get()}) {
        // The size checks are fatal, since the edge loop and the pixel comparison below rely on 40
        // by 40 pictures.
        ASSERT_EQ(icon->width(), kSearchListIconSide);
        ASSERT_EQ(icon->height(), kSearchListIconSide);
        const int last = kSearchListIconSide - 1;
        for (int i = 0; i <= last; ++i) {
            // One step visits a pixel on each of the four sides, so the loop covers the whole
            // outline and meets each corner twice.
            for (const auto& [x, y] :
                 {std::pair{i, 0}, std::pair{i, last}, std::pair{0, i}, std::pair{last, i}}) {
                EXPECT_EQ(graphics::color::alpha(pixel(*icon, x, y)), 0u) << x << "," << y;
            }
        }
        EXPECT_EQ(graphics::color::alpha(pixel(*icon, 20, 20)), 255u) << "the plate fills the middle";
    }
    // 400 is a quarter of the picture's 1600 pixels, far more than differences along smoothed
    // edges would give.
    EXPECT_GT(differingPixels(*house, *crossing), 400) << "a house and a crossing look apart";
}

// The three names share one glyph, so the differences must come from the state: pressed darkens
// the face, disabled greys the face and dims the ink.
TEST(SearchArt, TheClearListIconShowsItsStates) {
    const auto normal = writtenPicture("sm_delete_all_wp.png");
    const auto pressed = writtenPicture("sm_delete_all_wp_p.png");
    const auto disabled = writtenPicture("sm_delete_all_wp_d.png");
    ASSERT_EQ(normal->width(), pressed->width());
    ASSERT_EQ(normal->width(), disabled->width());
    EXPECT_GT(differingPixels(*normal, *pressed), 0);
    EXPECT_GT(differingPixels(*normal, *disabled), 0);
}

TEST(SearchArt, TheSheetOfSearchPictures) {
    const std::vector<std::string> names = {"fba_building.png", "fba_crossroad.png", "sm_delete_all_wp.png",
                                            "sm_delete_all_wp_p.png", "sm_delete_all_wp_d.png"};
    std::vector<std::unique_ptr<graphics::Painter>> pictures;
    int width = 0, height = 0;
    for (const std::string& name : names) {
        pictures.push_back(writtenPicture(name));
        // Each picture brings 4 pixels of spacing, 2 on either side; the height gets the same
        // allowance, taken from the tallest picture.
        width += pictures.back()->width() + 4;
        height = std::max(height, pictures.back()->height() + 4);
    }
    graphics::Painter sheet(graphics::Argb32, width, height);
    sheet.fillRect(graphics::Rect(0, 0, width, height), 0xFFF4F4F2u);
    // Starts behind the left margin and moves on by width plus 4: a 40-pixel first picture fills
    // columns 2 to 41 and the next begins at 46.
    int x0 = 2;
    for (const auto& picture : pictures) {
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) {
                const graphics::Color p = pixel(*picture, x, y);
                const std::uint32_t a = graphics::color::alpha(p);
                // Clear pixels leave the ground as it is; the others are laid over it by their
                // alpha.
                if (a == 0) continue;
                graphics::Color under = 0;
                sheet.getPixel(under, x0 + x, 2 + y);
                std::uint32_t out = 0xFF000000u;
                // Blends the three colour channels alike, so their order in the word does not
                // matter; alpha is left out because the result is opaque. Adding 127 rounds to the
                // nearest value: 255 at alpha 128 over 244 gives 250, where plain division would
                // give 249.
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(x0 + x, 2 + y, out);
            }
        x0 += picture->width() + 4;
    }
    // Saved before the comparison, so the sheet can be looked at when the golden does not match.
    graphics::testing::saveForLooking(sheet, "search_pictures");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "search_pictures"), "");
}

}  // namespace
}  // namespace skin::maker
