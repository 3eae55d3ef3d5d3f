// The jams client's three stores (jam levels, routing weights, routing
// levels) and the plain jam store of the user-jam source.  A store publishes
// one current data set to any number of readers and lets one update at a
// time build the next set beside it, so that routing and drawing never see a
// half-applied answer: a reader keeps the set it took for as long as it
// holds the reference, and a commit only swaps the pointer.
//
// Locks: the first guards the current pointer, the second the pending one;
// commit takes the second and inside it the first, nothing else holds both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/files/Path.h"
#include "base/threads/Mutex.h"

namespace services::traffic {

class JamDataSet;
class LevelsDataSet;
class SessionStore;
class WeightsDataSet;

template <class Set>
class JamStore {
public:
    using SetRef = std::shared_ptr<Set>;

    virtual ~JamStore() = default;
    JamStore(const JamStore&) = delete;
    JamStore& operator=(const JamStore&) = delete;

    // A new reference to the current set; never null (a cleared store has
    // its null set).
    SetRef current() {
        os::MutexLock held(currentLock_);
        return current_;
    }

    // The set the update fills: made on the first call as a copy of the
    // current set.  Its writers mark it as updating; only a marked set is
    // saved by commit.
    Set* beginUpdate() {
        os::MutexLock held(pendingLock_);
        if (!pending_) pending_ = copyForUpdate(*current());
        return pending_.get();
    }

    // The pending set, null when no update runs.
    Set* pending() {
        os::MutexLock held(pendingLock_);
        return pending_.get();
    }

    // Replaces the current set by one over the store's folder, loaded from
    // its files, or with fresh, with the files deleted; the pending set goes.
    void reload(bool fresh) {
        SetRef loaded = publish(loadSet(fresh));
        {
            os::MutexLock held(currentLock_);
            current_.swap(loaded);
        }
        dropPending();
    }

    // The null set becomes current; the pending set goes.
    void clear() {
        SetRef empty = publish(makeNull());
        {
            os::MutexLock held(currentLock_);
            current_.swap(empty);
        }
        dropPending();
    }

    // Saves a marked pending set and makes it current; an unmarked one is
    // deleted unsaved.  Nothing without a pending set.  A failed save throws
    // (os::IOException) with the pending set kept for discard.
    void commit() {
        os::MutexLock held(pendingLock_);
        if (!pending_) return;
        if (!isMarked(*pending_)) {
            retire(std::move(pending_));
            return;
        }
        save(*pending_);
        setMarked(*pending_, false);
        SetRef next = publish(std::move(pending_));
        os::MutexLock currentHeld(currentLock_);
        current_.swap(next);
    }

    // The pending set is cancelled and deleted.
    void discard() { dropPending(); }

protected:
    JamStore() = default;
    // Called by the derived constructor: the first current set.
    void setInitial(std::unique_ptr<Set> set) { current_ = publish(std::move(set)); }

    virtual std::unique_ptr<Set> makeNull() = 0;
    virtual std::unique_ptr<Set> loadSet(bool fresh) = 0;
    virtual std::unique_ptr<Set> copyForUpdate(const Set& current) = 0;
    // Writes the set's files and makes its folder the store's current one.
    virtual void save(Set& set) = 0;
    virtual bool isMarked(const Set& set) const = 0;
    virtual void setMarked(Set& set, bool marked) = 0;
    // What happens to a set that is no longer wanted, once nobody reads it
    // (its update folder is deleted).
    virtual std::function<void(Set*)> deleter() = 0;

private:
    SetRef publish(std::unique_ptr<Set> set) { return SetRef(set.release(), deleter()); }
    void retire(std::unique_ptr<Set> set) { deleter()(set.release()); }
    void dropPending() {
        std::unique_ptr<Set> gone;
        {
            os::MutexLock held(pendingLock_);
            gone = std::move(pending_);
        }
        if (gone) {
            setMarked(*gone, false);
            retire(std::move(gone));
        }
    }

    SetRef current_;
    std::unique_ptr<Set> pending_;
    os::Mutex currentLock_;
    os::Mutex pendingLock_;
};

// The jam levels of the map set ("jam"): jams.data in the store's current
// folder.  Without a data directory the store is not persistent and has no
// folder (the user-jam source's store).
class JamDataStore final : public JamStore<JamDataSet> {
public:
    static constexpr const char16_t* kStoreName = u"jam";

    // Opens the session store "jam" in directory (old folders deleted); with
    // fresh its files are deleted, otherwise the current set stays empty
    // until reload.
    JamDataStore(const os::Path& directory, bool fresh);
    // The store of a jam source of its own: in memory only.
    JamDataStore();
    ~JamDataStore() override;

    SessionStore* sessionStore() const { return sessions_.get(); }

protected:
    std::unique_ptr<JamDataSet> makeNull() override;
    std::unique_ptr<JamDataSet> loadSet(bool fresh) override;
    std::unique_ptr<JamDataSet> copyForUpdate(const JamDataSet& current) override;
    void save(JamDataSet& set) override;
    bool isMarked(const JamDataSet& set) const override;
    void setMarked(JamDataSet& set, bool marked) override;
    std::function<void(JamDataSet*)> deleter() override;

private:
    std::shared_ptr<SessionStore> sessions_;
};

// The routing weights ("wts"): wts.data and the per-map value files in the
// store's current folder.
class JamWeightsStore final : public JamStore<WeightsDataSet> {
public:
    static constexpr const char16_t* kStoreName = u"wts";

    // With fresh the files are deleted; otherwise the stored set is opened
    // when reloaded.
    JamWeightsStore(const os::Path& directory, bool fresh);
    ~JamWeightsStore() override;

    SessionStore& sessionStore() const { return *sessions_; }

protected:
    std::unique_ptr<WeightsDataSet> makeNull() override;
    std::unique_ptr<WeightsDataSet> loadSet(bool fresh) override;
    std::unique_ptr<WeightsDataSet> copyForUpdate(const WeightsDataSet& current) override;
    void save(WeightsDataSet& set) override;
    bool isMarked(const WeightsDataSet& set) const override;
    void setMarked(WeightsDataSet& set, bool marked) override;
    std::function<void(WeightsDataSet*)> deleter() override;

private:
    std::shared_ptr<SessionStore> sessions_;
};

// The routing levels: levels.data directly in the data directory.
class JamLevelsStore final : public JamStore<LevelsDataSet> {
public:
    // With fresh the file is deleted; otherwise it is read at once.
    JamLevelsStore(const os::Path& directory, bool fresh);
    ~JamLevelsStore() override;

protected:
    std::unique_ptr<LevelsDataSet> makeNull() override;
    std::unique_ptr<LevelsDataSet> loadSet(bool fresh) override;
    std::unique_ptr<LevelsDataSet> copyForUpdate(const LevelsDataSet& current) override;
    void save(LevelsDataSet& set) override;
    bool isMarked(const LevelsDataSet& set) const override;
    void setMarked(LevelsDataSet& set, bool marked) override;
    std::function<void(LevelsDataSet*)> deleter() override;

private:
    os::Path directory_;
};

}  // namespace services::traffic
