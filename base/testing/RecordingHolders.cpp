/*
 * Registers numbered holders with the process-wide MemoryPressure, which calls back into release
 * with the holder's number. That number is the index into holders_, so entries are never erased,
 * and calls_ collects the requests in order.
 */
#include "base/testing/RecordingHolders.h"

namespace os::testing {

RecordingHolders::~RecordingHolders() {
    for (int i = 0; i < static_cast<int>(holders_.size()); ++i) remove(i);
    MemoryPressure::instance().allow(-1);
}

int RecordingHolders::add(std::int32_t classBits, std::uint32_t reply) {
    const int number = static_cast<int>(holders_.size());
    // The entry exists before registration, so release can index it as soon as the callback is
    // known.
    holders_.push_back(Holder{nullptr, reply, nullptr});
    holders_[number].handle =
        MemoryPressure::instance().add(this, &RecordingHolders::release, number, classBits);
    return number;
}

void RecordingHolders::remove(int holder) {
    MemoryPressure::instance().remove(holders_[holder].handle);
    holders_[holder].handle = nullptr;
}

std::vector<int> RecordingHolders::order() const {
    std::vector<int> result;
    for (const ReleaseCall& call : calls_) result.push_back(call.holder);
    return result;
}

std::uint32_t RecordingHolders::release(int holder, std::uint32_t bytes) {
    // Recorded before the action runs, so an action that looks at calls() finds its own request
    // there.
    calls_.push_back({holder, bytes});
    const Holder& h = holders_[holder];
    return h.action ? h.action(bytes) : h.reply;
}

}  // namespace os::testing
