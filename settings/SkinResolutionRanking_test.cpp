/*
 * Checks the ranking through a table of cases written as text. The screen and the folders of a
 * case are parsed from names, ranked in place through pointers, and written back as one line in
 * which parentheses mark unusable folders. Comparing that line with the expected one checks the
 * order and the flags together.
 */
#include "settings/SkinResolutionRanking.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace settings {
namespace {

// A folder as the package names it: "svg" for the scalable one, else "WxHxD".
ResolutionFolder parse(const std::string& name) {
    // A default folder has width 0, which is what the ranking takes for scalable.
    if (name == "svg") return {};
    ResolutionFolder f;
    // For "800x480x32" the separators are at 3 and 7, which gives 800, 480 and 32. The minus signs
    // of "-800x-480x32" are accepted by stoi, so negative sizes can be tested too.
    const std::size_t x1 = name.find('x');
    const std::size_t x2 = name.find('x', x1 + 1);
    f.width = std::stoi(name.substr(0, x1));
    f.height = std::stoi(name.substr(x1 + 1, x2 - x1 - 1));
    f.depth = std::stoi(name.substr(x2 + 1));
    return f;
}

std::string nameOf(const ResolutionFolder& f) {
    // All three numbers must be 0: a folder such as "0x480x32" also ranks as scalable, but keeps
    // its own name so that the case can tell it apart.
    if (f.width == 0 && f.height == 0 && f.depth == 0) return "svg";
    return std::to_string(f.width) + "x" + std::to_string(f.height) + "x" + std::to_string(f.depth);
}

// Ranks the folders for the screen and lists them best first; a folder that
// is not usable is shown in parentheses.
std::string rank(const std::string& screen, const std::vector<std::string>& names) {
    const ResolutionFolder s = parse(screen);
    std::vector<ResolutionFolder> folders;
    for (const std::string& n : names) folders.push_back(parse(n));
    os::Vector<ResolutionFolder*> order;
    // Pointers are taken only after the vector is complete, because a later push_back could move
    // the folders and leave the pointers dangling.
    for (ResolutionFolder& f : folders) {
        f.usable = 7;  // every flag must be set, not kept
        EXPECT_TRUE(order.pushBack(&f));
    }
    rankResolutions(s.width, s.height, s.depth, order);
    std::string out;
    for (const ResolutionFolder* f : order) {
        EXPECT_TRUE(f->usable == 0 || f->usable == 1) << nameOf(*f);
        if (!out.empty()) out += ' ';
        out += f->usable ? nameOf(*f) : "(" + nameOf(*f) + ")";
    }
    return out;
}

// One row of the table. The description is printed when the row fails; the screen uses the same
// "WxHxD" form as the folders.
struct Case {
    const char* what;
    const char* screen;
    std::vector<std::string> folders;  // in package order
    const char* ranked;
};

// The three sized folders and the scalable one that the default skin ships.
const std::vector<std::string> kDefault = {"800x480x32", "480x800x32", "800x480x16", "svg"};

// The rows copy kDefault while the program's statics are initialised, so it has to stay defined
// above them. In the 16-bit row both 32-bit folders are 16 away in depth and 384000 in area, so
// the scaled area decides: 800x480 fills all 384000, while 480x800 shrinks to 288x480, or 138240.
// On the square 600x600 screen, height >= width counts as upright, so 272x480 wins. In the row on
// wrapping, 65536 x 65536 is 2^32, which would become 0 in 32 bits and lose to 4096 x 4096.
const Case kCases[] = {
    {"the small-screen example: depth, then orientation, then a folder that only fits; a larger one last",
     "480x272x16",
     {"800x480x16", "320x240x32", "272x480x16", "svg", "480x272x16"},
     "svg 480x272x16 272x480x16 320x240x32 (800x480x16)"},
    {"default folders, landscape 32-bit screen", "800x480x32", kDefault,
     "svg 800x480x32 480x800x32 800x480x16"},
    {"default folders, portrait 32-bit screen", "480x800x32", kDefault,
     "svg 480x800x32 800x480x32 800x480x16"},
    {"default folders, 16-bit screen: the other depth by scaled area", "800x480x16", kDefault,
     "svg 800x480x16 800x480x32 480x800x32"},
    {"default folders, a larger screen takes the largest folder that fits", "1024x600x32", kDefault,
     "svg 800x480x32 480x800x32 800x480x16"},
    {"default folders, a screen smaller than every sized folder: only the scalable one is usable",
     "320x240x16", kDefault, "svg (800x480x32) (480x800x32) (800x480x16)"},
    {"no folder of the screen's depth: equal distances and sizes keep the package order", "800x480x24",
     kDefault, "svg 800x480x32 800x480x16 480x800x32"},
    {"the nearer depth wins over the larger area",
     "800x480x16",
     {"800x480x32", "480x272x24"},
     "480x272x24 800x480x32"},
    {"at the screen's depth the larger area wins over the orientation",
     "800x480x16",
     {"320x240x16", "272x480x16"},
     "272x480x16 320x240x16"},
    {"the screen's orientation decides between equal areas",
     "600x600x16",
     {"480x272x32", "272x480x32"},
     "272x480x32 480x272x32"},
    {"a folder exactly the screen turned by a quarter fits", "480x272x16", {"272x480x32"}, "272x480x32"},
    {"the scalable folder ranks first from any place, on any screen",
     "100x100x16",
     {"80x80x16", "200x200x16", "svg"},
     "svg 80x80x16 (200x200x16)"},
    {"folders that rank equal keep their package order either way round",
     "800x480x24",
     {"800x480x16", "800x480x32"},
     "800x480x16 800x480x32"},
    {"width 0 is the scalable folder whatever its height; a zero height alone is not usable",
     "800x480x32",
     {"100x0x32", "320x240x32", "0x480x32"},
     "0x480x32 320x240x32 (100x0x32)"},
    {"areas beyond 32 bits do not wrap",
     "70000x70000x32",
     {"4096x4096x32", "65536x65536x32"},
     "65536x65536x32 4096x4096x32"},
    {"negative sizes never fit", "800x480x32", {"-800x-480x32", "400x240x32"}, "400x240x32 (-800x-480x32)"},
};

TEST(RankResolutions, OrdersAndMarksTheFoldersForTheScreen) {
    for (const Case& c : kCases) {
        // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it.
        EXPECT_EQ(rank(c.screen, c.folders), c.ranked) << c.what;
    }
}

// With no folders there is nothing to sort or flag; the call must simply return and add nothing.
TEST(RankResolutions, AnEmptyListStaysEmpty) {
    os::Vector<ResolutionFolder*> none;
    rankResolutions(800, 480, 32, none);
    EXPECT_TRUE(none.isEmpty());
}

}  // namespace
}  // namespace settings
