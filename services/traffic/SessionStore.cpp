/*
 * Manages numbered store folders and an index file that names the current one. Construction reads
 * the index or, failing that, makes a folder and writes a new index; later a caller gets a folder
 * from newFolder, fills it and passes it to setCurrentFolder. The current path is kept in memory
 * under lock_, and the index is rewritten from it. Folder numbers come from a counter shared by
 * the whole process.
 */
#include "services/traffic/SessionStore.h"

#include <atomic>
#include <string>

#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

namespace {

// Atomic, so stores on different threads never draw the same number at once.
std::atomic<std::uint32_t> folderCounter{0};

// For the name "jam" this is "store_jam_"; the closing underscore keeps "store_jam2_0" from
// matching.
os::String folderPrefix(const char16_t* name) { return os::String::format(u"%ls_%ls_", u"store", name); }

[[noreturn]] void throwCannotCreate(const os::Path& path) {
    throw os::IOException(os::String(u"Couldn't create directory: ") + path.text());
}

}  // namespace

std::unique_ptr<SessionStore> SessionStore::open(const os::Path& directory, const char16_t* name,
                                                 bool keepOld) {
    // The constructor settles the current folder before anything is deleted; without that order
    // the clean-up could not tell which folder to spare.
    auto store = std::make_unique<SessionStore>(directory, name);
    if (!keepOld) store->removeStaleFolders();
    return store;
}

// Only the pointer to name is kept, so the string must outlive the store; a literal does.
SessionStore::SessionStore(const os::Path& directory, const char16_t* name, bool fileSource)
    : directory_(directory), name_(name), fileSource_(fileSource) {
    if (!os::File::isDirectory(directory_) && !os::File::createDirectory(directory_, false))
        throwCannotCreate(directory_);
    findCurrentFolder();
}

void SessionStore::resetFolderCounter() { folderCounter.store(0); }

os::Path SessionStore::indexPath() const {
    return directory_.join(os::String::format(u"%ls.%ls", name_, u"index"));
}

os::Path SessionStore::currentFolder() const {
    os::MutexLock held(lock_);
    return current_;
}

// Returns false for a missing, unreadable or unsuitable index alike, and findCurrentFolder then
// starts over with a new folder.
bool SessionStore::readIndex(os::Path& folder) {
    os::String line;
    try {
        LockedFileReader reader(indexPath(), &lock_, fileSource_);
        os::InputStream& in = reader.open();
        // The limit keeps a damaged index without a line end from being read in whole.
        for (std::uint32_t i = 0; i < kMaxIndexLine; ++i) {
            const std::int32_t c = in.readByte();
            if (c < 0 || c == '\n') break;
            line.appendChar(static_cast<char16_t>(c));
        }
    } catch (const os::IOException&) {
        return false;
    }
    // writeIndex ends the line with CR LF and the loop stops at the LF, so the CR is still
    // attached and would spoil the folder name.
    if (line.endsWith(os::String(u"\r"))) line.setLength(line.length() - 1);
    // The line becomes a path: only the name of one of our own folders will
    // do, never a path that leads elsewhere.
    if (!os::Path::isPlainName(line, 255) || !line.startsWith(folderPrefix(name_))) return false;
    // folder is set before the last check, so its value means nothing when the result is false.
    folder = directory_.join(line);
    return os::File::isDirectory(folder);
}

void SessionStore::findCurrentFolder() {
    os::Path folder;
    if (readIndex(folder)) {
        os::MutexLock held(lock_);
        current_ = folder;
        return;
    }
    // The folder is made before the index is written, so the index names one that already exists.
    folder = makeFolder();
    {
        os::MutexLock held(lock_);
        current_ = folder;
    }
    // Called outside the block above because writeIndex takes lock_ itself, through currentFolder.
    writeIndex();
}

os::Path SessionStore::nextFolderPath() const {
    const os::String prefix = folderPrefix(name_);
    // The counter starts at 0 in every process while folders of earlier runs may remain: with
    // store_jam_0 and store_jam_1 on disk, the first free path is store_jam_2. Numbers skipped
    // here are used up.
    for (;;) {
        const std::uint32_t n = folderCounter.fetch_add(1);
        const os::Path path = directory_.join(prefix + os::String::format(u"%u", n));
        if (!os::File::exists(path)) return path;
    }
}

os::Path SessionStore::makeFolder() {
    const os::Path folder = nextFolderPath();
    if (!os::File::createDirectory(folder, false)) throwCannotCreate(folder);
    return folder;
}

// The folder is not current yet, so removeStaleFolders would delete it until setCurrentFolder has
// been called with it.
os::Path SessionStore::newFolder() { return makeFolder(); }

// current_ has to change first, since writeIndex takes the name it writes from there.
void SessionStore::setCurrentFolder(const os::Path& folder) {
    {
        os::MutexLock held(lock_);
        current_ = folder;
    }
    writeIndex();
}

void SessionStore::writeIndex() {
    // The index holds just the folder's name, which readIndex joins to directory_ again; a full
    // path would be refused there.
    const os::String name = currentFolder().withoutExtension();
    SafeFileWriter file(indexPath(), &lock_, os::String(u"Can't rewrite index file"));
    os::DataWriter& out = file.writer();
    // One byte per unit: the folder names are our own, plain ASCII.
    std::string bytes;
    for (std::uint32_t i = 0; i < name.length(); ++i)
        bytes.push_back(static_cast<char>(*name.charAt(i) & 0xFF));
    bytes += "\r\n";
    out.writeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file.commit();
}

void SessionStore::removeStaleFolders() {
    // Compared as a copy taken once, so the current folder should not be switched while the loop
    // runs.
    const os::Path current = currentFolder();
    os::RefPtr<os::DirectoryIterator> folders =
        os::DirectoryIterator::openIn(directory_, folderPrefix(name_) + os::String(u"*"), true);
    // An empty path marks the end of the listing.
    for (os::Path p = folders->next(); !p.isEmpty(); p = folders->next()) {
        if (!p.equals(current)) os::File::remove(p, true);
    }
}

}  // namespace services::traffic
