// The reply deadlines of the requests the transport has written: per
// service a list of {transaction, deadline}, checked by one application
// timer of 5000 ms that runs only while something is pending.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/Functor.h"
#include "base/threads/Mutex.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetService.h"

namespace app {
class TimerService;
}

namespace services {

class TransactionTimeouts final : public RequestDeadlines {
public:
    static constexpr std::uint32_t kCheckIntervalMs = 5000;

    // Told of each expired request, on the application thread, with no lock
    // of the table held.
    class Expiry {
    public:
        virtual ~Expiry() = default;
        virtual void requestExpired(std::int32_t serviceId, std::int32_t transactionId) = 0;
    };

    // Registers the application message that starts the timer (the timer is
    // only started and stopped on the application thread).  Neither
    // argument is owned.
    TransactionTimeouts(app::TimerService& timers, Expiry& expiry);
    // Stops the timer and unregisters the message.
    ~TransactionTimeouts() override;
    TransactionTimeouts(const TransactionTimeouts&) = delete;
    TransactionTimeouts& operator=(const TransactionTimeouts&) = delete;

    // Any thread.
    void add(std::int32_t serviceId, std::int32_t transactionId, std::int32_t seconds) override;
    // The first entry of the service with that id; none: nothing.
    void remove(std::int32_t serviceId, std::int32_t transactionId);
    void clear(std::int32_t serviceId);

    // Application thread: the timer's expiry and the start message.
    void onTimer();
    void startTimer();

    // Of one service, or of all with -1.
    std::uint32_t pendingCount(std::int32_t serviceId = -1);
    bool timerRuns() const { return timerId_ != -1; }

private:
    struct Entry {
        std::int32_t transactionId;
        std::uint32_t deadline;
    };
    class Target final : public os::Functor {
    public:
        Target(TransactionTimeouts& owner, bool timer) : owner_(owner), timer_(timer) {}
        void invoke(std::int32_t, std::intptr_t) override;

    private:
        TransactionTimeouts& owner_;
        bool timer_;
    };

    static bool validService(std::int32_t serviceId) {
        return serviceId >= 0 && serviceId < NetService::kServiceCount;
    }

    app::TimerService& timers_;
    Expiry& expiry_;
    os::Mutex lock_;
    std::vector<Entry> pending_[NetService::kServiceCount];
    // Written on the application thread only; read by add under the lock.
    std::int32_t timerId_ = -1;
    bool startPosted_ = false;
    Target timerTarget_{*this, true};
    Target messageTarget_{*this, false};
    std::int32_t messageId_ = 0;
};

}  // namespace services
