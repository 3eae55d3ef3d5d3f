// Area outlines of multi-part areas: consecutive parts that share an edge
// chain become one ring with the chain cut out; others stay apart.
#include "map/decode/MergedOutlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/testing/PlainRenderContext.h"

namespace map {
namespace {

using Ring = std::vector<os::Point>;

// Copies what each call brings. The ring behind points lies in a buffer the merge clears for its
// next outline, so a kept pointer would show later data or none.
class LabelRecorder : public testing::PlainRenderContext {
public:
    struct Call {
        std::uint16_t type;
        std::u16string text;
        std::int32_t value;
        Ring ring;
    };
    void addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t value, const os::Point* points,
                      std::uint32_t count) override {
        calls.push_back(
            {type, std::u16string(text.c_str(), text.length()), value, Ring(points, points + count)});
    }
    std::vector<Ring> rings() const {
        std::vector<Ring> out;
        for (const Call& c : calls) out.push_back(c.ring);
        return out;
    }
    std::vector<Call> calls;
};

// The vertices of a w by h box with its corner at (x, y), counter-clockwise.
Ring box(std::int32_t x, std::int32_t y, std::int32_t w = 1, std::int32_t h = 1) {
    // Where the vertices start matters as well as their direction: the expected rings below follow
    // from it. Boxes that all run the same way pass a common edge in opposite directions, which is
    // what the merge looks for.
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// Lays the parts end to end as the merge expects them; the lengths of a case must follow the same
// order.
Ring join(std::initializer_list<Ring> parts) {
    Ring out;
    for (const Ring& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Rings are compared as text, such as [(0,0)(1,0)], so a failure prints the coordinates. The same
// outline begun at another vertex counts as different.
std::string show(const std::vector<Ring>& rings) {
    std::string s;
    for (const Ring& r : rings) {
        s += "[";
        for (const os::Point& p : r) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        s += "]";
    }
    return s;
}

// For two squares side by side, (1,0) is found first and the walk adds (1,1). The first square
// leaves (0,1),(0,0) and the second, from one chain end round to the other, gives
// (1,0),(2,0),(2,1),(1,1). With a third square, the middle one is cut again: (1,0) goes out at
// once, while (1,1) waits and closes the ring.
TEST(MergedOutlines, PartsSharingAChainBecomeOneRing) {
    const Ring pentagon{{10, 10}, {14, 10}, {15, 12}, {12, 14}, {9, 12}};
    // Its last two vertices and its first run down the side x = 2 that the other part runs up;
    // (2,1) lies inside that chain and must vanish.
    const Ring notch{{2, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 1}};
    const Ring coincident{{0, 1}, {1, 1}, {1, 0}, {0, 0}};  // box(0, 0) the other way round
    const struct {
        const char* what;
        Ring points;
        std::vector<std::uint16_t> lengths;
        std::vector<Ring> rings;
    } cases[] = {
        {"a single part is handed over unchanged", pentagon, {5, 0}, {pentagon}},
        {"two squares side by side",
         join({box(0, 0), box(1, 0)}),
         {4, 4, 0},
         {{{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}}}},
        {"three squares in a row: the middle one is cut on both sides",
         join({box(0, 0), box(1, 0), box(2, 0)}),
         {4, 4, 4, 0},
         {{{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}}}},
        {"a chain of two edges loses its inner vertex",
         join({{{0, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}, notch}),
         {5, 5, 0},
         {{{0, 2}, {0, 0}, {2, 0}, {4, 0}, {4, 2}, {2, 2}}}},
        {"parts touching in one vertex stay apart",
         join({box(0, 0), box(1, 1)}),
         {4, 4, 0},
         {box(0, 0), box(1, 1)}},
        {"parts sharing no edge stay apart", join({pentagon, box(0, 0)}), {5, 4, 0}, {pentagon, box(0, 0)}},
        {"a part that shares nothing starts a new outline, which merges on",
         join({pentagon, box(0, 0), box(1, 0)}),
         {5, 4, 4, 0},
         {pentagon, {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}}}},
        // Every vertex of the second part lies on the first: the walks stop
        // after one turn and keep the chain's two end vertices.
        {"parts that coincide entirely", join({box(0, 0), coincident}), {4, 4, 0}, {{{0, 0}, {0, 1}}}},
        {"the same square twice the same way round shares no chain",
         join({box(0, 0), box(0, 0)}),
         {4, 4, 0},
         {box(0, 0), box(0, 0)}},
        {"no parts", {}, {0}, {}},
    };
    for (const auto& c : cases) {
        LabelRecorder ctx;
        handOverMergedOutlines(ctx, 0x4C, os::String(u"Riverside"), 17, c.points.data(),
                               static_cast<std::uint32_t>(c.points.size()), c.lengths.data());
        // The order of the rings is checked too, as they are handed over in the order of their
        // first parts.
        EXPECT_EQ(show(ctx.rings()), show(c.rings)) << c.what;
        for (const LabelRecorder::Call& call : ctx.calls) {
            EXPECT_EQ(call.type, 0x4C) << c.what;
            EXPECT_EQ(call.text, u"Riverside") << c.what;
            EXPECT_EQ(call.value, 17) << c.what;
        }
    }
}

// All lengths are summed before the first merge, so an excess in the last part also keeps back the
// parts in front of it that fit.
TEST(MergedOutlines, PartsPastThePointsAreRefusedBeforeAnyHandOver) {
    const Ring points = join({box(0, 0), box(5, 5)});
    // Against 8 points: a second part one too long, a first part too long, a third part after two
    // that use up all points, and the largest length the type holds.
    const std::vector<std::uint16_t> cases[] = {{4, 5, 0}, {9, 0}, {4, 4, 1, 0}, {0xFFFF, 0}};
    for (const auto& lengths : cases) {
        LabelRecorder ctx;
        try {
            handOverMergedOutlines(ctx, 1, os::String(u"Lake"), 0, points.data(), 8, lengths.data());
            ADD_FAILURE() << "no exception for " << lengths[0] << "," << lengths[1];
        } catch (const os::IOException& e) {
            EXPECT_EQ(e.errorCode(), -1);
            EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        }
        EXPECT_TRUE(ctx.calls.empty());
    }
}

}  // namespace
}  // namespace map
