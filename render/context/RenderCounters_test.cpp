/*
 * Checks that the frame's counters are views of the diagnostic counters, not copies. One test
 * compares addresses; the other writes through RenderCounters and reads back through Diagnostics.
 * The storage is process-wide, so the test that changes values calls resetAll before and after.
 */
#include "render/context/RenderCounters.h"

#include <gtest/gtest.h>

#include "app/diagnostics/DiagnosticCounters.h"

namespace render {
namespace {

using Diagnostics = app::DiagnosticCounters;

TEST(RenderCountersStorage, EachFrameCounterIsTheDiagnosticCounterOfItsName) {
    for (std::uint32_t i = 0; i < RenderCounters::kNamedCount; ++i) {
        const auto c = static_cast<RenderCounters::Counter>(i);
        const std::string_view name = RenderCounters::name(c);
        SCOPED_TRACE(std::string(name));
        std::int32_t* home = Diagnostics::find(name);
        ASSERT_NE(home, nullptr);
        // One side is unsigned and the other signed, so the pointers are compared as void*.
        EXPECT_EQ(static_cast<void*>(&RenderCounters::at(c)), static_cast<void*>(home));
    }
    // The two no gauge reads under the frame's names.
    EXPECT_EQ(static_cast<void*>(&RenderCounters::at(RenderCounters::kStripSegments)),
              static_cast<void*>(Diagnostics::find("3drenderinglinescount")));
    EXPECT_EQ(static_cast<void*>(&RenderCounters::at(RenderCounters::k3DBuildingsTime)),
              static_cast<void*>(Diagnostics::find("3dbuildingstime")));
}

TEST(RenderCountersStorage, FrameStartClearsTheNineDrawingCountsOnly) {
    Diagnostics::resetAll();
    RenderCounters::add(RenderCounters::kPolygonsRendered, 12);
    RenderCounters::add(RenderCounters::kLabelsInPolygonsRendered, 3);
    // kPoiTime comes right after the nine, and kLabelsInPolygonsRendered is the last of them, so a
    // reset bound off by one either way fails here.
    RenderCounters::add(RenderCounters::kPoiTime, 40);
    Diagnostics::add(Diagnostics::kMapRenderings, 2);
    EXPECT_EQ(Diagnostics::at(Diagnostics::kPolygonsRendered), 12);
    EXPECT_EQ(Diagnostics::at(Diagnostics::kPoiTime), 40);

    RenderCounters::resetFrame();
    EXPECT_EQ(Diagnostics::at(Diagnostics::kPolygonsRendered), 0);
    EXPECT_EQ(Diagnostics::at(Diagnostics::kLabelsInPolygonsRendered), 0);
    EXPECT_EQ(Diagnostics::at(Diagnostics::kPoiTime), 40);
    EXPECT_EQ(Diagnostics::at(Diagnostics::kMapRenderings), 2);
    // This counter rests at -1, not 0, after resetAll, and the frame start must not touch it.
    EXPECT_EQ(Diagnostics::at(Diagnostics::kFc1sh), -1);
    Diagnostics::resetAll();
}

}  // namespace
}  // namespace render
