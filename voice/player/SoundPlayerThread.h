// The thread that plays what the sound module has queued.  It sleeps until
// the module wakes it; each step plays elements until the queue is empty
// (SoundModule::playerRun).  The milliseconds left in the message playing
// are kept by the module (SoundModule::remainingMs).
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
