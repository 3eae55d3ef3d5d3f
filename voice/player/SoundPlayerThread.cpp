#include "voice/player/SoundPlayerThread.h"

#include <memory>

#include "app/modules/PlaybackEvents.h"
#include "app/sound/SoundItem.h"
#include "app/sound/VoicePack.h"
#include "base/streams/Stream.h"
#include "base/system/WaveOut.h"
#include "base/threads/Event.h"
#include "voice/player/SoundFileReader.h"
#include "voice/sound/SoundModule.h"

namespace voice {

SoundPlayerThread::SoundPlayerThread(SoundModule& module) : module_(module) {}

SoundPlayerThread::~SoundPlayerThread() { stop(); }

void SoundPlayerThread::step() { module_.playerRun(); }

// One run: elements until the queue is empty.  The pack is held for each
// element so that it cannot be replaced in the middle of a file.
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
        idleEvent_.reset();
        std::unique_ptr<app::SoundFile> element(nextElement());
        if (!element) {
            if (runActive) {
                device_.drainAndNotifyEnd();
                app::PromptsEndedEvent ended;
                dispatcher_.dispatch(ended);
            }
            setRemaining(0);
            idleEvent_.set();
            return;
        }
        setRemaining(element->remainingMs);
        if (!runActive) {
            device_.notifyBegin();
            if (calls_->isCallActive()) {
                // The phone has the loudspeaker: nothing queued is said.
                element.reset();
                idleEvent_.set();
                pack.release();
                stop(-1);
                return;
            }
            runActive = true;
            app::PromptStartedEvent started;
            dispatcher_.dispatch(started);
        }
        std::unique_ptr<os::InputStream> stream(pack->openSound(element->name));
        if (stream) {
            stopEvent_.reset();
            SoundFileReader reader(*stream, device_);
            reader.play(stopEvent_);
            reader.close();
        }
        stream.reset();
        element.reset();
        idleEvent_.set();
    }
}

}  // namespace voice
