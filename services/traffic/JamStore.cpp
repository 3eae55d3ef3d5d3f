/*
 * Implements three stores that create, copy, save and delete data sets for a common base. The jam
 * and weights stores give each update its own session folder: copyForUpdate makes the copy there,
 * save makes that folder the current one, and the deleter removes a folder that is no longer
 * current. The levels store works in a single directory and needs none of this. Sets are tied to
 * their folders throughout, so saving comes before switching and deleting the set before removing
 * its folder.
 */
#include "services/traffic/JamStore.h"

#include "base/files/File.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/LevelsDataSet.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/WeightsDataSet.h"

namespace services::traffic {

namespace {

// An update folder goes with the last set that lives in it; the current
// folder stays, whatever set is dropped.
template <class Set>
std::function<void(Set*)> folderDeleter(const std::shared_ptr<SessionStore>& sessions) {
    // The captured pointer keeps the session store alive for as long as the deleter exists, even
    // beyond the store that made it. The folder's path is copied first because the set is gone
    // after the delete.
    return [sessions](Set* set) {
        const os::Path folder = set->folder();
        delete set;
        // After a saved update the former set's folder is no longer current, so it goes with that
        // set. An update dropped before it was saved loses its folder in the same way.
        if (sessions && !folder.isEmpty() && !folder.equals(sessions->currentFolder()))
            os::File::remove(folder, true);
    };
}

}  // namespace

// ---- JamDataStore ----

JamDataStore::JamDataStore(const os::Path& directory, bool fresh)
    : sessions_(SessionStore::open(directory, kStoreName, false)) {
    // The temporary set is destroyed at the end of this statement; it is built just for its effect
    // on the current folder. The store itself still starts with the null set.
    if (fresh) JamDataSet(sessions_->currentFolder(), true, true);
    setInitial(makeNull());
}

// Leaves sessions_ null, which makes this store work without folders: loading gives a null set, a
// copy gets no folder of its own and saving does nothing.
JamDataStore::JamDataStore() { setInitial(makeNull()); }

JamDataStore::~JamDataStore() = default;

std::unique_ptr<JamDataSet> JamDataStore::makeNull() {
    return std::make_unique<JamDataSet>(os::Path(), false, false);
}

std::unique_ptr<JamDataSet> JamDataStore::loadSet(bool fresh) {
    if (!sessions_) return makeNull();
    return std::make_unique<JamDataSet>(sessions_->currentFolder(), true, fresh);
}

// With sessions the copy is bound to a new folder, so changing it leaves the current set's files
// alone.
std::unique_ptr<JamDataSet> JamDataStore::copyForUpdate(const JamDataSet& current) {
    if (!sessions_) return std::make_unique<JamDataSet>(current);
    return std::make_unique<JamDataSet>(current, sessions_->newFolder());
}

void JamDataStore::save(JamDataSet& set) {
    if (!sessions_) return;
    // The files are written before the folder becomes current, so that the current folder does not
    // point to a set still being saved.
    set.saveIfPersistent();
    sessions_->setCurrentFolder(set.folder());
}

bool JamDataStore::isMarked(const JamDataSet& set) const { return set.isUpdating(); }
void JamDataStore::setMarked(JamDataSet& set, bool marked) { set.setUpdating(marked); }

std::function<void(JamDataSet*)> JamDataStore::deleter() { return folderDeleter<JamDataSet>(sessions_); }

// ---- JamWeightsStore ----

JamWeightsStore::JamWeightsStore(const os::Path& directory, bool fresh)
    : sessions_(SessionStore::open(directory, kStoreName, false)) {
    if (fresh) WeightsDataSet(sessions_->currentFolder(), false, true);
    setInitial(makeNull());
}

JamWeightsStore::~JamWeightsStore() = default;

std::unique_ptr<WeightsDataSet> JamWeightsStore::makeNull() {
    return std::make_unique<WeightsDataSet>(os::Path(), false, false);
}

std::unique_ptr<WeightsDataSet> JamWeightsStore::loadSet(bool fresh) {
    // The two flags are opposites here, so exactly one of them is true, unlike in the jam store,
    // which passes true for the first in either case.
    return std::make_unique<WeightsDataSet>(sessions_->currentFolder(), !fresh, fresh);
}

std::unique_ptr<WeightsDataSet> JamWeightsStore::copyForUpdate(const WeightsDataSet& current) {
    return std::make_unique<WeightsDataSet>(sessions_->newFolder(), current);
}

void JamWeightsStore::save(WeightsDataSet& set) {
    // The order matters: pending changes are committed first so that the save includes them, and
    // the folder is switched last.
    set.commitAll();
    set.save();
    sessions_->setCurrentFolder(set.folder());
}

bool JamWeightsStore::isMarked(const WeightsDataSet& set) const { return set.isUpdating(); }
void JamWeightsStore::setMarked(WeightsDataSet& set, bool marked) { set.setUpdating(marked); }

std::function<void(WeightsDataSet*)> JamWeightsStore::deleter() {
    return folderDeleter<WeightsDataSet>(sessions_);
}

// ---- JamLevelsStore ----

JamLevelsStore::JamLevelsStore(const os::Path& directory, bool fresh) : directory_(directory) {
    setInitial(loadSet(fresh));
}

JamLevelsStore::~JamLevelsStore() = default;

std::unique_ptr<LevelsDataSet> JamLevelsStore::makeNull() {
    return std::make_unique<LevelsDataSet>(os::Path(), false, false);
}

std::unique_ptr<LevelsDataSet> JamLevelsStore::loadSet(bool fresh) {
    return std::make_unique<LevelsDataSet>(directory_, true, fresh);
}

std::unique_ptr<LevelsDataSet> JamLevelsStore::copyForUpdate(const LevelsDataSet& current) {
    return std::make_unique<LevelsDataSet>(current);
}

void JamLevelsStore::save(LevelsDataSet& set) { set.save(); }

bool JamLevelsStore::isMarked(const LevelsDataSet& set) const { return set.isUpdating(); }
void JamLevelsStore::setMarked(LevelsDataSet& set, bool marked) { set.setUpdating(marked); }

// Removes no folder: the sets are loaded from the store's one directory, and deleting it with an
// old set would take the files of its successor.
std::function<void(LevelsDataSet*)> JamLevelsStore::deleter() {
    return [](LevelsDataSet* set) { delete set; };
}

}  // namespace services::traffic
