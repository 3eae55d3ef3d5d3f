/*
 * Writes one log line for each sound item, worded by the item's kind. Voice events are logged by
 * their numbers, sound events and route sounds by name. A number whose name is empty is logged as
 * the number itself, so no item passes without a trace.
 */
#include "program/glue/SoundRecorder.h"

#include "base/log/Log.h"

namespace program {

void SoundRecorder::enqueue(const app::SoundItem& item, bool forced) {
    const char16_t* const suffix = forced ? u" (forced)" : u"";
    if (item.kind == app::SoundItem::Kind::VoiceEvent) {
        os::Log::printf(u"sound: voice %d stage %d distance %d%ls", item.sound, item.stage, item.distance,
                        suffix);
        return;
    }
    if (item.kind == app::SoundItem::Kind::SoundEvent) {
        const char16_t* const event = app::soundEventName(item.sound);
        if (event[0] == u'\0')
            os::Log::printf(u"sound: event %d%ls", item.sound, suffix);
        else
            os::Log::printf(u"sound: %ls%ls", event, suffix);
        return;
    }
    // An item of neither kind above is taken as a route sound.
    const char16_t* const name = app::routeSoundName(item.sound);
    if (name[0] == u'\0')
        os::Log::printf(u"sound: route sound %d%ls", item.sound, suffix);
    else
        os::Log::printf(u"sound: %ls%ls", name, suffix);
}

void SoundRecorder::playRouteCalculated(const void*) {
    enqueue(app::SoundItem::routeSound(app::SoundItem::kRouteCalculated), false);
}

}  // namespace program
