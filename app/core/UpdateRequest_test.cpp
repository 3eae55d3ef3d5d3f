#include "app/core/UpdateRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "app/host/TimerService.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Functor.h"

namespace app {
namespace {

// Keeps posted messages until the test delivers them.
class QueueingApplication final : public os::ApplicationBaseSeam {
public:
    void postMessage(std::int32_t id, std::intptr_t parameter) override { posted.push_back({id, parameter}); }
    // Delivers what was posted so far; the number delivered.
    std::size_t deliver() {
        std::vector<std::pair<std::int32_t, std::intptr_t>> now;
        now.swap(posted);
        for (auto& [id, parameter] : now) runRegisteredMessage(id, parameter);
        return now.size();
    }
    std::vector<std::pair<std::int32_t, std::intptr_t>> posted;
};

// Timers that expire only when the test fires them.
class ManualTimers final : public TimerService {
public:
    std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) override {
        if (refuses) return -1;
        running[++lastId] = {intervalMs, target};
        intervals.push_back(intervalMs);
        return lastId;
    }
    void killTimer(std::int32_t id) override { running.erase(id); }
    // Fires every running timer whose interval has passed since it started
    // (the test advances the clock itself).
    void fireAll() {
        auto now = running;
        for (auto& [id, timer] : now)
            if (running.count(id)) timer.second->invoke(id, 0);
    }

    std::map<std::int32_t, std::pair<std::uint32_t, os::Functor*>> running;
    std::vector<std::uint32_t> intervals;
    std::int32_t lastId = 0;
    bool refuses = false;
};

class UpdateRequestTest : public ::testing::Test {
protected:
    os::ManualTickSource clock{100000};
    os::ScopedTickSource useClock{clock};
    QueueingApplication application;
    ManualTimers timers;
    std::vector<std::uint32_t> redraws;  // tick of each redraw
    UpdateRequest request{application, timers, [this] { redraws.push_back(os::getTickCount()); }};
};

TEST_F(UpdateRequestTest, NothingIsPostedBeforeTheRequestIsEnabled) {
    EXPECT_FALSE(request.isEnabled());
    request.post();
    EXPECT_TRUE(application.posted.empty());
    request.enable();
    request.post();
    EXPECT_EQ(application.posted.size(), 1u);
    EXPECT_EQ(application.posted[0].first, request.messageId());
}

TEST_F(UpdateRequestTest, AHundredRequestsGiveOneRedrawFortyMillisecondsAfterThePrevious) {
    request.enable();
    request.post();
    application.deliver();
    // The last redraw is long past: the first one is due at once.
    ASSERT_EQ(timers.intervals, std::vector<std::uint32_t>{0});
    timers.fireAll();
    ASSERT_EQ(redraws, std::vector<std::uint32_t>{100000});

    clock.advance(10);
    for (int i = 0; i < 100; ++i) request.post();
    EXPECT_EQ(application.deliver(), 1u);
    ASSERT_EQ(timers.intervals, (std::vector<std::uint32_t>{0, 30}));
    clock.advance(30);
    timers.fireAll();
    EXPECT_EQ(redraws, (std::vector<std::uint32_t>{100000, 100040}));
    EXPECT_TRUE(timers.running.empty());

    // Once served, the next request posts again.
    request.post();
    EXPECT_EQ(application.posted.size(), 1u);
}

TEST_F(UpdateRequestTest, PacingHoldsAcrossTheWrapOfTheTickCount) {
    clock.set(0xFFFFFFF0u);
    request.enable();
    request.post();
    application.deliver();
    timers.fireAll();
    clock.advance(0x20);  // wrapped to 0x10, 32 ms later
    request.post();
    application.deliver();
    EXPECT_EQ(timers.intervals, (std::vector<std::uint32_t>{0, 8}));
}

TEST_F(UpdateRequestTest, ContinuousRedrawsAskForTheNextOne) {
    request.enable();
    request.setContinuous(true);
    request.post();
    application.deliver();
    timers.fireAll();
    EXPECT_EQ(application.posted.size(), 1u);
    request.setContinuous(false);
    application.deliver();
    clock.advance(40);
    timers.fireAll();
    EXPECT_EQ(redraws.size(), 2u);
    EXPECT_TRUE(application.posted.empty());
}

TEST_F(UpdateRequestTest, EnablingAgainForgetsAPendingRequestAndAMissingTimerDoesNotBlockLaterOnes) {
    request.enable();
    request.post();
    application.posted.clear();  // the message got lost
    request.post();
    EXPECT_TRUE(application.posted.empty());
    request.enable();
    request.post();
    EXPECT_EQ(application.posted.size(), 1u);

    timers.refuses = true;
    application.deliver();
    request.post();
    EXPECT_EQ(application.posted.size(), 1u);
}

TEST_F(UpdateRequestTest, ARequestTheConditionRefusesIsDroppedAndTheNextOneIsServed) {
    bool wanted = false;
    request.setCondition([&] { return wanted; });
    request.enable();
    request.post();
    EXPECT_EQ(application.deliver(), 1u);
    EXPECT_TRUE(timers.intervals.empty());
    // Dropped, not left pending: the next request posts again.
    wanted = true;
    request.post();
    EXPECT_EQ(application.deliver(), 1u);
    timers.fireAll();
    EXPECT_EQ(redraws.size(), 1u);
}

class FixedFrame final : public TextureFrameSource {
public:
    std::uint32_t currentFrame() override { return frame; }
    std::uint32_t frame = 0;
};

TEST_F(UpdateRequestTest, EachRedrawPublishesTheTextureCacheFrameOrZeroWithoutASource) {
    std::vector<std::uint32_t> seen;
    UpdateRequest observed(application, timers, [&] { seen.push_back(textureCacheFrame()); });
    FixedFrame source;
    const auto redrawOnce = [&] {
        observed.post();
        application.deliver();
        clock.advance(100);
        timers.fireAll();
    };
    observed.enable();
    observed.setTextureFrameSource(&source);
    source.frame = 7;
    redrawOnce();
    source.frame = 8;
    redrawOnce();
    observed.setTextureFrameSource(nullptr);
    redrawOnce();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{7, 8, 0}));
    EXPECT_EQ(textureCacheFrame(), 0u);
}

TEST(UpdateRequestLifetimeTest, DestructionFreesTheMessageAndStopsTheTimer) {
    QueueingApplication application;
    ManualTimers timers;
    std::int32_t id = 0;
    {
        UpdateRequest request(application, timers, [] {});
        id = request.messageId();
        EXPECT_LE(id, os::ApplicationBaseSeam::FirstRegisteredMessage);
        request.enable();
        request.post();
        application.deliver();
        EXPECT_EQ(timers.running.size(), 1u);
    }
    EXPECT_TRUE(timers.running.empty());
    EXPECT_FALSE(application.runRegisteredMessage(id, 0));
}

}  // namespace
}  // namespace app
