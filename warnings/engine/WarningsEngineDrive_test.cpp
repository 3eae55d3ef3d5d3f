// The engine over the real speed-camera module and query, on a scripted
// path: what the driver gets while the vehicle moves along it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/testing/EngineFakes.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/FakeSpeedcamRecords.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

using testing::FakePathAhead;
using testing::FakeSpeedcamRecords;
using testing::ScriptedPath;

// Links 10 to 34, 1000 m each, a point every 500 m: 25 km.
os::RefPtr<ScriptedPath> drivePath() {
    // Links of equal length let driveCamera turn a path distance into a link by plain division, so
    // the first link number and the 1000 m length have to agree with it.
    std::vector<testing::ScriptedElement> elements;
    for (std::int32_t link = 10; link <= 34; ++link)
        elements.push_back({ScriptedPath::elementOf(link), 1000, 1});
    return ScriptedPath::make(elements);
}

// A camera of a type (fixed speed unless given) at a whole path distance,
// on the link there.
WarnRecord driveCamera(std::int32_t metres, std::int32_t type = 0) {
    WarnRecord record;
    const os::Point at = ScriptedPath::pointAt(metres);
    record.x = at.x;
    record.y = at.y;
    // 13500 gives link 23 at offset 500, and 20001 gives link 30 at offset 1. From 25000 on the
    // link would be 35, which drivePath does not have.
    record.links.push_back({10 + metres / 1000, static_cast<std::uint16_t>(metres % 1000)});
    WarnController controller;
    controller.speedLimit = 50;
    controller.types = {type};
    record.controllers.push_back(controller);
    return record;
}

// Each test calls start once, moves path_ and reads the engine's list back. driveTo takes a
// position counted from the start of the path, not a step.
class EngineDriveTest : public ::testing::Test {
protected:
    EngineDriveTest() { app::testing::freshSettings(); }
    ~EngineDriveTest() override {
        // The engine keeps bare pointers to its sources, so it goes before the module; the
        // settings are dropped once both are gone.
        engine_.reset();
        module_.reset();
        app::testing::dropSettings();
    }

    void start(const std::vector<std::int32_t>& cameras, const std::vector<WarnRecord>& more = {}) {
        auto files = std::make_unique<FakeSpeedcamRecords>();
        for (std::int32_t metres : cameras) files->add(driveCamera(metres));
        for (const WarnRecord& record : more) files->add(record);
        module_ = std::make_unique<SpeedcamModule>(std::move(files));
        // The engine rebuilds in its constructor from the current context, so the path has to be
        // in place first or the list would start empty.
        pathAhead_.context = os::RefPtr<PathContext>(path_.get());
        engine_ = std::make_unique<WarningsEngine>(std::vector<WarningSource*>{module_.get()}, pathAhead_,
                                                   speedcamEvents_);
    }
    // Distance ahead of every entry, rounded, and the shown flags.
    std::vector<int> ahead() const {
        std::vector<int> out;
        // Adding a half and truncating rounds to the nearest metre for distances of zero or more:
        // 1499.7 becomes 1500.
        for (const auto& entry : engine_->warnings())
            out.push_back(static_cast<int>(entry->distanceAhead() + 0.5f));
        return out;
    }
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (const auto& entry : engine_->warnings()) out.push_back(entry->isShown());
        return out;
    }

    testing::FakeGps gps_;
    os::RefPtr<ScriptedPath> path_ = drivePath();
    FakePathAhead pathAhead_;
    os::EventDispatcher speedcamEvents_;
    std::unique_ptr<SpeedcamModule> module_;
    std::unique_ptr<WarningsEngine> engine_;
};

TEST_F(EngineDriveTest, SixCamerasAheadFiveShownAndTheSeventhOnceOneIsPassed) {
    // Collection stops at the sixth position, the first one past the five shown, so 13500 is left
    // out although it lies within 20000 m.
    start({1500, 3500, 5500, 7500, 9500, 11500, 13500});
    EXPECT_EQ(ahead(), (std::vector<int>{1500, 3500, 5500, 7500, 9500, 11500}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));

    // Nothing is passed yet: six positions are still listed, so the camera at 13500 keeps waiting.
    path_->driveTo(1000.0f);
    EXPECT_EQ(ahead(), (std::vector<int>{500, 2500, 4500, 6500, 8500, 10500}));
    // The camera at 1500 is now behind and dropped. That leaves room for 13500, listed as 11500
    // ahead and hidden, while the former sixth becomes the fifth shown.
    path_->driveTo(2000.0f);
    EXPECT_EQ(ahead(), (std::vector<int>{1500, 3500, 5500, 7500, 9500, 11500}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, false}));
}

TEST_F(EngineDriveTest, ACameraBeyondTwentyKilometresComesWhenItIsWithin) {
    // One metre beyond kCollectLimit. The query must not lose the camera by having met it too
    // early: after 500 m it is 19501 ahead and collected.
    start({20001});
    EXPECT_TRUE(engine_->warnings().empty());
    path_->driveTo(500.0f);
    EXPECT_EQ(ahead(), std::vector<int>{19501});
}

TEST_F(EngineDriveTest, TwoCamerasAtOnePointCountAsOnePosition) {
    // A red-light camera beside the first speed camera.
    start({1500, 3500, 5500, 7500, 9500, 11500}, {driveCamera(1500, 8)});
    // Seven entries make six positions, so 11500 still comes in as the sixth. Six entries are
    // shown because the pair uses up one of the five places.
    EXPECT_EQ(ahead(), (std::vector<int>{1500, 1500, 3500, 5500, 7500, 9500, 11500}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, true, true, false}));
}

}  // namespace
}  // namespace warnings
