// The history file's read and write steps, shared by the operations of
// SearchHistory.  Everything here runs under the history lock but
// showPendingErrors, which must run without it.
#pragma once

#include "base/text/String.h"
#include "search/history/HistoryItem.h"

namespace search::history_store {

struct LoadResult {
    bool read = false;
    // The current file did not read whole: the next save must not write
    // over it.
    bool currentDamaged = false;
    // What went wrong, empty when nothing did.
    os::String problem;
};

// Reads the first file found; os::IOException passes through.  noFile
// tells that there was none.
LoadResult readStored(HistoryList* history, HistoryList* favourites, bool& noFile);
// The same with the errors queued, never thrown; writes an empty file
// when there was none.
LoadResult loadLocked(HistoryList* history, HistoryList* favourites);
// Whether the current file would be lost by a save: it is there and does
// not read whole.
bool currentFileDamaged();
// Writes the current file under a temporary name and puts it in place;
// with setAsideFirst the file there is first moved to its ".bad" name, and
// nothing is written when that fails.
void saveLocked(const HistoryList& history, const HistoryList& favourites, bool setAsideFirst);

// Errors wait until the lock is released: a message box must never hold up
// the synchronisation's thread, and the cloud calls leave theirs for the
// next operation on the application thread.
void queueError(const os::String& text);
// Shows what waits: application thread, without the lock.
void showPendingErrors();

void notifyCloud();

}  // namespace search::history_store
