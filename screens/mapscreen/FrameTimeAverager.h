// The running average of the map screen's frame times over the last 64
// frames: while it stays below the low threshold the widgets may draw fast,
// above the high one they draw with care; in between the choice stands.
#pragma once

#include <cstdint>

namespace screens {

class FrameTimeAverager {
public:
    static constexpr std::int32_t kSamples = 64;

    // low and high in milliseconds.
    FrameTimeAverager(std::uint32_t lowMs, std::uint32_t highMs) : low_(lowMs), high_(highMs) {}

    void add(std::uint32_t ms) {
        if (next_ < 0) {
            for (std::uint32_t& s : samples_) s = ms;
            sum_ = static_cast<std::uint64_t>(ms) * kSamples;
            next_ = 0;
        }
        sum_ -= samples_[next_];
        samples_[next_] = ms;
        sum_ += ms;
        next_ = (next_ + 1) % kSamples;
        const std::uint64_t average = sum_ / kSamples;
        if (average < low_)
            fast_ = true;
        else if (average > high_)
            fast_ = false;
    }
    bool fast() const { return fast_; }
    std::uint32_t average() const { return next_ < 0 ? 0 : static_cast<std::uint32_t>(sum_ / kSamples); }
    bool empty() const { return next_ < 0; }

private:
    std::uint32_t low_;
    std::uint32_t high_;
    std::uint32_t samples_[kSamples] = {};
    std::uint64_t sum_ = 0;
    std::int32_t next_ = -1;
    bool fast_ = true;
};

}  // namespace screens
