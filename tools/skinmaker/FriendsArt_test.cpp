// The friends and chat screens' pictures as the skin tool writes them, read
// back from their bytes: every one is a registered skin image, the frames'
// markers give the margins and text colours the screens lay out with, the
// other pictures keep a clear border, and the states and kinds look apart.
// A sheet of them is kept as a golden.
#include "tools/skinmaker/FriendsArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "tools/skinmaker/SkinArt.h"

namespace skin::maker {
namespace {

const IconFont& friendsIcons() {
    static const IconFont font(ORVALIS_ICON_FONT, ORVALIS_ICON_CODEPOINTS);
    return font;
}

// A registered picture as the package holds it, read back from its bytes.
std::unique_ptr<graphics::Painter> written(const std::string& name, bool night = false) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "friends_art_pictures";
    std::filesystem::create_directories(folder);
    ArtWriter writer(folder.string(), friendsIcons());
    const std::string png = writer.image(name, 1, night);
    std::filesystem::remove_all(folder);
    auto painter = std::make_unique<graphics::Painter>(graphics::Argb32);
    os::CMemoryInputStream stream(png.data(), static_cast<std::uint32_t>(png.size()));
    EXPECT_TRUE(painter->loadPng(stream, nullptr, 0)) << name;
    return painter;
}

graphics::Color pixel(const graphics::Painter& painter, int x, int y) {
    graphics::Color c = 0;
    painter.getPixel(c, x, y);
    return c;
}

std::uint32_t alphaAt(const graphics::Painter& p, int x, int y) {
    return graphics::color::alpha(pixel(p, x, y));
}

int differingPixels(const graphics::Painter& a, const graphics::Painter& b) {
    if (a.width() != b.width() || a.height() != b.height()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += pixel(a, x, y) != pixel(b, x, y) ? 1 : 0;
    return n;
}

// The first and last marked pixel of a border line, as the frame reader finds
// the content run and the stretching part: -1 when the line holds none.
struct Run {
    int first = -1, last = -1;
};
Run markedRun(const graphics::Painter& p, bool horizontal, int at) {
    Run run;
    const int n = (horizontal ? p.width() : p.height()) - 2;
    for (int i = 1; i <= n; ++i) {
        const int x = horizontal ? i : at, y = horizontal ? at : i;
        if (alphaAt(p, x, y) == 0) continue;
        if (run.first < 0) run.first = i;
        run.last = i;
    }
    return run;
}

// The content margins the frame's bottom row and right column give.
struct Margins {
    int left, top, right, bottom;
    bool operator==(const Margins&) const = default;
};
Margins contentMargins(const graphics::Painter& p) {
    const Run columns = markedRun(p, true, p.height() - 1);
    const Run rows = markedRun(p, false, p.width() - 1);
    return {columns.first - 1, rows.first - 1, p.width() - 2 - columns.last, p.height() - 2 - rows.last};
}

TEST(FriendsArt, EveryPictureIsARegisteredSkinImageDrawnAsItsKind) {
    std::set<std::u16string> registered;
    for (const graphics::ImageSpec* image : graphics::ImageSpec::ms_registeredImages)
        if (image->named.name) registered.insert(image->named.name);
    const std::vector<std::string> names = friendsPictureNames();
    ASSERT_EQ(names.size(), 45u);
    for (const std::string& name : names) {
        EXPECT_TRUE(registered.count(std::u16string(name.begin(), name.end())) == 1)
            << name << " is not a registered image";
        EXPECT_TRUE(isFriendsPicture(name)) << name;
        EXPECT_EQ(isFrame(name), isFriendsFrame(name)) << name;
    }
    // Pictures that stand for an avatar or a kind, and the location icon,
    // are laid out at their own size; the rest stretch around a content.
    for (const char* name : {"np_avatar_no_online.png", "np_avatar_no_offline_small.png", "np_avatar_sms.png",
                             "np_avatar_groups_no.png", "np_chat_location.png", "np_friends_registration.png",
                             "np_groups_member_blocked.png", "np_groups_member_unblocked_p.png"})
        EXPECT_FALSE(isFrame(name)) << name;
    for (const char* name :
         {"np_avatar_online.png", "np_chat_single_incoming.png", "sm_chat_button_active.png",
          "sm_chat_msg_length_warning.png", "np_friends_list_pad_cut_p.png"})
        EXPECT_TRUE(isFrame(name)) << name;
    EXPECT_FALSE(isFriendsPicture("np_chat_single.png"));
    EXPECT_FALSE(isFriendsPicture("np_friends_list_pad_x.png"));
    EXPECT_THROW(friendsPicture(friendsIcons(), "np_group_id.png", false), std::invalid_argument);
}

TEST(FriendsArt, PicturesHaveTheirSizesAndAClearBorder) {
    struct Case {
        const char* name;
        int side;
    };
    // The default avatar's width sets the avatar store's pixel sizes 32, 48
    // and 64; the list rows' pictures match it.
    const Case cases[] = {{"np_avatar_no_online.png", kAvatarSide},
                          {"np_avatar_no_offline.png", kAvatarSide},
                          {"np_avatar_no_online_small.png", kSmallAvatarSide},
                          {"np_avatar_no_offline_small.png", kSmallAvatarSide},
                          {"np_avatar_groups_no.png", kAvatarSide},
                          {"np_avatar_sms.png", kAvatarSide},
                          {"np_chat_location.png", kChatLocationSide},
                          {"np_friends_registration.png", kFormIconSide},
                          {"np_groups_member_blocked.png", kMemberMarkSide},
                          {"np_groups_member_blocked_p.png", kMemberMarkSide},
                          {"np_groups_member_unblocked.png", kMemberMarkSide},
                          {"np_groups_member_unblocked_p.png", kMemberMarkSide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = written(c.name);
        ASSERT_EQ(p->width(), c.side);
        ASSERT_EQ(p->height(), c.side);
        const int last = c.side - 1;
        for (int i = 0; i <= last; ++i) {
            EXPECT_EQ(alphaAt(*p, i, 0), 0u);
            EXPECT_EQ(alphaAt(*p, i, last), 0u);
            EXPECT_EQ(alphaAt(*p, 0, i), 0u);
            EXPECT_EQ(alphaAt(*p, last, i), 0u);
        }
    }
    EXPECT_GT(differingPixels(*written("np_avatar_no_online.png"), *written("np_avatar_no_offline.png")), 200)
        << "online and offline look apart";
    EXPECT_GT(differingPixels(*written("np_avatar_sms.png"), *written("np_avatar_groups_no.png")), 200)
        << "the kinds look apart";
    // A banned member's marker, the other one's and their pressed forms.
    for (const auto& pair : {std::pair{"np_groups_member_blocked.png", "np_groups_member_unblocked.png"},
                             std::pair{"np_groups_member_blocked.png", "np_groups_member_blocked_p.png"},
                             std::pair{"np_groups_member_unblocked.png", "np_groups_member_unblocked_p.png"}})
        EXPECT_GT(differingPixels(*written(pair.first), *written(pair.second)), 100)
            << pair.first << " and " << pair.second << " look apart";
    EXPECT_GT(alphaAt(*written("np_friends_registration.png"), kFormIconSide / 2, kFormIconSide / 2), 0u);
}

TEST(FriendsArt, FramesGiveTheirContentMarginsAndTextColours) {
    struct Case {
        const char* name;
        Margins margins;
        graphics::Color text;  // the top-left corner, 0: none
    };
    const std::uint32_t white = 0xFFFFFFFFu;
    const Case cases[] = {
        {"np_friends_list_pad.png", {4, 4, 4, 4}, 0},
        // The cut rows' content ends before the privacy button's room.
        {"np_friends_list_pad_cut.png", {4, 4, 4 + kCutRowGap, 4}, 0},
        {"np_friends_list_pad_cut_p.png", {4, 4, 4 + kCutRowGap, 4}, white},
        {"np_friend_chat_counter.png", {7, 3, 7, 3}, white},
        {"np_group_chat_counter.png", {7, 3, 7, 3}, white},
        // The avatar shows inside the rim.
        {"np_avatar_online.png", {3, 3, 3, 3}, 0},
        {"np_avatar_groups_frame.png", {3, 3, 3, 3}, 0},
        {"np_chat_middle_outgoing.png", {9, 6, 9, 6}, 0},
        {"np_chat_single_p.png", {9, 6, 9, 6}, white},
        {"sm_chat_button.png", {6, 6, 6, 6}, white},
        {"sm_chat_msg_length_warning.png", {6, 3, 6, 3}, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = written(c.name);
        EXPECT_EQ(contentMargins(*p), c.margins);
        if (c.text != 0) {
            EXPECT_EQ(pixel(*p, 0, 0), c.text);
        }
        // Some column and some row stretch.
        EXPECT_GE(markedRun(*p, true, 0).first, 1);
        EXPECT_GE(markedRun(*p, false, 0).first, 1);
    }
    // A cut row stretches in its face only: its clear end keeps its width.
    const auto cut = written("np_friends_list_pad_cut.png");
    EXPECT_LT(markedRun(*cut, true, 0).last, cut->width() - 1 - kCutRowGap);
    EXPECT_EQ(alphaAt(*cut, cut->width() - 1 - kCutRowGap / 2, cut->height() / 2), 0u);
    // The counter's overlay gives the excess colour as the second record,
    // through the bottom-left corner: red, where the normal text is white.
    const auto overlay = written("sm_chat_msg_length_warning.png");
    const graphics::Color excess = pixel(*overlay, 0, overlay->height() - 1);
    EXPECT_NE(excess, pixel(*overlay, 0, 0));
    EXPECT_GT(excess & 0xFFu, 0xC0u) << "red";
    EXPECT_LT((excess >> 8) & 0xFFu, 0xA0u);
}

TEST(FriendsArt, BubblesRoundTheEndsOfTheirRunAndTellTheDirections) {
    // Just inside the picture proper's corners: clear where the bubble is
    // round, the face's border where it joins the next bubble of its run.
    struct Case {
        const char* shape;
        bool roundTop, roundBottom;
    };
    const Case cases[] = {{"single", true, true},
                          {"top", true, false},
                          {"middle", false, false},
                          {"bottom", false, true}};
    for (const Case& c : cases) {
        for (const char* direction : {"incoming", "outgoing", "p"}) {
            const std::string name = std::string("np_chat_") + c.shape + "_" + direction + ".png";
            SCOPED_TRACE(name);
            const auto p = written(name);
            const int r = p->width() - 2, b = p->height() - 2;
            EXPECT_EQ(alphaAt(*p, 1, 1) == 0, c.roundTop);
            EXPECT_EQ(alphaAt(*p, r, 1) == 0, c.roundTop);
            EXPECT_EQ(alphaAt(*p, 1, b) == 0, c.roundBottom);
            EXPECT_EQ(alphaAt(*p, r, b) == 0, c.roundBottom);
            EXPECT_EQ(alphaAt(*p, p->width() / 2, p->height() / 2), 255u);
        }
    }
    const auto incoming = written("np_chat_single_incoming.png");
    const auto outgoing = written("np_chat_single_outgoing.png");
    const auto selected = written("np_chat_single_p.png");
    const int cx = incoming->width() / 2, cy = incoming->height() / 2;
    EXPECT_NE(pixel(*incoming, cx, cy), pixel(*outgoing, cx, cy));
    EXPECT_NE(pixel(*incoming, cx, cy), pixel(*selected, cx, cy));
    EXPECT_NE(pixel(*outgoing, cx, cy), pixel(*selected, cx, cy));
    EXPECT_GT(differingPixels(*incoming, *written("np_chat_single_incoming.png", true)), 0) << "a night look";

    // The text colours, read in the frame reader's order (bottom-left,
    // top-right, top-left, each pushing the records before it on): an
    // ordinary message's dark, one being sent grey, one that failed red.
    const int right = outgoing->width() - 1, bottom = outgoing->height() - 1;
    const graphics::Color ordinary = pixel(*outgoing, 0, 0), sending = pixel(*outgoing, right, 0),
                          failed = pixel(*outgoing, 0, bottom);
    EXPECT_LT(graphics::color::red(ordinary), 0x40u);
    EXPECT_GT(graphics::color::red(sending), graphics::color::red(ordinary) + 0x30);
    EXPECT_GT(graphics::color::red(failed), 0xA0u);
    EXPECT_LT((failed >> 8) & 0xFFu, 0x60u) << "red, not grey";
    EXPECT_EQ(alphaAt(*outgoing, right, bottom), 0u) << "the bottom-right corner stays clear";
}

TEST(FriendsArt, AvatarFramesAreClearInsideAndMarkTheOnlineState) {
    const auto online = written("np_avatar_online.png");
    const auto offline = written("np_avatar_offline.png");
    const auto group = written("np_avatar_groups_frame.png");
    for (const graphics::Painter* p : {online.get(), offline.get(), group.get()})
        EXPECT_EQ(alphaAt(*p, p->width() / 2, p->height() / 2), 0u) << "the avatar shows through";
    // The mark sits in the bottom-right corner: green online, grey offline,
    // none on a group's frame.
    const int mark = online->width() - 1 - 6;
    const graphics::Color on = pixel(*online, mark, mark), off = pixel(*offline, mark, mark);
    EXPECT_GT((on >> 8) & 0xFFu, (on & 0xFFu) + 40) << "green over red";
    EXPECT_EQ(off & 0xFFu, (off >> 8) & 0xFFu) << "grey";
    EXPECT_EQ(alphaAt(*group, mark, mark), 0u);
}

TEST(FriendsArt, RowsBadgesAndButtonsShowTheirStates) {
    struct Pair {
        const char* a;
        const char* b;
    };
    const Pair pairs[] = {
        {"np_friends_list_pad.png", "np_friends_list_pad_p.png"},
        {"np_friends_list_pad.png", "np_friends_list_pad_d.png"},
        {"np_friends_list_pad.png", "np_friends_list_pad_hl.png"},
        {"np_friends_list_pad_p.png", "np_friends_list_pad_hl.png"},
        {"np_friend_chat_counter.png", "np_friend_chat_counter_offline.png"},
        {"np_friend_chat_counter.png", "np_group_chat_counter.png"},
        {"sm_chat_button.png", "sm_chat_button_p.png"},
        {"sm_chat_button.png", "sm_chat_button_active.png"},
        {"sm_chat_button.png", "sm_chat_button_d.png"},
        {"np_chat_header_incoming.png", "np_chat_header_p.png"},
    };
    for (const Pair& pair : pairs) {
        const auto a = written(pair.a), b = written(pair.b);
        EXPECT_NE(pixel(*a, a->width() / 2, a->height() / 2), pixel(*b, b->width() / 2, b->height() / 2))
            << pair.a << " and " << pair.b;
    }
    // The conversation's rows are all but clear unless pressed.
    const auto ground = written("np_chat_header_outgoing.png");
    EXPECT_LT(alphaAt(*ground, ground->width() / 2, ground->height() / 2), 0x20u);
}

TEST(FriendsArt, PrivacyAndBanIconsHaveAGlyphEach) {
    struct Case {
        const char* name;
        const char* glyph;
    };
    const Case cases[] = {
        {"pm_friends_privacy_open.png", "location_on"},
        {"pm_friends_privacy_open_p.png", "location_on"},
        {"pm_friends_privacy_open_rough_d.png", "location_searching"},
        {"pm_friends_privacy_closed.png", "location_off"},
        {"pm_friends_list_privacy_open.png", "location_on"},
        {"pm_friends_list_privacy_rough_p.png", "location_searching"},
        {"pm_friends_list_privacy_closed.png", "location_off"},
        {"pm_friends_list_privacy_undefined.png", "question_mark"},
        {"pm_groups_member_block_day.png", "today"},
        {"pm_groups_member_block_week_p.png", "date_range"},
        {"pm_groups_member_unblock.png", "lock_open"},
        {"pm_groups_member_kick.png", "person_remove"},
        {"pm_friends_service_unavailable.png", "cloud_off"},
        {"pm_friends_service_unavailable_d.png", "cloud_off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iconGlyph(c.name), c.glyph) << c.name;
        EXPECT_TRUE(friendsIcons().has(c.glyph)) << c.glyph;
    }
}

// The pictures laid out tallest first on one sheet, kept as the golden of
// that name.
void checkSheet(const std::vector<std::string>& names, const char* golden) {
    SCOPED_TRACE(golden);
    std::vector<std::unique_ptr<graphics::Painter>> pictures;
    const int width = 320, gap = 2;
    int x = gap, y = gap, rowHeight = 0;
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    for (const std::string& name : names) pictures.push_back(written(name));
    // Tallest first, so that the rows pack.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const auto& a, const auto& b) { return a->height() > b->height(); });
    for (const auto& picture : pictures) {
        const graphics::Painter& p = *picture;
        if (x + p.width() + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += p.width() + gap;
        rowHeight = std::max(rowHeight, p.height());
    }
    const int height = y + rowHeight + gap;
    ASSERT_LE(height, 240);
    graphics::Painter sheet(graphics::Argb32, width, height);
    sheet.fillRect(graphics::Rect(0, 0, width, height), 0xFFE6E9ECu);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const graphics::Painter& picture = *pictures[i];
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px) {
                const graphics::Color p = pixel(picture, px, py);
                const std::uint32_t a = graphics::color::alpha(p);
                if (a == 0) continue;
                graphics::Color under = 0;
                sheet.getPixel(under, places[i].x + px, places[i].y + py);
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(places[i].x + px, places[i].y + py, out);
            }
    }
    graphics::testing::saveForLooking(sheet, golden);
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, golden), "");
}

// The chat's and the friends lists' pictures on one sheet, the group
// forms' and the groupmates' on another.
TEST(FriendsArt, TheSheetsOfFriendsPictures) {
    std::vector<std::string> friends, groups;
    for (const std::string& name : friendsPictureNames())
        (name.rfind("np_groups_member", 0) == 0 || name == "np_friends_registration.png" ? groups : friends)
            .push_back(name);
    EXPECT_EQ(groups.size(), 5u);
    checkSheet(friends, "friends_pictures");
    checkSheet(groups, "groups_pictures");
}

TEST(FriendsArt, TheGroupsScreensIconsAreToldApart) {
    struct Case {
        const char* name;
        const char* glyph;
    };
    const Case cases[] = {
        {"ds_groups_type_open.png", "public"},
        {"ds_groups_type_closed.png", "lock"},
        {"ds_groups_type_hidden.png", "visibility_off"},
        {"pm_groups_message_notice_p.png", "notifications_active"},
        {"pm_groups_message_notice_none.png", "notifications_off"},
        {"pm_groups_leave_p.png", "logout"},
        {"pm_friends_wait.png", "hourglass_empty"},
        {"bm_groups_enter_by_invite_p.png", "how_to_reg"},
        {"bm_groups_reject_invite.png", "person_off"},
        // Names their words already tell apart keep their glyphs.
        {"pm_groups_members.png", "group"},
        {"pm_groups_banlist.png", "block"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iconGlyph(c.name), c.glyph) << c.name;
        EXPECT_TRUE(friendsIcons().has(c.glyph)) << c.glyph;
    }
    EXPECT_EQ(groupsScreenGlyph("pm_groups_members.png"), nullptr);
    EXPECT_TRUE(isGroupsBarButton("bm_groups_find"));
    EXPECT_FALSE(isGroupsBarButton("pm_groups_leave"));
    EXPECT_FALSE(isGroupsBarButton("bm_groups_show_on_map")) << "the chat's buttons keep their look";
}

// The friend markers' pictures: registered, the boxes hold the small avatar
// in its frame beside a name and keep their tip out of the content, the
// group's box stands two steps taller over the same content, the badges
// keep a clear border and their classes look apart.  A sheet of them is
// kept as a golden.
TEST(FriendsArt, TheFriendMarkersPicturesHoldTheAvatarAndTellOnlineGroupsAndAges) {
    std::set<std::u16string> registered;
    for (const graphics::ImageSpec* image : graphics::ImageSpec::ms_registeredImages)
        if (image->named.name) registered.insert(image->named.name);
    const std::vector<std::string> names = friendMarkerPictureNames();
    ASSERT_EQ(names.size(), 10u);
    for (const std::string& name : names) {
        EXPECT_EQ(registered.count(std::u16string(name.begin(), name.end())), 1u) << name;
        EXPECT_TRUE(isFriendsPicture(name)) << name;
        EXPECT_EQ(isFrame(name), isFriendsFrame(name)) << name;
    }

    const int avatarFrame = kSmallAvatarSide + 2 * 3;
    const int behind = 2 * kMarkerStackStep;
    const struct {
        const char* name;
        int height;
        Margins margins;
    } boxes[] = {
        {"np_friend_on_map_frame_online.png", kMarkerFrameHeight, {4, 4, 4, 4 + kMarkerTipHeight}},
        {"np_friend_on_map_frame_offline.png", kMarkerFrameHeight, {4, 4, 4, 4 + kMarkerTipHeight}},
        {"np_friend_on_map_multiframe_online.png",
         kMarkerFrameHeight + behind,
         {4, 4 + behind, 4, 4 + kMarkerTipHeight}},
        {"np_friend_on_map_multiframe_offline.png",
         kMarkerFrameHeight + behind,
         {4, 4 + behind, 4, 4 + kMarkerTipHeight}},
    };
    for (const auto& c : boxes) {
        SCOPED_TRACE(c.name);
        const auto p = written(c.name);
        ASSERT_EQ(p->width(), kMarkerFrameWidth + 2);
        ASSERT_EQ(p->height(), c.height + 2);
        const Margins m = contentMargins(*p);
        EXPECT_EQ(m, c.margins);
        EXPECT_EQ(c.height - m.top - m.bottom, avatarFrame) << "the content is the avatar's height";
        EXPECT_GT(kMarkerFrameWidth - m.left - m.right - avatarFrame, 60) << "room for a name";
        // The tip's end stands under the middle, below the face.
        EXPECT_GT(alphaAt(*p, 1 + kMarkerFrameWidth / 2, c.height - 1), 0u);
        EXPECT_EQ(alphaAt(*p, 8, c.height - 1), 0u);
    }
    EXPECT_GT(differingPixels(*written("np_friend_on_map_frame_online.png"),
                              *written("np_friend_on_map_frame_offline.png")),
              200)
        << "online and offline look apart";

    const std::vector<std::string> ages = {"pm_friends_position_age_old.png",
                                           "pm_friends_position_age_older.png",
                                           "pm_friends_position_age_oldest.png",
                                           "pm_friends_position_age_gray.png"};
    for (std::size_t i = 0; i < ages.size(); ++i) {
        SCOPED_TRACE(ages[i]);
        const auto p = written(ages[i]);
        ASSERT_EQ(p->width(), kAgeBadgeSide);
        ASSERT_EQ(p->height(), kAgeBadgeSide);
        for (int k = 0; k < kAgeBadgeSide; ++k) {
            EXPECT_EQ(alphaAt(*p, k, 0), 0u);
            EXPECT_EQ(alphaAt(*p, 0, k), 0u);
        }
        for (std::size_t j = 0; j < i; ++j) EXPECT_GT(differingPixels(*p, *written(ages[j])), 100) << ages[j];
    }

    // The shadow is clearest at its rim; the fade is clear on its left and
    // the face's colour on its right.
    const auto shadow = written("np_friend_on_map_shadow.png");
    EXPECT_EQ(shadow->width(), kMarkerShadowWidth + 2);
    EXPECT_GT(alphaAt(*shadow, shadow->width() / 2, shadow->height() / 2),
              alphaAt(*shadow, 8, shadow->height() / 2));
    const auto fade = written("np_friend_on_map_excess_hider.png");
    EXPECT_EQ(fade->width(), kMarkerFadeWidth + 2);
    EXPECT_LT(alphaAt(*fade, 1, fade->height() / 2), 40u);
    EXPECT_EQ(alphaAt(*fade, fade->width() - 2, fade->height() / 2), 255u);

    const int width = 320, gap = 4;
    graphics::Painter sheet(graphics::Argb32, width, 2 * (kMarkerFrameHeight + behind + 2) + 3 * gap + 40);
    sheet.fillRect(graphics::Rect(0, 0, sheet.width(), sheet.height()), 0xFFE6E9ECu);
    int x = gap, y = gap, rowHeight = 0;
    for (const std::string& name : names) {
        const auto p = written(name);
        if (x + p->width() + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        for (int py = 0; py < p->height(); ++py)
            for (int px = 0; px < p->width(); ++px) {
                const graphics::Color c = pixel(*p, px, py);
                const std::uint32_t a = graphics::color::alpha(c);
                if (a == 0) continue;
                graphics::Color under = 0;
                sheet.getPixel(under, x + px, y + py);
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t sc = (c >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    out |= ((sc * a + d * (255 - a) + 127) / 255) << shift;
                }
                sheet.setPixel(x + px, y + py, out);
            }
        x += p->width() + gap;
        rowHeight = std::max(rowHeight, p->height());
    }
    ASSERT_LE(y + rowHeight, sheet.height());
    graphics::testing::saveForLooking(sheet, "friend_marker_pictures");
    EXPECT_EQ(graphics::testing::compareWithGolden(sheet, __FILE__, "friend_marker_pictures"), "");
}

}  // namespace
}  // namespace skin::maker
