/*
 * Passes request ids from the notifying thread to the update loop through one atomic slot. A later
 * id overwrites one that was not taken yet. The step empties the slot only after the start delay,
 * so an answer that arrives during the delay replaces the older one.
 */
#include "services/traffic/JamUpdateThread.h"

#include "base/threads/Event.h"

namespace services::traffic {

namespace {

std::atomic<bool> gFirstRun{true};

}  // namespace

JamUpdateThread::JamUpdateThread(Owner& owner, Wait wait) : owner_(owner), wait_(std::move(wait)) {}

JamUpdateThread::~JamUpdateThread() { stop(); }

void JamUpdateThread::setFirstRun(bool first) { gFirstRun.store(first); }
bool JamUpdateThread::firstRun() { return gFirstRun.load(); }

void JamUpdateThread::notify(std::uint32_t requestId) {
    // Stored before the start and the wake, since a step that finds 0 in the slot returns at once.
    pending_.store(requestId);
    if (!hasRecord()) start();
    wake();
}

bool JamUpdateThread::waitOrStop(std::uint32_t milliseconds) {
    if (wait_) return wait_(milliseconds);
    // In slices, so that a stop ends the wait soon.
    for (std::uint32_t waited = 0; waited < milliseconds; waited += 100) {
        if (isStopRequested()) return true;
        os::sleep(100);
    }
    return isStopRequested();
}

void JamUpdateThread::step() {
    if (pending_.load() == 0 || isStopRequested()) return;
    if (gFirstRun.exchange(false)) {
        while (!owner_.mapWindowShown()) {
            if (waitOrStop(kWindowPollMs)) {
                // Not taken yet: the next thread waits again.
                gFirstRun.store(true);
                return;
            }
        }
        if (waitOrStop(kStartDelayMs)) return;
    }
    const std::uint32_t id = pending_.exchange(0);
    // An overtaken answer is dropped without a message: with 7 in the slot and 8 expected, nothing
    // is applied.
    if (id == 0 || id != expected_.load()) return;
    const bool applied = owner_.applyPendingData();
    owner_.postMessage(kTrafficChanged, applied ? 3 : 1);
}

}  // namespace services::traffic
