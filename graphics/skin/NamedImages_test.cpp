// The registered named images: their numbers, names, flags and order, the
// sorted list's lookup, and the blocks of numbers behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/skin/NamedImages.h"

namespace graphics {
namespace {

// Numbers run from 0 to 1660, so this is both the entry count and the first number behind the
// named images. The group table and the block table below are written against it: adding or
// removing one registration shifts every number after it and the start of every block.
constexpr std::int32_t kNamedImages = 1661;

// A null name reads as the empty string, the same rule compareName applies. The copy lets the
// tests compare names by content rather than by pointer.
std::u16string nameOf(const ImageSpec* descriptor) {
    return descriptor->named.name ? std::u16string(descriptor->named.name) : std::u16string();
}

// For failure messages: the names are ASCII.
std::string ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The size test must come first: for a name shorter than the tail the subtraction would wrap
// around and substr would throw.
bool endsWith(const std::u16string& s, std::u16string_view tail) {
    return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

// The descriptors by number, read from the list whether or not it was sorted already.
std::vector<const ImageSpec*> byNumber() {
    // Slots start null and are filled by number, so the result does not depend on the order of the
    // list. A number nobody carries would leave its slot null; callers dereference the slots
    // directly and so rely on the gapless numbering that the first test checks.
    std::vector<const ImageSpec*> out(kNamedImages, nullptr);
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) {
        const std::int32_t id = descriptor->named.id;
        if (id >= 0 && id < kNamedImages) out[id] = descriptor;
    }
    return out;
}

// Counts registrations by name content, so separate descriptors with equal names fall under one
// key.
std::map<std::u16string, int> nameCounts() {
    std::map<std::u16string, int> counts;
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) ++counts[nameOf(descriptor)];
    return counts;
}

// The list holds 1661 entries, each number lies in 0 to 1660, and each is seen exactly once;
// together these prove there is neither a gap nor a duplicate.
TEST(NamedImages, NumbersRunFromZeroWithoutGapsOneListEntryEach) {
    ASSERT_EQ(ImageSpec::ms_nextImageNumber, kNamedImages);
    ASSERT_EQ(ImageSpec::ms_registeredImages.size(), std::uint32_t{kNamedImages});
    std::vector<int> seen(kNamedImages, 0);
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) {
        // Both bounds are fatal checks because the number indexes seen right after them.
        ASSERT_GE(descriptor->named.id, 0);
        ASSERT_LT(descriptor->named.id, kNamedImages);
        ++seen[descriptor->named.id];
        // The registration macro varies only name, number, required, frames and parent, so kind
        // and effect must be the same for every entry.
        EXPECT_EQ(descriptor->kind, 1);
        EXPECT_EQ(descriptor->effect, 0);
    }
    for (std::int32_t id = 0; id < kNamedImages; ++id) EXPECT_EQ(seen[id], 1) << "number " << id;

    const std::vector<const ImageSpec*> images = byNumber();
    EXPECT_EQ(images[0], &img::kDsWarning);
    EXPECT_EQ(nameOf(images[0]), u"ds_warning.png");
    EXPECT_EQ(nameOf(images[kNamedImages - 1]), u"dialog_button_power_off.vgpb");
}

// Pins the order of the first 616 registrations by prefix alone. The counts add up to running
// ranges: ds_ takes 0 to 63, sm_ 64 to 305, pm_ 306 to 508, and so on up to 615.
TEST(NamedImages, FirstRegistrationsComeFamilyByFamily) {
    struct Family {
        std::u16string_view prefix;
        std::int32_t count;
    };
    const Family families[] = {{u"ds_", 64},       {u"sm_", 242}, {u"pm_", 203},  {u"np_", 37},
                               {u"tm_", 25},       {u"mb_", 10},  {u"popup_", 2}, {u"poi_", 23},
                               {u"interface_", 6}, {u"stop_", 2}, {u"trip_", 2}};
    const std::vector<const ImageSpec*> images = byNumber();
    std::int32_t id = 0;
    for (const Family& family : families) {
        // id is not reset between families; each one starts where the previous stopped, so one
        // wrong count makes the following families fail too.
        for (std::int32_t end = id + family.count; id < end; ++id) {
            EXPECT_TRUE(nameOf(images[id]).starts_with(family.prefix))
                << "number " << id << " is " << ascii(nameOf(images[id]));
        }
    }
    ASSERT_EQ(id, 616);

    std::map<std::u16string, int> distinct;
    int pressed = 0, disabled = 0;
    for (std::int32_t i = 0; i < 616; ++i) {
        const std::u16string name = nameOf(images[i]);
        ++distinct[name];
        pressed += endsWith(name, u"_p.png");
        disabled += endsWith(name, u"_d.png");
    }
    // 616 registrations with 603 distinct names leave 13 repeats. That equals all the extras in
    // the table of repeated names further down (ten names with one extra, one name with three), so
    // no name is repeated beyond this range.
    EXPECT_EQ(distinct.size(), 603u);
    EXPECT_EQ(pressed, 247);
    EXPECT_EQ(disabled, 63);
}

// Checks only the first and last name of each group, plus that the groups join up. An entry moved
// within a group goes unnoticed here, while one added or removed shifts the names at the edges.
TEST(NamedImages, LaterRegistrationsFollowInTheirGroups) {
    struct Group {
        std::int32_t first;
        std::int32_t count;
        std::u16string_view firstName;
        std::u16string_view lastName;
    };
    const Group groups[] = {
        {616, 24, u"pm_cloud_settings.png", u"pm_close_menu_add.png"},
        {640, 6, u"exit_to_poi_tl.png", u"exit_to_poi_fuel.png"},
        {646, 127, u"mb_status_bar.png", u"mb_orvalis_update_found_p.png"},
        {773, 14, u"route_gauge_bg.png", u"re_notify_gauge_alert.png"},
        {787, 62, u"mb_lanes_bg_center.png", u"mb_news_unread.png"},
        {849, 25, u"cm_context_button.png", u"cm_go_to_alt_p.png"},
        {874, 36, u"search_results_top.png", u"route_vignette_avoid_p.png"},
        {910, 13, u"keyboard-00.png", u"sms_request_unread.png"},
        {923, 87, u"bm_add.png", u"bm_friends_new_talk_d.png"},
        {1010, 15, u"rp_green.png", u"default_flag.png"},
        {1025, 5, u"splash_bg.png", u"splash_color.png"},
        {1030, 56, u"np_switch_on.png", u"keyboard-additional-hint.png"},
        {1086, 106, u"np_list_first_item.png", u"list_item_checkbox_d.png"},
        {1192, 116, u"np_satelities_earth.png", u"np_friend_balloon_icon_offline_p.png"},
        {1308, 94, u"pm_friends_logout.png", u"np_news_list_pad_p.png"},
        {1402, 17, u"dispatch_bg_2d.png", u"route_ferry.png"},
        {1419, 35, u"signpost_bg_green.png", u"signpost_fair_black.png"},
        {1454, 42, u"weather_clear.png", u"weather_refresh_p.png"},
        {1496, 165, u"re_trapray_white_backward.vgpb", u"dialog_button_power_off.vgpb"},
    };
    const std::vector<const ImageSpec*> images = byNumber();
    // Starts where the prefix families end. Each group must begin at the previous first plus
    // count, for example 646 + 127 = 773, and the last must end at the total.
    std::int32_t next = 616;
    for (const Group& group : groups) {
        EXPECT_EQ(group.first, next);
        EXPECT_EQ(nameOf(images[group.first]), group.firstName);
        EXPECT_EQ(nameOf(images[group.first + group.count - 1]), group.lastName);
        next = group.first + group.count;
    }
    EXPECT_EQ(next, kNamedImages);
}

TEST(NamedImages, OnlyTheKnownNamesAreRegisteredMoreThanOnce) {
    const std::map<std::u16string, int> repeated = {
        {u"sm_navigation.png", 2},   {u"sm_navigation_p.png", 2},   {u"pm_ok.png", 2},
        {u"pm_ok_p.png", 2},         {u"pm_close_menu.png", 2},     {u"pm_close_menu_p.png", 2},
        {u"mb_message_body.png", 4}, {u"pm_show_route.png", 2},     {u"pm_n_buy_more.png", 2},
        {u"pm_groups_leave.png", 2}, {u"pm_groups_leave_p.png", 2},
    };
    for (const auto& [name, count] : nameCounts()) {
        auto it = repeated.find(name);
        // A name missing from the table must occur exactly once, so a new accidental duplicate is
        // reported by its name.
        EXPECT_EQ(count, it == repeated.end() ? 1 : it->second) << ascii(name);
    }
    // Each registration of a repeated name is a descriptor of its own.
    const ImageSpec* bodies[] = {&img::kMbMessageBody, &img::kMbMessageBody_2, &img::kMbMessageBody_3,
                                 &img::kMbMessageBody_4};
    // The four descriptors must carry consecutive numbers, meaning they were registered directly
    // one after another.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(bodies[i]->named.id, bodies[i - 1]->named.id + 1);
}

// Entries outside the table must have the common values: required 1, one frame and baseId -1,
// which marks an entry without a parent.
TEST(NamedImages, FlagsFramesAndParentsDifferOnlyWhereGiven) {
    struct Special {
        std::u16string_view name;
        std::uint8_t required;
        std::int32_t frames;
        std::u16string_view parent;
    };
    const Special specials[] = {
        {u"mb_jam_load_a.png", 1, 8, u"mb_jam_load.png"},
        {u"mb_cloud_sync_in_progress_a.png", 1, 8, u"mb_cloud_sync_in_progress.png"},
        {u"np_bk_dlg.png", 0, 1, u""},
        {u"np_bk_kbrd.png", 0, 1, u""},
        {u"weather_provider_logo_small.png", 0, 1, u""},
    };
    const std::vector<const ImageSpec*> images = byNumber();
    int matched = 0;
    for (const ImageSpec* descriptor : images) {
        const std::u16string name = nameOf(descriptor);
        const Special* special = nullptr;
        for (const Special& s : specials) {
            if (s.name == name) special = &s;
        }
        if (!special) {
            EXPECT_EQ(descriptor->named.required, 1) << ascii(name);
            EXPECT_EQ(descriptor->named.frames, 1) << ascii(name);
            EXPECT_EQ(descriptor->named.baseId, -1) << ascii(name);
            continue;
        }
        ++matched;
        EXPECT_EQ(descriptor->named.required, special->required) << ascii(name);
        EXPECT_EQ(descriptor->named.frames, special->frames) << ascii(name);
        if (special->parent.empty()) {
            EXPECT_EQ(descriptor->named.baseId, -1) << ascii(name);
            continue;
        }
        // The parent is registered first and the animation carries its number.
        ASSERT_GE(descriptor->named.baseId, 0) << ascii(name);
        // A strictly lower number also rules out an entry being its own parent, and it keeps the
        // lookup in images below within range.
        ASSERT_LT(descriptor->named.baseId, descriptor->named.id) << ascii(name);
        EXPECT_EQ(nameOf(images[descriptor->named.baseId]), special->parent);
    }
    // Counts descriptors, not table rows: a special that is no longer registered lowers the total,
    // and one registered twice raises it.
    EXPECT_EQ(matched, 5);
    EXPECT_EQ(img::kMbJamLoadA.named.baseId, img::kMbJamLoad.named.id);
}

TEST(NamedImages, NamesAreLowerCaseAsciiPngOrVectorFiles) {
    // Package entry names are lower-cased when read and matched exactly, so an upper-case
    // registered name could never find its file.
    int png = 0, vector = 0, empty = 0;
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) {
        ASSERT_NE(descriptor->named.name, nullptr);
        const std::u16string name = nameOf(descriptor);
        // The empty name belongs to the noImage entry and stands for no file, so it is counted
        // apart from the character and extension checks.
        if (name.empty()) {
            ++empty;
            continue;
        }
        for (char16_t c : name) {
            const bool allowed =
                (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
            EXPECT_TRUE(allowed) << ascii(name);
        }
        if (endsWith(name, u".png"))
            ++png;
        else if (endsWith(name, u".vgpb"))
            ++vector;
        else
            ADD_FAILURE() << "neither picture kind: " << ascii(name);
    }
    // These count registrations, repeats included, and must cover the whole list: 1495 + 165 + 1 =
    // 1661.
    EXPECT_EQ(png, 1495);
    EXPECT_EQ(vector, 165);
    EXPECT_EQ(empty, 1);
}

TEST(NamedImages, NumberedSeriesHaveExactlyTheirMembers) {
    const std::map<std::u16string, int> counts = nameCounts();
    auto has = [&](const std::u16string& name) { return counts.count(name) != 0; };
    auto number = [](int n) {
        std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    };
    // The warning signs go from 0 to 44 with no 42.
    for (int n = 0; n <= 45; ++n) {
        // The loop runs one past the end, so it also proves that there is no sign 45.
        const bool expected = n <= 44 && n != 42;
        EXPECT_EQ(has(u"re_warn_" + number(n) + u".vgpb"), expected) << n;
    }
    // Speed signs of both sets for every multiple of 5 up to 160: 32 each.
    for (const std::u16string set : {u"0", u"1"}) {
        int found = 0;
        for (int n = 0; n <= 170; ++n) {
            const bool present = has(u"re_warn_" + set + u"_" + number(n) + u".vgpb");
            // The lower bound is needed because 0 is a multiple of 5 too, yet has no sign. Running
            // to 170 shows that 165 and 170 are absent; for set 0 the names go from
            // re_warn_0_5.vgpb to re_warn_0_160.vgpb.
            EXPECT_EQ(present, n >= 5 && n <= 160 && n % 5 == 0) << ascii(set) << " " << n;
            found += present;
        }
        EXPECT_EQ(found, 32);
    }
    // Its name has no number: a named image, not one of the numbered point groups.
    EXPECT_TRUE(has(u"poi_group-all.vgpb"));
}

TEST(NamedImages, SplashPicturesAreTheFiveNamesWithTheSplashText) {
    ASSERT_TRUE(kSplashText == u"splash_");
    std::vector<std::int32_t> numbers;
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) {
        // The text may stand anywhere in the name, not only at its start, matching the rule given
        // for kSplashText.
        if (nameOf(descriptor).find(u"splash_") != std::u16string::npos)
            numbers.push_back(descriptor->named.id);
    }
    ASSERT_EQ(numbers.size(), 5u);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.front(), img::kSplashBg.named.id);
    // With five different numbers, a span of 4 means they are consecutive. The list may be in name
    // order by now, hence the sort before taking front and back.
    EXPECT_EQ(numbers.back(), numbers.front() + 4);
}

TEST(NamedImages, NoImageIsTheListedEmptyName) {
    const ImageSpec& none = ImageSpec::noImage();
    // Compares addresses: noImage must return the registered descriptor itself, not an equal copy.
    EXPECT_EQ(&none, &img::kNoImage);
    EXPECT_EQ(none.kind, 1);
    ASSERT_NE(none.named.name, nullptr);
    EXPECT_EQ(none.named.name[0], u'\0');
    // Inside the group that runs from 1010 to 1024, directly before default_flag.png.
    EXPECT_EQ(none.named.id, 1023);
    bool listed = false;
    for (const ImageSpec* descriptor : ImageSpec::ms_registeredImages) listed = listed || descriptor == &none;
    EXPECT_TRUE(listed);
}

TEST(NamedImages, SortOrdersByCodeUnitsOnceAndKeepsEveryEntry) {
    ImageSpec::sortRegisteredImages();
    os::Vector<const ImageSpec*>& list = ImageSpec::ms_registeredImages;
    ASSERT_EQ(list.size(), std::uint32_t{kNamedImages});
    EXPECT_EQ(ImageSpec::ms_nextImageNumber, kNamedImages);
    EXPECT_EQ(list[0], &ImageSpec::noImage());
    for (std::uint32_t i = 1; i < list.size(); ++i) {
        const std::u16string a = nameOf(list[i - 1]), b = nameOf(list[i]);
        // std::u16string compares by code unit, as the list must.
        ASSERT_LE(a, b) << ascii(a) << " before " << ascii(b);
        // std::sort does not keep equal elements in order, so this holds only because sortsBefore
        // falls back to the number when names are equal.
        if (a == b) {
            EXPECT_LT(list[i - 1]->named.id, list[i]->named.id) << ascii(a);
        }
    }
    // By code unit: '-' (45) before '_' (95).
    EXPECT_LT(ImageSpec::findRegistered(u"poi_group-bg_cut.png", 20),
              ImageSpec::findRegistered(u"poi_group_edit.png", 18));

    // Once per process: an entry added afterwards stays where it was put.
    ImageSpec late(u"a", 99999, 1, 1, 0, 1, nullptr);
    ASSERT_EQ(list.back(), &late);
    // This call returns at once because gSorted is already set. A real second sort would move "a"
    // to slot 1, right behind the empty name.
    ImageSpec::sortRegisteredImages();
    EXPECT_EQ(list.back(), &late);
    // The list holds a plain pointer to a local object, so the entry must go before late leaves
    // scope, and later tests expect the original size.
    list.popBack();
    EXPECT_EQ(list.size(), std::uint32_t{kNamedImages});
}

TEST(NamedImages, FindGivesTheFirstOfARunOfEqualNames) {
    struct Case {
        std::u16string_view key;
        std::uint32_t length;
        int run;  // registrations of the name, 0: not found
    };
    const Case cases[] = {
        {u"mb_message_body.png", 19, 4},
        {u"pm_ok.png", 9, 2},
        {u"ds_warning.png", 14, 1},
        {u"dialog_button_power_off.vgpb", 28, 1},
        {u"", 0, 1},                    // the empty name of noImage sorts first
        {u"ds_warning.pngXYZ", 14, 1},  // only length units count
        {u"ds_warning", 10, 0},         // a prefix of a name
        {u"ds_warning.png2", 15, 0},    // a name plus more
        {u"DS_WARNING.PNG", 14, 0},     // case matters
        {u"a", 1, 0},                   // before every name but the empty one
        {u"zzz.png", 7, 0},             // after every name
    };
    const os::Vector<const ImageSpec*>& list = ImageSpec::ms_registeredImages;
    for (const Case& c : cases) {
        const std::u16string key(c.key.substr(0, c.length));
        // The whole text is passed and only the length cuts it off, which is what the XYZ case
        // exercises. The result is a slot in the sorted list, not an image number.
        const std::int32_t at = ImageSpec::findRegistered(c.key.data(), c.length);
        if (c.run == 0) {
            EXPECT_EQ(at, -1) << ascii(std::u16string(c.key));
            continue;
        }
        ASSERT_GE(at, 0) << ascii(key);
        // The slot before must hold another name; a search that stopped at any match could land in
        // the middle of a run.
        EXPECT_TRUE(at == 0 || nameOf(list[at - 1]) != key) << ascii(key) << ": not the first of its run";
        std::vector<std::int32_t> numbers;
        for (std::uint32_t i = at; i < list.size() && nameOf(list[i]) == key; ++i)
            numbers.push_back(list[i]->named.id);
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(c.run)) << ascii(key);
        std::sort(numbers.begin(), numbers.end());
        // After sorting, equal numbers would be neighbours, so finding none shows that the run
        // consists of separate registrations.
        EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << ascii(key);
    }
    // With length 0 the comparison matches only a name that ends at once, so the empty key finds
    // noImage.
    EXPECT_EQ(list[ImageSpec::findRegistered(u"", 0)], &ImageSpec::noImage());
}

// Each first number is the previous one plus that block's size: 1661 + 64 = 1725, then 1725 + 4096
// = 5821. The layout is computed once, on the first call, and kept for the rest of the process.
TEST(SkinImageBlocks, FollowTheNamedImagesWithoutGaps) {
    struct Row {
        SkinImageBlock block;
        std::int32_t first;
    };
    const Row rows[] = {
        {SkinImageBlock::PmWarn, 1661},       {SkinImageBlock::PoiGroup, 1725},
        {SkinImageBlock::Poi, 5821},          {SkinImageBlock::PoiBg, 9917},
        {SkinImageBlock::PoiBalloon, 14013},  {SkinImageBlock::Wp, 16061},
        {SkinImageBlock::PmEvent, 16284},     {SkinImageBlock::Flag, 16540},
        {SkinImageBlock::Lanes, 17564},       {SkinImageBlock::Texture, 20636},
        {SkinImageBlock::MapElements, 21660},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(skinImageBlockFirst(row.block), row.first) << static_cast<int>(row.block);
    }
    EXPECT_EQ(skinImageBlockFirst(SkinImageBlock::PmWarn), ImageSpec::ms_nextImageNumber);
    // The waypoint block is one short of a round 224.
    EXPECT_EQ(skinImageBlockFirst(SkinImageBlock::PmEvent) - skinImageBlockFirst(SkinImageBlock::Wp), 223);
    // Count is the first value past the blocks and the next line tries one below them; -1 cannot
    // be mistaken for a number, since those start at 0.
    EXPECT_EQ(skinImageBlockFirst(SkinImageBlock::Count), -1);
    EXPECT_EQ(skinImageBlockFirst(static_cast<SkinImageBlock>(-1)), -1);
}

}  // namespace
}  // namespace graphics
