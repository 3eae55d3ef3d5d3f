#include "warnings/database/SpeedcamModule.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "warnings/objects/SpeedcamQuery.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/FakeSpeedcamRecords.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

class SourceEvents {
public:
    explicit SourceEvents(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &SourceEvents::seen);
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
        testing::FakeSpeedcamRecords& files = *owned;
        SpeedcamModule module(std::move(owned));
        EXPECT_EQ(module.kind(), 0);
        EXPECT_EQ(&module.files(), &files);
        SourceEvents events(module.events());
        files.sendFilesChanged();
        files.sendFilesChanged();
        EXPECT_EQ(events.kinds, (std::vector<std::int32_t>{0, 0}));

        // Its queries read its files along the path they were made for.
        testing::FakeGps gps;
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

}  // namespace
}  // namespace warnings
