// The one worker that plays what the sound module has queued: each step is
// the module's playerRun, and the thread sleeps until the module wakes it.
#pragma once

#include "base/threads/Thread.h"

namespace voice {

class SoundModule;

class SoundPlayerThread final : public os::LoopThread {
public:
    explicit SoundPlayerThread(SoundModule& module);
    ~SoundPlayerThread() override;

protected:
    void step() override;

private:
    SoundModule& module_;
};

}  // namespace voice
