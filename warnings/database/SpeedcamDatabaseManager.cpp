/*
 * Keeps one open database per file name, compared without case, and answers rectangle queries from
 * all of them. A rescan rebuilds that set from the speedcam folders and then applies the newest
 * index file, which queues what is missing or outdated for the atlas maps and deletes what is not
 * listed. Downloads run one at a time from the front of the queue; the end of each arrives as a
 * message, which installs the file and starts the next. The folders are managed entirely from
 * here: a database file that is damaged, older than another copy or unlisted is removed from the
 * disk.
 */
#include "warnings/database/SpeedcamDatabaseManager.h"

#include <algorithm>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "net/requests/EndpointTable.h"
#include "net/requests/FileDownloadRequest.h"
#include "settings/Settings.h"
#include "warnings/database/SpeedcamDatabase.h"
#include "warnings/database/SpeedcamFileIndex.h"

namespace warnings {

namespace {

constexpr const char16_t* kSpeedcamsFolder = u"Speedcams";
constexpr const char16_t* kDatabasePattern = u"*.ysc";
// What an install writes before it renames; left over only by a crash.
constexpr const char16_t* kTemporarySuffix = u".tmp";
// Has to stay the database pattern followed by the temporary suffix, or rescan would no longer
// find what an interrupted install left.
constexpr const char16_t* kLeftoverPattern = u"*.ysc.tmp";

bool sameName(const os::String& a, const os::String& b) { return a.compareRangeNoCase(b) == 0; }

// Asked both when an item is queued and when the next one is started, so switching updates off
// also drops items that are already waiting.
bool updatesWanted() { return settings::Settings::instance().UpdateSpeedcams.get(); }

std::vector<os::Path> speedcamFolderList() {
    os::Vector<os::Path> folders;
    app::ContentFolders::speedcamFolders(folders);
    return std::vector<os::Path>(folders.begin(), folders.end());
}

// The files of folder matching pattern, listed before any of them is
// touched.
std::vector<os::Path> filesIn(const os::Path& folder, const char16_t* pattern) {
    std::vector<os::Path> found;
    os::RefPtr<os::DirectoryIterator> entries =
        os::DirectoryIterator::openIn(folder, os::String(pattern), false);
    if (!entries) return found;
    // An empty path ends the listing. The isFile test drops folders whose names happen to match
    // the pattern.
    for (os::Path path = entries->next(); !path.isEmpty(); path = entries->next())
        if (entries->isFile()) found.push_back(path);
    return found;
}

void removeIfThere(const os::Path& path) {
    if (os::File::exists(path)) os::File::remove(path, false);
}

// A database that opened with both of its parts; null otherwise.
std::unique_ptr<SpeedcamDatabase> openValid(const os::Path& path) {
    // A wrong magic leaves the database closed while other failures throw; both come out as null
    // here, so callers have one case to test.
    try {
        auto database = std::make_unique<SpeedcamDatabase>(path.text());
        if (database->isOpen()) return database;
    } catch (const os::Exception&) {
        // A file that cannot be read is no database.
    }
    return nullptr;
}

// The folder must exist already, as nothing here creates it. An exact fit passes: a file of 500
// bytes goes into a folder with 500 bytes free.
bool isUsableFolder(const os::Path& folder, std::uint64_t size) {
    if (folder.isEmpty() || folder.isRoot() || !os::File::isDirectory(folder)) return false;
    if (os::File::isReadOnlyFolder(folder)) return false;
    std::uint64_t free = 0;
    return os::Path::freeSpace(folder, free) && free >= size;
}

// The server path as it follows the base address, which ends in "/".
os::String urlPath(const os::String& serverPath) {
    // Removes one leading separator so that the joined address gets no double slash, then turns
    // backslashes round: "\eu\a.ysc" becomes "eu/a.ysc".
    const bool rooted =
        !serverPath.isEmpty() && (*serverPath.charAt(0) == u'/' || *serverPath.charAt(0) == u'\\');
    os::String path = serverPath.substr(rooted ? 1 : 0);
    for (std::uint32_t i = 0; i < path.length(); ++i)
        if (*path.charAt(i) == u'\\') *path.charAt(i) = u'/';
    return path;
}

}  // namespace

std::unique_ptr<net::FileDownloadRequest> SpeedcamHost::createDownload(const os::Path& folder,
                                                                       const os::String& url,
                                                                       std::uint32_t delayMs) {
    return std::make_unique<net::FileDownloadRequest>(folder, url, delayMs);
}

SpeedcamDatabaseManager::SpeedcamDatabaseManager(SpeedcamHost& host) : host_(host), handler_(*this) {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance()) {
        // The same handler is registered twice to get two ids, by which onMessage tells a finished
        // database from a finished index.
        fileMessage_ = application->registerMessage(&handler_);
        indexMessage_ = application->registerMessage(&handler_);
    }
    // Comes after the registration, because the rescan may queue downloads and each queued item
    // stores its message id.
    rescan();
}

SpeedcamDatabaseManager::~SpeedcamDatabaseManager() {
    // The request goes first, while the message it reports to is still registered.
    download_.reset();
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance()) {
        application->unregisterMessage(fileMessage_);
        application->unregisterMessage(indexMessage_);
    }
    unloadAll();
}

os::String SpeedcamDatabaseManager::baseAddress() {
    const net::Endpoint& server = net::EndpointTable::process().endpoint(net::Service::SpeedCams);
    return os::String::format(u"%ls://%ls:%u/speedcams/v5/", server.scheme, server.host,
                              static_cast<std::uint32_t>(server.port));
}

// --- Queries ---------------------------------------------------------------------

void SpeedcamDatabaseManager::queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) {
    // Records are appended file by file; out is not cleared, so the caller decides whether it
    // starts empty.
    for (const std::unique_ptr<FileEntry>& entry : files_) {
        SpeedcamDatabase* database = entry->database.get();
        if (!database || !database->isOpen()) continue;
        // The coverage test spares files elsewhere on the map an index search, which reads from
        // the disk.
        if (!coverageMeets(database->bounds(), database->polygons(), rect)) continue;
        WarnRecordStore* store = database->recordStore();
        // The try stands inside the loop, so a read error ends the search of this file only and
        // the next file is still queried.
        try {
            database->search(rect, [&](std::uint32_t id) {
                WarnRecord record;
                // An id whose object does not load is skipped, and the visitor returns true
                // regardless, so the search runs to its end.
                if (store->load(id, record)) out.push_back(std::move(record));
                return true;
            });
        } catch (const os::IOException&) {
            // A file damaged after it was opened gives what was read before.
        }
    }
}

// Gives 0 when no database is loaded.
std::uint32_t SpeedcamDatabaseManager::newestDataDate() const {
    std::uint32_t newest = 0;
    for (const std::unique_ptr<FileEntry>& entry : files_)
        if (entry->database) newest = std::max(newest, entry->database->date());
    return newest;
}

// Tells whether a file can have anything for rect. The bounds decide alone when there are no
// polygons; otherwise one area has to reach the rectangle without a hole of that area swallowing
// it.
bool SpeedcamDatabaseManager::coverageMeets(const os::Rect& bounds, const std::vector<CoveragePolygon>& areas,
                                            const os::Rect& rect) {
    if (!bounds.overlaps(rect)) return false;
    if (areas.empty()) return true;
    // The corners go round the rectangle, so neighbours in the array form its sides. In another
    // order the sides would become diagonals and the crossing test would answer for a different
    // shape.
    const os::Point corners[4] = {{rect.x0, rect.y0},
                                  {rect.x0, rect.y1},
                                  {rect.x1, rect.y1},
                                  {rect.x1, rect.y0}};
    for (const CoveragePolygon& area : areas) {
        bool reaches = false;
        for (const CoveragePolygon::Ring& ring : area.outer) {
            if (ring.empty()) continue;
            bool cornerInside = false;
            const bool crosses = os::geom::ringsCross(corners, 4, ring.data(),
                                                      static_cast<std::uint32_t>(ring.size()), &cornerInside);
            // A ring wholly inside the rectangle is met as well.
            if (crosses || cornerInside || rect.containsPoint(ring.front())) {
                reaches = true;
                break;
            }
        }
        // An area that misses the rectangle or loses it to a hole does not settle the answer; a
        // later area may still cover it.
        if (!reaches) continue;
        bool excluded = false;
        for (const CoveragePolygon::Ring& ring : area.inner) {
            if (ring.empty()) continue;
            bool cornerInside = false;
            const bool crosses = os::geom::ringsCross(corners, 4, ring.data(),
                                                      static_cast<std::uint32_t>(ring.size()), &cornerInside);
            // Only a hole that holds the whole rectangle excludes it. With a hole from 0 to 100 on
            // both axes, a rectangle from 10 to 20 is excluded, while one from 90 to 110 crosses
            // the edge and still counts as covered.
            if (cornerInside && !crosses) {
                excluded = true;
                break;
            }
        }
        if (!excluded) return true;
    }
    return false;
}

// --- The folders -----------------------------------------------------------------

void SpeedcamDatabaseManager::removeObsoleteFiles() {
    std::vector<os::Path> folders = speedcamFolderList();
    folders.push_back(os::Path::applicationFolder());
    for (const os::Path& folder : folders) {
        const os::Path text = folder.join(os::String(u"SpeedCam.txt"));
        if (!os::File::isFile(text)) continue;
        removeIfThere(folder.join(os::String(u"SpeedCam.ver")));
        // The text file is what the test above looks for, so it is removed last: if the work stops
        // in between, the next run finds it and clears up again.
        os::File::remove(text, false);
    }
    removeIfThere(app::ContentFolders::root().join(os::String(u"warns.ysc")));
}

// Closes the databases but leaves their files on the disk.
void SpeedcamDatabaseManager::unloadAll() { files_.clear(); }

// The pointer stays valid while other entries are added, since the vector holds the entries by
// pointer, but not once this entry is unloaded.
SpeedcamDatabaseManager::FileEntry* SpeedcamDatabaseManager::loadedNamed(const os::String& name) {
    for (const std::unique_ptr<FileEntry>& entry : files_)
        if (sameName(entry->path.fileName(), name)) return entry.get();
    return nullptr;
}

void SpeedcamDatabaseManager::unload(const FileEntry* entry, bool deleteFile) {
    auto at = std::find_if(files_.begin(), files_.end(),
                           [entry](const std::unique_ptr<FileEntry>& e) { return e.get() == entry; });
    if (at == files_.end()) return;
    // Copied because the erase below destroys the entry that owns the path.
    const os::Path path = (*at)->path;
    // Closed before the file goes.
    files_.erase(at);
    if (deleteFile) os::File::remove(path, false);
}

// Rebuilds everything from the disk and keeps the newest copy of each name. If two folders hold
// a.ysc with dates 100 and 200, the file dated 100 is deleted whichever comes first; with equal
// dates the first one found stays.
void SpeedcamDatabaseManager::rescan() {
    removeObsoleteFiles();
    indexPath_ = os::Path();
    unloadAll();
    // Starting at 0 with a strict comparison means that an index of version 0 is never taken, and
    // that of two equal versions the first one found is kept.
    std::uint32_t bestVersion = 0;
    for (const os::Path& folder : speedcamFolderList()) {
        for (const os::Path& leftover : filesIn(folder, kLeftoverPattern)) os::File::remove(leftover, false);
        for (const os::Path& path : filesIn(folder, kDatabasePattern)) {
            std::unique_ptr<SpeedcamDatabase> database = openValid(path);
            FileEntry* loaded = loadedNamed(path.fileName());
            if (database && (!loaded || loaded->database->date() < database->date())) {
                // Passing true also deletes the older file, so its name is left with a single copy
                // on the disk.
                if (loaded) unload(loaded, true);
                auto entry = std::make_unique<FileEntry>();
                entry->path = path;
                entry->database = std::move(database);
                files_.push_back(std::move(entry));
            } else {
                // Damaged files and older copies go.
                database.reset();
                os::File::remove(path, false);
            }
        }
        const os::Path index = folder.join(os::String(SpeedcamFileIndex::kFileName));
        if (!os::File::isFile(index)) continue;
        const SpeedcamIndexHeader header = SpeedcamFileIndex::readHeader(index);
        if (header.valid && header.version > bestVersion) {
            if (!indexPath_.isEmpty()) removeIfThere(indexPath_);
            indexPath_ = index;
            bestVersion = header.version;
        } else {
            os::File::remove(index, false);
        }
    }
    // Needs the complete set of loaded files, so it runs after the last folder; comparing earlier
    // would queue files that a later folder already holds.
    applyIndex();
    announce();
}

// Compares the index with the atlas maps, queues what is missing or older, and prunes the rest.
// Each early return comes before the pruning, so an unreadable index or an unavailable map list
// deletes no database.
void SpeedcamDatabaseManager::applyIndex() {
    if (indexPath_.isEmpty() || !os::File::isFile(indexPath_)) return;
    // The waiting items belong to the previous comparison and are dropped as a whole; those still
    // needed are queued again below.
    stopDownload();
    queue_.clear();
    SpeedcamIndexHeader header;
    std::vector<ListedSpeedcamFile> listed;
    if (!SpeedcamFileIndex::load(indexPath_, header, listed)) return;
    std::vector<SpeedcamMapKey> maps;
    // A list that is delivered but empty is not a failure: nothing is then kept, and pruneFiles
    // removes every database.
    if (!host_.atlasMaps(maps)) return;
    const os::String base = baseAddress();
    std::vector<os::String> keep;
    for (const SpeedcamMapKey& map : maps) {
        for (const ListedSpeedcamFile& file : listed) {
            if (!file.mapCode.equals(map.code) || file.mapNumber1 != map.number1 ||
                file.mapNumber2 != map.number2)
                continue;
            // A name that could not be a plain file name is neither fetched
            // nor kept.
            if (file.name.isEmpty()) continue;
            const FileEntry* loaded = loadedNamed(file.name);
            // A loaded copy with the listed date or a newer one is left alone. With a loaded date
            // of 100 and a listed date of 200 the file is queued.
            if (!loaded || loaded->database->date() < file.date)
                enqueueDownload(base.concat(urlPath(file.path)), file.name);
            // Also done for outdated files, so the old copy goes on serving queries until its
            // replacement is installed.
            keep.push_back(file.name);
        }
    }
    pruneFiles(keep);
}

void SpeedcamDatabaseManager::pruneFiles(const std::vector<os::String>& keep) {
    auto kept = [&keep](const os::String& name) {
        return std::any_of(keep.begin(), keep.end(),
                           [&name](const os::String& k) { return sameName(k, name); });
    };
    // Runs backwards because unload erases the element at i, which shifts only the elements
    // already visited.
    for (std::size_t i = files_.size(); i-- > 0;)
        if (!kept(files_[i]->path.fileName())) unload(files_[i].get(), true);
    // A second pass over the disk catches database files that no loaded entry stands for.
    for (const os::Path& folder : speedcamFolderList())
        for (const os::Path& path : filesIn(folder, kDatabasePattern))
            if (!kept(path.fileName())) os::File::remove(path, false);
}

// Prefers the speedcam folder beside the maps folder, so maps in /data/Maps lead to
// /data/Speedcams, then takes the first listed folder that is usable. An empty path means that
// none has room.
os::Path SpeedcamDatabaseManager::chooseTargetFolder(std::uint64_t size) const {
    const os::Path maps = app::ContentFolders::defaultMapsFolder();
    if (!maps.isEmpty()) {
        const os::Path beside = maps.parent().join(os::String(kSpeedcamsFolder));
        if (isUsableFolder(beside, size)) return beside;
    }
    for (const os::Path& folder : speedcamFolderList())
        if (isUsableFolder(folder, size)) return folder;
    return os::Path();
}

void SpeedcamDatabaseManager::announce() {
    SpeedcamFilesChangedEvent changed;
    events().dispatch(changed);
}

// --- Downloads -------------------------------------------------------------------

void SpeedcamDatabaseManager::requestIndex() {
    if (!updatesWanted()) return;
    const os::String name(SpeedcamFileIndex::kFileName);
    // Goes behind the items already waiting, and scheduleNext returns at once while another
    // download is running.
    queue_.push_back({baseAddress().concat(name), name, indexMessage_});
    scheduleNext(false);
}

void SpeedcamDatabaseManager::enqueueDownload(const os::String& url, const os::String& name) {
    if (!updatesWanted()) return;
    queue_.push_back({url, name, fileMessage_});
    scheduleNext(false);
}

// Leaves the queue alone, so the item that was being fetched is still at its front; applyIndex
// clears the queue itself.
void SpeedcamDatabaseManager::stopDownload() {
    if (!download_) return;
    // Its worker has posted its end, or does so as it stops: that message
    // belongs to no request any more.
    download_.reset();
    // onMessage swallows one message for each count. Without it, the late message of the stopped
    // request would be taken for the end of the request started after it.
    ++abandoned_;
}

// Starts the front item if nothing is running. The item stays in the queue during its download,
// and the completion handlers rely on finding it at the front.
void SpeedcamDatabaseManager::scheduleNext(bool retry) {
    if (download_) return;
    if (!updatesWanted() || queue_.empty()) {
        queue_.clear();
        return;
    }
    const os::Path folder = app::ContentFolders::downloadFolder();
    if (folder.isEmpty()) return;
    // The delay grows by one step with each retry in a row, up to the maximum, and falls back to 0
    // after a success. It is handed to the request, which exists during the wait, so items queued
    // meanwhile do not shorten it.
    retryDelayMs_ = retry ? std::min(retryDelayMs_ + kRetryStepMs, kMaxRetryDelayMs) : 0;
    const DownloadItem& item = queue_.front();
    // A failed download leaves what was there: nothing may be there before.
    removeIfThere(folder.join(item.name));
    // Remembered because the completion handler must look where this request wrote, even if the
    // download folder has changed since.
    downloadFolder_ = folder;
    download_ = host_.createDownload(folder, item.url, retryDelayMs_);
    // If the start fails, the item stays queued and is tried again at the next call of
    // scheduleNext.
    if (download_ && !download_->start(item.message)) download_.reset();
}

void SpeedcamDatabaseManager::onMessage(std::int32_t id) {
    // An id of 0 is rejected first, since without an application object no message was registered.
    if (id == 0 || (id != fileMessage_ && id != indexMessage_)) return;
    if (abandoned_ > 0) {
        --abandoned_;
        return;
    }
    // Both handlers read the front of the queue without a check of their own, so this test must
    // come before them.
    if (!download_ || queue_.empty()) return;
    if (id == fileMessage_) {
        onFileDownloaded();
    } else {
        onIndexDownloaded();
    }
}

// Copies the download under a temporary name, opens it as a test and only then moves it to its
// real name, so a broken download never replaces a working file. The caller removes the downloaded
// file in either case.
bool SpeedcamDatabaseManager::install(const os::Path& downloaded, const os::String& name) {
    const os::Path target = chooseTargetFolder(os::File::size(downloaded));
    // Without a folder with room the item waits for the next attempt.
    if (target.isEmpty()) return false;
    const os::Path installedPath = target.join(name);
    const os::Path temporary = target.join(name.concat(os::String(kTemporarySuffix)));
    removeIfThere(temporary);
    if (!os::File::copyEx(downloaded, temporary, nullptr, nullptr) || !openValid(temporary) ||
        !os::File::replace(temporary, installedPath)) {
        removeIfThere(temporary);
        return false;
    }
    std::unique_ptr<SpeedcamDatabase> database = openValid(installedPath);
    FileEntry* old = loadedNamed(name);
    // Only now is the old copy given up; one in another folder goes from the
    // disk as well.
    if (old) unload(old, !old->path.equals(installedPath));
    if (!database) {
        os::File::remove(installedPath, false);
        return false;
    }
    auto entry = std::make_unique<FileEntry>();
    entry->path = installedPath;
    entry->database = std::move(database);
    files_.push_back(std::move(entry));
    return true;
}

void SpeedcamDatabaseManager::onFileDownloaded() {
    // The finished request has to be gone before scheduleNext is called, which does nothing while
    // one is held.
    download_.reset();
    // A copy, because the item is still needed while the queue changes below.
    const DownloadItem head = queue_.front();
    const os::Path downloaded = downloadFolder_.join(head.name);
    const bool installed = os::File::isFile(downloaded) && install(downloaded, head.name);
    removeIfThere(downloaded);
    if (installed) {
        announce();
    } else {
        // A failed item moves to the back so that it does not hold up the others: if a fails in
        // the queue a, b, the queue becomes b, a. The retry delay then applies to b, the next one
        // started.
        queue_.push_back(head);
    }
    queue_.pop_front();
    scheduleNext(!installed);
}

// Unlike a database file, an index that fails keeps its place at the front, so the items behind it
// wait until it has been fetched.
void SpeedcamDatabaseManager::onIndexDownloaded() {
    download_.reset();
    const os::Path downloaded = downloadFolder_.join(queue_.front().name);
    if (!os::File::isFile(downloaded)) {
        scheduleNext(true);
        return;
    }
    const SpeedcamIndexHeader fresh = SpeedcamFileIndex::readHeader(downloaded);
    if (!fresh.valid) {
        // A damaged index counts as a failed download: it is fetched again.
        removeIfThere(downloaded);
        scheduleNext(true);
        return;
    }
    // Without an index in use, or with one whose header no longer reads, current is invalid and
    // the fresh index is accepted whatever its version.
    const SpeedcamIndexHeader current =
        indexPath_.isEmpty() ? SpeedcamIndexHeader() : SpeedcamFileIndex::readHeader(indexPath_);
    if (!current.valid || fresh.version > current.version) {
        // An index in use is replaced where it lies, so no second copy appears in another folder;
        // only without one is a folder chosen.
        os::Path target = indexPath_;
        if (target.isEmpty() || !os::File::isFile(target)) {
            const os::Path folder = chooseTargetFolder(os::File::size(downloaded));
            if (folder.isEmpty()) {
                removeIfThere(downloaded);
                scheduleNext(true);
                return;
            }
            target = folder.join(os::String(SpeedcamFileIndex::kFileName));
        }
        const os::Path temporary = target.parent().join(
            os::String(SpeedcamFileIndex::kFileName).concat(os::String(kTemporarySuffix)));
        removeIfThere(temporary);
        // The && chain stops at the first failure, so the index in use is replaced only by a
        // complete copy whose header has been read back.
        const bool copied = os::File::copyEx(downloaded, temporary, nullptr, nullptr) &&
                            SpeedcamFileIndex::readHeader(temporary).valid &&
                            os::File::replace(temporary, target);
        removeIfThere(downloaded);
        if (!copied) {
            removeIfThere(temporary);
            scheduleNext(true);
            return;
        }
        indexPath_ = target;
        // Has to happen before the rescan, which may clear the queue and fill it with database
        // files; a pop afterwards would drop one of those or hit an empty queue.
        queue_.pop_front();
        rescan();
        // Usually the rescan has started a download already and this returns at once. It matters
        // when the index could not be applied and older items are still waiting.
        scheduleNext(false);
        return;
    }
    // Not newer than the one in use.
    removeIfThere(downloaded);
    queue_.pop_front();
    // The rescan applies the index in use again, which queues afresh.
    rescan();
    scheduleNext(false);
}

void SpeedcamDatabaseManager::onAtlasChanged() {
    // A pending index ends in a rescan of its own. Running one now could also clear the queue, and
    // the index request with it.
    const bool indexPending = std::any_of(queue_.begin(), queue_.end(), [this](const DownloadItem& item) {
        return item.message == indexMessage_;
    });
    if (!indexPending) rescan();
}

std::vector<os::Path> SpeedcamDatabaseManager::loadedFiles() const {
    std::vector<os::Path> paths;
    for (const std::unique_ptr<FileEntry>& entry : files_) paths.push_back(entry->path);
    return paths;
}

// Includes the item being fetched, which stays at the front until its download has been handled.
std::vector<os::String> SpeedcamDatabaseManager::queuedNames() const {
    std::vector<os::String> names;
    for (const DownloadItem& item : queue_) names.push_back(item.name);
    return names;
}

}  // namespace warnings
