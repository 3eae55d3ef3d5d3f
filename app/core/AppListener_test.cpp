// The skin-change notice: order, and listeners that come or go while it runs.
#include "app/core/AppListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

// Two tests drive the static notice through this listener, which appends its name to a log owned
// by the test, so the log's order is the order of the calls. The onCall hook runs inside the
// round, where a test can destroy and make listeners while the notice walks its snapshot. The log
// is held by reference and must outlive the listener.
struct Recorder : AppListener {
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void onSkinChanged() override {
        log_.push_back(name_);
        if (onCall) onCall();
    }
    std::vector<std::string>& log_;
    std::string name_;
    std::function<void()> onCall;
};

TEST(AppListenerTest, EveryLiveListenerIsToldInOrderOfMaking) {
    // The registry is shared by the whole process, so counts are compared with this starting
    // value, not with zero.
    const std::uint32_t before = AppListener::listenerCount();
    std::vector<std::string> log;
    {
        Recorder a(log, "a");
        auto b = std::make_unique<Recorder>(log, "b");
        Recorder c(log, "c");
        EXPECT_EQ(AppListener::listenerCount(), before + 3);
        AppListener::notifySkinChanged();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

        b.reset();
        log.clear();
        AppListener::notifySkinChanged();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "c"})) << "a destroyed listener is gone";
    }
    EXPECT_EQ(AppListener::listenerCount(), before);
}

TEST(AppListenerTest, ListenersDestroyedOrMadeDuringTheRoundAreHandledSafely) {
    // The new listener lives apart from the destroyed one, or where it was (as
    // an allocator may well place it).
    for (const bool samePlace : {false, true}) {
        SCOPED_TRACE(samePlace ? "made where the destroyed one was" : "made elsewhere");
        std::vector<std::string> log;
        Recorder first(log, "first");
        // An optional keeps its object in its own storage, so reset and emplace put the new
        // listener at the old address.
        std::optional<Recorder> place;
        std::unique_ptr<Recorder> doomed, lateElsewhere;
        if (samePlace) {
            place.emplace(log, "doomed");
        } else {
            doomed = std::make_unique<Recorder>(log, "doomed");
        }
        Recorder* late = nullptr;
        first.onCall = [&] {
            // The hook runs in the second round too; without this return it would replace "late"
            // again, and that round would log only "first" and "last".
            if (late) return;
            if (samePlace) {
                place.reset();
                late = &place.emplace(log, "late");
            } else {
                doomed.reset();
                lateElsewhere = std::make_unique<Recorder>(log, "late");
                late = lateElsewhere.get();
            }
        };
        Recorder last(log, "last");
        AppListener::notifySkinChanged();
        EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}))
            << "the destroyed one is skipped, the new one waits for the next round";

        log.clear();
        AppListener::notifySkinChanged();
        // "late" registered after "last", so it comes third even at the destroyed one's address.
        EXPECT_EQ(log, (std::vector<std::string>{"first", "last", "late"}));
    }
}

}  // namespace
}  // namespace app
