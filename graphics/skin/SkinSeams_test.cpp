// The holder and factory slots, and the parse result owning its patterns.
#include <gtest/gtest.h>

#include <utility>

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"

namespace graphics {
namespace {

class CountingHolder final : public SkinHolderSeam {
public:
    bool reload(SkinProvider&) override { return true; }
    void release() override {}
    bool isNight() const override { return false; }
};

class NullFactory final : public SkinFactory {
public:
    os::RefPtr<SkinServices> create(SkinProvider&, SkinData&) override { return nullptr; }
};

TEST(SkinSeams, SlotsHoldWhatIsInstalledUntilClearedOrDestroyed) {
    EXPECT_EQ(SkinHolderSeam::current(), nullptr);
    EXPECT_EQ(SkinFactory::current(), nullptr);
    {
        CountingHolder holder;
        NullFactory factory;
        SkinHolderSeam::setCurrent(&holder);
        SkinFactory::setCurrent(&factory);
        EXPECT_EQ(SkinHolderSeam::current(), &holder);
        EXPECT_EQ(SkinFactory::current(), &factory);
        SkinFactory::setCurrent(nullptr);
        EXPECT_EQ(SkinFactory::current(), nullptr);
        SkinFactory::setCurrent(&factory);
    }
    // A destroyed holder or factory must not stay reachable.
    EXPECT_EQ(SkinHolderSeam::current(), nullptr);
    EXPECT_EQ(SkinFactory::current(), nullptr);
}

TEST(SkinSeams, ParseResultDeletesThePatternsItOwns) {
    // The sanitizers' leak check fails this test if a pattern outlives the record.
    SkinData data;
    PolygonStyle withPattern;
    withPattern.pattern = new Bitmap(8, 8);
    PolygonStyle without;
    ASSERT_TRUE(data.polygons.pushBack(withPattern));
    ASSERT_TRUE(data.polygons.pushBack(without));
    EXPECT_EQ(data.polygons[1].pattern, nullptr);
}

TEST(SkinSeams, MovingAParseResultHandsOverItsPatternsAndDropsTheOldOnes) {
    // A double delete or a leaked pattern is caught by the sanitizers.
    auto withPattern = [](int side) {
        SkinData data;
        PolygonStyle style;
        style.pattern = new Bitmap(side, side);
        EXPECT_TRUE(data.polygons.pushBack(style));
        EXPECT_TRUE(data.colours.pushBack(0xff0000ffu));
        return data;
    };
    SkinData first = withPattern(4);
    Bitmap* handedOver = first.polygons[0].pattern;
    SkinData second(std::move(first));
    EXPECT_TRUE(first.polygons.isEmpty());
    ASSERT_EQ(second.polygons.size(), 1u);
    EXPECT_EQ(second.polygons[0].pattern, handedOver);

    SkinData third = withPattern(8);
    third = std::move(second);  // third's own 8x8 pattern must be deleted, not leaked
    ASSERT_EQ(third.polygons.size(), 1u);
    EXPECT_EQ(third.polygons[0].pattern, handedOver);
    EXPECT_EQ(third.colours.size(), 1u);
    EXPECT_TRUE(second.polygons.isEmpty());

    SkinData& same = third;
    third = std::move(same);  // a self-move keeps what it has
    ASSERT_EQ(third.polygons.size(), 1u);
    EXPECT_EQ(third.polygons[0].pattern, handedOver);
}

}  // namespace
}  // namespace graphics
