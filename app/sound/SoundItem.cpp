/*
 * Builds, extends and frees linked chains of sound files, keeping in each element the time from
 * its start to the end of the chain. It also gives sound items their default answers: they neither
 * merge with nor replace a queued one.
 */
#include "app/sound/SoundItem.h"

#include "app/sound/VoicePack.h"

namespace app {

namespace {

std::uint32_t durationOf(const VoicePack* pack, const os::String& name) {
    if (pack == nullptr) return 0;
    // A sound the pack has in a form nobody knows measures -1: it counts as
    // present (the player skips it), so the chain keeps a non-zero time.
    return static_cast<std::uint32_t>(pack->soundDuration(name));
}

}  // namespace

SoundFile::SoundFile(std::int32_t kind, const os::String& name, SoundFile* next) : name(name), kind(kind) {
    VoicePackLock pack;
    remainingMs = durationOf(pack.get(), name);
    link(next);
}

SoundFile::SoundFile(std::int32_t kind, const os::String& name, SoundFile* next, const VoicePack* pack)
    : name(name), kind(kind) {
    remainingMs = durationOf(pack, name);
    link(next);
}

SoundFile::~SoundFile() = default;

void SoundFile::link(SoundFile* following) {
    if (following == nullptr) return;
    next = following;
    // The following element's time already covers everything after it: 300 ms put before a chain
    // of 500 ms gives 800.
    remainingMs += following->remainingMs;
    following->head = 0;
}

void SoundFile::append(SoundFile* head, SoundFile* element) {
    if (head == nullptr || element == nullptr) return;
    SoundFile* last = head;
    for (SoundFile* e = head;; e = e->next) {
        // Every earlier element gains the added time: 800 and 500 followed by 200 become 1000, 700
        // and 200.
        e->remainingMs += element->remainingMs;
        last = e;
        if (e->next == nullptr) break;
    }
    last->next = element;
    element->head = 0;
}

void SoundFile::deleteChain(SoundFile* head) {
    while (head != nullptr) {
        // Read before the delete, which frees the element holding it.
        SoundFile* next = head->next;
        delete head;
        head = next;
    }
}

SoundItem::~SoundItem() = default;

bool SoundItem::absorb(SoundItem&) { return false; }

bool SoundItem::supersedes(const SoundItem&) const { return false; }

}  // namespace app
