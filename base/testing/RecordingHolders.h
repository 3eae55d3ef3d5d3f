// Memory holders for tests: each records the amounts it is asked for and
// answers with a set reply (or runs a set action).  Everything registered is
// removed, and the hold-off mask cleared, when the set ends.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/memory/MemoryPressure.h"

namespace os::testing {

struct ReleaseCall {
    int holder;
    std::uint32_t bytes;
    bool operator==(const ReleaseCall&) const = default;
};

class RecordingHolders {
public:
    RecordingHolders() = default;
    ~RecordingHolders();
    RecordingHolders(const RecordingHolders&) = delete;
    RecordingHolders& operator=(const RecordingHolders&) = delete;

    // Registers a holder (at the front of the registry) and returns its
    // number, counting from 0.
    int add(std::int32_t classBits, std::uint32_t reply = 0);
    void setReply(int holder, std::uint32_t reply) { holders_[holder].reply = reply; }
    // Replaces the reply: the action is called with the amount asked.
    void setAction(int holder, std::function<std::uint32_t(std::uint32_t)> action) {
        holders_[holder].action = std::move(action);
    }
    MemoryPressure::Handle handle(int holder) const { return holders_[holder].handle; }
    void remove(int holder);

    const std::vector<ReleaseCall>& calls() const { return calls_; }
    // The holders in the order they were asked.
    std::vector<int> order() const;
    void clearCalls() { calls_.clear(); }

private:
    struct Holder {
        MemoryPressure::Handle handle = nullptr;
        std::uint32_t reply = 0;
        std::function<std::uint32_t(std::uint32_t)> action;
    };

    std::uint32_t release(int holder, std::uint32_t bytes);

    std::vector<Holder> holders_;
    std::vector<ReleaseCall> calls_;
};

}  // namespace os::testing
