/*
 * Moves readers from one folder of events to the next through a counted reference. Changes go
 * through next() into a copy, and commit() writes that copy, names its folder in the session store
 * and then swaps the reference. Both take nextLock_ before currentLock_, while current() takes
 * just the second. A copy that is unchanged or fails to commit is marked, so its folder goes when
 * it is destroyed.
 */
#include "services/traffic/roadevents/RoadEventsStore.h"

#include "base/files/File.h"
#include "base/system/Exception.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

// --- RoadEventsDb ---------------------------------------------------------------------------------

os::Path RoadEventsDb::generationBase(const os::Path& folder, std::uint8_t flag) {
    return folder.join(os::String(flag == 0 ? u"event1." : u"event0."));
}

RoadEventsDb::RoadEventsDb(const os::Path& folder, bool expired) : table_(folder), folder_(folder) {
    if (!os::File::isDirectory(folder_)) os::File::createDirectory(folder_, true);
    bool opened = false;
    if (!expired) {
        // generation_ starts at 0, so "event1." is tried first. Whichever opens stays in
        // generation_, since the next commit must write under the other name.
        opened = reopen(generation_);
        if (!opened) {
            generation_ = generation_ == 0 ? 1 : 0;
            opened = reopen(generation_);
        }
    }
    if (!opened) {
        table_.clearAll();
        generation_ = 0;
        removeFilesMatching(folder_, os::String(u"*"));
    }
}

RoadEventsDb::RoadEventsDb(const os::Path& folder, RoadEventsDb& source)
    : table_(folder), folder_(folder), generation_(source.generation_) {
    if (!os::File::isDirectory(folder_)) os::File::createDirectory(folder_, true);
    if (!copyMissingFiles(folder_, source.folder_)) {
        deleteWhenDestroyed_ = true;
        throw os::IOException(os::String(u"Failed to copy files from existing storage"), -1);
    }
    // A source without a readable generation copies as empty.
    if (!reopen(generation_)) table_.clearAll();
}

RoadEventsDb::~RoadEventsDb() {
    if (!deleteWhenDestroyed_) return;
    table_.clearAll();
    os::File::remove(folder_, true);
}

bool RoadEventsDb::reopen(std::uint8_t flag) {
    try {
        return table_.openGeneration(generationBase(folder_, flag));
    } catch (const os::IOException&) {
        // A failed open may leave the table partly filled, so it is emptied before the caller
        // tries again or starts empty.
        table_.clearAll();
        return false;
    }
}

void RoadEventsDb::clear() { table_.clearAll(); }

void RoadEventsDb::addEvent(const os::Point& position, const app::StatusText& description) {
    table_.addEvent(position, description);
}

void RoadEventsDb::removeEvent(const os::Point& position) { table_.removeEvent(position); }

void RoadEventsDb::forEachInRect(const os::Rect& rectangle, app::TrafficEventSink& sink) {
    // Held while the sink runs, so queries of one database follow each other. A commit does not
    // take this lock and can finish during a query.
    os::MutexLock guard(queryLock_);
    table_.forEachInRect(rectangle, sink);
}

void RoadEventsDb::commitGeneration() {
    // Taken before the flip: with generation_ 0 this is "event1.", the write goes to "event0.",
    // and the "event1." files are deleted after it.
    const os::Path oldBase = generationBase(folder_, generation_);
    generation_ = generation_ == 0 ? 1 : 0;
    table_.writeGeneration(generationBase(folder_, generation_));
    for (const char16_t* letter : {u"t", u"d", u"r"})
        os::File::remove(oldBase.text() + os::String(letter), false);
}

// --- RoadEventsStore ------------------------------------------------------------------------------

RoadEventsStore::RoadEventsStore(const os::Path& cacheFolder, bool expired)
    : sessions_(SessionStore::open(cacheFolder, u"event", false)) {
    current_ = std::make_shared<RoadEventsDb>(sessions_->currentFolder(), expired);
}

RoadEventsStore::~RoadEventsStore() {
    // A next database that was never committed is no one's folder.
    if (next_) next_->setDeleteWhenDestroyed();
}

RoadEventsStore::Reference RoadEventsStore::current() {
    os::MutexLock guard(currentLock_);
    return current_;
}

bool RoadEventsStore::hasNext() {
    os::MutexLock guard(nextLock_);
    return next_ != nullptr;
}

RoadEventWriter& RoadEventsStore::next() {
    os::MutexLock guard(nextLock_);
    if (!next_) {
        const os::Path folder = sessions_->newFolder();
        // The lock covers the whole copy, so current() waits until it is done.
        os::MutexLock currentGuard(currentLock_);
        next_ = std::make_shared<RoadEventsDb>(folder, *current_);
    }
    return *next_;
}

void RoadEventsStore::commit() {
    os::MutexLock guard(nextLock_);
    if (!next_) return;
    // Moved out first, so hasNext() is false afterwards even when the commit throws, and the
    // following next() copies current_ afresh.
    Reference next = std::move(next_);
    next_.reset();
    if (!next->isChanged()) {
        next->setDeleteWhenDestroyed();
        return;
    }
    try {
        // Files are written before the index names their folder; if either step throws, current_
        // stays as it was.
        next->commitGeneration();
        sessions_->setCurrentFolder(next->folder());
    } catch (...) {
        next->setDeleteWhenDestroyed();
        throw;
    }
    // Declared outside the block so that a last reference deletes its folder after currentLock_ is
    // released.
    Reference old;
    {
        os::MutexLock currentGuard(currentLock_);
        old = std::move(current_);
        old->setDeleteWhenDestroyed();
        current_ = std::move(next);
    }
}

}  // namespace services::traffic
