// The road events on disk.  A session store named "event" in the cache
// folder names the current store folder; the events of a folder live in one
// generation of files, event1.t/.d/.r or event0.t/.d/.r, the two names taken
// in turn by each commit.
//
// Changes never touch the current folder: the first change after a commit
// copies it into a new folder (the next database), the received list is
// applied there, and the commit makes it current as a whole.  Readers hold
// counted references, so a commit never pulls a folder from under a query;
// a replaced folder is deleted when its last reference goes.
#pragma once

#include <cstdint>
#include <memory>

#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"
#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "services/traffic/roadevents/RoadEventTable.h"

namespace services::traffic {

class SessionStore;

// What a received list does to the next database.
class RoadEventWriter {
public:
    virtual ~RoadEventWriter() = default;
    // Drops every event, stored and pending.
    virtual void clear() = 0;
    // Replaces the event at the position, if any, at the commit.
    virtual void addEvent(const os::Point& position, const app::StatusText& description) = 0;
    virtual void removeEvent(const os::Point& position) = 0;
    // Something changed: the commit writes the database instead of dropping
    // it.
    virtual void markChanged() = 0;
};

// One store folder with its events.
class RoadEventsDb final : public RoadEventWriter {
public:
    // Makes the folder when missing and opens its current generation (the
    // other one when that fails).  Expired, or when neither opens, every
    // plain file of the folder is deleted and the database starts empty.
    RoadEventsDb(const os::Path& folder, bool expired);
    // A copy of another database's folder: every plain file of source's
    // folder is copied into folder and source's generation opened there.
    // os::IOException "Failed to copy files from existing storage" when the
    // copy fails.
    RoadEventsDb(const os::Path& folder, RoadEventsDb& source);
    // Deletes the folder when marked to.
    ~RoadEventsDb() override;
    RoadEventsDb(const RoadEventsDb&) = delete;
    RoadEventsDb& operator=(const RoadEventsDb&) = delete;

    // The base of a generation: the folder joined with "event1." (flag 0)
    // or "event0." (flag 1).
    static os::Path generationBase(const os::Path& folder, std::uint8_t flag);

    void clear() override;
    void addEvent(const os::Point& position, const app::StatusText& description) override;
    void removeEvent(const os::Point& position) override;
    void markChanged() override { changed_ = true; }

    bool isChanged() const { return changed_; }
    bool hasEvents() const { return table_.entryCount() != 0; }
    // Application thread (and tests); the table is not written any more
    // once the database is current.
    void forEachInRect(const os::Rect& rectangle, app::TrafficEventSink& sink);
    // Writes the other generation, opens it and deletes the one that was
    // current.
    void commitGeneration();

    const os::Path& folder() const { return folder_; }
    std::uint8_t generation() const { return generation_; }
    void setDeleteWhenDestroyed() { deleteWhenDestroyed_ = true; }
    RoadEventTable& table() { return table_; }

private:
    bool reopen(std::uint8_t flag);

    bool changed_ = false;
    RoadEventTable table_;
    os::Path folder_;
    bool deleteWhenDestroyed_ = false;
    std::uint8_t generation_ = 0;
    // Queries of the current database share its table's streams.
    os::Mutex queryLock_;
};

class RoadEventsStore {
public:
    using Reference = std::shared_ptr<RoadEventsDb>;

    // Opens the session store "event" in the cache folder (deleting the
    // folders it does not name) and its current folder's database, emptied
    // when expired.
    RoadEventsStore(const os::Path& cacheFolder, bool expired);
    virtual ~RoadEventsStore();
    RoadEventsStore(const RoadEventsStore&) = delete;
    RoadEventsStore& operator=(const RoadEventsStore&) = delete;

    // A counted reference to the current database.  Any thread.
    Reference current();
    // The next database, made on first use as a copy of the current one.
    // Talk thread.
    virtual RoadEventWriter& next();
    // A changed next database becomes current (the index names its folder
    // and the old one goes with its last reference); an unchanged one is
    // dropped.  Nothing without a next database.  Talk thread.
    virtual void commit();

    bool hasNext();
    SessionStore& sessionStore() { return *sessions_; }

private:
    os::Mutex currentLock_;
    Reference current_;
    os::Mutex nextLock_;
    Reference next_;
    std::unique_ptr<SessionStore> sessions_;
};

}  // namespace services::traffic
