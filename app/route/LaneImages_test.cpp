// The names and places of the lanes gauge's pictures, and the names read
// back into lanes as the skin's index places the files.
#include "app/route/LaneImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/testing/LanePictures.h"

namespace app {
namespace {

// Narrows each UTF-16 unit to one char so that names can be compared and printed as std::string.
// This is lossless only while the units are ASCII, as the name parts are; a higher unit would lose
// its upper byte.
std::string laneAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(*text.charAt(i)));
    return out;
}

TEST(LaneImageNames, NamesAndPlacesFollowTheDirectionsAndTheRoute) {
    struct Case {
        std::uint8_t mask;
        std::uint8_t ours;
        bool withRoute;
        const char* name;
        std::int32_t id;
    };
    // The place is mask * 8 plus the bit number of the route's direction: 0x28 is 40, so the plain
    // picture is at 320, and direction 0x08, bit 3, gives 323. The no-route bit is tested before
    // withRoute, so 0x88 with mask 0x0A drops its direction and lands at 1024 + 10.
    const Case cases[] = {
        {0x28, 0x08, false, "mb_lanes_leftstraight.png", 320},
        {0x28, 0x08, true, "mb_lanes_leftstraight_ourstraight.png", 323},
        {0x28, 0x00, true, "mb_lanes_leftstraight.png", 320},
        {0x0A, 0x80, false, "mb_lanes_straightright_noroute.png", 1034},
        {0x0A, 0x88, true, "mb_lanes_straightright_noroute.png", 1034},
        {0x7F, 0x40, true, "mb_lanes_utlleftklstraightkrrightutr_ourutl.png", 127 * 8 + 6},
        {0x14, 0x04, true, "mb_lanes_klkr_ourkr.png", 0x14 * 8 + 2},
        {0x03, 0x02, true, "mb_lanes_rightutr_ourright.png", 3 * 8 + 1},
        // Two directions name no route part; the place takes the higher.
        {0x28, 0x28, true, "mb_lanes_leftstraight.png", 320 + 5},
        // The U-turn to the right would share the plain picture's place.
        {0x09, 0x01, true, "mb_lanes_straightutr_ourutr.png", 9 * 8 + 7},
        {0x09, 0x01, false, "mb_lanes_straightutr.png", 9 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaneDescriptor lane{c.mask, c.ours};
        EXPECT_EQ(laneAscii(laneImageName(lane, c.withRoute)), c.name);
        EXPECT_EQ(laneImageId(lane, c.withRoute), c.id);
    }
}

TEST(LaneImageNames, EveryDescribableLaneHasItsOwnPictureThatReadsBack) {
    std::set<std::string> names;
    std::set<std::int32_t> ids;
    for (const testing::LanePicture& picture : testing::describableLanePictures()) {
        const LaneDescriptor& lane = picture.lane;
        const bool withRoute = picture.withRoute;
        SCOPED_TRACE(::testing::Message() << int(lane.mask) << " " << int(lane.ours));
        const os::String name = laneImageName(lane, withRoute);
        // The insertion reports false for a name already in the set, so two lanes sharing a
        // picture fail here.
        EXPECT_TRUE(names.insert(laneAscii(name)).second);
        const std::int32_t id = laneImageId(lane, withRoute);
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_GE(id, 0);
        EXPECT_LT(id, 3072) << "the skin's lane block";
        // Preset to a value no name can yield, so the comparison below passes only if the parser
        // overwrites both fields.
        LaneDescriptor read{0xFF, 0xFF};
        ASSERT_TRUE(parseLaneImageName(name, read));
        EXPECT_EQ(read, lane);
        // Passing true suits plain pictures too: their names read back with ours 0, which gives
        // variant 0.
        EXPECT_EQ(laneImageId(read, true), id) << "the index places it where the gauge looks";
    }
    // Each of the 127 non-empty masks has a plain and a no-route name. Each of the 7 directions
    // occurs in 64 masks, which adds 448 route names, 702 in all.
    EXPECT_EQ(names.size(), 127u * 2 + 7 * 64);
}

TEST(LaneImageNames, TheIndexReadsOnlyLanePictures) {
    struct Case {
        const char* name;
        bool lane;
        std::uint8_t mask;
        std::uint8_t ours;
    };
    // The prefix is matched without its trailing underscore but only at the start of the name, and
    // a name without a direction part is refused even if it is marked as no-route.
    const Case cases[] = {
        {"mb_lanes_utlleft_ourutl.png", true, 0x60, 0x40},
        {"mb_lanes_kr_noroute.png", true, 0x04, 0x80},
        {"mb_lanesright.png", true, 0x02, 0x00},
        // With "_our" the no-route mark is not read.
        {"mb_lanes_left_ourleft_noroute.png", true, 0x20, 0x20},
        // The direction after "_our" is the first found in the table's order.
        {"mb_lanes_utlutr_ourutrutl.png", true, 0x41, 0x40},
        {"mb_lanes_bg_left.png", false, 0, 0},
        {"mb_lanes_bg_center.png", false, 0, 0},
        {"mb_lanes_progress.png", false, 0, 0},
        {"mb_lanes_progress_bg.png", false, 0, 0},
        {"mb_lanes_.png", false, 0, 0},
        {"mb_lanes_noroute.png", false, 0, 0},
        {"mb_lanes_left_our.png", false, 0, 0},
        {"mb_lane_left.png", false, 0, 0},
        {"xmb_lanes_left.png", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string wide(c.name, c.name + std::char_traits<char>::length(c.name));
        // The parser assigns its output only on success, so after a refusal this pattern must
        // still be there.
        LaneDescriptor read{0xEE, 0xEE};
        ASSERT_EQ(parseLaneImageName(os::String(wide.c_str()), read), c.lane);
        if (c.lane) {
            EXPECT_EQ(read, (LaneDescriptor{c.mask, c.ours}));
        } else {
            EXPECT_EQ(read, (LaneDescriptor{0xEE, 0xEE})) << "left alone";
        }
    }
}

// The seeds of the lane name fuzz target (tools/make_fuzz_seeds.py): the
// pictures' names in UTF-16 units, read as the index reads them.
TEST(LaneImageNames, TheFuzzSeedsAreReadAsTheirNamesSay) {
    // Found relative to this source file, so the source tree must be present when the test runs.
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "lanename_fuzz";
    const std::map<std::string, bool> expected = {
        {"plain.bin", true},      {"route.bin", true},         {"noroute.bin", true},
        {"all.bin", true},        {"background.bin", false},   {"progress.bin", false},
        {"our_alone.bin", false}, {"no_direction.bin", false}, {"odd_length.bin", true},
        {"zero_unit.bin", true},
    };
    std::map<std::string, bool> read;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string units;
        // Pairs bytes with the low one first; a last odd byte is dropped, so three bytes give one
        // unit. The casts to unsigned come before widening, as a negative char would otherwise
        // fill the upper byte with ones.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                  static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        LaneDescriptor lane;
        read[file.path().filename().string()] =
            parseLaneImageName(os::String(units.data(), static_cast<std::uint32_t>(units.size())), lane);
    }
    // Comparing whole maps also fails on a seed that is absent from the folder or not listed
    // above.
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace app
