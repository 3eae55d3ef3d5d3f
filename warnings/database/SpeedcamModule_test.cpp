/*
 * Checks the speed-camera source on its own and then under a real engine. The first test sends
 * changes through a fake file set and reads one camera through a query; the second drives a
 * scripted path past a camera and watches it enter the list, alert and leave. Both create fresh
 * settings first and drop them last, after the objects that may use them are gone.
 */
#include "warnings/database/SpeedcamModule.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/objects/SpeedcamQuery.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/FakeSpeedcamRecords.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

// Collects the kind of each source change in the order of arrival, for as long as the object
// lives.
class ModuleSourceEvents {
public:
    explicit ModuleSourceEvents(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &ModuleSourceEvents::seen);
    }
    std::vector<std::int32_t> kinds;

private:
    void seen(WarningsSourceChangedEvent& event) { kinds.push_back(event.kind); }
    os::EventConnections connections_;
};

TEST(SpeedcamModuleTest, RelaysTheFileSetsChangesAsItsSourceAndQueriesItsFiles) {
    app::testing::freshSettings();
    {
        auto owned = std::make_unique<testing::FakeSpeedcamRecords>();
        // The reference is taken before the move, since owned is null afterwards; the fake itself
        // stays where it is and now belongs to the module.
        testing::FakeSpeedcamRecords& files = *owned;
        SpeedcamModule module(std::move(owned));
        EXPECT_EQ(module.kind(), 0);
        EXPECT_EQ(&module.files(), &files);
        ModuleSourceEvents events(module.events());
        files.sendFilesChanged();
        files.sendFilesChanged();
        // Two changes give two events, not one merged event, and both have arrived by the time
        // sendFilesChanged returns.
        EXPECT_EQ(events.kinds, (std::vector<std::int32_t>{0, 0}));

        // Its queries read its files along the path they were made for.
        testing::FakeGps gps;
        // A single link, number 7, 1000 m long, so the camera's 300 m on the link is also its
        // distance along the path.
        auto path = testing::ScriptedPath::make({{testing::ScriptedPath::elementOf(7), 1000, 1}});
        WarnRecord record;
        record.x = testing::ScriptedPath::pointAt(300.0).x;
        record.y = testing::ScriptedPath::pointAt(300.0).y;
        record.links = {{7, 300}};
        WarnController controller;
        controller.types = {8};
        record.controllers.push_back(controller);
        files.add(record);
        std::unique_ptr<WarningQuery> query = module.createQuery(os::RefPtr<PathContext>(path.get()));
        ASSERT_NE(dynamic_cast<SpeedcamQuery*>(query.get()), nullptr);
        EXPECT_EQ(query->kind(), 0);
        ASSERT_TRUE(query->advance());
        EXPECT_EQ(query->current()->type(), 8);
        EXPECT_EQ(query->distance(), 300);
        EXPECT_FALSE(files.queries().empty());
    }
    app::testing::dropSettings();
}

// The module's path-ahead side for the engine: one scripted path.
class OnePathAhead final : public PathAheadAccess {
public:
    explicit OnePathAhead(os::RefPtr<testing::ScriptedPath> path) : path_(std::move(path)) {}
    os::RefPtr<PathContext> currentContext() override { return os::RefPtr<PathContext>(path_.get()); }
    os::EventDispatcher& events() override { return events_; }

private:
    os::RefPtr<testing::ScriptedPath> path_;
    // Needed by the interface; the test sends nothing on it, because the path object stays the
    // same throughout.
    os::EventDispatcher events_;
};

TEST(SpeedcamModuleTest, ACameraAheadEntersTheEnginesListAlertsAndIsDroppedOncePassed) {
    app::testing::freshSettings();
    {
        testing::FakeGps gps;
        gps.setSpeed(50.0f);
        auto owned = std::make_unique<testing::FakeSpeedcamRecords>();
        WarnRecord record;
        record.x = testing::ScriptedPath::pointAt(1800.0).x;
        record.y = testing::ScriptedPath::pointAt(1800.0).y;
        // The path starts with link 10, 1000 m long, so 800 m along link 11 is 1800 m along the
        // path, the same place as the point above.
        record.links = {{11, 800}};
        WarnController controller;
        controller.speedLimit = 50;
        controller.types = {0};
        record.controllers.push_back(controller);
        owned->add(record);
        SpeedcamModule module(std::move(owned));

        std::vector<testing::ScriptedElement> elements;
        for (std::int32_t link = 10; link <= 14; ++link)
            elements.push_back({testing::ScriptedPath::elementOf(link), 1000, 1});
        auto path = testing::ScriptedPath::make(elements);
        path->placeAt(1000.0f);
        OnePathAhead ahead(path);
        WarningsEngine engine({&module}, ahead, module.events());
        // The list is already filled when the engine has been constructed; the path has not moved
        // yet.
        ASSERT_EQ(engine.warnings().size(), 1u);
        // This reference keeps the camera alive after the engine drops it, so its state can still
        // be checked at the end.
        const os::RefPtr<WarningObject> camera = engine.warnings()[0];

        path->driveTo(1100.0f);
        ASSERT_EQ(engine.warnings().size(), 1u);
        EXPECT_NEAR(camera->distanceAhead(), 700.0f, 0.1f);
        EXPECT_FALSE(camera->isActive());
        // 1800 - 1432 leaves 368 m. At 50 km/h five seconds are about 69 m, so the alert begins at
        // about 369 m.
        path->driveTo(1432.0f);  // 300 m and five seconds before it
        EXPECT_TRUE(camera->isActive());
        EXPECT_EQ(camera->alertRecord()->displayedSpeed, 50);
        // One metre past the camera is enough to take it out of the list and end its alert.
        path->driveTo(1801.0f);
        EXPECT_TRUE(engine.warnings().empty());
        EXPECT_FALSE(camera->isActive());
    }
    app::testing::dropSettings();
}

}  // namespace
}  // namespace warnings
