// The warnings' pictures as the vector renderer draws them: every vector
// name the warnings ask for gets a picture, the speed signs show their own
// numbers, the camera types' list icons carry the camera badge, and a sheet
// of the list icons and signs is kept as a golden.
#include "tools/skinmaker/WarningArt.h"

#include "tools/skinmaker/SkinArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"

namespace skin::maker {
namespace {

// The font is a function-local static: it is loaded on the first call and every later call returns
// the same object, so the tests share one load and may keep the reference for the whole run.
const IconFont& warnIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// The initialising lambda runs once. It creates the folder first because openDigitFont writes its
// list of names there and needs it to exist. The folder is removed before any test uses the font,
// so this relies on IconFont having read the list by the time openDigitFont returns. The font file
// itself lies outside that folder.
const IconFont& warnDigits() {
    static const std::unique_ptr<IconFont> font = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "warning_art_digits";
        std::filesystem::create_directories(folder);
        std::unique_ptr<IconFont> f = openDigitFont(ORVALIS_DEJAVU_SANS_BOLD, folder.string());
        std::filesystem::remove_all(folder);
        return f;
    }();
    return *font;
}

// Turns SVG text into pixels at the given size. The stream reads svg's own bytes, so the string
// has to live through the parse, which the reference parameter ensures. The raw pointer from
// render is owned by the returned unique_ptr and may be null, which the loops over many pictures
// check before they read a pixel.
std::unique_ptr<graphics::Bitmap> renderWarnSvg(const std::string& svg, int w, int h) {
    graphics::VectorImage image;
    os::CMemoryInputStream stream(svg.data(), static_cast<std::uint32_t>(svg.size()));
    graphics::VectorImage::parseSvg(image, stream);
    return std::unique_ptr<graphics::Bitmap>(graphics::VectorImage::render(image, w, h, 0, 0.0f, 0.0f));
}

// No bounds are checked here: x and y must lie inside the bitmap. The value holds alpha in its top
// byte, which is why callers shift by 24 to ask whether a pixel is clear.
std::uint32_t pixelAt(const graphics::Bitmap& bmp, int x, int y) { return *bmp.target->pixel32(x, y); }

// The pixels that are not fully clear, and how many differ between two pictures.
int opaquePixels(const graphics::Bitmap& bmp) {
    // Even the faintest pixel counts: an alpha of 1 adds as much as an alpha of 255.
    int n = 0;
    for (int y = 0; y < bmp.target->height; ++y)
        for (int x = 0; x < bmp.target->width; ++x) n += (pixelAt(bmp, x, y) >> 24) != 0;
    return n;
}
// The loops run over a's size alone, so b must be at least as large; the callers render both at 48
// by 48. Whole values are compared, so a change in alpha alone counts too.
int differingPixels(const graphics::Bitmap& a, const graphics::Bitmap& b) {
    int n = 0;
    for (int y = 0; y < a.target->height; ++y)
        for (int x = 0; x < a.target->width; ++x) n += pixelAt(a, x, y) != pixelAt(b, x, y);
    return n;
}

std::string vectorOf(const std::string& name) { return warningVectorSvg(warnIcons(), warnDigits(), name); }

// Builds the list of names first, 126 in all: 16 fixed ones, 42 plain types, 4 round signs and 64
// speed signs (32 limits from 5 to 160 in two looks). Each must then give a picture of its own.
TEST(WarningArt, EveryWarningsVectorNameGetsAPictureAndOtherNamesNone) {
    std::vector<std::string> names = {"cam_direction.vgpb",
                                      "cam_direction_d.vgpb",
                                      "camera_base.vgpb",
                                      "camera_base_avg.vgpb",
                                      "re_road_blue.vgpb",
                                      "re_road_blue_fadein.vgpb",
                                      "re_road_blue_fadeout.vgpb",
                                      "re_trapray_white_forward.vgpb",
                                      "re_trapray_yellow_forward.vgpb",
                                      "re_trapray_white_backward.vgpb",
                                      "re_trapray_yellow_backward.vgpb",
                                      "re_ray_white.vgpb",
                                      "re_ray_yellow.vgpb",
                                      "re_behind_marker.vgpb",
                                      "re_warn_43.vgpb",
                                      "re_warn_44.vgpb"};
    for (int type = 0; type <= 41; ++type) names.push_back("re_warn_" + std::to_string(type) + ".vgpb");
    for (int type : {2, 3, 4, 9}) names.push_back("re_warn_" + std::to_string(type) + "_circle.vgpb");
    for (int look : {0, 1})
        for (int limit = 5; limit <= 160; limit += 5)
            names.push_back("re_warn_" + std::to_string(look) + "_" + std::to_string(limit) + ".vgpb");
    std::set<std::string> pictures;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string svg = vectorOf(name);
        // A fatal check, since there is nothing to render from an empty text; it ends the whole
        // test at the first such name, and the trace tells which one it was.
        ASSERT_FALSE(svg.empty());
        const auto bmp = renderWarnSvg(svg, 32, 32);
        ASSERT_NE(bmp, nullptr);
        // The bar is 128 of the 1024 pixels, low enough for thin pictures such as rays while still
        // catching one that parses but draws next to nothing.
        EXPECT_GT(opaquePixels(*bmp), 32 * 32 / 8) << "a picture, not a blank";
        pictures.insert(svg);
    }
    // The set holds the SVG texts, so a name that returned another name's text would leave it one
    // short. It compares texts, not pixels: two texts that differ but draw alike would both count.
    EXPECT_EQ(pictures.size(), names.size()) << "no two names share a picture";
    // Near misses of the accepted patterns: a number past the last one, an unknown suffix, a speed
    // on a look other than 0 or 1, and names that share only a beginning or nothing at all.
    for (const char* other : {"re_warn_45.vgpb", "re_warn_2_square.vgpb", "re_warn_2_5.vgpb", "re_start.vgpb",
                              "re_warnings.vgpb", "mb_zoom_in.vgpb"})
        EXPECT_EQ(vectorOf(other), "") << other;
}

TEST(WarningArt, SpeedSignsShowTheirOwnNumbersAndTheAverageLookDiffers) {
    const auto drawn = [](const std::string& name) { return renderWarnSvg(vectorOf(name), 48, 48); };
    const auto fifty = drawn("re_warn_0_50.vgpb");
    const auto eighty = drawn("re_warn_0_80.vgpb");
    const auto fiftyAverage = drawn("re_warn_1_50.vgpb");
    const auto hundred = drawn("re_warn_0_100.vgpb");
    // The figures differ inside the ring; the ring is the same.
    EXPECT_GT(differingPixels(*fifty, *eighty), 40);
    // The place (24, 1) is the top of the sign, halfway across and above the figures, so it must
    // not change with the number.
    EXPECT_EQ(pixelAt(*fifty, 24, 1), pixelAt(*eighty, 24, 1));
    EXPECT_GT(differingPixels(*fifty, *hundred), 40);
    // The average look stands on a plate: its corners are not clear.
    EXPECT_EQ(pixelAt(*fifty, 1, 1) >> 24, 0u);
    EXPECT_NE(pixelAt(*fiftyAverage, 1, 1) >> 24, 0u);
    // Figures are dark on the white inside the ring.
    int dark = 0;
    // The box covers 28 by 20 pixels, 560 in all, in the middle of the sign. Only green is read,
    // so a red or a clear pixel would also pass for dark; the box therefore has to stay inside the
    // ring when it is changed.
    for (int y = 14; y < 34; ++y)
        for (int x = 10; x < 38; ++x) dark += graphics::color::green(pixelAt(*eighty, x, y)) < 100;
    EXPECT_GT(dark, 60);
}

TEST(WarningArt, CameraTypesCarryTheCameraBadgeInTheirListIcons) {
    // The badge's dark disc lies in the lower right corner, under the camera.
    const int side = kWarningTypeIconSide, x = side * 39 / 48, y = side * 45 / 48;
    for (int type = 0; type < kWarningTypeIconCount; ++type) {
        SCOPED_TRACE(type);
        const auto bmp = renderWarnSvg(warningTypeIconSvg(warnIcons(), type), side, side);
        ASSERT_NE(bmp, nullptr);
        const std::uint32_t p = pixelAt(*bmp, x, y);
        // All three conditions are needed: a clear pixel has red and green of 0 too and would pass
        // for the dark disc without the alpha test.
        const bool badge =
            (p >> 24) == 0xFF && graphics::color::red(p) < 0x60 && graphics::color::green(p) < 0x60;
        // Checked both ways: types 0 to 17 must show the disc here, and 18 to 42 must not have
        // anything opaque and dark in its place.
        EXPECT_EQ(badge, type <= 17);
    }
    EXPECT_THROW(warningTypeIconSvg(warnIcons(), 43), std::invalid_argument);
    EXPECT_THROW(warningTypeIconSvg(warnIcons(), -1), std::invalid_argument);
}

// The 43 list icons in rows of 11 at 24 pixels, then the signs of a few
// speeds in both looks, the round lane signs, the zone ends and the bases.
TEST(WarningArt, TheSheetOfWarningPictures) {
    // A cell is a 24-pixel picture with one pixel of ground on each side. Eight rows of 11 give 88
    // cells, and the last picture placed lands in cell 70; adding pictures past cell 87 needs more
    // rows.
    constexpr int kCell = 26, kColumns = 11;
    graphics::Painter sheet(graphics::Argb32, kCell * kColumns, kCell * 8);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()), 0xFF808890u);
    int cell = 0;
    const auto place = [&](const std::string& svg) {
        const auto bmp = renderWarnSvg(svg, 24, 24);
        // Inside a lambda a fatal check leaves only the lambda. The cell would not advance, so the
        // following pictures would move up one place on the sheet.
        ASSERT_NE(bmp, nullptr);
        // Cells fill left to right, then down: cell 44 is column 0 of row 4, so its picture starts
        // at (1, 105).
        const int x0 = (cell % kColumns) * kCell + 1, y0 = (cell / kColumns) * kCell + 1;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const std::uint32_t p = pixelAt(*bmp, x, y);
                if ((p >> 24) == 0) continue;
                // Straight alpha over the grey ground.
                graphics::Color under = 0;
                sheet.getPixel(under, x0 + x, y0 + y);
                const std::uint32_t a = p >> 24;
                std::uint32_t out = 0xFF000000u;
                // Blends blue, green and red in turn; adding 127 rounds to the nearest value.
                // White at alpha 128 over the ground's red of 128 gives (255 * 128 + 128 * 127 +
                // 127) / 255 = 192. The result is always opaque, as its alpha is set beforehand.
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(x0 + x, y0 + y, out);
            }
        ++cell;
    };
    for (int type = 0; type < kWarningTypeIconCount; ++type) place(warningTypeIconSvg(warnIcons(), type));
    // The 43 icons end in cell 42; jumping to 44 leaves cell 43 empty and starts the signs on a
    // new row.
    cell = 44;
    for (int limit : {5, 30, 50, 60, 90, 110, 130, 160})
        for (int look : {0, 1})
            place(vectorOf("re_warn_" + std::to_string(look) + "_" + std::to_string(limit) + ".vgpb"));
    for (int type : {2, 3, 4, 9}) place(vectorOf("re_warn_" + std::to_string(type) + "_circle.vgpb"));
    for (const char* name : {"re_warn_43.vgpb", "re_warn_44.vgpb", "camera_base.vgpb", "camera_base_avg.vgpb",
                             "re_behind_marker.vgpb", "cam_direction.vgpb", "cam_direction_d.vgpb"})
        place(vectorOf(name));
    graphics::testing::saveForLooking(sheet, "warning_pictures");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "warning_pictures"), "");
}

// A registered bitmap as the package holds it, read back from its PNG bytes.
class WarnFramePicture {
public:
    // A registered bitmap by name, or with type >= 0 the list icon of that warning type.
    explicit WarnFramePicture(const std::string& name, int type = -1) : painter_(graphics::Argb32) {
        // With a type of 0 or more the name is used only in the failure message. The folder serves
        // the writer alone: the PNG bytes come back as a string, so it can go before they are
        // decoded.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "warning_art_frames";
        std::filesystem::create_directories(folder);
        ArtWriter writer(folder.string(), warnIcons());
        const std::string png = type >= 0 ? writer.warningTypeIcon(type) : writer.image(name, 1, false);
        std::filesystem::remove_all(folder);
        os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
        // A fatal check cannot stand in a constructor, as it returns a value; after a failed load
        // the object still exists and the callers' size checks go on to fail.
        EXPECT_TRUE(painter_.loadPng(stream, nullptr, 0)) << name;
    }
    int width() const { return painter_.width(); }
    int height() const { return painter_.height(); }
    graphics::Color at(int x, int y) const {
        graphics::Color c = 0;
        painter_.getPixel(c, x, y);
        return c;
    }
    bool clear(int x, int y) const { return graphics::color::alpha(at(x, y)) == 0; }
    // The first and last marked place of the top ('t'), left, bottom or right border.
    std::pair<int, int> run(char side) const {
        const bool row = side == 't' || side == 'b';
        const int n = row ? width() : height();
        int first = -1, last = -1;
        for (int i = 1; i + 1 < n; ++i) {
            const int x = row ? i : (side == 'l' ? 0 : width() - 1);
            const int y = row ? (side == 't' ? 0 : height() - 1) : i;
            if (clear(x, y)) continue;
            if (first < 0) first = i;
            last = i;
        }
        return {first, last};
    }
    const graphics::Painter& painter() const { return painter_; }

private:
    graphics::Painter painter_;
};

TEST(WarningArt, ListIconsKeepTheirBorderClearSoThatNoFrameIsReadInIt) {
    for (int type = 0; type < kWarningTypeIconCount; ++type) {
        SCOPED_TRACE(type);
        const WarnFramePicture icon("", type);
        ASSERT_EQ(icon.width(), kWarningTypeIconSide);
        ASSERT_EQ(icon.height(), kWarningTypeIconSide);
        EXPECT_EQ(icon.run('t').first, -1);
        EXPECT_EQ(icon.run('l').first, -1);
        EXPECT_EQ(icon.run('b').first, -1);
        EXPECT_EQ(icon.run('r').first, -1);
        // Without this an entirely empty icon would pass the border checks.
        EXPECT_FALSE(icon.clear(kWarningTypeIconSide / 2, kWarningTypeIconSide / 2));
    }
}

TEST(WarningArt, TheGaugeFramesGiveTheGaugesTheirWidthsAndTheRowsTheirLooks) {
    const WarnFramePicture row("re_event_gauge.png"), warn("re_event_gauge_warn.png"),
        alert("re_event_gauge_alert.png"), panel("re_notify_gauge.png"),
        panelAlert("re_notify_gauge_alert.png");
    EXPECT_EQ(row.width(), 106);
    EXPECT_EQ(row.height(), 48);
    EXPECT_EQ(panel.width(), 134);
    EXPECT_EQ(panelAlert.width(), 134);
    const graphics::Color middle = row.at(50, 24), warned = warn.at(50, 24), alerted = alert.at(50, 24);
    EXPECT_NE(middle, warned);
    EXPECT_NE(warned, alerted);
    EXPECT_NE(panel.at(60, 60), panelAlert.at(60, 60));
    // Stretch and content runs in every frame, the content inside the stretch's corners.
    for (const WarnFramePicture* p : {&row, &warn, &alert, &panel, &panelAlert}) {
        // The top and left borders carry the stretch, the bottom and right ones the content. The
        // content has to begin left of the stretch and end below it.
        EXPECT_GT(p->run('t').first, 0);
        EXPECT_LT(p->run('b').first, p->run('t').first);
        EXPECT_GT(p->run('r').second, p->run('l').second);
    }
    // A row's bottom border holds two runs: the icon's square on the left,
    // then the distance's place, which starts with the default state's
    // opaque black.
    for (const WarnFramePicture* p : {&row, &warn, &alert}) {
        // run() would join the two marks into one, so they are collected here separately: a marked
        // place next to the last one extends the current run, any other starts a new one.
        std::vector<std::pair<int, int>> runs;
        for (int x = 1; x + 1 < p->width(); ++x) {
            if (p->clear(x, p->height() - 1)) continue;
            if (runs.empty() || runs.back().second != x - 1)
                runs.emplace_back(x, x);
            else
                runs.back().second = x;
        }
        ASSERT_EQ(runs.size(), 2u);
        // For a row 48 pixels high the icon's run must be 38 wide, give or take one.
        EXPECT_NEAR(runs[0].second - runs[0].first + 1, p->height() - 10, 1) << "a square for the icon";
        EXPECT_NE(p->at(runs[0].first, p->height() - 1) & 0xFFFFFFu, 0u);
        EXPECT_EQ(p->at(runs[1].first, p->height() - 1), 0xFF000000u);
        EXPECT_GT(runs[1].second - runs[1].first, 40) << "room for the distance";
    }
    EXPECT_EQ(panel.run('b').second - panel.run('b').first + 1, panel.width() - 10)
        << "one place in the panel";
    // The rows one under the other, the panels side by side.
    const auto sheetOf = [](std::initializer_list<const WarnFramePicture*> frames, bool across) {
        // Each frame takes two pixels more than its size, one on each side. Sizes add up along the
        // direction of the row and the largest counts across it: three frames of 106 by 48 stacked
        // need 108 by 150.
        int w = 0, h = 0;
        for (const WarnFramePicture* p : frames) {
            w = across ? w + p->width() + 2 : std::max(w, p->width() + 2);
            h = across ? std::max(h, p->height() + 2) : h + p->height() + 2;
        }
        auto sheet = std::make_unique<graphics::Painter>(graphics::Argb32, w, h);
        sheet->fillRect(graphics::Rect(0, 0, w, h), 0xFF3A5F3Au);
        int at = 0;
        for (const WarnFramePicture* p : frames) {
            // Marked border pixels are copied too, so the golden also holds the stretch and
            // content runs. Partly clear pixels are drawn at full strength, not blended.
            for (int y = 0; y < p->height(); ++y)
                for (int x = 0; x < p->width(); ++x)
                    if (!p->clear(x, y))
                        sheet->setPixel((across ? at : 0) + 1 + x, (across ? 0 : at) + 1 + y,
                                        p->at(x, y) | 0xFF000000u);
            at += (across ? p->width() : p->height()) + 2;
        }
        return sheet;
    };
    const auto rows = sheetOf({&row, &warn, &alert}, false);
    const auto panels = sheetOf({&panel, &panelAlert}, true);
    graphics::testing::saveForLooking(*rows, "warning_row_frames");
    graphics::testing::saveForLooking(*panels, "warning_panel_frames");
    EXPECT_EQ(graphics::testing::compareWithGolden(*rows, __FILE__, "warning_row_frames"), "");
    EXPECT_EQ(graphics::testing::compareWithGolden(*panels, __FILE__, "warning_panel_frames"), "");
}

TEST(WarningArt, TheBubblePointsAtItsAnchorFromEachCorner) {
    const struct Case {
        const char* name;
        bool left, above;  // where the bubble stands of its anchor
    } cases[] = {{"exit_to_poi_tl.png", true, true},
                 {"exit_to_poi_tr.png", false, true},
                 {"exit_to_poi_bl.png", true, false},
                 {"exit_to_poi_br.png", false, false}};
    graphics::Painter sheet(graphics::Argb32, 4 * 52, 52);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()), 0xFF3A5F3Au);
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WarnFramePicture p(c.name);
        ASSERT_EQ(p.width(), 50);
        ASSERT_EQ(p.height(), 50);
        // The anchor's corner is reached by the pointer; the opposite one is
        // the panel's rounded corner, clear.
        const int ax = c.left ? 44 : 5, ay = c.above ? 44 : 5;
        // The picture is 50 wide with its border at 0 and 49, so 1 and 48 are the first places
        // inside it. For the "tl" bubble the anchor's side is tested at (44, 44) and the far
        // corner at (1, 1); for "br" at (5, 5) and (48, 48).
        const int ox = c.left ? 1 : 48, oy = c.above ? 1 : 48;
        EXPECT_FALSE(p.clear(ax, ay));
        EXPECT_TRUE(p.clear(ox, oy));
        // The panel's middle stretches and holds the content; the pointer's
        // band on the anchor's sides is margin.
        const auto content = p.run('b'), rows = p.run('r');
        // Only the end facing the anchor is tested: a bubble left of its anchor has the pointer on
        // its right, so its content must stop before 40, and one on the right must start after 10.
        EXPECT_TRUE(c.left ? content.second < 40 : content.first > 10)
            << content.first << ".." << content.second;
        EXPECT_TRUE(c.above ? rows.second < 40 : rows.first > 10) << rows.first << ".." << rows.second;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if (!p.clear(x, y)) sheet.setPixel(slot * 52 + 1 + x, 1 + y, p.at(x, y) | 0xFF000000u);
        ++slot;
    }
    graphics::testing::saveForLooking(sheet, "exit_services_bubbles");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "exit_services_bubbles"), "");
}

}  // namespace
}  // namespace skin::maker
