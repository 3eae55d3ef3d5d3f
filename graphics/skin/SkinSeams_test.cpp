// The holder and factory slots, and the parse result owning its patterns.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace graphics
