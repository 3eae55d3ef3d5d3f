/*
 * Runs the list model over a real engine fed by one scripted camera source, and checks both its
 * lists and the order of its events. Changes enter in three ways: the source reports new setups,
 * an object is switched active, or the path advances. The log is attached after the model has
 * filled itself, so it holds just what a test causes. A last test covers the model without an
 * engine.
 */
#include "warnings/engine/WarningsListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "warnings/engine/WarningsEngine.h"
#include "warnings/testing/EngineFakes.h"

namespace warnings {
namespace {

using testing::EventLog;
using testing::EventPath;
using testing::FakePathAhead;
using testing::FakeWarning;
using testing::ScriptedSource;

FakeWarning::Setup modelCamera(float at, std::int32_t type, std::uint8_t tag) {
    FakeWarning::Setup setup;
    setup.at = at;
    setup.type = type;
    setup.tag = tag;
    // The tag serves as the second coordinate, so cameras with different tags never share a map
    // point and are not counted as one position.
    setup.point = {static_cast<std::int32_t>(at), static_cast<std::int32_t>(tag)};
    return setup;
}

// Members are destroyed in reverse order: the log first, then the model it listens to, then the
// engine. build is meant to run once per test, because the model points into the engine it was
// made with.
class ListModelTest : public ::testing::Test {
protected:
    void build(std::vector<FakeWarning::Setup> setups) {
        cameras_.setups() = std::move(setups);
        pathAhead_.context = path_->asContext();
        engine_ = std::make_unique<WarningsEngine>(std::vector<WarningSource*>{&cameras_}, pathAhead_,
                                                   speedcamEvents_);
        model_ = WarningsListModel::create(engine_.get());
        log_ = std::make_unique<EventLog>();
        log_->listenToModel(*model_);
    }
    // The index follows the engine's sorted list, not the order of the setups. The model shares
    // these objects, so switching one here reaches it.
    FakeWarning& object(std::size_t i) { return static_cast<FakeWarning&>(*engine_->warnings()[i]); }
    std::vector<int> activeTags() const {
        WarningList active;
        model_->activeWarnings(active);
        std::vector<int> out;
        for (const auto& entry : active) out.push_back(static_cast<FakeWarning&>(*entry).tag());
        return out;
    }

    float vehicle_ = 0.0f;
    ScriptedSource cameras_{kSpeedcamSource, {}, &vehicle_};
    os::RefPtr<EventPath> path_ = EventPath::make();
    FakePathAhead pathAhead_;
    os::EventDispatcher speedcamEvents_;
    std::unique_ptr<WarningsEngine> engine_;
    std::unique_ptr<WarningsListModel> model_;
    std::unique_ptr<EventLog> log_;
};

TEST_F(ListModelTest, MirrorsTheEngineListFromTheStart) {
    build({modelCamera(300.0f, 0, 1), modelCamera(100.0f, 0, 2)});
    WarningList all;
    model_->allWarnings(all);
    EXPECT_EQ(all, engine_->warnings());
    EXPECT_TRUE(activeTags().empty());
}

TEST_F(ListModelTest, AnObjectTurningActiveChangesOnlyTheActiveList) {
    build({modelCamera(300.0f, 0, 1), modelCamera(600.0f, 0, 2)});
    // The object's own event leads straight to the active list, so no "replaced" is logged.
    object(1).setActive(true);
    EXPECT_EQ(log_->take(), std::vector<std::string>{"active"});
    EXPECT_EQ(activeTags(), std::vector<int>{2});
    object(1).setActive(false);
    EXPECT_EQ(log_->take(), std::vector<std::string>{"active"});
    EXPECT_TRUE(activeTags().empty());
}

TEST_F(ListModelTest, ANewEngineListIsReplacedThenActive) {
    build({modelCamera(300.0f, 0, 1), modelCamera(600.0f, 0, 2)});
    // Nothing active: both events all the same, in that order.
    cameras_.setups() = {modelCamera(400.0f, 0, 3)};
    cameras_.changed();
    EXPECT_EQ(log_->take(), (std::vector<std::string>{"replaced", "active"}));
    WarningList all;
    model_->allWarnings(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(static_cast<FakeWarning&>(*all[0]).tag(), 3);

    // The replaced objects are no longer listened to.
    WarningList before = all;
    // The copy in before keeps camera 3 alive after the engine and the model let go of it, so it
    // can still be switched below.
    cameras_.setups() = {modelCamera(500.0f, 0, 4)};
    cameras_.changed();
    // Discards the events of this second replacement, so the check below sees just what the old
    // object causes.
    log_->take();
    static_cast<FakeWarning&>(*before[0]).setActive(true);
    EXPECT_EQ(log_->take(), std::vector<std::string>{});
}

TEST_F(ListModelTest, OrdersTheActiveByTypeThenDistance) {
    build({modelCamera(100.0f, 8, 1), modelCamera(200.0f, 2, 2), modelCamera(300.0f, 2, 3),
           modelCamera(400.0f, 0, 4), modelCamera(500.0f, 2, 5)});
    // Camera 5 stays inactive and must be missing. Type outranks distance: type 0 at 400 m comes
    // first, the two of type 2 follow at 200 and 300, and type 8 is last although nearest at 100.
    for (std::size_t i = 0; i < 5; ++i) object(i).setActive(i != 4);
    EXPECT_EQ(activeTags(), (std::vector<int>{4, 2, 3, 1}));
}

TEST_F(ListModelTest, PassesTheProgressOn) {
    build({modelCamera(3000.0f, 0, 1)});
    // The camera stays far ahead and the engine's list does not change, so the progress arrives
    // without "replaced" or "active".
    path_->advanced(7.25f);
    EXPECT_EQ(log_->take(), std::vector<std::string>{"progress"});
    EXPECT_FLOAT_EQ(log_->metres, 7.25f);
}

TEST(ListModelWithoutEngine, StaysEmpty) {
    std::unique_ptr<WarningsListModel> model = WarningsListModel::create(nullptr);
    WarningList all;
    WarningList active;
    model->allWarnings(all);
    model->activeWarnings(active);
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(active.empty());
}

}  // namespace
}  // namespace warnings
