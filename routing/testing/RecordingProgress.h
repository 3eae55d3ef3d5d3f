// A progress object for the tests of route builds: it keeps every position
// it is set to, and is cancelled on request, or from the first position at
// or above a given one on.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "base/threads/Progress.h"

namespace routing::testing {

class RecordingProgress final : public os::ProgressBase {
public:
    RecordingProgress() : os::ProgressBase(os::String(), 0, 100) {}
    void setPercent(std::int32_t percent, bool) override {
        positions.push_back(percent);
        if (cancelAt >= 0 && percent >= cancelAt) cancelled = true;
    }
    bool isCancelled() const override { return cancelled; }
    void cancel() override { cancelled = true; }

    std::vector<std::int32_t> positions;
    // -1: only cancel() cancels.
    std::int32_t cancelAt = -1;
    bool cancelled = false;
};

}  // namespace routing::testing
