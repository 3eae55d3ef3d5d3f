#include "program/glue/ScreenOrientationHolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "base/threads/EventDispatcher.h"

namespace program {
namespace {

using Log = std::vector<std::string>;

class FakeRotation final : public DisplayRotation {
public:
    std::int32_t current() override { return orientation; }
    bool set(std::int32_t value, bool) override {
        log.push_back("set " + std::to_string(value));
        return accepts;
    }
    void restore() override { log.push_back("restore"); }

    std::int32_t orientation = 2;
    bool accepts = true;
    Log log;
};

void resume(os::EventDispatcher& events) {
    app::ApplicationResumedEvent event;
    events.dispatch(event);
}

void suspend(os::EventDispatcher& events) {
    app::ApplicationSuspendedEvent event;
    events.dispatch(event);
}

// A hold asks the platform for the orientation the display has now, and
// counts only when the platform keeps it; an orientation the application
// set itself is left alone.
TEST(ScreenOrientationHolder, HoldsWhatThePlatformKeepsAndReleasesOnlyAHold) {
    struct Case {
        const char* name;
        bool accepts;
        bool state;
        bool held;
        Log log;
    };
    const Case cases[] = {
        {"kept", true, false, true, {"set 2", "restore"}},
        {"refused", false, false, false, {"set 2"}},
        {"the application's own orientation", true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::EventDispatcher events;
        FakeRotation rotation;
        rotation.accepts = c.accepts;
        const bool state = c.state;
        ScreenOrientationHolder holder(events, true, state, rotation);
        holder.hold();
        EXPECT_EQ(holder.isHeld(), c.held);
        holder.release();
        holder.release();
        EXPECT_FALSE(holder.isHeld());
        EXPECT_EQ(rotation.log, c.log);
    }
}

// Before the main window shows, a hold is only noted and the first resume
// takes it; the background lets it go, and the next resume leaves it gone.
TEST(ScreenOrientationHolder, AHoldInTheBackgroundWaitsForTheResume) {
    os::EventDispatcher events;
    FakeRotation rotation;
    const bool state = false;
    ScreenOrientationHolder holder(events, false, state, rotation);
    EXPECT_FALSE(holder.isActive());
    holder.hold();
    EXPECT_TRUE(holder.isHeld());
    EXPECT_TRUE(rotation.log.empty());

    rotation.orientation = 1;
    resume(events);
    EXPECT_TRUE(holder.isActive());
    EXPECT_TRUE(holder.isHeld());
    EXPECT_EQ(rotation.log, (Log{"set 1"}));

    suspend(events);
    EXPECT_FALSE(holder.isActive());
    EXPECT_FALSE(holder.isHeld());
    resume(events);
    EXPECT_EQ(rotation.log, (Log{"set 1", "restore"}));
}

// Going away lets a hold go and stops listening.
TEST(ScreenOrientationHolder, DestructionReleasesAndUnsubscribes) {
    os::EventDispatcher events;
    FakeRotation rotation;
    const bool state = false;
    std::optional<ScreenOrientationHolder> holder;
    holder.emplace(events, true, state, rotation);
    holder->hold();
    holder.reset();
    EXPECT_EQ(rotation.log, (Log{"set 2", "restore"}));
    resume(events);
    suspend(events);
    EXPECT_EQ(rotation.log.size(), 2u);
}

}  // namespace
}  // namespace program
