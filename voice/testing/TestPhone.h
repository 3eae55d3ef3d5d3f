// The phone as the sound module's tests need it: silent until a test makes
// it ring (any thread may ask).
#pragma once

#include <atomic>

#include "voice/sound/SoundModule.h"

namespace voice::testing {

class TestPhone final : public CallState {
public:
    bool isCallActive() override { return ringing.load(); }
    std::atomic<bool> ringing{false};
};

}  // namespace voice::testing
