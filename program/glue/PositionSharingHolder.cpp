/*
 * Ties the position sharing stream to the navigator: the stream calls back for a fix, and the
 * users' integer flags become its start and stop switches.
 */
#include "program/glue/PositionSharingHolder.h"

#include "app/fixdispatch/GpsFix.h"
#include "base/threads/Mutex.h"
#include "program/root/Navigator.h"
#include "services/friends/protocol/PositionSharingStream.h"

namespace program {

PositionSharingHolder::PositionSharingHolder(Navigator& navigator, services::TalkConnection& talk) {
    // The processor is looked up for each sample, so one built or removed later is respected;
    // without one the fix is cleared rather than left with old values. The navigator must outlive
    // the stream.
    stream_ = std::make_unique<services::PositionSharingStream>(talk, [&navigator](app::GpsFix& out) {
        app::FixProcessorAccess* processor = navigator.fixProcessorAccess();
        if (processor != nullptr) {
            processor->publishedFix(out);
        } else {
            out.clear();
        }
    });
}

// Defined here because the stream is an incomplete type in the header.
PositionSharingHolder::~PositionSharingHolder() = default;

void PositionSharingHolder::addUser(std::int32_t jams, std::int32_t friends) {
    stream_->start(jams != 0, friends != 0);
}

void PositionSharingHolder::releaseUser(std::int32_t jams, std::int32_t friends) {
    stream_->stop(jams != 0, friends != 0);
}

PositionSharingHolder* positionSharingOf(Navigator& navigator) {
    os::MutexLock hold(navigator.serviceLock());
    // The cast also gives null for a service of another type. The lock covers the lookup only, not
    // later use of the pointer.
    return dynamic_cast<PositionSharingHolder*>(navigator.positionSharing());
}

}  // namespace program
