/*
 * Keeps one process-wide SoundFeedback pointer; install swaps it atomically and never deletes the
 * previous one.
 */
#include "app/sound/SoundFeedback.h"

#include <atomic>

namespace app {

namespace {
std::atomic<SoundFeedback*> installedFeedback{nullptr};
}

SoundFeedback* SoundFeedback::instance() { return installedFeedback.load(); }

SoundFeedback* SoundFeedback::install(SoundFeedback* feedback) {
    return installedFeedback.exchange(feedback);
}

}  // namespace app
