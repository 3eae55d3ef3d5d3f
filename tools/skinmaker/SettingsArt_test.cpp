// The settings pages' icons as the skin tool writes them: "Map buttons" is an
// icon, not a frame, and the friends and cloud settings buttons have glyphs
// of their own (the cloud with a gear badge), in each of their states.  A
// sheet of them is saved as settings_icons.png in the look folder.
#include "tools/skinmaker/SettingsArt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "tools/skinmaker/SkinArt.h"

namespace skin::maker {
namespace {

// Built once and shared, both for drawing the pictures and for asking whether a glyph exists.
const IconFont& settingsIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// Runs a name through the real writer, as a single frame in day colours, and decodes the PNG
// again. The staging folder lives only for the call, and a picture that cannot be decoded fails
// the test without stopping it.
std::unique_ptr<graphics::Painter> written(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "settings_art_pictures";
    std::filesystem::create_directories(folder);
    ArtWriter writer(folder.string(), settingsIcons());
    const std::string png = writer.image(name, 1, false);
    std::filesystem::remove_all(folder);
    auto painter = std::make_unique<graphics::Painter>(graphics::Argb32);
    os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
    EXPECT_TRUE(painter->loadPng(stream, nullptr, 0)) << name;
    return painter;
}

graphics::Color at(const graphics::Painter& p, int x, int y) {
    graphics::Color c = 0;
    p.getPixel(c, x, y);
    return c;
}

// The first picture sets the range, so the second must be at least as large.
int differing(const graphics::Painter& a, const graphics::Painter& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += at(a, x, y) != at(b, x, y) ? 1 : 0;
    return n;
}

TEST(SettingsArt, TheSettingsIconsAreKnownByNameWithTheirStates) {
    // A null glyph marks a name that must not be recognised. "np_map_buttons_list.png" is there
    // because a longer name that merely begins with a key is no match.
    const struct Case {
        const char* name;
        const char* glyph;
        const char* badge;
    } cases[] = {
        {"np_map_buttons.png", "dashboard_customize", nullptr},
        {"np_map_buttons_p.png", "dashboard_customize", nullptr},
        {"pm_friends_settings_d.png", "manage_accounts", nullptr},
        {"pm_cloud_settings_p", "cloud", "settings"},
        {"pm_cloud_sync.png", nullptr, nullptr},
        {"np_map_buttons_list.png", nullptr, nullptr},
        {"sm_dialog_button.png", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSettingsPageIcon(c.name), c.glyph != nullptr);
        const char* glyph = settingsPageGlyph(c.name);
        // Null stands for "none" on both sides and is turned into "-", since a std::string must
        // not be built from a null pointer.
        EXPECT_EQ(glyph == nullptr ? std::string("-") : glyph,
                  c.glyph == nullptr ? std::string("-") : c.glyph);
        const char* badge = settingsPageBadge(c.name);
        EXPECT_EQ(badge == nullptr ? std::string("-") : badge,
                  c.badge == nullptr ? std::string("-") : c.badge);
        if (glyph) {
            // A glyph name missing from the font would pass the comparisons above, so the font is
            // asked too.
            EXPECT_TRUE(settingsIcons().has(glyph)) << "the font draws " << glyph;
        }
    }
    // Names starting with "np_" are frames unless isFrame finds an exception, and
    // isSettingsPageIcon provides this one. The dialog button shows that real frames are still
    // recognised.
    EXPECT_FALSE(isFrame("np_map_buttons.png")) << "an icon laid on the dialog button's face";
    EXPECT_TRUE(isFrame("sm_dialog_button.png"));
}

TEST(SettingsArt, EachIconIsItsOwnPictureAndItsStatesDiffer) {
    // The order matters: the comparisons below pick pictures by index, 0 and 1 for the map
    // buttons, 2 to 4 for friends and 5 and 6 for the cloud.
    const char* const names[] = {"np_map_buttons.png",        "np_map_buttons_p.png",
                                 "pm_friends_settings.png",   "pm_friends_settings_p.png",
                                 "pm_friends_settings_d.png", "pm_cloud_settings.png",
                                 "pm_cloud_settings_p.png"};
    std::unique_ptr<graphics::Painter> pictures[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        pictures[i] = written(names[i]);
        // Fatal, because the samples below read column 3 and divide the picture into quarters.
        ASSERT_GT(pictures[i]->width(), 8) << names[i];
        // A face with a glyph on it: the middle is opaque and not all one colour.
        const graphics::Painter& p = *pictures[i];
        const int w = p.width(), h = p.height();
        EXPECT_GT(graphics::color::alpha(at(p, w / 2, h / 2)), 200) << names[i];
        // Counts pixels in the middle half that differ from the bare face. The face is sampled at
        // column 3, left of the glyph: on a 40-pixel icon the glyph is 30 wide and starts at
        // column 5.
        int inked = 0;
        for (int y = h / 4; y < 3 * h / 4; ++y)
            for (int x = w / 4; x < 3 * w / 4; ++x) inked += at(p, x, y) != at(p, 3, h / 2) ? 1 : 0;
        // The bound grows with the picture: at 48 by 48 it is 57 of the 576 pixels looked at,
        // about a tenth.
        EXPECT_GT(inked, w * h / 40) << names[i] << " shows its glyph";
    }
    EXPECT_GT(differing(*pictures[0], *pictures[1]), 0) << "pressed differs";
    EXPECT_GT(differing(*pictures[2], *pictures[4]), 0) << "disabled differs";
    EXPECT_GT(differing(*pictures[2], *pictures[5]), 0) << "friends and cloud differ";

    // The badge: the cloud icon's lower right corner holds the face's disc.
    const graphics::Painter& cloud = *pictures[5];
    const graphics::Painter& friends = *pictures[2];
    // Compares with the friends icon, which has no badge, on a square inside the badge's disc. On
    // a 48-pixel icon drawBadge covers 24 to 44 each way and the square runs from 32 to 44.
    int corner = 0;
    for (int y = cloud.height() * 2 / 3; y < cloud.height() - 3; ++y)
        for (int x = cloud.width() * 2 / 3; x < cloud.width() - 3; ++x)
            corner += at(cloud, x, y) != at(friends, x, y) ? 1 : 0;
    EXPECT_GT(corner, 0);

    // Every picture gets a square cell of 60 pixels, and the copy loops stop at its edge, so a
    // larger picture would be clipped and not run into its neighbour.
    const int cell = 60;
    graphics::Painter sheet(graphics::Argb32, cell * static_cast<int>(std::size(names)), cell);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), cell), 0xFFFFFFFFu);
    // Pixels are copied as they are, without blending, and fully clear ones are skipped so that
    // the white ground stays.
    for (std::size_t i = 0; i < std::size(names); ++i)
        for (int y = 0; y < pictures[i]->height() && y < cell; ++y)
            for (int x = 0; x < pictures[i]->width() && x < cell; ++x)
                if (graphics::color::alpha(at(*pictures[i], x, y)) > 0)
                    sheet.setPixel(static_cast<int>(i) * cell + x, y, at(*pictures[i], x, y));
    // The sheet is only for looking at; no golden is compared, so the checks above carry the test.
    graphics::testing::saveForLooking(sheet, "settings_icons");
}

}  // namespace
}  // namespace skin::maker
