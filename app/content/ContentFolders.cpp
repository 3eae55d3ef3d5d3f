/*
 * Finds the folders for downloaded content and personal data, creating missing ones on the way, so
 * even a plain query can change the disk. Lists are narrowed in place: storage roots become
 * content roots, these become named subfolders, and downloads keep just the writable ones. The
 * choosing functions then pick one entry by stored setting, by map files present or by free space.
 * Cards and free space are asked through a replaceable storage object, everything else through the
 * file layer. The run's cache path is kept between calls under a mutex.
 */
#include "app/content/ContentFolders.h"

#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/threads/Mutex.h"
#include "settings/Settings.h"

namespace app {

namespace {

// Plain folder names: hiding them would protect nothing here.
constexpr const char16_t* kProgramContentRoot = u"\\OrvalisContent";
constexpr const char16_t* kDataFolder = u"\\OrvalisContent\\Data";
// The card holding this location comes first among the content roots: the
// device root, where the program's own content root is.
constexpr const char16_t* kPreferredLocation = u"\\";

constexpr const char16_t* kContentFolderName = u"OrvalisContent";
constexpr const char16_t* kTracksAndWaypoints = u"GPS Tracks and Waypoints";
constexpr const char16_t* kCache = u"cache";
// Stored in MapFileName for "whichever content Maps folder holds the maps":
// the cards may be mounted elsewhere on the next run.
constexpr const char16_t* kContentMapsMarker = u"*OrvalisContent*";

// Above this much room (free plus already cached) the documents volume takes
// the cache.
constexpr std::uint64_t kCacheRoomBytes = 52428800;

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
ContentFolders::Storage& systemStorage() {
    static ContentFolders::Storage storage;
    return storage;
}

// Null selects systemStorage. It is a plain pointer without a lock, so set it before other threads
// call in here.
ContentFolders::Storage* gStorage = nullptr;

ContentFolders::Storage& storage() { return gStorage ? *gStorage : systemStorage(); }

// Guards cachePath; cacheFolder and clearCacheFolder both hold it for their whole run.
os::Mutex& cacheMutex() {
    static os::Mutex mutex;
    return mutex;
}

// Empty means that no cache has been chosen yet in this run.
os::Path& cachePath() {
    static os::Path path;
    return path;
}

// The folder when it is one or could be made by one level.
bool folderOrCreated(const os::Path& folder) {
    // Looking first lets an existing folder pass even where writing is refused. The parent is not
    // created, which is what drops cards that are gone.
    return os::File::isDirectory(folder) || os::File::createDirectory(folder, false);
}

// name in the program's content root, made when missing.
os::Path inRoot(const char16_t* name) {
    const os::Path folder = ContentFolders::root().join(name);
    // root() has already made the parent, so one level is enough. The outcome is not consulted:
    // the path is returned either way, unlike in contentFolderOn.
    folderOrCreated(folder);
    return folder;
}

// Makes a single level, so the parent has to exist, and reports no failure to the caller.
void createIfMissing(const os::Path& folder) {
    if (!os::File::exists(folder)) os::File::createDirectory(folder, false);
}

// name in the documents folder; empty when there is no documents folder,
// since the bare name would be taken from the device root.
os::Path inDocuments(const os::String& name) {
    const os::Path documents = os::Path::documentsFolder();
    return documents.isEmpty() ? os::Path() : documents.join(name);
}

bool holdsFileBelow(const os::Path& folder, const char16_t* pattern) {
    // One hit settles it, so just the first result is fetched. The search reaches subfolders:
    // Maps\Europe\b.YM7 counts for "*.ym7".
    os::RefPtr<os::FileEnumerator> files = os::FileEnumerator::create(folder, os::String(pattern));
    return !files->next().isEmpty();
}

// The preferred location's card goes first: of the cards holding it, the one
// lying deepest.
void putPreferredCardFirst(os::Vector<os::Path>& cards) {
    const os::Path preferred(kPreferredLocation);
    if (!preferred.isAbsolute()) return;
    // An index equal to the size stands for "no card holds the location".
    std::uint32_t best = cards.size();
    for (std::uint32_t i = 0; i < cards.size(); ++i) {
        if (!preferred.isUnder(cards[i])) continue;
        if (best == cards.size() || cards[i].isUnder(cards[best])) best = i;
    }
    if (best == cards.size() || best == 0) return;
    const os::Path card = cards[best];
    for (std::uint32_t i = best; i > 0; --i) cards[i] = cards[i - 1];
    cards[0] = card;
}

}  // namespace

// --- Storage ----------------------------------------------------------------------

void ContentFolders::Storage::listStorageRoots(os::Vector<os::Path>& cards) {
    cards.resize(0);
    cards.pushBack(os::Path::root());
    os::Vector<os::Path> volumes;
    os::Path::mountedVolumes(volumes);
    for (const os::Path& v : volumes) {
        // The root was put in front above; skipping it here keeps it from being listed twice.
        if (!v.isRoot()) cards.pushBack(v);
    }
}

bool ContentFolders::Storage::freeSpace(const os::Path& path, std::uint64_t& bytes) {
    return os::Path::freeSpace(path, bytes);
}

void ContentFolders::setStorage(Storage* s) { gStorage = s; }

// --- Finding and creating ------------------------------------------------------------

os::Path ContentFolders::root() {
    const os::Path folder = os::Path(kProgramContentRoot).absoluteFromApplication();
    folderOrCreated(folder);
    return folder;
}

os::Path ContentFolders::contentFolderOn(const os::Path& base) {
    const os::Path folder = base.join(kContentFolderName);
    return folderOrCreated(folder) ? folder : os::Path();
}

void ContentFolders::contentRoots(os::Vector<os::Path>& roots) {
    storage().listStorageRoots(roots);
    putPreferredCardFirst(roots);
    // Compacts in place: kept never runs ahead of i, so no entry is overwritten before it has been
    // read. The other filters below work the same way.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < roots.size(); ++i) {
        const os::Path folder = contentFolderOn(roots[i]);
        if (!folder.isEmpty()) roots[kept++] = folder;
    }
    roots.resize(kept);
}

// Creates name under every content root that allows it, not just under the one a caller ends up
// choosing.
void ContentFolders::subfolders(os::Vector<os::Path>& folders, const os::String& name) {
    contentRoots(folders);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        const os::Path folder = folders[i].join(name);
        if (folderOrCreated(folder)) folders[kept++] = folder;
    }
    folders.resize(kept);
}

void ContentFolders::downloadFolders(os::Vector<os::Path>& folders) {
    subfolders(folders, u"Download");
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        // subfolders also keeps existing folders that refuse writes; a download could not be
        // stored there, so they are dropped here.
        if (os::File::isWritableFolder(folders[i])) folders[kept++] = folders[i];
    }
    folders.resize(kept);
}

void ContentFolders::skinFolders(os::Vector<os::Path>& folders) { subfolders(folders, u"Skins"); }

void ContentFolders::voiceFolders(os::Vector<os::Path>& folders) { subfolders(folders, u"Voices"); }

void ContentFolders::speedcamFolders(os::Vector<os::Path>& folders) { subfolders(folders, u"Speedcams"); }

void ContentFolders::mapFolders(os::Vector<os::Path>& folders) { subfolders(folders, u"Maps"); }

os::Path ContentFolders::dataFolder() {
    const os::Path folder = os::Path(kDataFolder).absoluteFromApplication();
    // True asks for the parents as well, so this works without an earlier call of root().
    if (!os::File::exists(folder)) os::File::createDirectory(folder, true);
    return folder;
}

// Appends without clearing, unlike the list functions above, which start by emptying the vector.
void ContentFolders::dataFolders(os::Vector<os::Path>& folders) { folders.pushBack(dataFolder()); }

os::Path ContentFolders::tracksAndWaypoints() {
    const os::Path folder = inDocuments(kTracksAndWaypoints);
    if (!folder.isEmpty()) createIfMissing(folder);
    return folder;
}

os::Path ContentFolders::avatarsFolder() { return inRoot(u"Avatars"); }

os::Path ContentFolders::newsFolder() { return inRoot(u"News"); }

void ContentFolders::createContentRoots() {
    os::Vector<os::Path> roots;
    // The list is thrown away; creating the folders is the purpose of the call.
    contentRoots(roots);
}

// --- Choosing --------------------------------------------------------------------------

os::Path ContentFolders::cacheFolder() {
    // Held through the disk work too: two threads choosing at once could otherwise each remove the
    // cache the other had picked.
    os::MutexLock lock(cacheMutex());
    os::Path& chosen = cachePath();
    if (!chosen.isEmpty()) return chosen;

    const os::Path tracks = tracksAndWaypoints();
    const os::Path documentsCache = tracks.isEmpty() ? os::Path() : tracks.join(kCache);
    const os::Path contentCache = root().join(kCache);
    // With one candidate there is nothing to weigh. When both name the same folder, skipping the
    // other branch also skips the removal, which would hit the chosen cache.
    if (documentsCache.isEmpty() || documentsCache.equals(contentCache)) {
        chosen = contentCache;
    } else {
        std::uint64_t free = 0;
        // An unreadable volume counts as having no free bytes; what is already cached there still
        // counts.
        if (!storage().freeSpace(documentsCache, free)) free = 0;
        // Cached bytes are room the cache already occupies; without them a growing cache would
        // disqualify itself. 10 MB free plus 45 MB cached is 55 MB and wins, 10 plus 30 does not.
        const std::uint64_t room = free + os::File::folderSize(documentsCache);
        const bool documentsWin = room > kCacheRoomBytes;
        chosen = documentsWin ? documentsCache : contentCache;
        const os::Path& other = documentsWin ? contentCache : documentsCache;
        // Removing a folder that holds the chosen one (or lies in it) would
        // take the chosen cache along.
        if (!chosen.isUnder(other) && !other.isUnder(chosen)) os::File::remove(other, true);
    }
    // One level suffices, since tracksAndWaypoints and root have dealt with the parents.
    createIfMissing(chosen);
    return chosen;
}

void ContentFolders::clearCacheFolder() {
    os::MutexLock lock(cacheMutex());
    // Touches no files, but the next cacheFolder call chooses again and may remove the other
    // candidate.
    cachePath() = os::Path();
}

os::Path ContentFolders::mostFreeSpace(const os::Vector<os::Path>& folders) {
    if (folders.isEmpty()) return os::Path();
    // Stands as the answer when no volume can be read or all report 0 bytes.
    os::Path result = folders[0];
    std::uint64_t best = 0;
    for (const os::Path& folder : folders) {
        std::uint64_t free = 0;
        if (!storage().freeSpace(folder, free)) continue;
        // Strictly greater, so the earlier of equals stays: 5, 9, 9 gives the second entry.
        if (free > best) {
            best = free;
            result = folder;
        }
    }
    return result;
}

os::Path ContentFolders::defaultDownloadFolder() {
    os::Vector<os::Path> folders;
    downloadFolders(folders);
    if (folders.isEmpty()) return inDocuments(u"Download");
    return mostFreeSpace(folders);
}

os::Path ContentFolders::downloadFolder() {
    settings::Settings& s = settings::Settings::instance();
    const os::Path stored = s.DownloadFolder.get();
    os::Vector<os::Path> folders;
    downloadFolders(folders);
    os::Path chosen;
    for (const os::Path& folder : folders) {
        // Being in the fresh list proves that the folder exists and is writable. The text is
        // compared exactly, so other letter case is no match.
        if (folder.text().equals(stored.text())) {
            chosen = folder;
            break;
        }
    }
    if (chosen.isEmpty()) {
        chosen = defaultDownloadFolder();
        // Replaces the stored choice for good: if its card returns later, the new folder stays in
        // use as long as it is usable.
        s.DownloadFolder.set(chosen);
    }
    if (!chosen.isEmpty()) createIfMissing(chosen);
    return chosen;
}

os::Path ContentFolders::defaultMapsFolder() {
    os::Vector<os::Path> folders;
    mapFolders(folders);
    if (folders.isEmpty()) return os::Path();
    // Patterns form the outer loop, so a .ym7 file on the last card beats a .ym3 file on the
    // first.
    for (const char16_t* pattern : {u"*.ym7", u"*.ym3"}) {
        for (const os::Path& folder : folders) {
            if (holdsFileBelow(folder, pattern)) return folder;
        }
    }
    return mostFreeSpace(folders);
}

os::Path ContentFolders::mapsFolderFor() {
    const os::Path stored = settings::Settings::instance().MapFileName.get();
    // The marker is resolved anew on each call, so the answer follows the cards present. Any other
    // text is returned without looking at the disk.
    if (stored.text() == kContentMapsMarker) return defaultMapsFolder();
    return stored;
}

void ContentFolders::rememberMapsFolder(const os::Path& folder) {
    settings::Settings& s = settings::Settings::instance();
    if (folder.isEmpty()) {
        s.MapFileName.set(os::Path());
    } else if (isContentMapsFolder(folder)) {
        s.MapFileName.set(os::Path(os::String(kContentMapsMarker)));
    } else {
        s.MapFileName.set(folder);
    }
}

bool ContentFolders::isContentMapsFolder(const os::Path& folder) {
    os::Vector<os::Path> folders;
    // Building this list creates missing "Maps" folders, so the question itself can change the
    // cards.
    mapFolders(folders);
    for (const os::Path& candidate : folders) {
        if (candidate.text().equals(folder.text())) return true;
    }
    return false;
}

os::Path ContentFolders::exchangeFolder(const os::String& key, const os::String& name) {
    const os::Path stored(settings::Settings::instance().BrowserPaths.get(key, os::String(u"")));
    os::Path chosen;
    // Failing any of these tests leads to the fallback, but the setting is not rewritten, so a
    // remembered folder on an absent card is used again once it is back.
    if (!stored.isEmpty() && !stored.isRoot() && os::File::isDirectory(stored) &&
        os::File::isWritableFolder(stored)) {
        chosen = stored;
    } else {
        os::Vector<os::Path> folders;
        subfolders(folders, name);
        chosen = folders.isEmpty() ? inDocuments(name) : folders[0];
    }
    if (!chosen.isEmpty()) createIfMissing(chosen);
    return chosen;
}

// Export and import start in the same "Waypoints" folder but remember their paths under separate
// keys.
os::Path ContentFolders::waypointExportFolder() { return exchangeFolder(u"WptExportFormat", u"Waypoints"); }

os::Path ContentFolders::waypointImportFolder() { return exchangeFolder(u"WptImportFormat", u"Waypoints"); }

os::Path ContentFolders::tripExportFolder() { return exchangeFolder(u"TripExportFormat", u"Trips"); }

os::Path ContentFolders::routeExportFolder() { return exchangeFolder(u"RteExportFormat", u"Routes"); }

namespace {

void appendFilesIn(const os::Vector<os::Path>& folders, const os::String& pattern,
                   os::Vector<os::Path>& files) {
    for (const os::Path& folder : folders) {
        os::RefPtr<os::DirectoryIterator> entries = os::DirectoryIterator::openIn(folder, pattern, false);
        for (os::Path p = entries->next(); !p.isEmpty(); p = entries->next()) {
            // isFile speaks of the entry that next() returned last, so it has to be asked before
            // the loop advances.
            if (entries->isFile()) files.pushBack(p);
        }
    }
}

}  // namespace

void ContentFolders::findSkinPackages(const os::String& pattern, os::Vector<os::Path>& packages) {
    packages.resize(0);
    os::Vector<os::Path> folders;
    skinFolders(folders);
    folders.pushBack(os::Path::applicationFolder());
    appendFilesIn(folders, pattern, packages);
}

void ContentFolders::skinPackages(os::Vector<os::Path>& packages, const os::String& pattern) {
    packages.resize(0);
    os::Vector<os::Path> skins;
    skinFolders(skins);
    // A second list is needed because skinFolders empties the one it is given; the program folder
    // could not be put in front beforehand.
    os::Vector<os::Path> folders;
    folders.pushBack(os::Path::applicationFolder());
    for (const os::Path& folder : skins) folders.pushBack(folder);
    appendFilesIn(folders, pattern, packages);
}

}  // namespace app
