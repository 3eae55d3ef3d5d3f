// The deadline table on a manual clock: the timer starts through the
// application message and runs only while something is pending, entries
// expire once, service by service and oldest first, a removal takes only
// the first matching entry, and the expiries are told with the table free,
// so that another thread can add a deadline meanwhile.
#include "services/transport/TransactionTimeouts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"

namespace services {
namespace {

class RecordingExpiry final : public TransactionTimeouts::Expiry {
public:
    void requestExpired(std::int32_t serviceId, std::int32_t transactionId) override {
        expired.emplace_back(serviceId, transactionId);
        if (onExpiry) onExpiry();
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> expired;
    std::function<void()> onExpiry;
};

class TransactionTimeoutsTest : public ::testing::Test {
protected:
    os::testing::FakeApplication application;
    os::ManualTickSource clock{50000};
    os::ScopedTickSource scopedClock{clock};
    app::testing::ClockTimers timers{clock};
    RecordingExpiry expiry;
    TransactionTimeouts table{timers, expiry};
};

TEST_F(TransactionTimeoutsTest, EntriesExpireOnceInServiceOrderAndTheTimerRunsOnlyWhilePending) {
    table.add(9, 1, 30);
    EXPECT_TRUE(timers.running.empty()) << "started on the application thread";
    application.deliver();
    ASSERT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.begin()->second.interval, 5000u);

    clock.advance(2000);
    table.add(0, 2, 30);
    table.add(9, 3, 30);
    table.add(9, 3, 30);  // the same id twice: a reply takes only one
    table.remove(9, 3);
    clock.advance(1);
    table.add(7, 4, 60);
    application.deliver();
    EXPECT_EQ(timers.running.size(), 1u) << "one timer";

    timers.advance(35000);  // the check at 35 s after the first
    const std::vector<std::pair<std::int32_t, std::int32_t>> first = {{0, 2}, {9, 1}, {9, 3}};
    EXPECT_EQ(expiry.expired, first);
    EXPECT_EQ(table.pendingCount(), 1u);
    EXPECT_EQ(timers.running.size(), 1u) << "service 7 still waits";

    timers.advance(30000);
    ASSERT_EQ(expiry.expired.size(), 4u);
    EXPECT_EQ(expiry.expired[3], std::make_pair(7, 4));
    EXPECT_TRUE(timers.running.empty());
    timers.advance(60000);
    EXPECT_EQ(expiry.expired.size(), 4u);

    table.add(8, 5, 30);
    table.clear(8);
    application.deliver();
    timers.advance(40000);
    EXPECT_EQ(expiry.expired.size(), 4u) << "cleared with its service";
}

TEST_F(TransactionTimeoutsTest, ExpiriesAreToldWithTheTableFree) {
    table.add(10, 1, 30);
    application.deliver();
    bool addedMeanwhile = false;
    std::future<void> other;
    expiry.onExpiry = [&] {
        // As the transport's thread does while a client holds its own lock.
        other = std::async(std::launch::async, [&] { table.add(10, 2, 30); });
        addedMeanwhile = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    timers.advance(35000);
    other.wait();
    ASSERT_EQ(expiry.expired.size(), 1u);
    EXPECT_TRUE(addedMeanwhile);
    EXPECT_EQ(table.pendingCount(10), 1u);
}

}  // namespace
}  // namespace services
