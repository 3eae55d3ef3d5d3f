#include "app/sound/VoicePack.h"

#include <atomic>

namespace app {

namespace {

std::atomic<VoicePackSource*> installedSource{nullptr};

// What this thread holds: nested locks reuse it rather than take the read
// lock again behind a writer that waits for the outer one.
struct HeldPack {
    VoicePackSource* source = nullptr;
    const VoicePack* pack = nullptr;
    std::uint32_t depth = 0;
};
thread_local HeldPack heldPack;

}  // namespace

VoicePack::~VoicePack() = default;
VoicePackSource::~VoicePackSource() = default;

VoicePackSource* installVoicePackSource(VoicePackSource* source) { return installedSource.exchange(source); }

VoicePackSource* voicePackSource() { return installedSource.load(); }

VoicePackLock::VoicePackLock() {
    VoicePackSource* source = installedSource.load();
    if (source == nullptr) return;
    if (heldPack.depth != 0 && heldPack.source == source) {
        ++heldPack.depth;
        source_ = source;
        pack_ = heldPack.pack;
        held_ = true;
        return;
    }
    if (heldPack.depth != 0) return;  // another source's lock is held: take none
    pack_ = source->lockRead();
    source_ = source;
    heldPack = {source, pack_, 1};
    held_ = true;
}

VoicePackLock::~VoicePackLock() { release(); }

void VoicePackLock::release() {
    if (!held_) return;
    held_ = false;
    pack_ = nullptr;
    if (--heldPack.depth == 0) {
        heldPack = {};
        source_->unlockRead();
    }
    source_ = nullptr;
}

}  // namespace app
