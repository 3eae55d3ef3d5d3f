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

// Built on first use and shared by the tests, so the font is set up once per run.
const IconFont& detailsIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// A picture read back from the bytes the writer gives the package.
struct DetailsPng {
    // The outcome of loading is kept in a flag because gtest's fatal assertions can't be used in a
    // constructor; draw() checks it.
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
        // Each comparison adds 0 or 1, so the sum is the number of pixels that pass.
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
        // The fixture's address in the name keeps fixtures that are alive together in one process
        // in separate folders; TearDown removes the folder again.
        folder_ = std::filesystem::temp_directory_path() /
                  ("details_art_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Takes a picture through the real writer and decodes the PNG bytes it returns. A failed load
    // is recorded without ending the test, so the checks after it still run.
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
    // Near misses on purpose: a digit past 5, no digit, two digits, and a name that is only the
    // beginning of the dot's name.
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
    // Scaled from 24 units to 16 pixels, the radii 8 and 5.5 become about 5.3 and 3.7, so the
    // areas are about 89 and 42 pixels. The margin of 20 leaves room for soft edges.
    EXPECT_GT(shown.opaque(200), other.opaque(200) + 20) << "the shown page's dot is larger";
    // Row 3 lies in the blue ring, which begins near 2.7 pixels from the top; the centre would hit
    // the white inner dot, which reaches from about 5.7 to 10.3.
    const graphics::Color rim = shown.at(kPageDotSide / 2, 3);
    EXPECT_GT(graphics::color::blue(rim), graphics::color::red(rim) + 80) << "and blue";
    // The grey is slightly blue, 154 red against 166 blue, so the test allows a difference below
    // 20 and doesn't ask for equal channels.
    const graphics::Color grey = other.at(kPageDotSide / 2, kPageDotSide / 2);
    EXPECT_LT(std::abs(static_cast<int>(graphics::color::blue(grey)) -
                       static_cast<int>(graphics::color::red(grey))),
              20)
        << "the others grey";
    EXPECT_EQ(graphics::color::alpha(other.at(0, 0)), 0u) << "round, on a clear ground";
}

TEST_F(DetailsArtTest, RouteButtonsCarryTheirIconLeftOfAStretchingCaption) {
    for (const char* name : {"cm_go_to.png", "cm_go_to_single_p.png", "cm_begin_route_single_d.png",
                             "cm_insert_to_route_d.png", "cm_add_to_route_p.png"}) {
        EXPECT_TRUE(isRouteActionButton(name)) << name;
        EXPECT_TRUE(isFrame(name)) << name << " stretches as a frame";
    }
    // Shares its beginning with a route button, which shows that the name must match as a whole.
    EXPECT_FALSE(isRouteActionButton("cm_go_to_alt.png")) << "the alternatives screen's";
    EXPECT_FALSE(isRouteActionButton("cm_context_button.png"));
    EXPECT_EQ(iconGlyph("cm_go_to.png"), "directions");
    EXPECT_EQ(iconGlyph("cm_begin_route.png"), "trip_origin");
    EXPECT_EQ(iconGlyph("cm_add_to_route.png"), "flag");

    // The outermost pixel rows carry black marks for the stretch and content areas, so the scans
    // below read row 0 and row h - 1 and skip the corner columns.
    const DetailsPng go = draw("cm_go_to.png");
    const int w = go.page.width(), h = go.page.height();
    ASSERT_GT(w, h) << "room for the caption beside the icon";
    // The content run along the bottom edge starts right of the icon.
    int content = -1;
    for (int x = 1; x < w - 1 && content < 0; ++x)
        if (go.at(x, h - 1) == 0xFF000000u) content = x;
    // The icon takes up roughly a square as high as the button, so the caption must start near x =
    // h or later. A missing mark leaves -1 and fails here too.
    EXPECT_GT(content, h - 10) << "the caption starts past the icon";
    // A stretch run along the top edge lies in the caption part only.
    int stretch = -1;
    for (int x = 1; x < w - 1 && stretch < 0; ++x)
        if (go.at(x, 0) == 0xFF000000u) stretch = x;
    // A stretch area that began before the caption would distort the icon when the button widens.
    EXPECT_GE(stretch, content);
    // Samples the face near the right edge at half height: inside the marked border and far from
    // the icon on the left.
    const auto faceAt = [](const DetailsPng& png) {
        return png.at(png.page.width() - 4, png.page.height() / 2);
    };
    const graphics::Color face = faceAt(go);
    const graphics::Color pressed = faceAt(draw("cm_go_to_p.png"));
    // This sample comes from another button than the face it is compared with, so the check relies
    // on both having the same normal face colour.
    const graphics::Color disabled = faceAt(draw("cm_begin_route_d.png"));
    EXPECT_LT(graphics::color::blue(pressed), graphics::color::blue(face)) << "pressed is darker";
    // Greyness is measured as the distance between blue and red, which shrinks as a colour loses
    // its tint.
    EXPECT_LT(std::abs(static_cast<int>(graphics::color::blue(disabled)) -
                       static_cast<int>(graphics::color::red(disabled))),
              std::abs(static_cast<int>(graphics::color::blue(face)) -
                       static_cast<int>(graphics::color::red(face))))
        << "disabled is greyer";
}

// The pressed name must give the same glyph as the plain one: the state changes the face, not the
// icon.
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
    // Pictures are 16 pixels high, so a row of 20 leaves 2 above and 2 below. The sheet's 96
    // columns hold the 80 of a rating picture with 8 on either side.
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
                // Starts opaque, as the sheet's ground is, and the loop adds the three colour
                // channels.
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    // Blends by alpha, with 127 added to round to the nearest value: s = 200, a =
                    // 128 over d = 224 gives 54175 / 255 = 212, where plain division would give
                    // 211.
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
