// What the sound module and the music player module raise on their own event
// dispatchers when sound starts and stops going out.  The player thread
// raises the playback events: their direct handlers run on it.
#pragma once

#include "base/threads/EventDispatcher.h"

namespace app {

// Before the first sound of a run of queued sounds.
struct PromptStartedEvent : os::TypedEvent<PromptStartedEvent> {};
// The queue has run empty.
struct PromptsEndedEvent : os::TypedEvent<PromptsEndedEvent> {};
// The music player started or stopped playing.
struct MusicPlayingStartedEvent : os::TypedEvent<MusicPlayingStartedEvent> {};
struct MusicPlayingStoppedEvent : os::TypedEvent<MusicPlayingStoppedEvent> {};

// The part of the sound module whose dispatcher raises the playback events.
class PlaybackEventSource {
public:
    virtual ~PlaybackEventSource() = default;
    virtual os::EventDispatcher& playbackEvents() = 0;
};

// The music player module: its dispatcher raises the playing events.
class MusicEventSource {
public:
    virtual ~MusicEventSource() = default;
    virtual os::EventDispatcher& musicEvents() = 0;
};

}  // namespace app
