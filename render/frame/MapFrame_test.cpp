// The frame driver with spies in every seam: the order of a frame's steps,
// the guard around map decoding, online points of interest as labels, the
// routes of the route overview, and tracks taken apart into runs that touch
// the clip rectangle.
#include "render/frame/MapFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "render/context/MapDrawState.h"
#include "render/context/RoadFrameState.h"
#include "render/draw/PooledPolyline.h"
#include "render/frame/PointLabel.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"
#include "settings/Settings.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/SmallTownModel.h"

namespace render {
namespace {

using testing::SkinnedFrame;
using Log = std::vector<std::string>;

// The label layout logs into the frame's log; a label pass takes the
// missing tiles away.
class LoggingLayout final : public testing::RecordingLabelLayout {
public:
    // The log is held by reference and must outlive the layout. In the fixture the context inside
    // frame_ owns the layout, and frame_ is declared after log_, so it is destroyed first.
    explicit LoggingLayout(Log& log) : log_(log) {}
    void beginFrame(MapRenderContext& ctx) override {
        // This override alone forwards to the recording base. The others put a log entry in the
        // place of the base's behaviour, so what the base would record for them is not available
        // in these tests.
        RecordingLabelLayout::beginFrame(ctx);
        log_.push_back("labels beginFrame");
    }
    void beginCollect() override { log_.push_back("labels beginCollect"); }
    void endCollect(bool dirtyOnly) override {
        // A dirty pass and a full pass get different entries. Only the full pass clears
        // missingTiles, so the still-frame test, which sets the flag, sees a single collect pair.
        log_.push_back(dirtyOnly ? "labels endCollect dirty" : "labels endCollect");
        if (!dirtyOnly) missingTiles = false;
    }
    void updateVisibility(MapRenderContext&) override { log_.push_back("labels updateVisibility"); }
    void reset() override { log_.push_back("labels reset"); }
    void drawPending(MapRenderContext&) override { log_.push_back("labels drawPending"); }
    void draw(MapRenderContext&) override { log_.push_back("labels draw"); }
    void drawTextLabels(MapRenderContext&) override { log_.push_back("labels drawTextLabels"); }
    void queuePointLabel(MapRenderContext&, std::uint16_t, const LabelStyle&,
                         const map::PointLabelRequest& label) override {
        // to_string writes the type code in decimal, so 0x2F01 shows up in the log as 12033 and
        // 0x2A02 as 10754.
        log_.push_back("labels point " + std::to_string(label.typeCode));
        points.push_back(label);
    }

    std::vector<map::PointLabelRequest> points;

private:
    Log& log_;
};

// A map whose drawing logs, or throws as a damaged map does.
class SpyMap final : public map::testing::TestMap {
public:
    SpyMap(Log& logTo, const char16_t* path) : TestMap(map::MapFileLocation{os::String(path), 0, nullptr}) {
        // log is a member of TestMap, whose draw writes the "draw stage=... value=..." entries.
        // Pointing it at the fixture's log puts the map's stages in one sequence with the other
        // spies' entries.
        log = &logTo;
    }
    void draw(map::MapRenderContextSeam& context, std::int32_t value) override {
        // The base logs before the throw, so a damaged map still leaves the entry of the stage it
        // failed in. The expected log of the throwing map therefore holds stage 2 followed by the
        // error.
        TestMap::draw(context, value);
        if (throwInDraw) throw os::IOException(u"IO Exception");
    }
    bool throwInDraw = false;
};

// Makes a map the global current atlas for one scope. Declare it after the map, so that the
// pointer is cleared before the map is destroyed. The end of the scope sets null rather than the
// atlas set before, so scopes must not be nested.
class CurrentMapScope {
public:
    explicit CurrentMapScope(map::Map* map) { map::Map::setCurrentMap(map); }
    ~CurrentMapScope() { map::Map::setCurrentMap(nullptr); }
};

// Stands in for the map screen and overrides just the error and overlay steps; the other host
// methods keep their base behaviour. Error texts are copied out whole, so a test can compare file
// name and wording after the frame.
class SpyHost final : public MapScreenHost {
public:
    explicit SpyHost(Log& log) : log_(log) {}
    void drawError(MapRenderContext&, const os::String& message) override {
        log_.push_back("error");
        errors.push_back(std::u16string(message.c_str(), message.length()));
    }
    void drawOverlays(MapRenderContext&) override { log_.push_back("overlays"); }
    std::vector<std::u16string> errors;

private:
    Log& log_;
};

// A route with no geometry: it answers whether it has points, and tests tell routes apart by their
// addresses.
class SpyRoute final : public FrameRoute {
public:
    explicit SpyRoute(bool points = true) : points_(points) {}
    bool hasDisplayPoints() const override { return points_; }

private:
    bool points_;
};

// Splits the two ways of drawing routes. The steps of a normal frame go into the shared log,
// because their place among other steps matters; drawRoute calls go into a list of their own,
// because their arguments are what is checked.
class SpyRoutes final : public RoutePainters {
public:
    explicit SpyRoutes(Log& log) : log_(log) {}
    bool linesHidden() const override { return hidden; }
    void drawRouteLine(MapRenderContext&, const FrameRoute&) override { log_.push_back("route line"); }
    void drawRouteMarkers(MapRenderContext&) override { log_.push_back("route markers"); }
    void drawRoutePointLabels(MapRenderContext&) override { log_.push_back("route point labels"); }
    void drawRoute(MapRenderContext&, const FrameRoute& route, RouteDrawExtra* extra, std::uint32_t flags,
                   std::uint32_t style) override {
        // route and extra are kept as bare addresses. The driver destroys the extra before it
        // returns, so a test may compare the recorded pointer but must not follow it.
        drawn.push_back({&route, extra, flags, style});
    }
    struct Drawn {
        const FrameRoute* route;
        RouteDrawExtra* extra;
        std::uint32_t flags;
        std::uint32_t style;
    };
    std::vector<Drawn> drawn;
    bool hidden = false;

private:
    Log& log_;
};

// Supplies no track, so the track step leaves only its marks in the log: "tracks" when the active
// track is asked for, and "waypoints". The two are logged apart because the label pass draws
// waypoints again without asking for tracks.
class SpyTracks final : public TrackModule {
public:
    explicit SpyTracks(Log& log) : log_(log) {}
    TrackPoints* activeTrack(std::uint32_t) override {
        log_.push_back("tracks");
        return nullptr;
    }
    std::uint32_t loadedTrackCount() const override { return 0; }
    bool loadedTrackShown(std::uint32_t) const override { return false; }
    TrackPoints* loadedTrack(std::uint32_t, std::uint32_t) override { return nullptr; }
    TrackPoints* currentTrip(std::uint32_t) override { return nullptr; }
    void drawWaypoints(MapRenderContext&) override { log_.push_back("waypoints"); }

private:
    Log& log_;
};

// Logs the preparation of the jams, which the still-frame test expects once, ahead of the first
// map stage.
class SpyJams final : public JamOverlay {
public:
    explicit SpyJams(Log& log) : log_(log) {}
    bool animatesChevrons() const override { return false; }
    void prepareFrame(map::Map&) override { log_.push_back("jams prepareFrame"); }

private:
    Log& log_;
};

// Two points of interest in every rectangle asked for: one of type 0x2F01,
// one of 0x2A02 with a priority of its own.
class SpyPois final : public OnlinePoiService {
public:
    // Both cards sit on the rectangle's x0, y0 corner, so a label's position tells which rectangle
    // was asked for. The first card leaves the priority at its default; the second is a copy with
    // another type and a priority, so it shares the point, icon and name.
    void pointsIn(const os::Rect& rect, os::Vector<OnlinePoiCard>& out) override {
        // Counts calls, and a call covers one rectangle. Zero therefore shows that the service was
        // not consulted, which an empty label list alone would not.
        ++asked;
        OnlinePoiCard a;
        a.type = 0x2F01;
        a.point = os::Point{rect.x0, rect.y0};
        a.icon = os::String(u"fuel");
        a.name = os::String(u"Pump");
        ASSERT_TRUE(out.pushBack(a));
        OnlinePoiCard b = a;
        b.type = 0x2A02;
        b.priority = 40;
        ASSERT_TRUE(out.pushBack(b));
    }
    void addOnlinePoiTypes(map::ObjectTypeSet& out) const override {
        out.add(0, 0x2F01, 0);
        out.add(0, 0x2A02, 0);
    }
    bool matches(const void* record, const void*, const os::Point&, std::uint16_t) const override {
        return record == this;
    }
    std::int32_t asked = 0;
};

// Installs the spies for one test and takes them away after it.
class MapFrameTest : public ::testing::Test {
protected:
    // frame_ is built from builder_, so builder_ has to stay declared before it: members are
    // constructed in the order of their declaration, not of this list.
    MapFrameTest() : frame_(builder_) {
        app::testing::freshSettings();
        // Ownership moves into the context. layout_ keeps the plain address so that tests can set
        // flags and read the queued points, and it is valid only as long as the context holds this
        // layout.
        auto layout = std::make_unique<LoggingLayout>(log_);
        layout_ = layout.get();
        frame_.ctx.setLabelLayout(std::move(layout));
        MapScreenHost::install(&host_);
        RoutePainters::install(&routes_);
        TrackModule::install(&tracks_);
    }
    ~MapFrameTest() override {
        // The installed pointers lead to members of this fixture, and this body runs before the
        // members are destroyed. MapViewFilters is not among the services reset here, so a test
        // that installs filters has to remove them itself.
        MapScreenHost::install(nullptr);
        RoutePainters::install(nullptr);
        TrackModule::install(nullptr);
        OnlinePoiService::install(nullptr);
        app::testing::dropSettings();
    }

    // FrameRequest holds only a pointer to its view, and callers often pass a temporary such as
    // halfView(), so the view is copied into the fixture first. A second call overwrites the view
    // that an earlier request points to.
    FrameRequest request(const MapViewport& view) {
        view_ = view;
        FrameRequest r;
        r.painter = &frame_.painter;
        r.drawRect = os::Rect(0, 0, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y);
        r.view = &view_;
        r.skin = frame_.skin;
        r.screen = SkinnedFrame::kScreen;
        r.isMain = false;
        return r;
    }

    // Lowers the governor to the level.
    void governAt(std::int32_t level) {
        // update can only be used here to bring the level down: a governor that is already below
        // the wanted level fails the assertion. The bound of 50 keeps the loop finite if the level
        // stops falling. A failed ASSERT leaves this helper, not the test that called it.
        for (int i = 0; i < 50 && frame_.ctx.quality().level() > level; ++i)
            frame_.ctx.quality().update(5000);
        ASSERT_EQ(frame_.ctx.quality().level(), level);
    }

    // Declared first because the layout, the host and the painters below keep references to it;
    // members are destroyed in reverse order, so the log goes last.
    Log log_;
    testing::SkinDataBuilder builder_;
    SkinnedFrame frame_;
    LoggingLayout* layout_ = nullptr;
    SpyHost host_{log_};
    SpyRoutes routes_{log_};
    SpyTracks tracks_{log_};
    MapViewport view_;
};

// A still frame: the maps, roads with tracks and routes, the screen's
// overlays, one label pass for the missing tiles, then the labels.
TEST_F(MapFrameTest, AStillFrameRunsItsStepsInOrder) {
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    SpyJams jams(log_);
    SpyRoute route;
    FrameRouteList routeList;
    ASSERT_TRUE(routeList.pushBack(&route));
    // Gives the progressive step something to do. Without missing tiles there would be no reason
    // for the second walk through the map stages that the expected log contains.
    layout_->missingTiles = true;
    FrameRequest r = request(SkinnedFrame::halfView());
    r.jams = &jams;
    r.routes = &routeList;
    // The counter runs on from earlier tests in the same process, so only its difference over this
    // frame has a known value.
    const std::uint32_t framesBefore = MapFrame::frameCount();

    EXPECT_TRUE(MapFrame::runFrame(frame_.ctx, r));

    // The maps are walked twice, in stages 2, 1, 0 each time: first for the picture, then between
    // beginCollect and endCollect for the labels. The second walk draws waypoints again but
    // neither tracks nor routes. The list holds one route, hence one "route line".
    const Log expected = {"labels beginFrame",
                          "jams prepareFrame",
                          "draw stage=2 value=0",
                          "draw stage=1 value=0",
                          "draw stage=0 value=0",
                          "tracks",
                          "waypoints",
                          "route line",
                          "route markers",
                          "route point labels",
                          "overlays",
                          "labels beginCollect",
                          "draw stage=2 value=0",
                          "draw stage=1 value=0",
                          "draw stage=0 value=0",
                          "waypoints",
                          "labels endCollect",
                          "labels updateVisibility",
                          "labels draw",
                          "labels drawTextLabels"};
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(MapFrame::frameCount(), framesBefore + 1);
    // The drawing state and the map-set state must both be left when the frame ends, or the next
    // frame would start inside the old one.
    EXPECT_FALSE(frame_.ctx.isDrawing());
    EXPECT_FALSE(frame_.ctx.drawingMapSet());
}

// While the map moves below full detail the labels are only finished; the
// frame is never complete.  At full detail the label pass still runs.
TEST_F(MapFrameTest, AMovingFrameFinishesItsLabelsBelowFullDetail) {
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    // Tiles are missing here as well, so the absence of a collect pair after the overlays comes
    // from the motion and the level, not from a lack of work.
    layout_->missingTiles = true;
    frame_.ctx.setInteractive(true);
    governAt(1);
    EXPECT_FALSE(MapFrame::runFrame(frame_.ctx, request(SkinnedFrame::halfView())));
    // Only the last three entries are compared. They must be adjacent, so nothing may run between
    // the overlays and the reset, and drawPending takes the place of the draw and drawTextLabels
    // that end a still frame.
    const Log tail(log_.end() - 3, log_.end());
    EXPECT_EQ(tail, (Log{"overlays", "labels reset", "labels drawPending"}));
}

// Jams are drawn only at full detail: never while the map moves at the
// governor's levels 0 and 1.
TEST_F(MapFrameTest, JamsAreHiddenWhileTheMapMovesBelowFullDetail) {
    struct Case {
        bool moving;
        std::int32_t level;
        bool visible;
    };
    // The last case shows that the level counts only in motion: a still map at level 0 keeps its
    // jams, while a moving one loses them at level 1 already.
    for (const Case c :
         {Case{true, 2, true}, Case{true, 1, false}, Case{true, 0, false}, Case{false, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.moving << " " << c.level);
        // Each case gets a new context, because the loop below can lower the governor but not
        // raise it again for a following case.
        MapRenderContext ctx(SkinnedFrame::kScreen, nullptr, &frame_.units, nullptr, false);
        ctx.setShowJams(true);
        ctx.setInteractive(c.moving);
        for (int i = 0; i < 50 && ctx.quality().level() > c.level; ++i) ctx.quality().update(5000);
        ASSERT_EQ(ctx.quality().level(), c.level);
        EXPECT_EQ(ctx.jamsVisible(), c.visible);
    }
}

// The draw state's 3D pass runs in tilted frames after the roads and route
// lines and before the screen's overlays and the labels, moving or still;
// never top-down, without a state or while the state draws flat.  A
// damaged model draws the message and the frame goes on.
TEST_F(MapFrameTest, TheTiltedFramesDrawStatePassComesBeforeTheOverlays) {
    class LoggingDrawState final : public testing::RecordingDrawState {
    public:
        explicit LoggingDrawState(Log& log) : log_(log) {}
        void setupScene() override { log_.push_back("3D setupScene"); }
        std::int32_t drawBatches(std::int32_t mode) override {
            // The mode is logged before the throw, so the damaged-model case still shows which
            // kind of pass was tried.
            log_.push_back("3D drawBatches " + std::to_string(mode));
            if (throwModel) throw os::IOException(u"IO Exception");
            // An arbitrary result that endFrame has to receive unchanged; the entry "3D endFrame
            // 3" proves that the value was passed on.
            return 3;
        }
        void endFrame(std::int32_t result) override {
            log_.push_back("3D endFrame " + std::to_string(result));
        }
        bool throwModel = false;

    private:
        Log& log_;
    };
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    MapViewport tilted = SkinnedFrame::halfView();
    tilted.setTilt(SkinnedFrame::kSize, 25);
    const std::vector<std::string> none;
    // Without an active scene the batches are still walked, with mode 1, but no scene is set up
    // and no GL frame is ended. With a scene the mode is 0, and setupScene and endFrame enclose
    // the call.
    const std::vector<std::string> skipped = {"3D drawBatches 1"};
    const std::vector<std::string> scene = {"3D setupScene", "3D drawBatches 0", "3D endFrame 3"};
    struct Case {
        const char* name;
        bool isTilted;
        bool withState;
        std::uint32_t flags;
        bool activeScene;
        bool moving;
        bool throwModel;
        // A reference to one of the three lists above, which are declared before the cases and
        // outlive them.
        const std::vector<std::string>& pass;
    };
    for (const Case& c : {Case{"still", true, true, 0, false, false, false, skipped},
                          Case{"with a scene", true, true, 0, true, false, false, scene},
                          Case{"moving", true, true, 0, true, true, false, scene},
                          Case{"top-down", false, true, 0, true, false, false, none},
                          Case{"no state", true, false, 0, true, false, false, none},
                          Case{"flat", true, true, MapDrawState::kFlatOnly, true, false, false, none},
                          Case{"damaged model", true, true, 0, false, false, true, skipped}}) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture, so the log and the errors must be emptied; otherwise
        // entries of the previous frame would be found first.
        log_.clear();
        host_.errors.clear();
        LoggingDrawState state(log_);
        state.flagWord = c.flags;
        state.activeScene = c.activeScene;
        state.throwModel = c.throwModel;
        frame_.ctx.setInteractive(c.moving);
        FrameRequest r = request(c.isTilted ? tilted : SkinnedFrame::halfView());
        if (c.withState) r.drawState = &state;
        // The result is not checked, because the cases mix still and moving frames and this test
        // is about order only.
        MapFrame::runFrame(frame_.ctx, r);
        // Motion is switched off again so that it does not carry over into the next case.
        frame_.ctx.setInteractive(false);

        std::vector<std::string> pass;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // that picks out the entries of the draw state.
        for (const std::string& entry : log_)
            if (entry.rfind("3D ", 0) == 0) pass.push_back(entry);
        EXPECT_EQ(pass, c.pass);
        // Gives the index of the first matching entry. An entry that is not in the log yields
        // log_.size(), which is larger than any real index.
        const auto at = [&](const std::string& entry) {
            return std::find(log_.begin(), log_.end(), entry) - log_.begin();
        };
        // front() and back() need at least one entry, so the cases without a 3D pass skip the
        // order checks.
        if (!c.pass.empty()) {
            EXPECT_LT(at("route point labels"), at(c.pass.front()));
            const std::string after = c.throwModel ? "error" : c.pass.back();
            // The overlays must follow directly. After a damaged model the message comes in
            // between: "3D drawBatches 1", "error", "overlays".
            EXPECT_EQ(at(after) + 1, at("overlays"));
        }
        EXPECT_EQ(host_.errors.size(), c.throwModel ? 1u : 0u);
        EXPECT_LT(at("overlays"), at("labels draw"));
        EXPECT_FALSE(frame_.ctx.isDrawing());
    }
}

// A map that throws while it is drawn: the message names the atlas's file,
// the frame goes on to its labels, and no label pass follows the error.
TEST_F(MapFrameTest, AMapThatThrowsDrawsTheMessageAndTheFrameGoesOn) {
    SpyMap atlas(log_, u"\\maps\\damaged.ym2");
    atlas.throwInDraw = true;
    CurrentMapScope current(&atlas);
    // The tiles stay missing on purpose: the expected log then shows that the error, not a lack of
    // work, keeps the label pass from running. The frame reports itself incomplete.
    layout_->missingTiles = true;
    EXPECT_FALSE(MapFrame::runFrame(frame_.ctx, request(SkinnedFrame::halfView())));
    ASSERT_EQ(host_.errors.size(), 1u);
    // The %ls of the message is filled with the file name alone: the path \maps\damaged.ym2 gives
    // damaged.ym2.
    EXPECT_EQ(host_.errors[0],
              u"Internal error while rendering map (the file is probably damaged):\ndamaged.ym2");
    // The exception leaves the map walk in stage 2, so stages 1 and 0 do not appear. The steps
    // that need no map still run, and the labels are drawn without a collect pass. No route list
    // was given, so there is no "route line".
    const Log expected = {
        "labels beginFrame", "draw stage=2 value=0", "error",    "tracks",      "waypoints",
        "route markers",     "route point labels",   "overlays", "labels draw", "labels drawTextLabels"};
    EXPECT_EQ(log_, expected);
    EXPECT_FALSE(frame_.ctx.isDrawing());
}

// The demo town's classic map with a block of its bytes spoilt: the first
// block (in steps through the file) that the map opens with but cannot
// draw.  Its frame shows the message with the file's name and goes on.
TEST_F(MapFrameTest, ADamagedDemoMapDrawsTheMessageAndTheFrameGoesOn) {
    // Declared before the maps of this test, so the vector map classes stay installed until the
    // last of those maps is destroyed.
    map::testing::InstalledVectorMapClasses classes;
    const std::vector<std::uint8_t> good =
        map::demo::writeClassicMap(map::demo::testing::smallTownModel(1), 0);
    const map::MapFileLocation location{os::String(u"\\maps\\town.ym2"), 0, nullptr};
    // Turns a failure to open into null. Such bytes are of no use here: the test needs a map that
    // opens and fails only when it is drawn.
    const auto open = [&](const std::vector<std::uint8_t>& bytes) -> std::unique_ptr<map::Map> {
        try {
            return std::unique_ptr<map::Map>(
                map::MapFormatRegistry::instance().createMap(new map::testing::MemorySource(bytes), location,
                                                             0x1C, 0, nullptr));
        } catch (const os::Exception&) {
            return nullptr;
        }
    };
    const auto townView = [](const map::Map& town) {
        MapViewport view = SkinnedFrame::halfView();
        view.setScale(SkinnedFrame::kSize, testing::FixedUnits(), nullptr, 11.0f);
        const os::Rect b = town.bounds();
        // Each coordinate is halved before the addition, so the sum of two large ones cannot
        // overflow. The rounding costs at most one unit: 3 and 4 give 1 + 2 = 3.
        view.setCenter(nullptr, os::Point{b.x0 / 2 + b.x1 / 2, b.y0 / 2 + b.y1 / 2});
        return view;
    };
    std::unique_ptr<map::Map> damaged;
    // Tries blocks of 16 bytes at steps of 5, starting an eighth into the file, until one
    // qualifies. The bound keeps the block inside the data: with 800 bytes the offsets run from
    // 100 to 780, because 785 + 16 would pass the end.
    for (std::size_t at = good.size() / 8; at + 16 <= good.size() && !damaged; at += 5) {
        std::vector<std::uint8_t> bytes = good;
        // Exclusive-or with a nonzero mask changes each byte it is applied to, so no block is left
        // as it was by chance. bytes is a fresh copy each round, which keeps the damage to one
        // block.
        for (std::size_t i = at; i < at + 16; ++i) bytes[i] ^= 0xA5;
        std::unique_ptr<map::Map> map = open(bytes);
        if (!map) continue;
        // The trial drawing uses a context of its own, so the fixture's log and label layout see
        // nothing of the search.
        MapRenderContext probe(SkinnedFrame::kScreen, nullptr, &frame_.units, nullptr, false);
        probe.begin(&frame_.painter, os::Rect(0, 0, 240, 136), townView(*map), frame_.skin,
                    SkinnedFrame::kScreen, nullptr, false, false);
        probe.beginDraw();
        try {
            // Called directly rather than through the driver, whose guard would turn the exception
            // into a message and hide it from this search.
            map->drawPasses(probe, 0);
        } catch (const os::Exception&) {
            damaged = std::move(map);
        }
        // Reached with and without an exception, because the catch above ends before it. The
        // context is closed in either case before the painter is used for the next trial.
        probe.endFrame();
    }
    ASSERT_NE(damaged, nullptr) << "no spoilt block stops the drawing";
    CurrentMapScope current(damaged.get());
    layout_->missingTiles = true;
    // The frame uses the same kind of view as the trial, centred on the same bounds, so that it
    // comes upon the bytes that stopped the trial drawing.
    EXPECT_FALSE(MapFrame::runFrame(frame_.ctx, request(townView(*damaged))));
    // The number of messages is left open, since it depends on where the damage lies; only the
    // first one is compared.
    ASSERT_FALSE(host_.errors.empty());
    EXPECT_EQ(host_.errors[0],
              u"Internal error while rendering map (the file is probably damaged):\ntown.ym2");
    EXPECT_EQ(log_.back(), "labels drawTextLabels");
    EXPECT_FALSE(frame_.ctx.isDrawing());
}

// The guarded label pass: 0 after an error and without an atlas; 1 when
// the maps were drawn.  Either way the context leaves label mode.
TEST_F(MapFrameTest, TheGuardedPassAnswersWhetherTheMapsWereDrawn) {
    // The guarded pass is a single step of a frame, so the test opens the context itself, as
    // runFrame would otherwise do.
    frame_.open();
    EXPECT_EQ(MapFrame::drawMapSetGuarded(frame_.ctx, nullptr), 0);
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    EXPECT_EQ(MapFrame::drawMapSetGuarded(frame_.ctx, nullptr), 1);
    atlas.throwInDraw = true;
    EXPECT_EQ(MapFrame::drawMapSetGuarded(frame_.ctx, nullptr), 0);
    EXPECT_FALSE(frame_.ctx.labelMode());
    EXPECT_FALSE(frame_.ctx.drawingMapSet());
    // Two of the three calls answered 0, but only the throwing map drew a message. A pass without
    // an atlas is not an error on the screen.
    EXPECT_EQ(host_.errors.size(), 1u);
}

// Without an atlas only the online points of interest of the pass's area
// are queued, as online labels with the 50-metre shift; a card's own
// priority is kept, 255 stands for none.
TEST_F(MapFrameTest, WithoutAnAtlasOnlyOnlinePointsAreQueued) {
    SpyPois pois;
    OnlinePoiService::install(&pois);
    frame_.open();
    // Only the address counts: a non-null pointer asks for online points, and the value 0 behind
    // it is not the flag.
    static const char kFlag = 0;
    // The answer is about the maps alone: it is 0 without an atlas, although two labels are queued
    // in the same call.
    EXPECT_EQ(MapFrame::drawMapSetGuarded(frame_.ctx, &kFlag), 0);
    EXPECT_EQ(pois.asked, 1);
    ASSERT_EQ(layout_->points.size(), 2u);
    const map::PointLabelRequest& a = layout_->points[0];
    const map::PointLabelRequest& b = layout_->points[1];
    EXPECT_EQ(a.typeCode, 0x2F01);
    EXPECT_EQ(b.typeCode, 0x2A02);
    EXPECT_EQ(a.priority, 255);
    EXPECT_EQ(b.priority, 40);
    EXPECT_EQ(a.isOnline, 1);
    EXPECT_EQ(a.pending, 0);
    EXPECT_EQ(a.showText, 1);
    // bit_width gives the number of bits a value needs, so a larger shift in map units means a
    // smaller precision. A distance of 1000 units would need 10 bits and give 33 - 10 = 23. The
    // cast is required because bit_width accepts only unsigned types.
    EXPECT_EQ(a.precision, 33 - std::bit_width(static_cast<std::uint32_t>(os::geo::metresToUnits(50.0f))));
    EXPECT_EQ(std::u16string(a.styleName.c_str()), u"fuel");
    EXPECT_EQ(std::u16string(a.labelText.c_str()), u"Pump");
    const Log expected = {"labels beginCollect", "labels point 12033", "labels point 10754",
                          "labels endCollect"};
    EXPECT_EQ(log_, expected);
}

// The map view's filters of the level: a type outside the shown set is not
// queued; one outside the named set is queued without its name.
TEST_F(MapFrameTest, OnlinePointsFollowTheViewsTypeFilters) {
    class Filters final : public MapViewFilters {
    public:
        void typesAtLevel(std::uint32_t level, const map::ObjectTypeSet*& primary,
                          const map::ObjectTypeSet*& secondary) override {
            levels.push_back(level);
            primary = &shown;
            // A null secondary set means that no type is barred from showing its name; the second
            // half of the test relies on it.
            secondary = withNames ? &named : nullptr;
        }
        map::ObjectTypeSet shown;
        map::ObjectTypeSet named;
        bool withNames = true;
        std::vector<std::uint32_t> levels;
    };
    Filters filters;
    // The two sets are crossed. 0x2F01 is shown but not named, so it is queued with showText 0;
    // 0x2A02 is named but not shown, so it is dropped. Being in the named set does not make a type
    // visible.
    ASSERT_TRUE(filters.shown.add(0, 0x2F01, 0));
    ASSERT_TRUE(filters.named.add(0, 0x2A02, 0));
    MapViewFilters::install(&filters);
    SpyPois pois;
    OnlinePoiService::install(&pois);
    frame_.open();
    // The level is set straight in the context's view, so the value handed to the filter is known
    // exactly.
    frame_.ctx.view().level = 5;
    const os::Rect area(0, 0, 100, 100);
    MapFrame::drawOnlinePoiLabels(frame_.ctx, &area, 1, false);
    // One entry for a call that yields two cards: the sets are fetched once per call, not once per
    // point.
    EXPECT_EQ(filters.levels, std::vector<std::uint32_t>{5});
    ASSERT_EQ(layout_->points.size(), 1u);
    EXPECT_EQ(layout_->points[0].typeCode, 0x2F01);
    EXPECT_EQ(layout_->points[0].showText, 0);
    filters.withNames = false;
    // With each type shown and no named set, both cards come through with their names, so the
    // earlier drop and the missing name came from the filters.
    filters.shown.setAll();
    layout_->points.clear();
    MapFrame::drawOnlinePoiLabels(frame_.ctx, &area, 1, false);
    ASSERT_EQ(layout_->points.size(), 2u);
    EXPECT_EQ(layout_->points[0].showText, 1);
    EXPECT_EQ(layout_->points[1].showText, 1);
    // Removed before the local filters go out of scope, since the fixture's destructor does not do
    // it.
    MapViewFilters::install(nullptr);
}

// The maps' own points follow the same filters: each frame hands the maps
// its copies of the level's sets, and none while no filter is installed.
TEST_F(MapFrameTest, TheMapsPointsFollowTheViewsTypeFiltersOfTheFrame) {
    class Filters final : public MapViewFilters {
    public:
        void typesAtLevel(std::uint32_t level, const map::ObjectTypeSet*& primary,
                          const map::ObjectTypeSet*& secondary) override {
            levels.push_back(level);
            primary = &shown;
            secondary = &named;
        }
        map::ObjectTypeSet shown;
        map::ObjectTypeSet named;
        std::vector<std::uint32_t> levels;
    };
    Filters filters;
    ASSERT_TRUE(filters.shown.add(0, 0x2F01, 0));
    ASSERT_TRUE(filters.named.add(0, 0x2A02, 0));
    MapViewFilters::install(&filters);
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    FrameRequest r = request(SkinnedFrame::halfView());
    MapFrame::runFrame(frame_.ctx, r);
    // A single entry means that the frame asked for the sets once, at the level of its own view,
    // and used that answer for its maps.
    EXPECT_EQ(filters.levels, std::vector<std::uint32_t>{frame_.ctx.view().level});
    map::ObjectTypeSet* named = nullptr;
    // The shown set is the return value and the named set comes back through the argument, so both
    // pointers have to be checked.
    map::ObjectTypeSet* shown = frame_.ctx.typeSelections(named);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_NE(shown, &filters.shown) << "the maps narrow a copy, not the filter's set";
    EXPECT_TRUE(shown->contains(0, 0x2F01));
    EXPECT_FALSE(shown->contains(0, 0x2A02));
    EXPECT_TRUE(named->contains(0, 0x2A02));
    EXPECT_FALSE(named->contains(0, 0x2F01));

    MapViewFilters::install(nullptr);
    // The same request is drawn again without a filter. Both selections must now be null, which
    // shows that a frame does not inherit the sets of the one before it.
    MapFrame::runFrame(frame_.ctx, r);
    EXPECT_EQ(frame_.ctx.typeSelections(named), nullptr);
    EXPECT_EQ(named, nullptr);
}

// The dirty-tile pass queues the online points of every dirty tile as
// pending labels and decodes no map; at levels above 7 none is queued.
TEST_F(MapFrameTest, OnlinePointsArePendingForDirtyTilesAndAbsentAboveLevel7) {
    SpyPois pois;
    OnlinePoiService::install(&pois);
    SpyMap atlas(log_, u"\\maps\\town.ym2");
    CurrentMapScope current(&atlas);
    layout_->dirtyTiles = true;
    // The rectangle that the layout reports as its area. SpyPois places its cards on the x0, y0
    // corner, so a label at 10, 20 proves that this rectangle was asked for.
    layout_->area = os::Rect(10, 20, 30, 40);
    frame_.open();
    MapFrame::drawProgressive(frame_.ctx);
    ASSERT_EQ(layout_->points.size(), 2u);
    EXPECT_EQ(layout_->points[0].pending, 1);
    EXPECT_EQ(layout_->points[0].point, (os::Point{10, 20}));
    EXPECT_EQ(log_.back(), "labels endCollect dirty");
    // The atlas is installed, so the absence of any "draw stage" entry comes from the kind of pass
    // and not from a missing map.
    for (const std::string& call : log_) EXPECT_NE(call.rfind("draw stage", 0), 0u) << call;
    frame_.close();

    layout_->points.clear();
    pois.asked = 0;
    MapViewport far = SkinnedFrame::halfView();
    far.setScale(SkinnedFrame::kSize, frame_.units, nullptr, 8.0f);
    // Checks the precondition: if this scale gave a lower level, the empty results below would say
    // nothing about the limit.
    ASSERT_TRUE(MapViewport::isLevelAbove7(far.level));
    frame_.open(nullptr, far);
    const os::Rect area(0, 0, 100, 100);
    MapFrame::drawOnlinePoiLabels(frame_.ctx, &area, 1, false);
    // The level is tested before the service is consulted, so no cards are fetched only to be
    // thrown away.
    EXPECT_EQ(pois.asked, 0);
    EXPECT_TRUE(layout_->points.empty());
}

// The route overview: the selected route last with style 1, the others in
// order, the second of them with 4 and the rest with 5; a selection past the
// routes draws nothing.  The extra is handed to every route and destroyed.
TEST_F(MapFrameTest, TheRouteOverviewDrawsTheSelectedRouteLast) {
    // Counts living objects through a reference, so that a test can see the destruction from
    // outside after it has given the pointer away.
    struct CountedExtra final : RouteDrawExtra {
        explicit CountedExtra(int& alive) : alive_(alive) { ++alive_; }
        ~CountedExtra() override { --alive_; }
        int& alive_;
    };
    SpyRoute r0, r1, r2;
    FrameRouteList routes;
    for (const FrameRoute* r : {&r0, &r1, &r2}) ASSERT_TRUE(routes.pushBack(r));
    frame_.open();
    int alive = 0;

    // Three routes have the indexes 0 to 2, so 3 is the first selection past the end. Nothing is
    // drawn, yet the extra is still destroyed. The jam time is 0 because no overlay is given.
    EXPECT_EQ(MapFrame::drawRoadsAndRoutes(frame_.ctx, routes, 3, std::make_unique<CountedExtra>(alive), 9,
                                           nullptr),
              0u);
    EXPECT_TRUE(routes_.drawn.empty());
    EXPECT_EQ(alive, 0);

    auto extra = std::make_unique<CountedExtra>(alive);
    // The address is saved before the move empties the pointer. It serves only for comparison, as
    // the object no longer exists when the calls are checked.
    RouteDrawExtra* handed = extra.get();
    MapFrame::drawRoadsAndRoutes(frame_.ctx, routes, 1, std::move(extra), 9, nullptr);
    ASSERT_EQ(routes_.drawn.size(), 3u);
    // With index 1 selected, r0 and r2 remain: r0 is the first of them and gets style 5, r2 is the
    // second and gets 4, and r1 follows with 1. The styles go by the place among the remaining
    // routes, not by the index in the list.
    const FrameRoute* order[] = {&r0, &r2, &r1};
    const std::uint32_t styles[] = {5, 4, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(routes_.drawn[i].route, order[i]) << i;
        EXPECT_EQ(routes_.drawn[i].style, styles[i]) << i;
        EXPECT_EQ(routes_.drawn[i].flags, 9u);
        EXPECT_EQ(routes_.drawn[i].extra, handed);
    }
    EXPECT_EQ(alive, 0);

    routes_.drawn.clear();
    // With an empty list even selection 0 lies past the end, and a null extra is accepted.
    MapFrame::drawRoadsAndRoutes(frame_.ctx, FrameRouteList(), 0, nullptr, 0, nullptr);
    EXPECT_TRUE(routes_.drawn.empty());
}

// Route lines: only routes with points, and none while the route manager
// hides them.
TEST_F(MapFrameTest, RouteLinesSkipEmptyRoutesAndHiddenLines) {
    SpyRoute full, empty(false);
    FrameRouteList routes;
    // The empty route stands between two full ones, so two entries show that it is skipped without
    // ending the loop. The same route may appear twice in a list.
    ASSERT_TRUE(routes.pushBack(&full));
    ASSERT_TRUE(routes.pushBack(&empty));
    ASSERT_TRUE(routes.pushBack(&full));
    frame_.open();
    MapFrame::drawRouteLines(frame_.ctx, &routes);
    EXPECT_EQ(log_, (Log{"route line", "route line"}));
    routes_.hidden = true;
    log_.clear();
    MapFrame::drawRouteLines(frame_.ctx, &routes);
    EXPECT_TRUE(log_.empty());
}

// The tilted view: with the receiver connected and the vehicle on screen
// below the ground, the position image stands on the vehicle's pixel with
// its bottom centre; not while the receiver is off, nor on the ground when
// no raised road covers the cursor.
TEST_F(MapFrameTest, TheTiltedViewShowsThePositionImageWhereRoadsHideTheCursor) {
    class Vehicle final : public MapScreenHost {
    public:
        os::RefPtr<graphics::Bitmap> positionImage() const override { return image; }
        os::RefPtr<graphics::Bitmap> image;
    };
    constexpr graphics::Color kArrow = 0xFF0000FFu;
    Vehicle vehicle;
    // The image is 6 wide and 4 high, an even width, so the test can tell on which side of the
    // vehicle's pixel the extra column falls.
    vehicle.image = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(6, 4));
    vehicle.image->fillRect(os::Rect(0, 0, 6, 4), kArrow);
    // Takes the place of the fixture's host for this test, so overlays and errors are not logged
    // here.
    MapScreenHost::install(&vehicle);
    testing::RecordedScene scene;
    MapViewport tilted = SkinnedFrame::halfView();
    tilted.setTilt(SkinnedFrame::kSize, 25);
    // The vehicle stands in the middle of the view, without a heading.
    app::testing::FakeVehiclePosition fix;
    fix.place(tilted.center);
    struct Case {
        bool connected;
        std::int32_t height;
        bool shown;
    };
    for (const Case c :
         {Case{true, -1, true}, Case{false, -1, false}, Case{true, 0, false}, Case{true, 5, false}}) {
        SCOPED_TRACE(::testing::Message() << c.connected << " " << c.height);
        fix.connected = c.connected;
        fix.fix.height = c.height;
        frame_.open(nullptr, tilted);
        ASSERT_TRUE(frame_.ctx.is3D());
        frame_.ctx.setVehicle(&fix);
        const os::Point p = frame_.ctx.viewport().mapToScreenClipped(tilted.center, nullptr);
        // Read after the frame is opened and before the roads step, one row above the vehicle's
        // pixel, where the image would stand. The pixels around the image are compared with it
        // later.
        const std::uint32_t ground = graphics::testing::nativeAt(frame_.painter, p.x, p.y - 1);
        MapFrame::drawRoadsAndOverlays(frame_.ctx, nullptr, nullptr, true);
        frame_.close();
        const auto at = [&](std::int32_t x, std::int32_t y) {
            return graphics::testing::nativeAt(frame_.painter, p.x + x, p.y + y);
        };
        // The pixel just above the vehicle lies inside the image, so it alone decides whether the
        // image was drawn.
        EXPECT_EQ(at(0, -1) == kArrow, c.shown);
        if (!c.shown) continue;
        // Six columns about the point, the four rows above it.
        EXPECT_EQ(at(-3, -4), kArrow);
        EXPECT_EQ(at(2, -1), kArrow);
        // The image covers columns -3 to 2 and rows -4 to -1 relative to the vehicle's pixel.
        // These four points lie one step outside it: left, right, below on the pixel itself, and
        // above.
        EXPECT_EQ(at(-4, -1), ground);
        EXPECT_EQ(at(3, -1), ground);
        EXPECT_EQ(at(0, 0), ground);
        EXPECT_EQ(at(0, -5), ground);
    }
    // Done here because vehicle is a local object, gone before the fixture's destructor would
    // reset the host.
    MapScreenHost::install(nullptr);
}

// Which tracks a frame draws: the active one, else the loaded ones that are
// shown; the current trip only with its setting on.
TEST_F(MapFrameTest, TracksDrawnAreTheActiveOneOrTheShownOnesAndTheTrip) {
    class Named final : public TrackPoints {
    public:
        Named(Log& log, const char* name) : log_(log), name_(name) {}
        // The driver asks this before it walks a track, so the logged name shows which track was
        // chosen. Answering true ends the matter there, and no points are needed.
        bool isEmpty() const override {
            log_.push_back(name_);
            return true;
        }
        bool next(os::Point&) override { return false; }

    private:
        Log& log_;
        std::string name_;
    };
    class Module final : public TrackModule {
    public:
        explicit Module(Log& log)
            : active_(log, "active"), trip_(log, "trip"), a_(log, "loaded 0"), b_(log, "loaded 2") {}
        TrackPoints* activeTrack(std::uint32_t) override { return withActive ? &active_ : nullptr; }
        std::uint32_t loadedTrackCount() const override { return 3; }
        // Of the three loaded tracks the middle one is hidden. If it were asked for all the same,
        // loadedTrack would hand out the second object and "loaded 2" would appear twice.
        bool loadedTrackShown(std::uint32_t i) const override { return i != 1; }
        TrackPoints* loadedTrack(std::uint32_t i, std::uint32_t) override { return i == 0 ? &a_ : &b_; }
        TrackPoints* currentTrip(std::uint32_t) override { return &trip_; }
        void drawWaypoints(MapRenderContext&) override {}
        bool withActive = false;

    private:
        Named active_, trip_, a_, b_;
    };
    Module module(log_);
    TrackModule::install(&module);
    frame_.open();
    struct Case {
        bool active;
        bool trip;
        Log drawn;
    };
    const Case cases[] = {
        {true, false, {"active"}},
        {true, true, {"active", "trip"}},
        {false, false, {"loaded 0", "loaded 2"}},
        {false, true, {"loaded 0", "loaded 2", "trip"}},
    };
    for (const Case& c : cases) {
        module.withActive = c.active;
        settings::Settings::instance().ShowCurrentTrip.set(c.trip);
        log_.clear();
        MapFrame::drawTracks(frame_.ctx);
        EXPECT_EQ(log_, c.drawn) << c.active << " " << c.trip;
    }
}

// Without a map screen the message is written in the middle of the map,
// line under line: pixels change around the centre, the corners keep the
// background.
TEST(PlainMapScreen, WritesTheMessageInTheMiddleOfTheMap) {
    testing::SkinDataBuilder builder;
    SkinnedFrame frame(builder);
    frame.open();
    // No host is installed in this test, so current() answers with the plain one, which writes
    // errors itself.
    MapScreenHost& plain = MapScreenHost::current();
    EXPECT_EQ(plain.drawFlags(), 0x25u);
    EXPECT_EQ(plain.backgroundColour(frame.ctx), frame.ctx.backgroundColour());
    const std::uint32_t background = frame.pixel(0, 0);
    plain.drawError(frame.ctx, os::String(u"Internal error\nmap.ym2"));
    // One line above the middle row, one below it.
    std::int32_t above = 0, below = 0;
    // The frame is 240 by 136, so its middle is at 120, 68. The counted window reaches 60 columns
    // and 24 rows to either side, and row 68 itself belongs to the lower half.
    for (std::int32_t y = 44; y < 92; ++y)
        for (std::int32_t x = 60; x < 180; ++x) (y < 68 ? above : below) += frame.pixel(x, y) != background;
    EXPECT_GT(above, 40);
    EXPECT_GT(below, 40);
    for (const os::Point p : {os::Point{0, 0}, os::Point{239, 0}, os::Point{0, 135}, os::Point{239, 135}})
        EXPECT_EQ(frame.pixel(p.x, p.y), background);
    graphics::testing::saveForLooking(frame.painter, "frame_error_text");
}

// A track across the top-down view is painted in the skin's style of its
// line type; where it leaves the view nothing else changes.
TEST(TrackOnTheMap, IsPaintedInItsLineStyle) {
    // Choosing the tracks reads the setting for the current trip, so settings must exist. This
    // test has no fixture and drops them itself at the end.
    app::testing::freshSettings();
    constexpr std::uint32_t kTrackColour = 0xFF2020E0u;
    testing::SkinDataBuilder builder;
    builder.add(testing::lineRecord(MapFrame::kTrackType, MapFrame::kTrackType, 30, kTrackColour, 5));
    SkinnedFrame frame(builder);
    frame.open();
    // The points lie on screen row 68 from x = -200 to 400, while the view is 240 wide. The line
    // enters on the left, has two points inside and leaves on the right.
    const std::vector<os::Point> points = {frame.mapPoint(-200, 68), frame.mapPoint(40, 68),
                                           frame.mapPoint(200, 68), frame.mapPoint(400, 68)};
    class Module final : public TrackModule {
    public:
        explicit Module(const std::vector<os::Point>& points) : points_(points) {}
        TrackPoints* activeTrack(std::uint32_t) override {
            // Reading a track uses up its points, so each request builds a new reader over the
            // same array. The returned pointer is valid until the next request, which replaces the
            // reader.
            track_.emplace(points_.data(), static_cast<std::uint32_t>(points_.size()));
            return &*track_;
        }
        std::uint32_t loadedTrackCount() const override { return 0; }
        bool loadedTrackShown(std::uint32_t) const override { return false; }
        TrackPoints* loadedTrack(std::uint32_t, std::uint32_t) override { return nullptr; }
        TrackPoints* currentTrip(std::uint32_t) override { return nullptr; }
        void drawWaypoints(MapRenderContext&) override {}

    private:
        const std::vector<os::Point>& points_;
        std::optional<TrackPointArray> track_;
    };
    Module module(points);
    TrackModule::install(&module);
    const std::uint32_t background = frame.pixel(120, 20);
    // Without jams, routes or loaded tracks the active track is the one thing in this step that
    // paints, so changed pixels on row 68 are its own.
    MapFrame::drawRoadsAndOverlays(frame.ctx, nullptr, nullptr, false);
    graphics::testing::saveForLooking(frame.painter, "frame_track");
    TrackModule::install(nullptr);
    std::int32_t painted = 0;
    for (std::int32_t x = 0; x < 240; ++x) painted += frame.pixel(x, 68) != background;
    EXPECT_GT(painted, 200);
    // These two pixels lie 48 rows above and 52 rows below the line, well clear of its width.
    EXPECT_EQ(frame.pixel(120, 20), background);
    EXPECT_EQ(frame.pixel(120, 120), background);
    // The roads step empties the point pools when it is done, so no points of the track may remain
    // for the next frame.
    EXPECT_EQ(FlatPointBuffer::size(), 0u);
    frame.close();
    app::testing::dropSettings();
}

// --- Tracks as runs --------------------------------------------------------------------------

class RecordingRuns final : public TrackRunSink {
public:
    void finishRun(std::int32_t record) override {
        // The points are copied out at once, because the record belongs to the pool and its
        // contents last no longer than the pool's frame.
        const PolylineRecord& line = PolylineRecordPool::instance().record(record);
        std::vector<os::Point> run;
        for (std::int32_t i = 0; i < line.count; ++i) {
            const os::Point3 p = pointAt(line, i);
            run.push_back(os::Point{p.x, p.y});
        }
        runs.push_back(run);
    }
    // The runs that hold points.
    std::vector<std::vector<os::Point>> drawn() const {
        // The walker may hand over a run without points, for example when a track never touches
        // the rectangle. Such runs are valid and are left out of the comparison.
        std::vector<std::vector<os::Point>> out;
        for (const auto& r : runs)
            if (!r.empty()) out.push_back(r);
        return out;
    }
    std::vector<std::vector<os::Point>> runs;
};

class TrackRuns : public ::testing::Test {
protected:
    // Records can be taken from the pool only between beginFrame and endFrame, which a whole frame
    // would otherwise see to.
    TrackRuns() { PolylineRecordPool::instance().beginFrame(); }
    ~TrackRuns() override { PolylineRecordPool::instance().endFrame(); }

    std::vector<std::vector<os::Point>> walk(const std::vector<os::Point>& points) {
        TrackPointArray track(points.data(), static_cast<std::uint32_t>(points.size()));
        RecordingRuns sink;
        EXPECT_TRUE(MapFrame::walkTrackRuns(clip(), track, sink));
        // Even a track that lies wholly outside hands over at least one run, which is then empty.
        EXPECT_GE(sink.runs.size(), 1u);
        return sink.drawn();
    }

    static os::Rect clip() { return os::Rect(0, 0, 100, 100); }
};

TEST_F(TrackRuns, RunsStartWithThePointBeforeEachReentry) {
    using Runs = std::vector<std::vector<os::Point>>;
    struct Case {
        const char* name;
        std::vector<os::Point> track;
        Runs runs;
    };
    // In the first case a-b lies outside; b-c and c-d touch, so the first run is b, c, d. d-e and
    // e-f lie outside again; f-g and g-h touch, so the second run starts with f. In "crosses
    // without a point inside" b-d spans x from -100 to 300, and both ends are kept.
    const os::Point a{-200, 50}, b{-100, 50}, c{50, 50}, d{300, 50}, e{400, 50}, f{500, 50}, g{50, 60},
        h{60, 70};
    const Case cases[] = {
        {"leaves and re-enters", {a, b, c, d, e, f, g, h}, Runs{{b, c, d}, {f, g, h}}},
        {"all outside", {a, b, os::Point{-100, 300}, os::Point{200, 300}, e}, Runs{}},
        {"crosses without a point inside", {b, d}, Runs{{b, d}}},
        // A segment that only touches the rectangle's edge overlaps it.
        {"touches the edge",
         {os::Point{-10, 100}, os::Point{-1, 100}, os::Point{0, 100}},
         Runs{{{-1, 100}, {0, 100}}}},
        {"a single point", {c}, Runs{}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(walk(k.track), k.runs);
    }
    // An empty track is walked directly, because the walk helper also demands at least one
    // finished run, which is not asked for here.
    const std::vector<os::Point> none;
    TrackPointArray empty(none.data(), 0);
    RecordingRuns sink;
    EXPECT_TRUE(MapFrame::walkTrackRuns(clip(), empty, sink));
    EXPECT_TRUE(sink.drawn().empty());
}

// A run longer than the points reserved at a time grows by reservations and
// keeps every point in order.
TEST_F(TrackRuns, ALongRunGrowsPastItsReservation) {
    std::vector<os::Point> track;
    // x stays below 90 and y below 100, so the 300 points lie inside the rectangle and form one
    // run. Two reservations of 128 hold 256 points, so a third is needed, which leaves 384 - 300 =
    // 84 places unused.
    for (std::int32_t i = 0; i < 300; ++i) track.push_back(os::Point{i % 90, i / 3});
    // The buffer may already hold points, so the test compares the growth, not the size.
    const std::uint32_t before = FlatPointBuffer::size();
    const auto runs = walk(track);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], track);
    // The room reserved past the last point is given back.
    EXPECT_EQ(FlatPointBuffer::size() - before, 300u);
}

}  // namespace
}  // namespace render
