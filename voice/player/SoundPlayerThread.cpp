/*
 * Plays the sound module's queue on the player thread, one element at a time, through a new reader
 * on the shared device. A run of elements is framed by a started and an ended event, and a missing
 * voice pack or an active call drops the queue through stop(-1). The pack is locked anew for each
 * element.
 */
#include "voice/player/SoundPlayerThread.h"

#include <memory>

#include "app/modules/PlaybackEvents.h"
#include "app/sound/SoundItem.h"
#include "app/sound/VoicePack.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/WaveOut.h"
#include "voice/player/SoundFileReader.h"
#include "voice/sound/SoundModule.h"

namespace voice {

SoundPlayerThread::SoundPlayerThread(SoundModule& module) : module_(module) {}

// Stops here because step is no longer this class's override once the base destructor runs.
SoundPlayerThread::~SoundPlayerThread() { stop(); }

void SoundPlayerThread::step() { module_.playerRun(); }

namespace {

os::InputStream* openElement(const app::VoicePack& pack, const os::String& name) {
    try {
        return pack.openSound(name);
    } catch (const os::Exception&) {
        return nullptr;  // a damaged pack is a sound it does not have
    }
}

}  // namespace

void SoundModule::playerRun() {
    bool runActive = false;
    for (;;) {
        os::sleep(1);
        app::VoicePackLock pack;
        if (!pack) {
            pack.release();
            stop(-1);
            return;
        }

        // Cleared before an element is taken; each return and each pass after this goes through
        // markIdle.
        idleEvent_.reset();
        app::SoundFile* element = nextElement();
        if (!element) {
            // An empty queue at the first look sends no ended event, so the two events stay
            // paired.
            if (runActive) {
                device_.drainAndNotifyEnd();
                app::PromptsEndedEvent ended;
                dispatcher_.dispatch(ended);
            }
            setRemaining(0);
            markIdle();
            return;
        }
        setRemaining(element->remainingMs);

        if (!runActive) {
            device_.notifyBegin();
            if (calls_->isCallActive()) {
                // Idle is marked before stop, since this thread is the one that marks it.
                delete element;
                markIdle();
                pack.release();
                stop(-1);
                return;
            }
            runActive = true;
            app::PromptStartedEvent started;
            dispatcher_.dispatch(started);
        }

        std::unique_ptr<os::InputStream> stream(openElement(*pack.get(), element->name));
        if (stream) {
            stopEvent_.reset();
            SoundFileReader reader(*stream, device_);
            reader.play(stopEvent_);
            reader.close();
            element->interrupted = stopEvent_.isSet() ? 1 : 0;
        }
        // Stream and element go before markIdle, so whoever waits for idle finds the file
        // released.
        stream.reset();
        delete element;
        markIdle();
    }
}

}  // namespace voice
