/*
 * Connects GPS sources with the listeners that want their data. Listeners are grouped in entries
 * by the source name they asked for, and an entry's source runs while the hub is connected and the
 * entry has listeners. Sources report from their own threads: a report is stored in the entry
 * under the lock and one message is posted. When the application handles that message, the stored
 * data is handed to the listeners. Providers create and own the sources, which the hub also
 * searches for receivers.
 */
#include "gps/source/GpsSourceHub.h"

#include <cstring>
#include <new>
#include <typeinfo>

#include "base/collections/Vector.h"
#include "base/datetime/DateTime.h"
#include "base/log/ComPortLog.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"

namespace gps {

namespace {

// One shared string, created at first use, so the returned reference stays valid.
const os::String& noConnectionText() {
    static const os::String text(u"No connection to GPS receiver.");
    return text;
}

// Receivers count weeks in ten bits: a time about 1024 weeks (or a multiple)
// too early is moved into the present epoch.  A recorded track keeps the
// time it was recorded with.
void correctWeekRollover(app::GpsFix& fix) {
    // Fixes without a time have nothing to correct. One rollover is 1024 * 7 = 7168 days, so an
    // uncorrected time is off by more than 19 years.
    if (fix.isEmpty() || !fix.has(app::GpsFix::FIX_TIME) || fix.has(app::GpsFix::FIX_REPLAYED)) return;
    fix.time = os::DateTime::fixWeekRollover(fix.time, os::DateTime::gpsRolloverReference);
}

}  // namespace

GpsSourceProvider::~GpsSourceProvider() { delete source_; }

// The source is created at the first request and the same object is returned from then on. When
// creation gives null, the next call tries again.
FixSource* GpsSourceProvider::source() {
    if (source_ == nullptr) source_ = createSource();
    return source_;
}

// A node is either in an entry's queue or in its list of spares. The spares are linked through
// next alone.
struct GpsSourceHub::QueuedFix {
    app::GpsFix fix;
    std::int32_t fixClass = kCompleteFix;
    QueuedFix* previous = nullptr;
    QueuedFix* next = nullptr;
};

// What the hub keeps for one source name: its listeners, the fixes not yet delivered and the
// latest status and satellites. It owns its nodes and the satellite array but not the source or
// the listeners, and it cannot be copied because two copies would free the same nodes.
struct GpsSourceHub::ListenerEntry {
    ListenerEntry() = default;
    ~ListenerEntry() {
        freeNodes(head);
        freeNodes(spare);
        delete[] satellites;
    }
    ListenerEntry(const ListenerEntry&) = delete;
    ListenerEntry& operator=(const ListenerEntry&) = delete;

    static void freeNodes(QueuedFix* node) {
        while (node != nullptr) {
            // Read before the node is deleted, as the link is gone afterwards.
            QueuedFix* const next = node->next;
            delete node;
            node = next;
        }
    }

    // Adds a fix at the tail. A spare node is used first, so once the queue has reached its usual
    // length no more memory is allocated for nodes.
    void append(const app::GpsFix& fix, std::int32_t fixClass) {
        QueuedFix* node = spare;
        if (node != nullptr) {
            spare = node->next;
        } else {
            node = new QueuedFix;
        }
        node->fix = fix;
        // A spare node still holds the data of its last use, so each field is written again.
        node->fixClass = fixClass;
        node->next = nullptr;
        node->previous = tail;
        if (tail != nullptr) {
            tail->next = node;
        } else {
            head = node;
        }
        tail = node;
        ++queued;
    }

    // Unlinks the oldest node; null when the queue is empty.
    QueuedFix* takeOldest() {
        // The returned node keeps its old links and now belongs to the caller, who has to give it
        // to recycle or it is lost.
        QueuedFix* const node = head;
        if (node == nullptr) return nullptr;
        head = node->next;
        if (head != nullptr) {
            head->previous = nullptr;
        } else {
            tail = nullptr;
        }
        --queued;
        return node;
    }

    // Nodes are kept for reuse and freed only with the entry, so the memory stays at the longest
    // queue there has been.
    void recycle(QueuedFix* node) {
        node->previous = nullptr;
        node->next = spare;
        spare = node;
    }

    void storeSatellites(const app::SatelliteInfo* items, std::uint32_t count) {
        // The array has room for at least satelliteCount items, but the count is that of the last
        // report and not the capacity. After reports of 12 and 8 satellites, one of 10 allocates
        // again.
        if (count > satelliteCount) {
            // The memory is replaced, not grown: nothing of the old array
            // is kept.  A count too large for the allocator fails as any
            // allocation does.
            app::SatelliteInfo* const bigger = new app::SatelliteInfo[count];
            delete[] satellites;
            satellites = bigger;
        }
        // With a count of 0 the pointers may be null, which memcpy does not allow even for no
        // bytes.
        if (count > 0) std::memcpy(satellites, items, sizeof(app::SatelliteInfo) * count);
        satelliteCount = count;
        satellitesPending = true;
    }

    os::String sourceName;
    // Null while the hub is not connected or when no source has the name.
    FixSource* source = nullptr;
    os::Vector<app::GpsSourceListener*> listeners;
    // Runs parallel to listeners: the mask at an index belongs to the listener at the same index,
    // so both are changed together.
    os::Vector<std::int32_t> masks;

    bool satellitesPending = false;
    std::uint32_t satelliteCount = 0;
    app::SatelliteInfo* satellites = nullptr;

    // Set by the first status report and not cleared afterwards.
    bool statusPending = false;
    os::String statusText{noConnectionText()};

    // The fix delivered last and its class, against which the next one is compared for repeated
    // positions.
    app::GpsFix currentFix;
    std::int32_t currentClass = 0;
    // The latest complete fix reported, for listeners that join while the queue is empty.
    app::GpsFix lastCompleteFix;

    // The oldest fix is at the head. Head and tail are both null when the queue is empty.
    QueuedFix* head = nullptr;
    QueuedFix* tail = nullptr;
    std::uint32_t queued = 0;
    QueuedFix* spare = nullptr;
};

// Application thread only.  It does not take the lock: stopping a source may
// wait for its thread, which may be waiting for the lock in a report.
class GpsSourceHub::ListenerCalls {
public:
    explicit ListenerCalls(GpsSourceHub& hub) : hub_(hub) { ++hub_.listenerCalls_; }
    // Entries are removed only when the outermost call ends, so loops over them keep their indexes
    // while listeners come and go. This takes the lock, so functions that hold it declare this
    // object before their guard; the guard is then released first.
    ~ListenerCalls() {
        if (--hub_.listenerCalls_ != 0) return;
        os::MutexLock guard(hub_.lock_);
        // Going backwards, a removal shifts only entries that were already looked at.
        for (std::uint32_t i = hub_.entries_.count(); i-- > 0;)
            if (hub_.entries_[i]->listeners.isEmpty()) hub_.entries_.removeAt(i);
    }
    ListenerCalls(const ListenerCalls&) = delete;
    ListenerCalls& operator=(const ListenerCalls&) = delete;

private:
    GpsSourceHub& hub_;
};

GpsSourceHub::GpsSourceHub(os::ApplicationBaseSeam& application) : application_(application) {}

GpsSourceHub::~GpsSourceHub() {
    // Comes first, so that no delivery is asked of a hub being taken apart. The entries go before
    // the providers, as they point at sources the providers own.
    application_.unregisterMessage(messageId_);
    entries_.clear();
    providers_.clear();
}

// Takes ownership in any case: a provider that is refused is deleted here, and the caller must not
// use it again after false.
bool GpsSourceHub::addProvider(GpsSourceProvider* provider) {
    if (provider == nullptr) return false;
    // Applied to the object, typeid gives its actual class. Two providers of the same class count
    // as duplicates even when their sources have different names.
    const std::type_info& kind = typeid(*provider);
    for (std::uint32_t i = 0; i < providers_.count(); ++i) {
        const GpsSourceProvider& listed = *providers_[i];
        if (typeid(listed) == kind) {
            delete provider;
            return false;
        }
    }
    if (!providers_.append(provider)) {
        delete provider;
        return false;
    }
    return true;
}

// --- Listeners -----------------------------------------------------------------------------------

GpsSourceHub::ListenerEntry* GpsSourceHub::entryOf(const FixSource* source) const {
    // Entries without a source hold null too, so a null argument would otherwise match one of
    // them.
    if (source == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < entries_.count(); ++i)
        if (entries_[i]->source == source) return entries_[i];
    return nullptr;
}

std::int32_t GpsSourceHub::entryIndexOf(const app::GpsSourceListener* listener) const {
    for (std::uint32_t i = 0; i < entries_.count(); ++i) {
        std::uint32_t at = 0;
        // The cast only satisfies the type of the list; the listener is not changed.
        if (entries_[i]->listeners.indexOf(const_cast<app::GpsSourceListener*>(listener), at))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// An empty name stands for the default source given to connect, which may be null.
FixSource* GpsSourceHub::resolve(const os::String& sourceName) {
    return sourceName.isEmpty() ? defaultSource_ : findSource(sourceName);
}

void GpsSourceHub::addListener(app::GpsSourceListener* listener, const os::String& sourceName,
                               std::int32_t mask, bool sendCurrent) {
    if (listener == nullptr) return;
    // A listener is in one entry at most, so adding it again moves it or replaces its mask. While
    // connected, it is first told that there is no connection, as in any removal.
    removeListener(listener);
    ListenerCalls calls(*this);
    os::MutexLock guard(lock_);
    ListenerEntry* entry = nullptr;
    for (std::uint32_t i = 0; i < entries_.count() && entry == nullptr; ++i)
        if (entries_[i]->sourceName.equals(sourceName)) entry = entries_[i];
    if (entry == nullptr) {
        entry = new ListenerEntry;
        entry->sourceName = sourceName;
        entry->source = resolve(sourceName);
        if (!entries_.append(entry)) {
            delete entry;
            throw std::bad_alloc();
        }
        if (connected_ && entry->source != nullptr) entry->source->start(this);
    } else if (entry->listeners.isEmpty() && connected_ && entry->source != nullptr) {
        // Its last listener left during a call and stopped its source.
        entry->source->start(this);
    }
    if (!entry->listeners.pushBack(listener)) throw std::bad_alloc();
    // If the mask cannot be stored, the listener is taken out again; otherwise later masks would
    // belong to the wrong listeners.
    if (!entry->masks.pushBack(mask)) {
        entry->listeners.popBack();
        throw std::bad_alloc();
    }
    if (!sendCurrent) return;
    listener->onStatusText(entry->statusText);
    // The oldest waiting fix is preferred. It stays in the queue, so the listener can get it again
    // with the next delivery.
    listener->onFix(entry->head != nullptr ? entry->head->fix : entry->lastCompleteFix);
    entry->satellitesPending = false;
    listener->onSatellites(entry->satellites, entry->satelliteCount);
}

void GpsSourceHub::removeListener(app::GpsSourceListener* listener) {
    ListenerCalls calls(*this);
    // Only noted under the lock and stopped after the block has released it, because stop may wait
    // for a source thread that is itself waiting to report.
    FixSource* toStop = nullptr;
    {
        os::MutexLock guard(lock_);
        const std::int32_t index = entryIndexOf(listener);
        // A listener that is not registered is ignored, which lets addListener call this for new
        // ones as well.
        if (index < 0) return;
        ListenerEntry* const entry = entries_[static_cast<std::uint32_t>(index)];
        std::uint32_t at = 0;
        entry->listeners.indexOf(listener, at);
        entry->listeners.eraseAt(at);
        entry->masks.eraseAt(at);
        if (connected_) {
            // The leaving listener gets a last set of empty values, so it does not go on showing
            // old data.
            listener->onStatusText(noConnectionText());
            listener->onFix(app::GpsFix::empty());
            listener->onSatellites(nullptr, 0);
        }
        // The entry itself goes when the calls end.
        if (entry->listeners.isEmpty() && connected_) toStop = entry->source;
    }
    if (toStop != nullptr) toStop->stop();
}

// --- Connection ----------------------------------------------------------------------------------

void GpsSourceHub::connect(FixSource* defaultSource) {
    // While connected, a further call does nothing, and its default source is not taken over.
    if (connected_) return;
    connected_ = true;
    defaultSource_ = defaultSource;
    ListenerCalls calls(*this);
    {
        // Source threads look entries up by source under the lock.
        os::MutexLock guard(lock_);
        for (std::uint32_t i = 0; i < entries_.count(); ++i)
            entries_[i]->source = resolve(entries_[i]->sourceName);
    }
    for (std::uint32_t i = 0; i < entries_.count(); ++i) {
        ListenerEntry* const entry = entries_[i];
        if (entry->source == nullptr) continue;
        entry->source->start(this);
        for (std::uint32_t j = 0; j < entry->listeners.size(); ++j) entry->listeners[j]->onGpsStopped(false);
    }
}

void GpsSourceHub::disconnect() {
    if (!connected_) return;
    // Cleared before the sources are stopped, so a listener that adds or removes itself in
    // onGpsStopped neither starts nor stops a source.
    connected_ = false;
    {
        ListenerCalls calls(*this);
        for (std::uint32_t i = 0; i < entries_.count(); ++i) {
            ListenerEntry* const entry = entries_[i];
            if (entry->source == nullptr) continue;
            // The source reports the loss of its connection while it stops;
            // that stays queued for the delivery below.
            entry->source->stop();
            for (std::uint32_t j = 0; j < entry->listeners.size(); ++j)
                entry->listeners[j]->onGpsStopped(true);
        }
        // The sources are cleared only after all have stopped. Their last reports are matched to
        // entries by this pointer and would be dropped without it.
        os::MutexLock guard(lock_);
        for (std::uint32_t i = 0; i < entries_.count(); ++i) entries_[i]->source = nullptr;
    }
    // Hands out the last reports at once instead of waiting for the posted message.
    deliver();
}

std::uint32_t GpsSourceHub::dataErrorCount() const {
    FixSource* const receiver = activeReceiver();
    return receiver != nullptr ? receiver->dataCounter() : 0;
}

void GpsSourceHub::resetDataErrorCount() {
    if (FixSource* const receiver = activeReceiver()) receiver->resetDataCounter();
}

// --- What the sources report ---------------------------------------------------------------------

void GpsSourceHub::postDelivery() {
    // Without a registered message nothing could take the delivery; what
    // is queued waits for the next report after attachSources.
    if (posted_ || messageId_ == 0) return;
    // One message serves all reports until the next delivery: five fixes in a row post once and
    // are delivered together. The callers hold the lock, which guards this flag.
    posted_ = true;
    application_.postMessage(messageId_, 0);
}

// Called by a source, possibly on its own thread. The fix is dropped when no entry uses the
// source; otherwise a corrected copy is queued, and the listeners hear of it only in the delivery.
void GpsSourceHub::pushFix(FixSource* source, const app::GpsFix& fix, std::int32_t fixClass) {
    os::MutexLock guard(lock_);
    ListenerEntry* const entry = entryOf(source);
    if (entry == nullptr) return;
    app::GpsFix copy = fix;
    correctWeekRollover(copy);
    entry->append(copy, fixClass);
    if (fixClass == kCompleteFix) entry->lastCompleteFix = copy;
    postDelivery();
}

void GpsSourceHub::setStatus(FixSource* source, const os::String& text) {
    os::MutexLock guard(lock_);
    ListenerEntry* const entry = entryOf(source);
    if (entry == nullptr) return;
    // Only the latest text is kept: of two reports before a delivery, the first is not seen.
    entry->statusText = text;
    entry->statusPending = true;
    postDelivery();
}

void GpsSourceHub::setSatellites(FixSource* source, const app::SatelliteInfo* items, std::uint32_t count) {
    os::MutexLock guard(lock_);
    ListenerEntry* const entry = entryOf(source);
    if (entry == nullptr) return;
    // Null items count as an empty list whatever the count says.
    entry->storeSatellites(items, items != nullptr ? count : 0);
    postDelivery();
}

// --- Delivery ------------------------------------------------------------------------------------

void GpsSourceHub::deliverEntry(ListenerEntry& entry) {
    // The status stays pending: once a source has reported one, every
    // delivery repeats its present text first.
    if (entry.statusPending)
        for (std::uint32_t j = 0; j < entry.listeners.size(); ++j)
            entry.listeners[j]->onStatusText(entry.statusText);

    // Each node leaves the queue before the listeners see it, so a delivery
    // that a listener starts goes on with the next one.
    while (QueuedFix* const node = entry.takeOldest()) {
        for (std::uint32_t j = 0; j < entry.listeners.size(); ++j) {
            const std::int32_t mask = entry.masks[j];
            // A listener gets a fix only when its class has all the bits of the mask. With mask 3,
            // class 1 is skipped and class 7 is passed on; mask 0 accepts each fix.
            if ((mask & node->fixClass) != mask) continue;
            // The complete fix at the end of a cycle that only repeats the
            // position just sent as an update is news to no one listening
            // to both.
            if (mask == kPositionUpdate && entry.currentClass == kPositionUpdate &&
                node->fixClass == kCompleteFix && node->fix.longitude == entry.currentFix.longitude &&
                node->fix.latitude == entry.currentFix.latitude)
                continue;
            entry.listeners[j]->onFix(node->fix);
        }
        // Set after the listeners were served, since the comparison above needs the fix before
        // this one.
        entry.currentFix = node->fix;
        entry.currentClass = node->fixClass;
        entry.recycle(node);
    }

    if (entry.satellitesPending) {
        for (std::uint32_t j = 0; j < entry.listeners.size(); ++j) {
            // Cleared inside the loop, so an entry without listeners keeps its satellites pending.
            entry.satellitesPending = false;
            entry.listeners[j]->onSatellites(entry.satellites, entry.satelliteCount);
        }
    }
}

void GpsSourceHub::deliver() {
    // The listeners are called with the lock held: a source that reports
    // meanwhile waits until the delivery ends.
    ListenerCalls calls(*this);
    os::MutexLock guard(lock_);
    for (std::uint32_t i = 0; i < entries_.count(); ++i) deliverEntry(*entries_[i]);
    // Cleared while the lock is still held, so a report that waited for it posts a new message.
    posted_ = false;
}

void GpsSourceHub::invoke(std::int32_t messageId, std::intptr_t) {
    // An id of 0 means that no message is registered, so it must not match.
    if (messageId != 0 && messageId == messageId_) deliver();
}

// --- The sources ---------------------------------------------------------------------------------

bool GpsSourceHub::listSources(FixSource** sources, std::uint32_t& count) {
    // On entry count is the room in the array, on return the number stored. With room for 2 and
    // three sources, two are stored and the result is false; an exact fit gives true. Sources not
    // yet created are created on the way.
    std::uint32_t stored = 0;
    bool allFitted = true;
    for (std::uint32_t i = 0; i < providers_.count(); ++i) {
        FixSource* const source = providers_[i]->source();
        if (source == nullptr) continue;
        if (stored == count) {
            allFitted = false;
            break;
        }
        sources[stored++] = source;
    }
    count = stored;
    return allFitted;
}

// The name has to match exactly, and the first source in the order of the providers wins. Sources
// beyond kMaxListedSources are not looked at.
FixSource* GpsSourceHub::findSource(const os::String& name) {
    FixSource* sources[kMaxListedSources];
    std::uint32_t count = kMaxListedSources;
    listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (sources[i]->name().equals(name)) return sources[i];
    return nullptr;
}

// Prefers the GPS API, then the serial ports, then the first other source whose kind is known.
// Demo track, keyboard and Android log are passed over, so null is possible even with sources
// registered.
FixSource* GpsSourceHub::autoSource() {
    if (FixSource* const api = findSource(sourceKindName(kSourceGpsApi))) return api;
    if (FixSource* const ports = findSource(sourceKindName(kSourceComPorts))) return ports;
    FixSource* sources[kMaxListedSources];
    std::uint32_t count = kMaxListedSources;
    listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t kind = sourceKindOf(sources[i]->name());
        if (kind != kSourceNone && kind != kSourceDemoTrack && kind != kSourceKeyboard &&
            kind != kSourceAndroidLog)
            return sources[i];
    }
    return nullptr;
}

void GpsSourceHub::attachSources() {
    FixSource* sources[kMaxListedSources];
    std::uint32_t count = kMaxListedSources;
    listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i) sources[i]->attach();
    // Registered once; a repeated call keeps the id but attaches the sources again.
    if (messageId_ == 0) messageId_ = application_.registerMessage(this);
}

// Leaves the hub without providers, so sources can be found again only after new ones are added.
void GpsSourceHub::detachSources() {
    application_.unregisterMessage(messageId_);
    FixSource* sources[kMaxListedSources];
    std::uint32_t count = kMaxListedSources;
    listSources(sources, count);
    for (std::uint32_t i = 0; i < count; ++i) sources[i]->detach();
    {
        // The sources go with their providers: nothing may point at them
        // afterwards.
        os::MutexLock guard(lock_);
        for (std::uint32_t i = 0; i < entries_.count(); ++i) entries_[i]->source = nullptr;
        defaultSource_ = nullptr;
    }
    providers_.clear();
}

// Asks each provider's source in turn for a receiver. The first finding goes into result, and all
// findings go into found when a list is given. Entries already in that list stay.
bool GpsSourceHub::searchAll(os::ProgressBase* progress, GpsSourceConfig& result, GpsSourceConfigList* found,
                             bool automatic) {
    result.kind = kSourceNone;
    result.port = -1;
    result.bitRate = 0;

    // The steps are added up first so that one progress range covers all sources. With 20 and 5
    // steps the range is 0 to 25 and the second source starts at 20.
    std::int32_t total = 0;
    for (std::uint32_t i = 0; i < providers_.count(); ++i)
        if (FixSource* const source = providers_[i]->source()) total += source->searchSteps();
    if (progress != nullptr) progress->setInputRange(0, total);

    bool resultIsSimulation = false;
    std::int32_t position = 0;
    for (std::uint32_t i = 0; i < providers_.count(); ++i) {
        FixSource* const source = providers_[i]->source();
        if (source == nullptr) continue;
        if (progress != nullptr) {
            // Cancelling gives false even if an earlier source was found; what is already in
            // result and found stays there.
            if (progress->isCancelled()) return false;
            progress->setValue(position);
        }
        const os::String name = source->name();
        const bool simulation = source->isSimulation();
        if (!simulation && progress != nullptr)
            progress->setText(os::String::format(u"%ls %ls", os::tr(u"Find:"), os::tr(name.c_str())));

        const std::int32_t steps = source->searchSteps();
        GpsSourceConfig record(name);
        GpsSourceConfigList ownFindings;
        // A simulation counts as found without a search, as there is no device to look for.
        const bool isFound =
            simulation || source->search(progress, record, position, steps, ownFindings, automatic);
        if (isFound) {
            record.sourceName = name;
            if (simulation) record.kind = sourceKindOf(name);
            if (result.kind == kSourceNone) {
                result = record;
                resultIsSimulation = simulation;
            }
            if (found != nullptr) {
                // A source that lists no findings of its own is represented by its single record.
                if (ownFindings.isEmpty()) {
                    found->pushBack(record);
                } else {
                    for (GpsSourceConfig& own : ownFindings) {
                        // The name is needed later, when descriptions are made by looking up the
                        // source of each entry.
                        own.sourceName = name;
                        if (!found->pushBack(own)) break;
                    }
                }
            }
        }
        // Moves on by the full number of steps even when nothing was found, so the progress stays
        // in line with the total.
        position += steps;
    }
    // A simulation in result gives false, though its record remains there for the caller.
    return result.kind != kSourceNone && !resultIsSimulation;
}

}  // namespace gps
