// The waypoint icons and the list check boxes as the skin tool writes them:
// one icon per waypoint symbol, no two alike, the coloured symbols in their
// colour; the check box rows in their four states.  A sheet of every
// waypoint icon goes to look/.
#include "tools/skinmaker/WaypointArt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/frame/WaypointSymbols.h"
#include "tools/skinmaker/IconFont.h"
#include "tools/skinmaker/SkinArt.h"

namespace skin::maker {
namespace {

// The function's static font is loaded on the first call and kept until the program ends, so every
// test shares one copy and no fixture's writer can outlive it.
const IconFont& waypointGlyphs() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// Each test gets a fresh fixture with a scratch folder of its own. The process id and the test's
// name are both part of the folder's name, so tests running at once in separate processes don't
// write over or remove each other's files.
class WaypointArtTest : public ::testing::Test {
protected:
    WaypointArtTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("waypoint_art_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(folder_);
        // The folder has to exist by now, because opening this font writes its list there.
        characters_ = openSymbolCharacterFont(ORVALIS_DEJAVU_SANS_BOLD, folder_.string());
        writer_ = std::make_unique<ArtWriter>(folder_.string(), waypointGlyphs());
    }
    // The body runs before the members are destroyed, so the folder goes while the font and the
    // writer still exist.
    ~WaypointArtTest() override { std::filesystem::remove_all(folder_); }

    // A failed decode is recorded as a test failure, but the painter is still returned. Callers
    // therefore check its size with ASSERT before they read pixels where the size matters.
    static std::unique_ptr<graphics::Painter> readPng(const std::string& png) {
        auto painter = std::make_unique<graphics::Painter>(graphics::Argb32);
        os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
        EXPECT_TRUE(painter->loadPng(stream, nullptr, 0));
        return painter;
    }

    std::filesystem::path folder_;
    std::unique_ptr<IconFont> characters_;
    std::unique_ptr<ArtWriter> writer_;
};

// The colour starts at 0, so a read that sets nothing counts as fully transparent and fails the
// opacity checks.
graphics::Color waypointPixel(const graphics::Painter& p, int x, int y) {
    graphics::Color c = 0;
    p.getPixel(c, x, y);
    return c;
}

// Within a few steps of the 0xAARRGGBB colour, and (all but) opaque: the
// vector renderer's inside coverage stops a step short of full.
bool near(graphics::Color c, std::uint32_t argb) {
    // The channels are unsigned, so the smaller is taken from the larger; a plain a - b would wrap
    // when b is greater. For example 0x2F against 0x35 differs by 6 and passes, while a difference
    // of 9 fails.
    const auto close = [](std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= 8; };
    return graphics::color::alpha(c) >= 240 && close(graphics::color::red(c), (argb >> 16) & 0xFF) &&
           close(graphics::color::green(c), (argb >> 8) & 0xFF) &&
           close(graphics::color::blue(c), argb & 0xFF);
}

TEST_F(WaypointArtTest, EverySymbolHasAnIconOfItsOwn) {
    // Ties the skin tool's count to the renderer's, so a symbol added on one side alone fails
    // here.
    EXPECT_EQ(kWaypointIconCount, static_cast<int>(render::kWaypointSymbolCount));
    EXPECT_EQ(waypointIconName(0), "wp1.png");
    EXPECT_EQ(waypointIconName(222), "wp223.png");
    EXPECT_THROW(waypointIconLook(223), std::out_of_range);
    EXPECT_THROW(waypointIconLook(-1), std::out_of_range);

    constexpr int kColumns = 16, kCell = kWaypointIconSide + 4;
    // The row count is rounded up: (223 + 15) / 16 gives 14 rows, and with 28-pixel cells the
    // sheet is 448 by 392.
    graphics::Bitmap sheet(kColumns * kCell, (kWaypointIconCount + kColumns - 1) / kColumns * kCell);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()),
                   graphics::color::make(0xE8, 0xE4, 0xD8));
    std::set<std::string> pictures;
    for (int type = 0; type < kWaypointIconCount; ++type) {
        const std::string png = writer_->waypointIcon(type, *characters_);
        const std::unique_ptr<graphics::Painter> icon = readPng(png);
        // ASSERT ends the test here, because the pixel loops below and the sheet's cells rely on
        // exactly this size.
        ASSERT_EQ(icon->width(), kWaypointIconSide) << type;
        ASSERT_EQ(icon->height(), kWaypointIconSide) << type;
        int opaque = 0;
        for (int y = 0; y < kWaypointIconSide; ++y)
            for (int x = 0; x < kWaypointIconSide; ++x)
                opaque += graphics::color::alpha(waypointPixel(*icon, x, y)) >= 240 ? 1 : 0;
        // At least 61 of the 576 pixels must be all but opaque, which catches an icon that came
        // out blank or nearly so.
        EXPECT_GT(opaque, 60) << type;
        // The set holds the encoded PNG bytes, so a failed insert means an earlier type gave
        // exactly the same file.
        EXPECT_TRUE(pictures.insert(png).second) << "type " << type << " looks like another";
        // The 2 pixels added centre the 24-pixel icon in its 28-pixel cell. Type 17 falls in
        // column 1, row 1, so it is drawn at 30, 30.
        graphics::Painter::blit(*icon, sheet,
                                os::Point{type % kColumns * kCell + 2, type / kColumns * kCell + 2}, 255,
                                true);
    }
    graphics::testing::saveForLooking(sheet, "waypoint_icons");
}

TEST_F(WaypointArtTest, ColouredSymbolsTakeTheirColours) {
    constexpr std::uint32_t kRed = 0xFFD32F2F, kGreen = 0xFF388E3C, kBlue = 0xFF1976D2;
    struct Case {
        int type;
        const char* what;
        int x, y;
        std::uint32_t colour;
    };
    // The sample points avoid whatever is drawn on top: x = 4 lies on a tile to the left of its
    // glyph or character, x = 6 and x = 17 lie on either side of a buoy's middle, and the triangle
    // is sampled below its centre.
    const Case cases[] = {
        {16, "Square, Red: its middle", 12, 12, kRed},
        {15, "Square, Green", 12, 12, kGreen},
        {167, "Circle, Blue", 12, 12, kBlue},
        {2, "Diamond, Green", 12, 12, kGreen},
        {220, "Triangle, Red: low in the middle", 12, 16, kRed},
        {176, "Letter A, Red: the tile", 4, 12, kRed},
        {217, "Number 9, Blue: the tile", 4, 12, kBlue},
        {25, "Navaid, Green/Red: left", 6, 12, kGreen},
        {25, "Navaid, Green/Red: right", 17, 12, kRed},
        {24, "Navaid, Green: right too", 17, 12, kGreen},
        {221, "Home: its tile", 4, 12, 0xFF2E7D32},
        {0, "Anchor: the sea's tile", 4, 12, 0xFF1565C0},
        {0, "the tile's white rim", 1, 12, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<graphics::Painter> icon = readPng(writer_->waypointIcon(c.type, *characters_));
        const graphics::Color got = waypointPixel(*icon, c.x, c.y);
        EXPECT_TRUE(near(got, c.colour)) << c.what << ": " << std::hex << got;
    }
    // The glyph and the character are white in the tile's middle.
    for (const int type : {221, 176, 191}) {
        const std::unique_ptr<graphics::Painter> icon = readPng(writer_->waypointIcon(type, *characters_));
        int white = 0;
        for (int y = 8; y < 16; ++y)
            for (int x = 8; x < 16; ++x) white += near(waypointPixel(*icon, x, y), 0xFFFFFFFF) ? 1 : 0;
        // More than 8 of the 64 pixels in the middle 8 by 8 must be white, so a tile drawn without
        // its glyph or character fails.
        EXPECT_GT(white, 8) << type;
    }
}

TEST_F(WaypointArtTest, ListCheckBoxesShowTheirState) {
    constexpr std::uint32_t kAccent = 0xFF1E64C8, kField = 0xFFFFFFFF;
    struct Case {
        const char* name;
        bool accent;
        bool pressed;
        bool marked;
    };
    const Case cases[] = {
        {"list_item_checkbox_on.png", true, false, true},
        {"list_item_checkbox_on_p.png", true, true, true},
        {"list_item_checkbox_off.png", false, false, false},
        {"list_item_checkbox_off_p.png", false, true, false},
        {"list_item_checkbox_d.png", false, false, false},
    };
    std::set<std::string> pictures;
    for (const Case& c : cases) {
        const std::string png = writer_->image(c.name, 1, false);
        EXPECT_TRUE(pictures.insert(png).second) << c.name;
        const std::unique_ptr<graphics::Painter> box = readPng(png);
        ASSERT_EQ(box->width(), 40) << c.name;
        EXPECT_EQ(graphics::color::alpha(waypointPixel(*box, 0, 0)), 0u) << c.name << ": clear round the box";
        // Inside the box's border, away from the mark.
        const graphics::Color face = waypointPixel(*box, 14, 26);
        // Only the plain on and off boxes must show the exact accent or field colour. The pressed
        // ones and the "_d" one must show neither, which proves that their faces differ from the
        // plain states.
        if (!c.pressed && std::string(c.name).find("_d") == std::string::npos) {
            EXPECT_TRUE(near(face, c.accent ? kAccent : kField)) << c.name << std::hex << " " << face;
        } else {
            EXPECT_FALSE(near(face, kAccent) || near(face, kField)) << c.name << std::hex << " " << face;
        }
        // The check runs through the box's lower middle; an empty box is
        // its face there.
        int marked = 0;
        // Looks at 7 by 8 pixels, 56 in all, and compares them with the face exactly rather than
        // through near, so even a faint mark counts.
        for (int y = 20; y < 28; ++y)
            for (int x = 15; x < 22; ++x) marked += waypointPixel(*box, x, y) != face ? 1 : 0;
        // Comparing the two booleans catches a missing check as well as an unwanted one; up to
        // three differing pixels still count as an empty box.
        EXPECT_EQ(marked > 3, c.marked) << c.name << " " << marked;
    }
}

}  // namespace
}  // namespace skin::maker
