/*
 * Holds a deadline for each written request and reports those that pass. An add posts an
 * application message when no timer runs, and that message starts the timer on the application
 * thread. Each timer run takes the late entries out under lock_, reports them with lock_ free and
 * starts the timer again if entries remain. Since remove and clear leave the timer alone, it ends
 * at its next run once the lists are empty.
 */
#include "services/transport/TransactionTimeouts.h"

#include <utility>

#include "app/host/TimerService.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"

namespace services {

void TransactionTimeouts::Target::invoke(std::int32_t, std::intptr_t flag) {
    if (timer_)
        owner_.onTimer();
    else if (flag == 0)
        owner_.startTimer();
}

TransactionTimeouts::TransactionTimeouts(app::TimerService& timers, Expiry& expiry)
    : timers_(timers), expiry_(expiry) {
    // Without an application messageId_ stays 0, which add reads as having no message to post.
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        messageId_ = application->registerMessage(&messageTarget_);
}

TransactionTimeouts::~TransactionTimeouts() {
    if (timerId_ != -1) timers_.killTimer(timerId_);
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->unregisterMessage(messageId_);
}

void TransactionTimeouts::add(std::int32_t serviceId, std::int32_t transactionId, std::int32_t seconds) {
    if (!validService(serviceId)) return;
    bool post = false;
    {
        os::MutexLock lock(lock_);
        // The sum may wrap past 32 bits: at tick 4294960000 a deadline of 30 s is stored as 22704.
        pending_[serviceId].push_back(
            {transactionId, os::getTickCount() + static_cast<std::uint32_t>(seconds) * 1000u});
        // startPosted_ covers the gap between the post and startTimer, so several adds in that gap
        // post one message.
        if (timerId_ == -1 && !startPosted_) {
            startPosted_ = true;
            post = true;
        }
    }
    if (!post) return;
    os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance();
    if (application != nullptr && messageId_ != 0) {
        application->postMessage(messageId_, 0);
    } else {
        // No message went out, so the flag is taken back; left set, it would keep later adds from
        // posting. The entry stays in its list.
        os::MutexLock lock(lock_);
        startPosted_ = false;
    }
}

void TransactionTimeouts::remove(std::int32_t serviceId, std::int32_t transactionId) {
    if (!validService(serviceId)) return;
    os::MutexLock lock(lock_);
    std::vector<Entry>& list = pending_[serviceId];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->transactionId == transactionId) {
            list.erase(it);
            return;
        }
    }
}

void TransactionTimeouts::clear(std::int32_t serviceId) {
    if (!validService(serviceId)) return;
    os::MutexLock lock(lock_);
    pending_[serviceId].clear();
}

void TransactionTimeouts::startTimer() {
    os::MutexLock lock(lock_);
    startPosted_ = false;
    // A start message may arrive after onTimer has started the timer itself; this test keeps it at
    // one.
    if (timerId_ == -1) timerId_ = timers_.startTimer(kCheckIntervalMs, &timerTarget_);
}

void TransactionTimeouts::onTimer() {
    std::vector<std::pair<std::int32_t, std::int32_t>> expired;
    bool stillPending = false;
    {
        os::MutexLock lock(lock_);
        if (timerId_ != -1) timers_.killTimer(timerId_);
        timerId_ = -1;
        const std::uint32_t now = os::getTickCount();
        for (std::int32_t service = 0; service < NetService::kServiceCount; ++service) {
            std::vector<Entry>& list = pending_[service];
            for (auto it = list.begin(); it != list.end();) {
                // The signed difference holds across the wrap, and a deadline just reached still
                // counts as pending: with 22704 stored, tick 22704 keeps the entry and 22705
                // expires it.
                if (static_cast<std::int32_t>(now - it->deadline) > 0) {
                    expired.emplace_back(service, it->transactionId);
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
            stillPending = stillPending || !list.empty();
        }
    }
    // The clients take their own locks here, and on the transport's thread
    // they add deadlines while holding them: reporting under the table's
    // lock could wait on each other.
    for (const auto& [service, transaction] : expired) expiry_.requestExpired(service, transaction);
    // Entries may have been added during the reports, so empty lists are looked at again before
    // the timer is left off.
    if (!stillPending) {
        os::MutexLock lock(lock_);
        for (const std::vector<Entry>& list : pending_) stillPending = stillPending || !list.empty();
    }
    if (stillPending) startTimer();
}

std::uint32_t TransactionTimeouts::pendingCount(std::int32_t serviceId) {
    os::MutexLock lock(lock_);
    std::uint32_t count = 0;
    for (std::int32_t service = 0; service < NetService::kServiceCount; ++service)
        if (serviceId < 0 || serviceId == service)
            count += static_cast<std::uint32_t>(pending_[service].size());
    return count;
}

}  // namespace services
