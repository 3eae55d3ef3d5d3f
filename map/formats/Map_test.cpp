/*
 * Checks the answers that the base class Map gives before a map kind overrides them, and the order
 * in which its drawing helpers call back into the map. TestMap supplies switches such as
 * modelLayer or withInfoReader that pick the branch, and RecordingRenderContext writes down what
 * is asked of it. The drawing tests that need the order of map and context calls point map.log at
 * the context's own log, so that both write into one sequence. The current map is static state
 * shared between tests, so the test that sets it also clears it.
 */
#include "map/formats/Map.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "map/formats/SearchRequest.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

using testing::RecordingRenderContext;
using testing::TestMap;
using Log = std::vector<std::string>;

// The records below belong to later subsystems and are only passed through
// by the base answers, never looked into: a stand-in reference will do.
template <class T>
T& placeholder() {
    // A separate zero-filled buffer exists for each T, and no T is ever constructed in it: the
    // reference may be handed on, but no member may be read through it.
    alignas(64) static unsigned char bytes[256];
    return *reinterpret_cast<T*>(bytes);
}

// Leaves streamSource alone, so a map made from the result has no stream unless the test sets a
// source first.
MapFileLocation locationAt(const char16_t* path, std::int32_t offset = 0) {
    MapFileLocation location;
    location.path = os::String(path);
    location.offset = offset;
    return location;
}

TEST(MapBase, FreshMapHasNoLanguageNoUserDataAndEmptyBounds) {
    TestMap map(locationAt(u"\\maps\\a.ym2", 12));
    EXPECT_EQ(map.languageId(), 0xFFFF);
    EXPECT_EQ(map.userData(), nullptr);
    // The empty bounds are inside out, with the minimum at INT_MAX and the maximum at INT_MIN, so
    // growing them by any first point with min and max gives exactly that point.
    EXPECT_EQ(map.bounds(), os::Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN));
    EXPECT_EQ(map.path(), os::String(u"\\maps\\a.ym2"));
    EXPECT_EQ(map.offset(), 12);
    EXPECT_EQ(map.mapStream(), nullptr);  // no stream source, no stream
    map.setLanguage(1031);
    EXPECT_EQ(map.languageId(), 1031);
}

TEST(MapBase, OwnsItsSourceAndOpensAStreamOverTheWholeOfIt) {
    // The source reports its lifetime through this counter: 1 while the map holds it, 0 once the
    // inner scope has destroyed the map.
    int alive = 0;
    {
        MapFileLocation location = locationAt(u"\\a.ym2");
        auto* source = new testing::MemorySource(std::vector<std::uint8_t>(40, 7), &alive);
        location.streamSource = source;
        TestMap map(location);
        ASSERT_NE(map.mapStream(), nullptr);
        EXPECT_EQ(map.mapStream()->size(), 40u);
        EXPECT_EQ(map.mapSource(), source);
        EXPECT_EQ(location.streamSource, nullptr);  // the map alone owns it now
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(MapBase, GetNameIsWhatFollowsTheLastBackslash) {
    const struct {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {u"\\Storage Card\\maps\\Europe.ym2", u"Europe.ym2"},
        {u"plain.ym2", u"plain.ym2"},
        {u"\\maps\\", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        TestMap map(locationAt(c.path));
        // Starts with text in it, so that the two cases with an empty result show the name being
        // overwritten and not just left alone.
        os::String name(u"old");
        map.getName(name);
        EXPECT_EQ(name, os::String(c.name)) << os::testing::toUtf8(c.path);
    }
}

TEST(MapBase, DrawPassesDrawsStagesTwoOneZeroWithTheQueueOnceAfterTwo) {
    TestMap map(locationAt(u"\\a.ym2"));
    RecordingRenderContext context;
    // One log for both sides: the map's "draw" entries land between the context's "setStage"
    // entries, so the comparison checks their interleaving too.
    map.log = &context.log;
    map.drawPasses(context, 7);
    EXPECT_EQ(context.log, (Log{"setStage 2", "draw stage=2 value=7", "drawQueuedObjects", "setStage 1",
                                "draw stage=1 value=7", "setStage 0", "draw stage=0 value=7"}));
}

TEST(MapBase, DrawModelLayerTakesTheBranchTheMapAsksFor) {
    const struct {
        const char* what;
        bool hidden;
        bool layer;
        bool content;
        Log expected;
    } cases[] = {
        {"no layer, whatever the content says", false, false, true, {}},
        {"hidden layer", true, true, true, {}},
        {"models: clip off while they draw, then back on",
         false,
         true,
         true,
         {"setDualClip 0", "drawModels dualClip=0", "setDualClip 1"}},
        {"no models: the bounds are filled", false, true, false, {"fillSurface 4281558681"}},
    };
    // The empty logs of the first two cases also show that the dual clip is not touched when
    // nothing is drawn, and that hidden wins over both layer and content.
    for (const auto& c : cases) {
        TestMap map(locationAt(u"\\a.ym2"));
        map.setMapBounds(os::Rect(-1000, -1000, 1000, 1000));
        map.modelLayerHidden = c.hidden;
        map.modelLayer = c.layer;
        map.modelContent = c.content;
        RecordingRenderContext context;
        // Switched on beforehand, since only then does the models branch have a clip to turn off
        // and restore.
        context.dualClipOn = true;
        map.log = &context.log;
        map.drawModelLayer(context, 0);
        EXPECT_EQ(context.log, c.expected) << c.what;
        EXPECT_TRUE(context.dualClipOn) << c.what;
    }
}

TEST(MapBase, DrawModelLayerRestoresTheClipWhenDrawingThrows) {
    TestMap map(locationAt(u"\\a.ym2"));
    map.modelLayer = true;
    map.modelContent = true;
    // The exception leaves from inside drawModels, after the clip went off, so the clip must come
    // back during unwinding and not by a statement after the call.
    map.throwInDrawModels = true;
    RecordingRenderContext context;
    context.dualClipOn = true;
    map.log = &context.log;
    EXPECT_THROW(map.drawModelLayer(context, 0), os::IOException);
    EXPECT_TRUE(context.dualClipOn);

    // A clip that was off is left alone.
    RecordingRenderContext plain;
    // The same map is used again, so its log has to move to the second context. No setDualClip
    // entry may appear there, neither before the drawing nor after it.
    map.log = &plain.log;
    EXPECT_THROW(map.drawModelLayer(plain, 0), os::IOException);
    EXPECT_EQ(plain.log, (Log{"drawModels dualClip=0"}));
}

TEST(MapBase, FillBoundsFillsTheSurfaceWhenTheBoundsCoverTheViewElseTheirPolygon) {
    TestMap map(locationAt(u"\\a.ym2"));
    map.setMapBounds(os::Rect(-50, -60, 70, 80));

    RecordingRenderContext covered;
    covered.view.visible = os::Rect(-50, -60, 70, 80);  // the very bounds still count as covered
    covered.background = 5;
    map.fillBounds(covered);
    EXPECT_EQ(covered.log, (Log{"fillSurface 5"}));

    RecordingRenderContext partly;
    // This view reaches to 100 on both axes while the bounds end at 70 and 80, so filling the
    // whole surface would paint outside the map. The polygon has 4 points, running round from the
    // (x0, y0) corner.
    partly.view.visible = os::Rect(0, 0, 100, 100);
    partly.background = 9;
    map.fillBounds(partly);
    EXPECT_EQ(partly.log, (Log{"fillPolygon 4 9"}));
    EXPECT_EQ(partly.lastPolygon, (std::vector<os::Point>{{-50, -60}, {70, -60}, {70, 80}, {-50, 80}}));
}

TEST(MapBase, InitialViewComesFromTheInformationReaderOrTheBounds) {
    TestMap without(locationAt(u"\\a.ym2"));
    without.setMapBounds(os::Rect(-300, -400, 500, 600));
    // Values that differ from the expected ones, so each field must really be written. Without a
    // reader the result is the (x0, y0) corner of the bounds and level 31.
    ViewPoint view{1, 2, 3};
    without.getInitialView(view);
    EXPECT_EQ(view.x, -300);
    EXPECT_EQ(view.y, -400);
    EXPECT_EQ(view.level, 31);

    TestMap with(locationAt(u"\\a.ym2"));
    with.setMapBounds(os::Rect(-300, -400, 500, 600));
    with.withInfoReader = true;
    with.readerBounds = os::Rect(11, 22, 33, 44);
    // 0x1A17 & 0xFF is 0x17, or 23. The corner (11, 22) likewise comes from the reader's bounds
    // and not from the map's own (-300, -400).
    with.readerLevel = 0x1A17;  // only the low byte is the level
    with.getInitialView(view);
    EXPECT_EQ(view.x, 11);
    EXPECT_EQ(view.y, 22);
    EXPECT_EQ(view.level, 0x17);
    // One request answers both position and level.
    EXPECT_EQ(with.readerRequests, (std::vector<std::uint32_t>{0x70}));
}

TEST(MapBase, HasObjectSubDataAsksForSubObjectsWithAnEmptyPattern) {
    TestMap map(locationAt(u"\\a.ym2"));
    const MapObject& object = placeholder<MapObject>();
    EXPECT_FALSE(map.hasObjectSubData(object, 1));
    map.withSubObjects = true;
    EXPECT_TRUE(map.hasObjectSubData(object, 0));  // the list it got is destroyed (ASan checks)
    // The second argument reaches the query unchanged, and the first call is recorded although it
    // found nothing.
    EXPECT_EQ(map.subObjectQueries, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(map.subObjectPatternEmpty, (std::vector<bool>{true, true}));
}

TEST(MapBase, BaseAnswersOfTheQueriesNoKindOverrides) {
    TestMap map(locationAt(u"\\a.ym2"));
    // The outputs start at 9, and are set back to 9 between the calls, so that a 0 proves that
    // this very call wrote it.
    std::int32_t offset = 9;
    std::int32_t kind = 9;
    EXPECT_EQ(map.locateKindIndex(offset, kind), nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(kind, 3);
    offset = 9;
    EXPECT_EQ(map.locateNamePrefixIndex(offset), nullptr);
    EXPECT_EQ(offset, 0);
    offset = 9;
    EXPECT_EQ(map.getIndexSection(offset), nullptr);
    EXPECT_EQ(offset, 0);

    std::uint16_t year = 2024;
    std::uint8_t month = 7;
    std::uint8_t day = 9;
    map.getDate(year, month, day);
    EXPECT_EQ(year, 0);
    EXPECT_EQ(month, 0);
    EXPECT_EQ(day, 0);

    TmcLocation tmc{5, 6};
    map.lookupTmcLocation(tmc, 1234);
    EXPECT_EQ(tmc.first, 0);
    EXPECT_EQ(tmc.second, 0);
    EXPECT_EQ(map.getTmcLocationTable(), nullptr);

    const MapObject& object = placeholder<MapObject>();
    EXPECT_EQ(map.getObjectLanguage(object), 0xFFFF);
    SearchRequest request;
    // The callback fails the test when called: a base search must report -1 without delivering a
    // record.
    struct : SearchCallback {
        void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override { ADD_FAILURE(); }
    } callback;
    EXPECT_EQ(map.searchObjectsWithCallback(os::Rect{0, 0, 10, 10}, request, callback), -1);
    // A text search is a search request: the base finds nothing either way.
    os::SearchPattern pattern(os::String(u"x"), true);
    os::String hints;
    EXPECT_EQ(map.searchByText(os::Point{}, os::Rect{0, 0, 10, 10}, nullptr, pattern, &hints, 0), nullptr);
    std::vector<std::int32_t> entries;
    EXPECT_EQ(map.collectGraphEntries(0, entries), -1);

    os::LocalizedNames names;
    os::LocalizedNames descriptions;
    os::LocalizedNames extra;
    // Each list holds one entry first, because getTitles has to clear what the caller passes in,
    // not merely add nothing.
    names.add(1033, os::String(u"x"));
    descriptions.add(1033, os::String(u"y"));
    extra.add(1033, os::String(u"z"));
    map.getTitles(names, descriptions, extra);
    EXPECT_TRUE(names.isEmpty() && descriptions.isEmpty() && extra.isEmpty());

    os::Rect rect(1, 2, 3, 4);
    std::vector<os::Point> polygons;
    map.getDataBounds(rect, polygons);
    EXPECT_EQ(rect, os::Rect());
}

TEST(MapBase, MapCodesGoToTheCurrentMapAndAreZeroWithoutOne) {
    // An assertion that stops the test, as a map left behind by another test would make the zero
    // below meaningless.
    ASSERT_EQ(Map::currentMap(), nullptr);
    EXPECT_EQ(Map::mapCodeAt(os::Point{1, 2}), 0u);

    class CodedMap : public TestMap {
    public:
        using TestMap::TestMap;
        std::uint32_t getMapCodeAt(const os::Point& p) override {
            return static_cast<std::uint32_t>(p.x + p.y);
        }
    } coded(locationAt(u"\\atlas"));
    Map::setCurrentMap(&coded);
    EXPECT_EQ(Map::mapCodeAt(os::Point{40, 2}), 42u);
    const MapObject& object = placeholder<MapObject>();
    // CodedMap overrides only the lookup by point, so the lookup by object still reaches the base
    // and gives 0.
    EXPECT_EQ(Map::mapCodeOf(object), 0u);  // the base answer of the current map
    // coded lives on this stack frame; the static pointer must not outlast it, and other tests
    // expect to start without a current map.
    Map::setCurrentMap(nullptr);
}

}  // namespace
}  // namespace map
