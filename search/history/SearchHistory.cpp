/*
 * Keeps the history and the favourites in one file, which is read, changed in memory and written
 * back under a single lock. A change loads through loadLocked, edits the lists, and passes the
 * damage flag it got to saveLocked, which moves a damaged file aside before writing. Errors are
 * queued under the lock; once it is released the operation shows them and, after a change, tells
 * the cloud. Plain load and save do not tell the cloud. The list order itself is decided in
 * addToHistory and addToFavorites.
 */
#include "search/history/SearchHistory.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/content/ContentFolders.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CrcFile.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Mutex.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "search/history/HistoryFile.h"
#include "search/history/HistoryStore.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace search {
namespace {

// Built before main, as the cloud synchronisation may start early.
os::Mutex gHistoryLock;

// Atomic because notifyCloud reads it without the history lock.
std::atomic<SearchHistory::CloudNotice> gCloudNotice{nullptr};

// Under the history lock.  Errors wait here until the lock is released:
// a message box must never hold up the synchronisation's thread, and the
// cloud calls leave theirs for the next operation on the application
// thread.
std::vector<os::String> gPendingErrors;
// The current file's damage was told and the file is not yet set aside.
bool gDamageTold = false;

// Newest versions first; "History.bin" holds versions 1 and 2.
constexpr std::uint32_t kReadOrder[] = {8, 7, 6, 5, 4, 3, 1};

const char16_t* const kDamagedText = u"The search history file %ls cannot be read. It will be kept as %ls.";
const char16_t* const kSetAsideText = u"The search history file could not be read. It is kept as %ls.";
const char16_t* const kNotSavedText = u"The search history could not be saved to %ls.";

// Queues one message per damaged file, however many loads meet it. setCurrentFileAside clears the
// flag once the file is out of the way, so later damage is told again.
void queueDamage(const os::String& text) {
    if (gDamageTold) return;
    gDamageTold = true;
    history_store::queueError(text);
}

}  // namespace

namespace history_store {

// The caller holds the history lock; the vector has no other protection.
void queueError(const os::String& text) { gPendingErrors.push_back(text); }

void showPendingErrors() {
    std::vector<os::String> errors;
    {
        os::MutexLock hold(gHistoryLock);
        // The swap empties the queue in one step, so a text is shown once, and an error queued
        // while a box is open waits for the next call.
        errors.swap(gPendingErrors);
    }
    for (const os::String& text : errors) ui::showError(text);
}

void notifyCloud() {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // changes it in between.
    if (SearchHistory::CloudNotice notice = gCloudNotice.load()) notice(1);
}

}  // namespace history_store

namespace {

// Picks the newest version whose file is there and not empty; a zero-length newer file gives way
// to an older one. Returns 0 and leaves path untouched when there is none. Version 1 in the list
// covers version 2 as well, since both have the same file name.
std::uint32_t foundVersion(os::Path& path) {
    for (std::uint32_t version : kReadOrder) {
        os::Path candidate = SearchHistory::filePath(version);
        if (os::File::exists(candidate) && os::File::size(candidate) > 0) {
            path = candidate;
            return version;
        }
    }
    return 0;
}

os::String damagedText(const os::Path& path) {
    return os::String::format(os::tr(kDamagedText).c_str(), path.fileName(),
                              SearchHistory::damagedFilePath().fileName());
}

}  // namespace

namespace history_store {

LoadResult readStored(HistoryList* history, HistoryList* favourites, bool& noFile) {
    LoadResult result;
    os::Path path;
    noFile = foundVersion(path) == 0;
    if (noFile) return result;
    const bool current = path.equals(SearchHistory::filePath(kHistoryFileVersion));

    // Declared before the streams, so the source is destroyed after them.
    std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path.text()));
    std::unique_ptr<os::InputStream> payload(source ? source->openStream(0, 0) : nullptr);
    HistoryRead read = HistoryRead::kUnreadable;
    if (payload) {
        os::BufferedInputStream buffered(payload.release(), 4096);
        read = readHistoryPayload(buffered, history, favourites);
    }
    // A file can be read and still have a problem: any result between unreadable and complete sets
    // read and also reports the damage. The damage flag is set just for the current version,
    // because a save does not write over an older file.
    result.read = read != HistoryRead::kUnreadable;
    if (read != HistoryRead::kComplete) {
        result.problem = damagedText(path);
        result.currentDamaged = current;
    }
    return result;
}

// For save, which has no load before it to report damage. It parses the whole file into throw-away
// lists; a missing or empty file holds nothing to lose and counts as undamaged, while a read error
// counts as damaged.
bool currentFileDamaged() {
    const os::Path path = SearchHistory::filePath(kHistoryFileVersion);
    if (!os::File::exists(path) || os::File::size(path) == 0) return false;
    try {
        std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path.text()));
        std::unique_ptr<os::InputStream> payload(source ? source->openStream(0, 0) : nullptr);
        if (!payload) return true;
        os::BufferedInputStream buffered(payload.release(), 4096);
        HistoryList history, favourites;
        return readHistoryPayload(buffered, &history, &favourites) != HistoryRead::kComplete;
    } catch (const os::IOException&) {
        return true;
    }
}

}  // namespace history_store

namespace {

// Moves the current file to its ".bad" name; false when it stays, and
// then nothing may be written over it.
bool setCurrentFileAside() {
    const os::Path path = SearchHistory::filePath(kHistoryFileVersion);
    const os::Path aside = SearchHistory::damagedFilePath();
    // Nothing to move, so the save may go on, and the next damage is news again.
    if (!os::File::exists(path)) {
        gDamageTold = false;
        return true;
    }
    // On failure the damaged file is still in place, so the told flag is left as it is and the
    // caller gives up the save.
    if (!os::File::replace(path, aside)) {
        history_store::queueError(os::String::format(os::tr(kNotSavedText).c_str(), path.fileName()));
        return false;
    }
    // A load that met the damage has already named the ".bad" file. Coming from save, which does
    // not load, this is the first the user hears of it.
    if (!gDamageTold)
        history_store::queueError(os::String::format(os::tr(kSetAsideText).c_str(), aside.fileName()));
    gDamageTold = false;
    return true;
}

}  // namespace

namespace history_store {

void saveLocked(const HistoryList& history, const HistoryList& favourites, bool setAsideFirst) {
    if (setAsideFirst && !setCurrentFileAside()) return;
    const os::Path path = SearchHistory::filePath(kHistoryFileVersion);
    const os::Path written = app::ContentFolders::root().join(u"History.08.tmp");
    // Clears what an interrupted save may have left under the temporary name.
    os::File::remove(written, false);
    try {
        {
            // The inner block ends the stream's life before the replace below, so the file put in
            // place is finished. Until that replace the current file is untouched, and an
            // exception while writing costs just the temporary file.
            auto* file = new os::FileOutputStream(written.text(), true);
            os::COutputStreamCRC32 out(new os::BufferedOutputStream(file, 4096));
            writeHistoryPayload(out, history, favourites);
            out.close();
        }
        if (!os::File::replace(written, path)) {
            os::File::remove(written, false);
            queueError(os::String::format(os::tr(kNotSavedText).c_str(), path.fileName()));
        }
    } catch (const os::IOException& error) {
        os::File::remove(written, false);
        queueError(error.messageText());
    }
}

LoadResult loadLocked(HistoryList* history, HistoryList* favourites) {
    LoadResult result;
    bool noFile = false;
    try {
        result = readStored(history, favourites, noFile);
    } catch (const os::IOException& error) {
        result = LoadResult();
        result.problem = error.messageText();
        // The path readStored was using is lost with the exception, so the search is run again,
        // still under the same lock, to learn whether the current file was the one that failed.
        os::Path path;
        foundVersion(path);
        result.currentDamaged = path.equals(SearchHistory::filePath(kHistoryFileVersion));
        // Only the current file is set aside, so only its damage is told
        // once; an older file stays and is told each time.
        if (result.currentDamaged) {
            queueDamage(result.problem);
        } else {
            history_store::queueError(result.problem);
        }
        return result;
    }
    if (noFile) {
        // There is no file to set aside here. The result keeps read false, so load returns false
        // although an empty file now exists.
        saveLocked(HistoryList(), HistoryList(), false);
        return result;
    }
    if (result.currentDamaged) queueDamage(result.problem);
    return result;
}

}  // namespace history_store

namespace {

// Stops at the largest value; wrapping to 0 would make the most used favourite count as unused.
std::uint32_t raisedCount(std::uint32_t count) {
    return count == std::numeric_limits<std::uint32_t>::max() ? count : count + 1;
}

// Object kinds 2 and 3 share item kind 3, so the object kind cannot be told back from the item.
// Unknown kinds become 0.
std::int32_t itemKindOfObject(std::int32_t objectKind) {
    switch (objectKind) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
    case 3:
        return 3;
    default:
        return 0;
    }
}

// The shape of the map object as its map hands it out, fetched through a
// found object of the pool that goes back there whatever happens.
std::shared_ptr<const std::vector<os::Point>> outlineOf(std::int32_t objectKind, std::int32_t type,
                                                        std::int32_t mapNumber, std::uint32_t objectIndex,
                                                        const os::Point& point) {
    // The destructor gives the object back on each of the early returns below and when an
    // exception is thrown.
    struct Borrowed {
        map::FoundObject* object = map::FoundObject::acquire();
        ~Borrowed() { map::FoundObject::release(object); }
    } borrowed;
    map::FoundObject& object = *borrowed.object;
    object.kind = objectKind;
    object.typeCode = static_cast<std::uint16_t>(type);
    object.mapNumber = mapNumber;
    object.objectIndex = objectIndex;
    object.position = point;
    // Asked for after the fields above are set, since they tell which map object is meant.
    const map::ObjectPoints* shape = map::FoundObject::handle(object).pointData();
    if (!shape) return nullptr;
    const std::uint32_t count = shape->pointCount();
    if (count == 0) return nullptr;
    std::vector<os::Point> points(count);
    // Sized for the announced count, then cut to the number of points really copied. No points at
    // all gives null, the same as no shape.
    points.resize(shape->copyPoints(points.data(), count, nullptr));
    if (points.empty()) return nullptr;
    return std::make_shared<const std::vector<os::Point>>(std::move(points));
}

// Fills what the kinds of item have in common. The use count starts at 0, so a new favourite
// enters below those used more.
void fillPlace(HistoryItem& item, const os::Point& point, std::int32_t scale, std::int32_t kind,
               std::int32_t type) {
    item.x = point.x;
    item.y = point.y;
    item.scale = scale;
    item.kind = kind;
    item.type = type;
    item.useCount = 0;
    item.time = os::DateTime(true);
}

}  // namespace

using history_store::currentFileDamaged;
using history_store::loadLocked;
using history_store::LoadResult;
using history_store::notifyCloud;
using history_store::saveLocked;
using history_store::showPendingErrors;

void SearchHistory::setCloudNotice(CloudNotice notice) { gCloudNotice.store(notice); }
SearchHistory::CloudNotice SearchHistory::installedCloudNotice() { return gCloudNotice.load(); }

os::Mutex& SearchHistory::lock() { return gHistoryLock; }

os::String SearchHistory::fileName(std::uint32_t version) {
    if (version == 1 || version == 2) return os::String(u"History.bin");
    // Two digits with a leading zero: version 8 gives "History.08.bin".
    return os::String::format(u"History.%02d.bin", version);
}

os::Path SearchHistory::filePath(std::uint32_t version) {
    return app::ContentFolders::root().join(fileName(version));
}

os::Path SearchHistory::damagedFilePath() { return app::ContentFolders::root().join(u"History.08.bad"); }

bool SearchHistory::load(HistoryList* history, HistoryList* favourites) {
    // With no list to fill, the file is not touched, and not created either.
    if (!history && !favourites) return false;
    bool read = false;
    {
        os::MutexLock hold(gHistoryLock);
        read = loadLocked(history, favourites).read;
    }
    showPendingErrors();
    return read;
}

void SearchHistory::save(const HistoryList& history, const HistoryList& favourites) {
    {
        os::MutexLock hold(gHistoryLock);
        // The damage check is an argument, so it is done before saveLocked begins, and under the
        // same lock, so the file cannot change between check and write.
        saveLocked(history, favourites, currentFileDamaged());
    }
    showPendingErrors();
}

void SearchHistory::add(const HistoryItem& item) {
    {
        os::MutexLock hold(gHistoryLock);
        HistoryList history, favourites;
        // A damaged file does not stop the addition: whatever entries could be read are kept, the
        // new one joins them, and the damage flag makes the save move the old file aside first.
        const LoadResult loaded = loadLocked(&history, &favourites);
        addToHistory(history, item);
        addToFavorites(favourites, item);
        saveLocked(history, favourites, loaded.currentDamaged);
    }
    // Must stay outside the block above, as showPendingErrors takes the history lock itself.
    showPendingErrors();
    notifyCloud();
}

void SearchHistory::addPlace(const os::String& name, const os::String& description, const os::Point& point,
                             std::int32_t scale, std::int32_t kind, std::int32_t type) {
    addNamedPlace(composedOf(name), description, point, scale, kind, type);
}

void SearchHistory::addNamedPlace(const map::ComposedText& name, const os::String& description,
                                  const os::Point& point, std::int32_t scale, std::int32_t kind,
                                  std::int32_t type) {
    HistoryItem item;
    item.name = name;
    item.description = composedOf(description);
    fillPlace(item, point, scale, kind, type);
    add(item);
}

void SearchHistory::addStreet(const os::String& name, const os::String& description, const os::Point& point,
                              std::int32_t scale, std::int32_t kind, std::int32_t type) {
    HistoryStreetItem item;
    item.s1 = name;
    item.s2 = description;
    // Needs s1 and s2 in place, so it follows their assignment.
    item.rebuildTexts();
    fillPlace(item, point, scale, kind, type);
    add(item);
}

void SearchHistory::addObject(const os::String& a, const os::String& d, const os::String& e,
                              const os::String& b, const os::String& c, const os::Point& point,
                              std::int32_t scale, std::int32_t type, const os::String& f,
                              std::int32_t objectKind) {
    // The parameters come as A, D, E, B, C and are all strings, so a swapped pair would still
    // compile; the assignments below go by letter.
    HistoryObjectItem item;
    item.a = a;
    item.b = b;
    item.c = c;
    item.d = d;
    item.e = e;
    item.f = f;
    fillPlace(item, point, scale, itemKindOfObject(objectKind), type);
    // Comes last, when the parts, the kind and the type are all set.
    item.rebuildTexts();
    add(item);
}

void SearchHistory::addHouse(const os::String& name, const os::String& description, const os::Point& point,
                             std::int32_t scale, std::int32_t type, std::int32_t objectKind,
                             std::int32_t mapNumber, std::uint32_t objectIndex) {
    HistoryItem item;
    item.name = composedOf(name);
    item.description = composedOf(description);
    fillPlace(item, point, scale, kHistoryKindHouse, type);
    // Fetched before add, so the map is read without holding the history lock. Index 0 means no
    // object, and the item then has no outline, as when the map has no shape for it.
    if (objectIndex != 0) item.points = outlineOf(objectKind, type, mapNumber, objectIndex, point);
    add(item);
}

void SearchHistory::addCrossing(const os::String& name, const os::String& description, const os::Point& point,
                                std::int32_t scale, std::int32_t type, std::int32_t objectKind,
                                std::int32_t mapNumber, std::uint32_t objectIndex) {
    HistoryItem item;
    item.name = composedOf(name);
    item.description = composedOf(description);
    // Differs from addHouse in the item kind alone.
    fillPlace(item, point, scale, kHistoryKindCrossing, type);
    if (objectIndex != 0) item.points = outlineOf(objectKind, type, mapNumber, objectIndex, point);
    add(item);
}

void SearchHistory::replaceList(const HistoryList& list, bool favourites) {
    {
        os::MutexLock hold(gHistoryLock);
        HistoryList kept;
        // Just the list that stays is read, with null passed for the one being replaced, so the
        // old entries of that one are dropped.
        const LoadResult loaded = favourites ? loadLocked(&kept, nullptr) : loadLocked(nullptr, &kept);
        if (favourites) {
            saveLocked(kept, list, loaded.currentDamaged);
        } else {
            saveLocked(list, kept, loaded.currentDamaged);
        }
    }
    showPendingErrors();
    notifyCloud();
}

void SearchHistory::removeAt(std::uint32_t index, bool favourites) {
    {
        os::MutexLock hold(gHistoryLock);
        HistoryList history, favouriteList;
        const LoadResult loaded = loadLocked(&history, &favouriteList);
        HistoryList& list = favourites ? favouriteList : history;
        // An index past the end removes nothing, but the file is still written and the cloud told.
        if (index < list.size()) list.erase(list.begin() + index);
        saveLocked(history, favouriteList, loaded.currentDamaged);
    }
    showPendingErrors();
    notifyCloud();
}

void SearchHistory::clearAll() {
    // Two full operations, each with its own lock, save and cloud notice. The first writes empty
    // favourites beside the old history; the second reads those empty favourites back and writes
    // an empty history with them. The lock is free in between, so another thread can get in.
    replaceList(HistoryList(), true);
    replaceList(HistoryList(), false);
}

void SearchHistory::addToHistory(HistoryList& history, const HistoryItem& item) {
    auto found = std::find_if(history.begin(), history.end(),
                              [&](const std::unique_ptr<HistoryItem>& entry) { return entry->equals(item); });
    // In an empty list begin equals end, hence the second test. An entry already at the front is
    // replaced where it stands, with no reordering.
    if (found == history.begin() && found != history.end()) {
        *found = item.clone();
        return;
    }
    // A known place moves from its old position to the front and the size stays the same. A new
    // one pushes out the last entry when the list is full: 100 entries become 99, then 100 again.
    if (found != history.end()) {
        history.erase(found);
    } else if (history.size() >= kHistoryLimit) {
        history.pop_back();
    }
    std::unique_ptr<HistoryItem> copy = item.clone();
    copy->time = os::DateTime(true);
    // Inserting at the front is what keeps the list newest first; nothing sorts it later.
    history.insert(history.begin(), std::move(copy));
}

void SearchHistory::addToFavorites(HistoryList& favourites, const HistoryItem& item) {
    std::unique_ptr<HistoryItem> copy = item.clone();
    copy->time = os::DateTime(true);
    auto found = std::find_if(favourites.begin(), favourites.end(),
                              [&](const std::unique_ptr<HistoryItem>& entry) { return entry->equals(item); });
    if (found != favourites.end()) {
        const std::size_t i = static_cast<std::size_t>(found - favourites.begin());
        // The count comes from the stored favourite, not from the item passed in, whose own count
        // is ignored here.
        copy->useCount = raisedCount(favourites[i]->useCount);
        // Climbs past entries used no more than this one, so the latest use wins a tie. With
        // counts 5, 3, 3, 2 and the third chosen, its count becomes 4, j stops at 1, and the list
        // reads 5, 4, 3, 2.
        std::size_t j = i;
        while (j > 0 && favourites[j - 1]->useCount <= copy->useCount) --j;
        if (j == i) {
            favourites[i] = std::move(copy);
        } else {
            // j is smaller than i here, so erasing at i does not shift the place to insert at.
            favourites.erase(favourites.begin() + static_cast<std::ptrdiff_t>(i));
            favourites.insert(favourites.begin() + static_cast<std::ptrdiff_t>(j), std::move(copy));
        }
        return;
    }
    if (favourites.size() >= kFavouritesLimit) {
        // Looks for the earliest time from position 100 on, so the first 100, the most used, stay.
        // The limit of 1000 makes sure that position exists. Of equal times the one nearer the
        // front goes.
        std::size_t oldest = kProtectedFavourites;
        for (std::size_t k = kProtectedFavourites + 1; k < favourites.size(); ++k) {
            if (os::DateTime::compare(favourites[k]->time, favourites[oldest]->time) < 0) oldest = k;
        }
        favourites.erase(favourites.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    // Taken after the removal, so it is the new end. The entry then climbs as above: with count 0
    // it lands ahead of other entries with count 0 and behind those with 1 or more.
    std::size_t j = favourites.size();
    while (j > 0 && favourites[j - 1]->useCount <= copy->useCount) --j;
    favourites.insert(favourites.begin() + static_cast<std::ptrdiff_t>(j), std::move(copy));
}

}  // namespace search
