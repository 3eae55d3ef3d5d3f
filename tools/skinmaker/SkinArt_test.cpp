// The pictures of the special widgets, read back from the PNG bytes the
// generator writes: where their marker runs put the stretch and the content,
// and what is opaque where the widgets' drawing code expects it.
#include "tools/skinmaker/SkinArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"

namespace skin::maker {
namespace {

class Picture {
public:
    explicit Picture(const std::string& png) : painter_(graphics::Argb32) {
        os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
        loaded_ = painter_.loadPng(stream, nullptr, 0);
    }
    bool loaded() const { return loaded_; }
    int width() const { return painter_.width(); }
    int height() const { return painter_.height(); }
    graphics::Color at(int x, int y) const {
        graphics::Color c = 0;
        painter_.getPixel(c, x, y);
        return c;
    }
    bool opaque(int x, int y) const { return graphics::color::alpha(at(x, y)) == 255; }
    bool clear(int x, int y) const { return graphics::color::alpha(at(x, y)) == 0; }
    // The marked positions of the top row, the left column, the bottom row or the right column.
    std::vector<int> marks(char side) const {
        std::vector<int> out;
        const bool row = side == 't' || side == 'b';
        const int n = row ? width() : height();
        for (int i = 1; i + 1 < n; ++i) {
            const int x = row ? i : (side == 'l' ? 0 : width() - 1);
            const int y = row ? (side == 't' ? 0 : height() - 1) : i;
            if (!clear(x, y)) out.push_back(i);
        }
        return out;
    }

private:
    graphics::Painter painter_;
    bool loaded_ = false;
};

// The icon font the build found, opened once.
const IconFont& icons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

class SkinArtTest : public ::testing::Test {
protected:
    SkinArtTest()
        : folder_(std::filesystem::temp_directory_path() /
                  ("skinart_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(folder_);
    }
    ~SkinArtTest() override { std::filesystem::remove_all(folder_); }

    Picture draw(const std::string& name, bool night = false) {
        ArtWriter writer(folder_.string(), icons());
        Picture p(writer.image(name, 1, night));
        EXPECT_TRUE(p.loaded()) << name;
        return p;
    }

    std::filesystem::path folder_;
};

TEST_F(SkinArtTest, LanePicturesPointWhereTheirArrowsGoAndTheRoutesAreWhite) {
    ArtWriter writer(folder_.string(), icons());
    // The vector renderer's coverage leaves the ink a little short of opaque.
    const auto ink = [](const Picture& p, int x, int y) {
        return graphics::color::alpha(p.at(x, y)) >= 0x80;
    };
    // Where the ink lies: left of the middle, in the top third around the
    // middle (the stem below the fork is every picture's), right of it.
    struct Case {
        std::uint8_t arrows;
        bool left;
        bool middle;
        bool right;
    };
    for (const Case& c : {Case{0x20, true, false, false}, Case{0x08, false, true, false},
                          Case{0x02, false, false, true}, Case{0x2A, true, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.arrows));
        const Picture plain(writer.lane(c.arrows, ArtWriter::LaneInk::Plain));
        const Picture ours(writer.lane(c.arrows, ArtWriter::LaneInk::Route));
        const Picture noRoute(writer.lane(c.arrows, ArtWriter::LaneInk::NoRoute));
        ASSERT_TRUE(plain.loaded());
        ASSERT_TRUE(ours.loaded());
        ASSERT_TRUE(noRoute.loaded());
        EXPECT_EQ(plain.width(), 48);
        EXPECT_EQ(plain.height(), 48);
        EXPECT_TRUE(plain.clear(0, 0)) << "the strip shows through";
        const int w = plain.width();
        auto inkIn = [&](const Picture& p, int x0, int x1, int y1) {
            int n = 0;
            for (int y = 0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) n += ink(p, x, y);
            return n > 0;
        };
        const int h = plain.height();
        EXPECT_EQ(inkIn(plain, 0, w / 3, h), c.left);
        EXPECT_EQ(inkIn(plain, w * 2 / 5, w * 3 / 5, h / 3), c.middle);
        EXPECT_EQ(inkIn(plain, w * 2 / 3, w, h), c.right);
        // The same places, lighter than the grey: white over it, and the
        // no-route lanes between the two.
        bool samePlaces = true;
        std::int64_t plainLight = 0, ourLight = 0, noRouteLight = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < w; ++x) {
                if (ink(plain, x, y) != ink(ours, x, y) || ink(plain, x, y) != ink(noRoute, x, y))
                    samePlaces = false;
                if (!ink(ours, x, y)) continue;
                plainLight += plain.at(x, y) & 0xFFu;
                ourLight += ours.at(x, y) & 0xFFu;
                noRouteLight += noRoute.at(x, y) & 0xFFu;
            }
        EXPECT_GT(ourLight, plainLight + plainLight / 4);
        EXPECT_GT(noRouteLight, plainLight);
        EXPECT_LT(noRouteLight, ourLight);
        EXPECT_TRUE(samePlaces);
    }
}

TEST_F(SkinArtTest, TheSpecialWidgetsPicturesAreFrames) {
    for (const char* name : {"np_space_allocated.png", "np_space_reserved.png", "np_image_crop_frame.png",
                             "interface_select_cut_on.png", "interface_select_round_part.png",
                             "poi_group_tree_fold_p.png", "poi_group_tree_unfold.png", "poi_group_space1.png",
                             "poi_group-bg_cut_p.png", "poi_group-bg_round.png"})
        EXPECT_TRUE(isFrame(name)) << name;
}

// The gauges over the map write their value into their background: a frame
// with a content run at the size the gauges had, never a tile of letters;
// the rules between them are thin lines that stretch along their length.
TEST_F(SkinArtTest, TheGaugesBackgroundsAreFramesAndTheirSeparatorsThinRules) {
    for (const char* name : {"map_speedgauge_bg.png", "map_speedgauge_bg_notify.png",
                             "map_speedgauge_bg_alert.png", "route_gauge_bg.png", "route_gauge_bg_p.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isFrame(name));
        const Picture p = draw(name);
        ASSERT_TRUE(p.loaded());
        EXPECT_EQ(p.width(), 40);
        EXPECT_EQ(p.height(), 40);
        EXPECT_FALSE(p.marks('b').empty()) << "a content run for the value";
        EXPECT_FALSE(p.marks('r').empty());
        // One face colour inside the border: no letters drawn on it.
        const graphics::Color face = p.at(p.width() / 2, p.height() / 2);
        for (int y = 6; y < p.height() - 6; ++y)
            for (int x = 6; x < p.width() - 6; ++x) EXPECT_EQ(p.at(x, y), face) << x << "," << y;
    }
    EXPECT_NE(draw("map_speedgauge_bg_alert.png").at(20, 20), draw("map_speedgauge_bg.png").at(20, 20))
        << "the alert shows";
    const struct {
        const char* name;
        int width, height;
    } rules[] = {{"route_gauge_sep_v.png", 4, 26}, {"route_gauge_sep_h.png", 26, 4}};
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.name);
        const Picture p = draw(rule.name);
        ASSERT_TRUE(p.loaded());
        EXPECT_EQ(p.width(), rule.width);
        EXPECT_EQ(p.height(), rule.height);
        EXPECT_EQ(p.marks('t').size(), static_cast<std::size_t>(rule.width - 2)) << "stretches across";
        EXPECT_EQ(p.marks('l').size(), static_cast<std::size_t>(rule.height - 2)) << "stretches down";
        for (int y = 1; y + 1 < p.height(); ++y)
            for (int x = 1; x + 1 < p.width(); ++x) EXPECT_EQ(p.at(x, y), p.at(1, 1));
    }
}

TEST_F(SkinArtTest, BalloonTailHalvesMeetAtTheirTipAndStretchAwayFromIt) {
    for (const char* name : {"np_balloon_cursor_l.png", "np_friend_balloon_cursor_offline_l.png"}) {
        SCOPED_TRACE(name);
        const Picture p = draw(name);
        const int w = p.width() - 2, h = p.height() - 2;
        // The tip at the bottom right, nothing at the bottom left.
        EXPECT_TRUE(p.opaque(w, h));
        EXPECT_TRUE(p.clear(1, h));
        EXPECT_TRUE(p.opaque(1, 1)) << "the band that joins the body";
        const std::vector<int> stretch = p.marks('t');
        ASSERT_FALSE(stretch.empty());
        EXPECT_LE(stretch.back(), w - 10) << "the triangle keeps its size";
    }
    const Picture right = draw("np_balloon_cursor_r.png");
    const int w = right.width() - 2, h = right.height() - 2;
    EXPECT_TRUE(right.opaque(1, h));
    EXPECT_TRUE(right.clear(w, h));
    const std::vector<int> stretch = right.marks('t');
    ASSERT_FALSE(stretch.empty());
    EXPECT_GE(stretch.front(), 11);
}

TEST_F(SkinArtTest, TheCropFramesMarginsAreItsHandlesAndItsLineRunsHalfAHandleIn) {
    const Picture p = draw("np_image_crop_frame.png");
    ASSERT_EQ(p.width(), p.height());
    const int n = p.width() - 2;
    const std::vector<int> content = p.marks('b');
    ASSERT_FALSE(content.empty());
    const int handle = content.front() - 1;
    EXPECT_GE(handle, 8);
    // The same margin on every side, and only the part between the handles stretches.
    EXPECT_EQ(content.back(), n - handle);
    EXPECT_EQ(p.marks('r'), content);
    EXPECT_EQ(p.marks('t'), content);
    EXPECT_EQ(p.marks('l'), content);
    // The corners carry no text colour: nothing but markers on the border.
    for (int x : {0, n + 1})
        for (int y : {0, n + 1}) EXPECT_TRUE(p.clear(x, y));

    const int mid = 1 + n / 2, half = handle / 2;
    EXPECT_TRUE(p.clear(mid, mid));
    for (int corner : {1, n - handle + 1}) {
        EXPECT_TRUE(p.opaque(corner + half, corner + half)) << "a handle at " << corner;
        EXPECT_TRUE(p.opaque(corner + half, n + 1 - corner - half)) << "a handle at " << corner;
    }
    // Grown by half a handle, the square's first pixels inside are the line, and light.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{1 + half, mid}, {mid, 1 + half}, {n - half, mid}}) {
        ASSERT_TRUE(p.opaque(x, y)) << x << "," << y;
        EXPECT_GT(graphics::color::red(p.at(x, y)), 0xC0u);
    }
    EXPECT_TRUE(p.clear(1 + half + 3, mid));
}

TEST_F(SkinArtTest, StorageFillsStretchAndShowTwoDifferentColours) {
    for (bool night : {false, true}) {
        const Picture allocated = draw("np_space_allocated.png", night);
        const Picture reserved = draw("np_space_reserved.png", night);
        for (const Picture* p : {&allocated, &reserved}) {
            EXPECT_FALSE(p->marks('t').empty());
            EXPECT_FALSE(p->marks('l').empty());
            // Fixed ends of two pixels at most, so a narrow share still fits.
            EXPECT_LE(p->marks('t').front(), 3);
            EXPECT_GE(p->marks('t').back(), p->width() - 4);
        }
        const graphics::Color a = allocated.at(allocated.width() / 2, allocated.height() / 2);
        const graphics::Color r = reserved.at(reserved.width() / 2, reserved.height() / 2);
        EXPECT_EQ(graphics::color::alpha(a), 255u);
        EXPECT_EQ(graphics::color::alpha(r), 255u);
        EXPECT_GT(graphics::color::blue(a), graphics::color::red(a) + 0x40) << "allocated is blue";
        EXPECT_GT(graphics::color::red(r), graphics::color::blue(r) + 0x40) << "reserved is amber";
    }
}

// The bar's fill is drawn inside the bar's frame: it must stand out from it.
TEST_F(SkinArtTest, AProgressBarsFillShowsAgainstItsFrame) {
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const Picture fill = draw("np_progress_load.png", night);
        const Picture frame = draw("np_progress_line.png", night);
        const graphics::Color f = fill.at(fill.width() / 2, fill.height() / 2);
        const graphics::Color b = frame.at(frame.width() / 2, frame.height() / 2);
        EXPECT_EQ(graphics::color::alpha(f), 255u);
        const int apart = std::max({std::abs(int(graphics::color::red(f)) - int(graphics::color::red(b))),
                                    std::abs(int(graphics::color::green(f)) - int(graphics::color::green(b))),
                                    std::abs(int(graphics::color::blue(f)) - int(graphics::color::blue(b)))});
        EXPECT_GE(apart, 0x30) << std::hex << f << " on " << b;
    }
}

// White pixels of the box in the fixed part on the right, as the rows they fall in.
std::vector<int> markRows(const Picture& p, int left) {
    std::vector<int> rows;
    for (int y = 1; y + 1 < p.height(); ++y)
        for (int x = left; x + 1 < p.width(); ++x)
            if (p.at(x, y) == 0xFFFFFFFFu) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(SkinArtTest, StateFramesKeepTheCaptionClearAndTheBoxInAFixedRightPart) {
    enum Mark { kNone, kCheck, kDash };
    const struct {
        const char* name;
        Mark mark;
    } cases[] = {{"interface_select_cut_on.png", kCheck},
                 {"interface_select_round_on.png", kCheck},
                 {"interface_select_cut_off.png", kNone},
                 {"interface_select_round_off.png", kNone},
                 {"interface_select_cut_part.png", kDash},
                 {"interface_select_round_part.png", kDash},
                 // The POI filter's group states take the same look.
                 {"poi_group_select_cut_on.png", kCheck},
                 {"poi_group_select_round_off.png", kNone},
                 {"poi_group_select_cut_part.png", kDash},
                 {"poi_group_select_round_part_p.png", kDash}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = draw(c.name);
        const std::vector<int> stretch = p.marks('t');
        const std::vector<int> content = p.marks('b');
        ASSERT_FALSE(stretch.empty());
        ASSERT_FALSE(content.empty());
        // The stretching columns and the caption lie left of the box; the box is all margin.
        const int boxLeft = content.back() + 1;
        EXPECT_LT(stretch.back(), boxLeft);
        EXPECT_GE(p.width() - 1 - boxLeft, 24);
        for (int x = 1; x < boxLeft; ++x) EXPECT_TRUE(p.clear(x, p.height() / 2)) << x;
        // Rows stretch above and below the box only, so it stays in the middle.
        for (int y : p.marks('l')) {
            for (int x = boxLeft; x + 1 < p.width(); ++x) EXPECT_TRUE(p.clear(x, y)) << x << "," << y;
        }
        EXPECT_FALSE(p.clear(p.width() - 1 - (p.width() - boxLeft) / 2, p.height() / 2));

        const std::vector<int> rows = markRows(p, boxLeft);
        switch (c.mark) {
        case kNone:
            // The white face of an empty box is not a mark: no ink row stands alone.
            EXPECT_GE(rows.size(), 16u);
            break;
        case kDash:
            ASSERT_FALSE(rows.empty());
            EXPECT_LE(rows.back() - rows.front(), 4);
            break;
        case kCheck:
            ASSERT_FALSE(rows.empty());
            EXPECT_GE(rows.back() - rows.front(), 8);
            EXPECT_LT(rows.size(), 16u);
            break;
        }
    }
    // Cut boxes have square corners, round ones do not.
    const Picture cut = draw("interface_select_cut_off.png");
    const Picture round = draw("interface_select_round_off.png");
    const int boxLeft = cut.marks('b').back() + 1;
    int top = 1;
    while (top < cut.height() - 1 && cut.clear(cut.width() - 1 - (cut.width() - boxLeft) / 2, top)) ++top;
    int left = boxLeft;
    while (left < cut.width() - 1 && cut.clear(left, cut.height() / 2)) ++left;
    EXPECT_TRUE(cut.opaque(left, top));
    EXPECT_TRUE(round.clear(left, top));
}

TEST_F(SkinArtTest, PickerRowsKeepTheirActionInAFixedRightPartOutsideTheContent) {
    const char* const names[] = {
        "np_list_item_select_folder.png",       "np_list_first_item_select_folder_p.png",
        "np_list_last_item_select_folder.png",  "np_list_single_item_select_folder.png",
        "np_list_item_create_atlas.png",        "np_list_single_item_create_atlas_p.png",
        "np_list_first_item_play_sound.png",    "np_list_item_download_sound_p.png",
        "np_list_last_item_update_sound_d.png", "np_list_single_item_play_sound_d.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Picture p = draw(name);
        const std::vector<int> stretch = p.marks('t');
        const std::vector<int> content = p.marks('b');
        ASSERT_FALSE(stretch.empty());
        ASSERT_FALSE(content.empty());
        // The action part right of the content is at least a finger wide and never stretches.
        const int actionLeft = content.back() + 1;
        EXPECT_GE(p.width() - 1 - actionLeft, 30);
        EXPECT_LT(stretch.back(), actionLeft);
        // The glyph shows in the action part's middle: some pixel differs from the face.
        const graphics::Color face = p.at(actionLeft + 3, 3);
        bool glyph = false;
        for (int y = p.height() / 3; y < 2 * p.height() / 3; ++y)
            for (int x = actionLeft + 4; x < p.width() - 4; ++x) glyph = glyph || p.at(x, y) != face;
        EXPECT_TRUE(glyph);
        EXPECT_TRUE(p.opaque(content.front() + 2, p.height() / 2)) << "the row part has a face";
    }
    // The two actions are told apart by their glyphs.
    const Picture folder = draw("np_list_item_select_folder.png");
    const Picture atlas = draw("np_list_item_create_atlas.png");
    bool differs = false;
    for (int y = 1; y + 1 < folder.height(); ++y)
        for (int x = 1; x + 1 < folder.width(); ++x) differs = differs || folder.at(x, y) != atlas.at(x, y);
    EXPECT_TRUE(differs);

    // The voice rows: play, download and update each have their glyph, and
    // a row drawn while a sample plays has its own.
    const auto pixelsApart = [&](const char* a, const char* b) {
        const Picture one = draw(a);
        const Picture two = draw(b);
        int n = 0;
        for (int y = 1; y + 1 < one.height(); ++y)
            for (int x = 1; x + 1 < one.width(); ++x) n += one.at(x, y) != two.at(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(pixelsApart("np_list_item_play_sound.png", "np_list_item_download_sound.png"), 0);
    EXPECT_GT(pixelsApart("np_list_item_download_sound.png", "np_list_item_update_sound.png"), 0);
    EXPECT_GT(pixelsApart("np_list_item_play_sound.png", "np_list_item_play_sound_d.png"), 0);
}

TEST_F(SkinArtTest, FoldTogglesPointTheirWayAndKeepTheirWidthAndMiddle) {
    const Picture space = draw("poi_group_space1.png");
    for (const char* name : {"poi_group_tree_fold.png", "poi_group_tree_fold_p.png",
                             "poi_group_tree_unfold.png", "poi_group_tree_unfold_p.png"}) {
        SCOPED_TRACE(name);
        const Picture p = draw(name);
        EXPECT_EQ(p.width(), space.width());
        EXPECT_EQ(p.height(), space.height());
        EXPECT_TRUE(p.marks('t').empty()) << "the width never stretches";
        const std::vector<int> rows = p.marks('l');
        ASSERT_FALSE(rows.empty());
        // Only clear rows stretch, as many above the picture as below it.
        int x0 = p.width(), x1 = -1, y0 = p.height(), y1 = -1;
        const graphics::Color accent = p.at(p.width() / 2, p.height() / 2);
        for (int y = 1; y + 1 < p.height(); ++y)
            for (int x = 1; x + 1 < p.width(); ++x)
                if (p.at(x, y) == accent) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, x0);
        for (int y : rows) EXPECT_TRUE(y < y0 || y > y1) << y;
        EXPECT_NEAR(y0 - 1 + y1 - 1, p.height() - 3, 3);
        EXPECT_NEAR(x0 - 1 + x1 - 1, p.width() - 3, 3);
        const auto inColumn = [&](int x) {
            int count = 0;
            for (int y = y0; y <= y1; ++y) count += p.at(x, y) == accent;
            return count;
        };
        const auto inRow = [&](int y) {
            int count = 0;
            for (int x = x0; x <= x1; ++x) count += p.at(x, y) == accent;
            return count;
        };
        if (std::string(name).find("unfold") != std::string::npos) {
            // Pointing down: wide at the top, a point at the bottom.
            EXPECT_GT(x1 - x0, y1 - y0);
            EXPECT_GT(inRow(y0 + 1), 3 * inRow(y1 - 1));
        } else {
            // Pointing right: tall on the left, a point on the right.
            EXPECT_GT(y1 - y0, x1 - x0);
            EXPECT_GT(inColumn(x0 + 1), 3 * inColumn(x1 - 1));
        }
    }
    // The indentation is clear but for a guide down its middle, as tall as the row.
    EXPECT_TRUE(space.marks('t').empty());
    EXPECT_EQ(space.marks('l').size(), static_cast<std::size_t>(space.height() - 2));
    for (int y = 1; y + 1 < space.height(); ++y)
        for (int x = 1; x + 1 < space.width(); ++x)
            EXPECT_EQ(space.clear(x, y), x != space.width() / 2 - 1) << x << "," << y;
}

TEST_F(SkinArtTest, GroupRowsWithChildrenHaveSquareLowerCorners) {
    for (const char* suffix : {"", "_p"}) {
        const Picture cut = draw(std::string("poi_group-bg_cut") + suffix + ".png");
        const Picture round = draw(std::string("poi_group-bg_round") + suffix + ".png");
        ASSERT_EQ(cut.width(), round.width());
        ASSERT_EQ(cut.height(), round.height());
        const int bottom = cut.height() - 2, right = cut.width() - 2;
        EXPECT_TRUE(cut.opaque(1, bottom));
        EXPECT_TRUE(cut.opaque(right, bottom));
        EXPECT_TRUE(round.clear(1, bottom));
        EXPECT_TRUE(cut.clear(1, 1)) << "the top stays rounded";
        // The same markers as every other row frame, so the text sits alike.
        for (char side : {'t', 'l', 'b', 'r'}) EXPECT_EQ(cut.marks(side), round.marks(side)) << side;
    }
}

// The answers' icons of the message boxes take their caption beside them:
// the icon is margin, the content run and the stretch lie in the clear
// caption part after it, so text never lands on the icon.
TEST_F(SkinArtTest, AnAnswersIconLeavesItsCaptionAPlaceBesideIt) {
    for (const char* name :
         {"pm_ok_popup.png", "pm_ok_popup_p.png", "pm_close_menu_popup.png", "bm_create_atlas.png",
          "bm_create_atlas_p.png", "bm_delete_atlas.png", "bm_delete_atlas_p.png", "bm_delete_atlas_d.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isFrame(name));
        const Picture p = draw(name);
        const std::vector<int> content = p.marks('b');
        const std::vector<int> stretch = p.marks('t');
        ASSERT_FALSE(content.empty());
        ASSERT_FALSE(stretch.empty());
        // The icon: opaque pixels, all left of the content run.
        int iconRight = 0;
        for (int y = 1; y + 1 < p.height(); ++y)
            for (int x = 1; x + 1 < p.width(); ++x)
                if (!p.clear(x, y)) iconRight = std::max(iconRight, x);
        EXPECT_GT(iconRight, 20) << "no icon";
        EXPECT_GT(content.front(), iconRight);
        EXPECT_GE(stretch.front(), content.front());
        EXPECT_EQ(content.back(), p.width() - 2);
        // The caption part is clear.
        for (int x = content.front(); x + 1 < p.width(); ++x)
            for (int y = 1; y + 1 < p.height(); ++y) EXPECT_TRUE(p.clear(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(isFrame("pm_ok.png")) << "a plain icon stays an icon";
    // The answers' captions are white on their buttons; the atlas buttons'
    // stand on the dialog's light panel and take its dark text.
    EXPECT_EQ(draw("pm_ok_popup.png").at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(draw("bm_create_atlas.png").at(0, 0), 0xFF202020u);
    EXPECT_NE(draw("bm_delete_atlas.png").at(0, 0), draw("bm_delete_atlas.png", true).at(0, 0))
        << "the night look's text is light";
    EXPECT_EQ(iconGlyph("bm_create_atlas.png"), "create_new_folder");
    EXPECT_EQ(iconGlyph("bm_delete_atlas_d.png"), "delete");
}

// The message boxes' panel is a frame whose corner gives the message its
// colour; the stacked answers of a box are as tall as the icon they carry,
// while the side-by-side answers keep the row height.
TEST_F(SkinArtTest, MessageBoxPanelAndStackedAnswersFitWhatTheyHold) {
    EXPECT_TRUE(isFrame("mb_message_body.png"));
    const Picture panel = draw("mb_message_body.png");
    ASSERT_TRUE(panel.loaded());
    EXPECT_FALSE(panel.marks('b').empty()) << "a content run for the message";
    EXPECT_TRUE(panel.opaque(0, 0)) << "the corner carries the text colour";

    const Picture icon = draw("pm_ok.png");
    ASSERT_TRUE(icon.loaded());
    for (const char* name :
         {"sm_popup_menu_button.png", "sm_popup_menu_button_p.png", "sm_popup_menu_button_d.png",
          "sm_popup_menu_button_last.png", "sm_popup_menu_button_last_p.png"}) {
        SCOPED_TRACE(name);
        const Picture face = draw(name);
        ASSERT_TRUE(face.loaded());
        EXPECT_GE(face.height() - 2, icon.height());
    }
    EXPECT_LT(draw("sm_popup_menu_button_left.png").height() - 2, icon.height());
}

TEST_F(SkinArtTest, RatingPicturesFillAsManyOfTheirFiveStarsAsTheRating) {
    // Gold and grey pixels of each of the five star cells.
    auto cells = [](const Picture& p) {
        std::vector<std::pair<int, int>> out(5);
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const graphics::Color c = p.at(x, y);
                // The star's inside, not its smoothed edge.
                if (graphics::color::alpha(c) < 200) continue;
                const bool gold = graphics::color::blue(c) < 80;
                (gold ? out[x / 16].first : out[x / 16].second)++;
            }
        return out;
    };
    for (int stars = 0; stars <= 5; ++stars) {
        const std::string name = "ds_rating_stars_" + std::to_string(stars) + ".png";
        SCOPED_TRACE(name);
        const Picture p = draw(name);
        EXPECT_EQ(p.width(), 80);
        EXPECT_EQ(p.height(), 16);
        const std::vector<std::pair<int, int>> counted = cells(p);
        for (int i = 0; i < 5; ++i) {
            const auto [gold, grey] = counted[i];
            if (i < stars) {
                EXPECT_GT(gold, 50) << "star " << i;
                EXPECT_EQ(grey, 0) << "star " << i;
            } else {
                EXPECT_EQ(gold, 0) << "star " << i;
                EXPECT_GT(grey, 50) << "star " << i;
            }
        }
    }
}

// Every icon of the registration list is a glyph the font draws: no picture
// falls back to letters or to a blank tile, and the glyphs that tell the
// icons apart are the ones that mean what the names say.
TEST_F(SkinArtTest, EveryIconIsAGlyphOfTheIconFontThatMeansWhatItsNameSays) {
    int counted = 0;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        if (!descriptor->named.name || !descriptor->named.name[0]) continue;
        const std::u16string wide(descriptor->named.name);
        const std::string name(wide.begin(), wide.end());
        if (isFrame(name) || isPlainPanel(name)) continue;
        const std::string glyph = iconGlyph(name);
        EXPECT_FALSE(glyph.empty()) << name;
        if (!glyph.empty()) {
            EXPECT_TRUE(icons().has(glyph)) << name << ": " << glyph;
        }
        ++counted;
    }
    EXPECT_GT(counted, 1000);
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(icons().has(iconGlyph("poi" + std::to_string(n) + ".png"))) << n;
    struct Case {
        const char* name;
        const char* glyph;
    };
    const Case cases[] = {
        {"sm_find.png", "search"},
        {"sm_settings_p.png", "settings"},
        {"mb_zoom_in_d.png", "zoom_in"},
        {"mb_zoom_out.png", "zoom_out"},
        {"mb_compass_180.png", "explore"},
        {"mb_menu.png", "menu"},
        // A longer key wins over a shorter one it contains.
        {"pm_close_menu_popup.png", "close"},
        {"cm_go_to_map.png", "map"},
        {"mb_sound_off_p.png", "volume_off"},
        {"mb_sound_on.png", "volume_up"},
        {"mb_battery_50.png", "battery_3_bar"},
        {"mb_battery_charging.png", "battery_charging_full"},
        {"mb_satellites_connected.png", "gps_fixed"},
        {"mb_jam_red_8.png", "traffic"},
        {"pm_type_car.png", "directions_car"},
        {"pm_type_pedestrain.png", "directions_walk"},
        {"route_type_bicycle.png", "directions_bike"},
        // A switch shows the state it is in.
        {"np_switch_off.png", "toggle_off"},
        {"np_switch_on_p.png", "toggle_on"},
        {"cm_go_to.png", "directions"},
        {"weather_rain_sm.png", "umbrella"},
        {"poi3.png", "local_gas_station"},
        {"arr.png", "navigation"},
        {"sm_mode_night.png", "dark_mode"},
        {"bm_folder_create_p.png", "create_new_folder"},
        {"bm_folder_up_d.png", "drive_folder_upload"},
        {"ds_track_file.png", "insert_drive_file"},
        // The POI filter's group buttons say what they do, not "a POI".
        {"sm_auto_reg.png", "power_settings_new"},
        {"sm_all_poi_settings_p.png", "tune"},
        {"sm_poi_group_reset.png", "restart_alt"},
        {"poi_group_edit_p.png", "edit"},
        // The news balloon's buttons: read it, show no more.
        {"np_news_read.png", "drafts"},
        {"np_news_do_not_show.png", "notifications_off"},
        // The exit services bubble's pictograms, not "a POI".
        {"exit_to_poi_fuel.png", "local_gas_station"},
        {"exit_to_poi_food.png", "restaurant"},
        // A friend's device says whether it is online, not "friends".
        {"pm_friends_device_online.png", "smartphone"},
        {"pm_friends_device_offline.png", "mobile_off"},
    };
    for (const Case& c : cases) EXPECT_EQ(iconGlyph(c.name), c.glyph) << c.name;
    EXPECT_EQ(iconGlyph("xx_nothing_known"), "");
    EXPECT_THROW((void)icons().codepoint("no_such_glyph_name"), std::runtime_error);
}

// Each category picture of the POI lists shows its own glyph in white on a
// tile of its group's colour; a key that names no picture is refused.
TEST_F(SkinArtTest, PoiGroupPicturesAreWhiteGlyphsOnTheirGroupsTile) {
    ArtWriter writer(folder_.string(), icons());
    ASSERT_GE(kPoiGroupPictureCount, 25);
    std::vector<int> keys;
    for (int i = 0; i < kPoiGroupPictureCount; ++i) {
        const PoiGroupPicture& entry = kPoiGroupPictures[i];
        SCOPED_TRACE(entry.key);
        EXPECT_TRUE(icons().has(entry.glyph)) << entry.glyph;
        keys.push_back(entry.key);
        const Picture p(writer.poiGroupIcon(entry.key));
        ASSERT_TRUE(p.loaded());
        EXPECT_EQ(p.width(), p.height());
        // Near the tile's edge, beside the glyph: the group's colour, within
        // the rasteriser's rounding (the picture reads back with red in the
        // low byte).
        const graphics::Color tile = p.at(p.width() / 6, p.height() / 2);
        EXPECT_GE(tile >> 24, 0xF0u);
        for (int shift : {0, 8, 16}) {
            const int read = static_cast<int>((tile >> shift) & 0xFFu);
            const int wanted = static_cast<int>((entry.ink >> (16 - shift)) & 0xFFu);
            EXPECT_NEAR(read, wanted, 12) << shift;
        }
        int white = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) white += p.at(x, y) == 0xFFFFFFFFu ? 1 : 0;
        EXPECT_GT(white, 10) << "the glyph is drawn";
        EXPECT_TRUE(p.clear(0, 0));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "one picture per key";
    EXPECT_EQ(keys.front(), 15000);
    EXPECT_EQ(keys.back(), 15200);
    EXPECT_THROW((void)writer.poiGroupIcon(15001), std::invalid_argument);
}

// The bar buttons of the picker and of the waypoint list carry their caption
// beside the icon on the button face, so that the white caption reads on the
// light bar; the picker's file icon is an icon, not one of the slider's track
// frames.
TEST_F(SkinArtTest, ThePickersBarButtonsHoldTheirCaptionOnTheirFace) {
    for (const char* name : {"bm_folder_create.png", "bm_folder_create_p.png", "bm_folder_up_d.png",
                             "bm_wp_add.png", "bm_wp_add_p.png", "bm_wp_export_d.png", "bm_wp_import.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isFrame(name));
        const Picture p = draw(name);
        const std::vector<int> content = p.marks('b');
        const std::vector<int> stretch = p.marks('t');
        ASSERT_FALSE(content.empty());
        ASSERT_FALSE(stretch.empty());
        EXPECT_GE(stretch.front(), content.front()) << "only the caption part stretches";
        EXPECT_EQ(content.back(), p.width() - 2);
        // The caption part is the face: opaque and of one colour.
        const graphics::Color face = p.at(content.front() + 2, p.height() / 2);
        EXPECT_FALSE(p.clear(content.front() + 2, p.height() / 2));
        for (int x = content.front(); x + 1 < p.width(); ++x)
            for (int y = 1; y + 1 < p.height(); ++y) ASSERT_EQ(p.at(x, y), face) << x << "," << y;
        // The icon left of it shows its glyph in another colour.
        int ink = 0;
        for (int y = 1; y + 1 < p.height(); ++y)
            for (int x = 1; x < content.front(); ++x) ink += p.at(x, y) != face ? 1 : 0;
        EXPECT_GT(ink, 50) << "no glyph";
    }
    EXPECT_FALSE(isFrame("ds_track_file.png"));
    EXPECT_FALSE(isFrame("np_news_read.png"));
    EXPECT_FALSE(isFrame("np_news_do_not_show.png"));
    EXPECT_TRUE(isFrame("np_balloon_text.png")) << "the balloon's rows stay frames";
    EXPECT_TRUE(isFrame("ds_track_left.png")) << "the slider's track stays a frame";
}

// An icon is the glyph in ink over the button face: its middle, where the
// zoom's plus crosses, takes the ink, and a disabled one is grey.
TEST_F(SkinArtTest, AnIconShowsItsGlyphInInkOnTheButtonFace) {
    const Picture plus = draw("mb_zoom_in.png");
    ASSERT_EQ(plus.width(), 48);
    // Material's zoom_in: the lens's plus lies left and above the middle.
    int white = 0, face = 0, partial = 0;
    for (int y = 0; y < plus.height(); ++y)
        for (int x = 0; x < plus.width(); ++x) {
            const graphics::Color c = plus.at(x, y);
            // The vector renderer leaves the face a little short of opaque.
            if (graphics::color::alpha(c) < 250) continue;
            const bool light = graphics::color::red(c) > 240 && graphics::color::blue(c) > 240;
            const bool blue = graphics::color::blue(c) > 150 && graphics::color::red(c) < 60;
            white += light;
            face += blue;
            partial += !light && !blue;
        }
    EXPECT_GT(white, 100) << "the glyph";
    EXPECT_GT(face, 900) << "the face";
    EXPECT_GT(partial, 40) << "antialiased edges";
    const Picture disabled = draw("mb_zoom_in_d.png");
    const graphics::Color middle = disabled.at(24, 24);
    EXPECT_EQ(graphics::color::red(middle) / 8, graphics::color::blue(middle) / 8) << "grey";
}

// The position marker is the heading's arrow on a clear ground, pointing up;
// the route's start is a pin, the finish a pin with a flag, and the no-fix
// cursor the same arrow as the fixed one in another colour.
TEST_F(SkinArtTest, TheMarkersAreAnArrowAPinAndAFlag) {
    const Picture arrow = draw("arr.png");
    EXPECT_TRUE(arrow.clear(0, 0));
    EXPECT_TRUE(arrow.clear(arrow.width() - 1, arrow.height() - 1));
    // Upwards: the arrow's rows are narrower at the top than below the middle.
    const auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < arrow.width(); ++x) n += !arrow.clear(x, y);
        return n;
    };
    EXPECT_LT(rowWidth(arrow.height() / 4), rowWidth(arrow.height() * 3 / 4 - 2));

    const auto render = [](const std::string& svg) {
        graphics::VectorImage image;
        os::CMemoryInputStream stream(svg.data(), static_cast<std::uint32_t>(svg.size()));
        graphics::VectorImage::parseSvg(image, stream);
        return std::unique_ptr<graphics::Bitmap>(graphics::VectorImage::render(image, 48, 48, 0, 0.0f, 0.0f));
    };
    const auto alpha = [](const graphics::Bitmap& b, int x, int y) {
        return *const_cast<graphics::Bitmap&>(b).target->pixel32(x, y) >> 24;
    };
    // The documents are 24 units square: drawn at 48 x 48 the map point
    // (12, 12.3) lies at (24, 24.6), the middle of each pin's disc, whose
    // glyph is white over the pin's colour.
    const auto pixel = [](const graphics::Bitmap& b, int x, int y) {
        return *const_cast<graphics::Bitmap&>(b).target->pixel32(x, y);
    };
    const auto whiteAt = [&](const graphics::Bitmap& b, int x, int y) {
        const std::uint32_t p = pixel(b, x, y);
        return (p & 0xFF) > 220 && ((p >> 8) & 0xFF) > 220 && ((p >> 16) & 0xFF) > 220 &&
               alpha(b, x, y) > 200;
    };
    const auto start = render(vectorImageSvg(icons(), "re_start.vgpb"));
    ASSERT_TRUE(start);
    // The trip's origin: a white ring round the point, the pin's green inside it.
    EXPECT_FALSE(whiteAt(*start, 24, 25)) << "the ring's middle";
    EXPECT_TRUE(whiteAt(*start, 24 + 8, 25) || whiteAt(*start, 24 + 9, 25)) << "the ring";
    EXPECT_EQ(alpha(*start, 2, 2), 0u) << "round";
    // The flag: its pole left of the middle, its cloth to the right of it,
    // the pin's red below the cloth.
    const auto finish = render(vectorImageSvg(icons(), "re_finish.vgpb"));
    ASSERT_TRUE(finish);
    int poleColumn = -1;
    for (int x = 10; x < 24 && poleColumn < 0; ++x)
        if (whiteAt(*finish, x, 30) && whiteAt(*finish, x, 18)) poleColumn = x;
    EXPECT_GE(poleColumn, 0) << "a pole";

    EXPECT_TRUE(whiteAt(*finish, 28, 18)) << "the cloth";
    EXPECT_FALSE(whiteAt(*finish, 28, 31)) << "under the cloth";
    const std::string fixed = vectorImageSvg(icons(), "re_cursor_white.vgpb");
    const std::string noFix = vectorImageSvg(icons(), "re_cursor_black.vgpb");
    EXPECT_NE(fixed, noFix);
    EXPECT_EQ(fixed.size(), noFix.size()) << "the same outline";
}

}  // namespace
}  // namespace skin::maker
