// The store directory of a traffic client.  Its data lives in numbered store
// folders ("store_<name>_<n>"), and the index file ("<name>.index") names
// the current one.  A client fills a new folder while the index still names
// the old one and then switches the index in one step, so a restart finds
// either the old data or the new, whole.
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace services::traffic {

class SessionStore {
public:
    // Opens the store of name in directory; unless keepOld, every store
    // folder of the name but the current one is deleted.
    static std::unique_ptr<SessionStore> open(const os::Path& directory, const char16_t* name, bool keepOld);

    // Makes the directory when it is missing (its parent must exist) and
    // finds the current folder through the index; without a readable index
    // a new folder becomes current.  Throws os::IOException "Couldn't create
    // directory: <path>" when a folder cannot be made.  fileSource: the index
    // is read through the shared file-source stream.
    SessionStore(const os::Path& directory, const char16_t* name, bool fileSource = true);
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    os::Path currentFolder() const;
    // A new, empty store folder; the index still names the current one.
    os::Path newFolder();
    // Makes folder current and rewrites the index ("Can't rewrite index
    // file" when that fails).
    void setCurrentFolder(const os::Path& folder);
    // Deletes every store folder of this name but the current one, with all
    // it holds.
    void removeStaleFolders();

    const os::Path& directory() const { return directory_; }
    const char16_t* name() const { return name_; }
    os::Path indexPath() const;
    // Held while the index is read or replaced.
    os::Mutex& lock() { return lock_; }

    // The folder numbers are shared by every store of the process and only
    // rise; tests start them from 0 again.
    static void resetFolderCounter();

    static constexpr std::uint32_t kMaxIndexLine = 2048;

private:
    void findCurrentFolder();
    // The index's line when it names a store folder of this name that exists.
    bool readIndex(os::Path& folder);
    os::Path nextFolderPath() const;
    os::Path makeFolder();
    void writeIndex();

    os::Path directory_;
    const char16_t* name_;
    bool fileSource_;
    mutable os::Mutex lock_;
    os::Path current_;
};

}  // namespace services::traffic
