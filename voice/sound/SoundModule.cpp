/*
 * Queues sound requests and turns them, one item at a time, into chains of words that a player
 * takes element by element. enqueue drops muted items, logs the rest, merges them with what is
 * queued and posts a wake message; nextElement uses up the current chain before it picks another
 * item. The queue, the chain, the playing kind and the remaining time are shared with the player
 * and guarded by lock_. A second mutex, idleMutex_, guards the idle count by which stop learns
 * that the player has let go. It may be taken inside lock_, but stop waits on it with lock_
 * released.
 */
#include "voice/sound/SoundModule.h"

#include "app/sound/SoundFeedback.h"
#include "app/sound/SoundItems.h"
#include "base/log/Log.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/system/WaveOut.h"
#include "device/radio/RadioInterface.h"
#include "settings/Settings.h"
#include "voice/player/SoundPlayerThread.h"

namespace voice {

namespace {

// The radio's answer, for a module given no call state of its own.
class RadioCalls final : public CallState {
public:
    bool isCallActive() override { return device::RadioInterface::instance().isCallActive(); }
};

// The default poster. enqueue calls it with lock_ held, so it posts a message instead of touching
// the player, and does nothing when there is no application.
void postWakeMessage(void*) {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(SoundModule::kWakePlayerMessage, 0);
}

// A setting that cannot be read counts as not muted, so guidance is still spoken. keyClick decides
// the other way and stays silent.
bool soundMuted() {
    try {
        return settings::Settings::instance().SoundMute.get();
    } catch (const os::Exception&) {
        return false;
    }
}

// One line of the program log per queued item, and one per chain the player
// takes, so that a run shows what was asked for and what was said.
void logQueued(const app::SoundItem& item, bool force) {
    const char16_t* const suffix = force ? u" (forced)" : u"";
    switch (item.kind) {
    case app::kManeuverSound:
        // A single turn gives one line, a chained pair two, because the loop follows followUp to
        // its end.
        for (auto* m = dynamic_cast<const app::ManeuverSoundItem*>(&item); m != nullptr; m = m->followUp())
            os::Log::printf(u"sound: voice %d stage %d distance %d%ls",
                            static_cast<std::int32_t>(m->message.kind),
                            static_cast<std::int32_t>(m->message.type), m->message.distance, suffix);
        return;
    case app::kWarningSound:
        if (const auto* w = dynamic_cast<const app::WarningSoundItem*>(&item)) {
            os::Log::printf(u"sound: warning %d distance %d speed %d%ls",
                            static_cast<std::int32_t>(w->message.warningType), w->message.distance,
                            w->message.speed, suffix);
            return;
        }
        break;
    case app::kBeepSound:
        if (const auto* beep = dynamic_cast<const app::BeepSoundItem*>(&item)) {
            os::Log::printf(u"sound: %ls%ls", beep->name.c_str(), suffix);
            return;
        }
        break;
    default:
        break;
    }
    // Reached by the kinds without a case of their own, and by a warning or beep whose cast
    // failed. An item that is no event either leaves no line.
    if (const auto* e = dynamic_cast<const app::EventSoundItem*>(&item)) {
        const os::String name = e->soundName();
        if (!name.isEmpty())
            os::Log::printf(u"sound: %ls%ls", name.c_str(), suffix);
        else
            os::Log::printf(u"sound: kind %d value %d%ls", item.kind, e->value, suffix);
    }
}

// Needs the chain still linked, so nextElement calls it before cutting off the first element.
// Right, then and Left give "says Right then Left".
void logSaid(const app::SoundFile* chain) {
    os::String words;
    for (const app::SoundFile* f = chain; f != nullptr; f = f->next) {
        if (!words.isEmpty()) words.appendChar(u' ');
        words.append(f->name);
    }
    os::Log::printf(u"sound: says %ls", words.c_str());
}

}  // namespace

// calls_ reads ownCalls_, so ownCalls_ must be declared ahead of it in the class. A CallState
// passed in stays the caller's and must outlive the module.
SoundModule::SoundModule(os::SoundDevice& device, CallState* calls)
    : device_(device),
      ownCalls_(calls == nullptr ? new RadioCalls : nullptr),
      calls_(calls != nullptr ? calls : ownCalls_.get()),
      stopEvent_(true, false),
      idleEvent_(true, true),
      poster_(postWakeMessage) {}

SoundModule::~SoundModule() {
    // The player goes first, and before lock_ is taken, since its calls into the module need that
    // lock to finish. After that the leftover items and chain can be freed.
    stopPlayer();
    os::MutexLock lock(lock_);
    while (head_ != nullptr) {
        app::SoundItem* next = head_->queueLink;
        delete head_;
        head_ = next;
    }
    app::SoundFile::deleteChain(chain_);
    chain_ = nullptr;
}

// Takes over the item, also when it is muted and deleted at once. Null is accepted because
// playRoute allocates with nothrow.
void SoundModule::enqueue(app::SoundItem* item, bool force) {
    if (item == nullptr) return;
    if (!force && soundMuted()) {
        delete item;
        return;
    }
    // Logged while the item is still out of the queue; once it is linked and lock_ is released,
    // the player may take and delete it.
    logQueued(*item, force);
    os::MutexLock lock(lock_);
    bool absorbed = false;
    // link is the address of the pointer that leads to the current item, so the head needs no
    // special case. If a new item supersedes B in A, B, C, A's link is set to C and the walk goes
    // on from there; at the end link is C's null pointer and the queue becomes A, C, new.
    app::SoundItem** link = &head_;
    while (*link != nullptr) {
        app::SoundItem* queued = *link;
        if (item->absorb(*queued)) {
            absorbed = true;
            break;
        }
        if (item->supersedes(*queued)) {
            *link = queued->queueLink;
            delete queued;
            continue;
        }
        link = &queued->queueLink;
    }
    if (!absorbed) {
        item->queueLink = nullptr;
        *link = item;
    }
    // Posted inside the lock, as the player's hand-shake expects; the
    // message only sets the wake event when it arrives.
    if (poster_ != nullptr) poster_(posterContext_);
}

// The smallest priority value wins, and the strict comparison keeps the oldest among equals: of 2,
// 1, 1 the second item is taken. The caller must hold lock_, as for removeKind and dropChain.
app::SoundItem* SoundModule::takeNext() {
    app::SoundItem** best = nullptr;
    for (app::SoundItem** link = &head_; *link != nullptr; link = &(*link)->queueLink)
        if (best == nullptr || (*link)->priority < (*best)->priority) best = link;
    if (best == nullptr) return nullptr;
    app::SoundItem* item = *best;
    *best = item->queueLink;
    item->queueLink = nullptr;
    return item;
}

// A kind of -1 matches all items.
void SoundModule::removeKind(std::int32_t kind) {
    app::SoundItem** link = &head_;
    while (*link != nullptr) {
        app::SoundItem* queued = *link;
        if (kind == -1 || queued->kind == kind) {
            *link = queued->queueLink;
            delete queued;
        } else {
            link = &queued->queueLink;
        }
    }
}

// The first element left decides for the whole chain, so a chain is dropped entirely or not at
// all.
void SoundModule::dropChain(std::int32_t kind) {
    if (chain_ == nullptr) return;
    if (kind != -1 && chain_->kind != kind) return;
    app::SoundFile::deleteChain(chain_);
    chain_ = nullptr;
}

// The element returned belongs to the caller and is unlinked first, so deleting it cannot reach
// the rest of the chain.
app::SoundFile* SoundModule::nextElement() {
    os::MutexLock lock(lock_);
    if (chain_ != nullptr) {
        app::SoundFile* element = chain_;
        chain_ = element->next;
        element->next = nullptr;
        return element;
    }
    // -2 stands for nothing playing. It is set here, not when the last element is handed out, so
    // stop still recognises the kind while that element plays.
    playingKind_ = -2;
    app::SoundItem* item = takeNext();
    if (item == nullptr) return nullptr;
    app::SoundFile* chain = item->makeChain();
    delete item;
    if (chain == nullptr) return nullptr;
    logSaid(chain);
    chain_ = chain->next;
    chain->next = nullptr;
    playingKind_ = chain->kind;
    return chain;
}

// Removes what is queued and chained of this kind, then interrupts the player if it is on that
// kind, and returns once the player has gone idle.
void SoundModule::stop(std::int32_t kind) {
    bool wait = false;
    std::uint64_t idleBefore = 0;
    {
        os::MutexLock lock(lock_);
        removeKind(kind);
        dropChain(kind);
        if (kind == -1 || playingKind_ == kind) {
            // The player itself stops every kind only with its idle event
            // set, so this wait never holds it up against itself.  A player
            // that holds an element has cleared the event before it took it.
            {
                // The count is read before the stop event is set and lock_ released. If it was 7
                // and the player goes idle before the wait begins, it is 8 by then and the wait
                // ends at once. The event alone would not do, as it may be cleared again by the
                // next element.
                std::lock_guard<std::mutex> idle(idleMutex_);
                wait = !idleEvent_.isSet();
                idleBefore = idleCount_;
            }
            playingKind_ = -2;
            stopEvent_.set();
            device_.stop();
        }
    }
    if (!wait) return;
    // lock_ is free by now; holding it here would block a player that needs it on its way to idle.
    std::unique_lock<std::mutex> idle(idleMutex_);
    idleChanged_.wait(idle, [&] { return idleCount_ != idleBefore; });
}

void SoundModule::markIdle() {
    {
        // The count and the event change together for a stop that reads both.
        std::lock_guard<std::mutex> idle(idleMutex_);
        ++idleCount_;
        idleEvent_.set();
    }
    idleChanged_.notify_all();
}

std::uint32_t SoundModule::remainingMs() {
    os::MutexLock lock(lock_);
    return remaining_;
}

void SoundModule::setRemaining(std::uint32_t ms) {
    os::MutexLock lock(lock_);
    remaining_ = ms;
}

std::int32_t SoundModule::playingKind() {
    os::MutexLock lock(lock_);
    return playingKind_;
}

// Counts waiting items: a turn with its follow-up is one, and a chain already being played is
// none.
std::uint32_t SoundModule::queuedCount() {
    os::MutexLock lock(lock_);
    std::uint32_t n = 0;
    for (const app::SoundItem* item = head_; item != nullptr; item = item->queueLink) ++n;
    return n;
}

// While an owner is set, requests from anyone else are dropped silently; with no owner, all
// callers are served.
void SoundModule::playRoute(std::int32_t value, const void* requester) {
    if (owner_ != nullptr && requester != owner_) return;
    enqueue(new (std::nothrow) app::RouteSoundItem(value), false);
}

void SoundModule::playRouteOut(const void* requester) { playRoute(app::RouteSoundItem::kOut, requester); }

void SoundModule::playRouteCalculated(const void* requester) {
    playRoute(app::RouteSoundItem::kCalculated, requester);
}

void SoundModule::playViaPoint(const void* requester) {
    playRoute(app::RouteSoundItem::kViaPoint, requester);
}

// Takes no requester and goes straight to enqueue, so an owner does not hold it back.
void SoundModule::playRouteIncludesVignettes() {
    enqueue(new (std::nothrow) app::RouteSoundItem(app::RouteSoundItem::kIncludesVignettes), false);
}

void SoundModule::playRouteEnd(const void* requester) { playRoute(app::RouteSoundItem::kEnd, requester); }

// The mute is tested when an item is queued, so nothing here removes what already waits.
void SoundModule::toggleMute() {
    auto& mute = settings::Settings::instance().SoundMute;
    mute.set(!mute.get());
}

// Clicks bypass the queue and go directly to the feedback object, if there is one.
void SoundModule::keyClick() {
    bool muted = true;
    try {
        muted = settings::Settings::instance().SoundMute.get();
    } catch (const os::Exception&) {
        return;
    }
    if (muted) return;
    if (app::SoundFeedback* feedback = app::SoundFeedback::instance()) feedback->keyClick();
}

// A second call while a player exists changes nothing.
void SoundModule::startPlayer() {
    if (player_ != nullptr) return;
    player_ = std::make_unique<SoundPlayerThread>(*this);
    player_->setInterval(-1);
    player_->startAndWait(0.5f);
}

// Clearing the pointer after the stop lets startPlayer create a new player later, and makes a
// repeated stop harmless.
void SoundModule::stopPlayer() {
    if (player_ == nullptr) return;
    player_->stop();
    player_.reset();
}

void SoundModule::wakePlayer() {
    if (player_ != nullptr) player_->wake();
}

}  // namespace voice
