// The details' pictures as the skin tool writes them: the rating stars as
// many gold stars as their number, the page dots (the shown page's larger
// and blue, the others small and grey), the web button's globe, and a sheet
// of them kept as a golden (details_pictures.png).
#include "tools/skinmaker/DetailsArt.h"

#include "tools/skinmaker/SkinArt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"

namespace skin::maker {
namespace {

const IconFont& detailsIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// A picture read back from the bytes the writer gives the package.
struct DetailsPng {
    explicit DetailsPng(const std::string& png) : page(graphics::Argb32) {
        os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
        loaded = page.loadPng(stream, nullptr, 0);
    }
    graphics::Color at(int x, int y) const {
        graphics::Color c = 0;
        page.getPixel(c, x, y);
        return c;
    }
    // Pixels at least this opaque.
    int opaque(int alpha) const {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                n += static_cast<int>(graphics::color::alpha(at(x, y))) >= alpha;
        return n;
    }
    graphics::Painter page;
    bool loaded = false;
};

class DetailsArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("details_art_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    DetailsPng draw(const std::string& name) {
        ArtWriter writer(folder_.string(), detailsIcons());
        DetailsPng png(writer.image(name, 1, false));
        EXPECT_TRUE(png.loaded) << name;
        return png;
    }
    std::filesystem::path folder_;
};

TEST(DetailsArtNames, TheStarsAndThePageDotsAndNothingElse) {
    for (const char* name : {"ds_rating_stars_0.png", "ds_rating_stars_5.png",
                             "search_results_object_point.png", "search_results_object_point_p.png"}) {
        EXPECT_TRUE(isDetailsPicture(name)) << name;
    }
    for (const char* name : {"ds_rating_stars_6.png", "ds_rating_stars_.png", "ds_rating_stars_10.png",
                             "search_results_object.png", "ds_url.png", "bm_next.png"}) {
        EXPECT_FALSE(isDetailsPicture(name)) << name;
        EXPECT_THROW(detailsPicture(name), std::invalid_argument) << name;
    }
}

TEST_F(DetailsArtTest, ThePageDotsTellTheShownPageFromTheOthers) {
    const DetailsPng other = draw("search_results_object_point.png");
    const DetailsPng shown = draw("search_results_object_point_p.png");
    ASSERT_EQ(other.page.width(), kPageDotSide);
    ASSERT_EQ(shown.page.height(), kPageDotSide);
    EXPECT_GT(shown.opaque(200), other.opaque(200) + 20) << "the shown page's dot is larger";
    const graphics::Color rim = shown.at(kPageDotSide / 2, 3);
    EXPECT_GT(graphics::color::blue(rim), graphics::color::red(rim) + 80) << "and blue";
    const graphics::Color grey = other.at(kPageDotSide / 2, kPageDotSide / 2);
    EXPECT_LT(std::abs(static_cast<int>(graphics::color::blue(grey)) -
                       static_cast<int>(graphics::color::red(grey))),
              20)
        << "the others grey";
    EXPECT_EQ(graphics::color::alpha(other.at(0, 0)), 0u) << "round, on a clear ground";
}

TEST_F(DetailsArtTest, TheWebButtonShowsTheGlobe) {
    EXPECT_EQ(iconGlyph("ds_url.png"), "language");
    EXPECT_EQ(iconGlyph("ds_url_p.png"), "language");
    EXPECT_EQ(iconGlyph("ds_phone.png"), "phone");
}

TEST_F(DetailsArtTest, ASheetOfTheDetailsPictures) {
    std::vector<std::string> names;
    for (int stars = 0; stars <= 5; ++stars)
        names.push_back("ds_rating_stars_" + std::to_string(stars) + ".png");
    names.push_back("search_results_object_point.png");
    names.push_back("search_results_object_point_p.png");
    constexpr int kRow = 20;
    graphics::Painter sheet(graphics::Argb32, 96, kRow * static_cast<int>(names.size()));
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()), 0xFFE0E0E0u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const DetailsPng png = draw(names[i]);
        const int top = static_cast<int>(i) * kRow + 2;
        for (int y = 0; y < png.page.height(); ++y)
            for (int x = 0; x < png.page.width(); ++x) {
                const graphics::Color p = png.at(x, y);
                const std::uint32_t a = graphics::color::alpha(p);
                if (a == 0) continue;
                graphics::Color under = 0;
                sheet.getPixel(under, 8 + x, top + y);
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(8 + x, top + y, out);
            }
    }
    graphics::testing::saveForLooking(sheet, "details_pictures");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "details_pictures"), "");
}

}  // namespace
}  // namespace skin::maker
