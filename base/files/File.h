// os::File: the program's operations on files and folders.  None throws:
// failures are reported by the result (false, 0, an empty path).
#pragma once

#include <cstdint>

#include "base/files/Path.h"

namespace os {

class Event;
struct DateTime;

// The progress of a file transfer.
class FileProgress {
public:
    virtual ~FileProgress() = default;
    virtual void onStart() {}
    virtual void onFinish() {}
    virtual void onCancelled() {}
    // Bytes transferred since the last report.
    virtual void onProgress(std::uint64_t bytes) { (void)bytes; }
};

// Passes cancellation and progress on to another object and keeps start and
// finish to itself, so that a transfer made of several steps reports one
// start and one finish.
class ForwardingFileProgress final : public FileProgress {
public:
    explicit ForwardingFileProgress(FileProgress* target) : target_(target) {}
    void onCancelled() override {
        if (target_) target_->onCancelled();
    }
    void onProgress(std::uint64_t bytes) override {
        if (target_) target_->onProgress(bytes);
    }

private:
    FileProgress* target_;
};

class File {
public:
    // --- Tests and properties --------------------------------------------------

    // False for the empty path without asking the system.
    static bool exists(const Path& path);
    static bool isFile(const Path& path);
    static bool isDirectory(const Path& path);
    // 0 when the file cannot be examined.
    static std::uint64_t size(const Path& path);
    // The last-write time, a UTC value; cleared when the file cannot be
    // examined.
    static DateTime modificationTime(const Path& path);
    // True when the folder is marked read-only or no file can be made in it;
    // false for what is not a folder.
    static bool isReadOnlyFolder(const Path& folder);
    // True when the file or folder is marked read-only (no write permission
    // for anyone); false when nothing is there.
    static bool isReadOnly(const Path& path);
    static bool isWritableFolder(const Path& folder) { return !isReadOnlyFolder(folder); }
    // Creates a new empty file with a unique name in folder and returns its
    // path; the empty path when folder is not a folder or no name is left.
    static Path tempFileName(const Path& folder, const String& prefix);
    // The same with the whole prefix and an unguessable tail; the file is
    // readable and writable by its owner alone.
    static Path privateTempFileName(const Path& folder, const String& prefix);
    // The sizes of every file in the folder and all folders below it.
    static std::uint64_t folderSize(const Path& folder);

    // --- Changes ----------------------------------------------------------------

    // False for the empty path, the root and an existing path.
    static bool createDirectory(const Path& path, bool withParents);
    // False when nothing is there.  A file's cached blocks are dropped
    // first.  A folder is removed with its entries when recursive is set,
    // else only when empty.  A symbolic link is removed itself, never
    // followed.
    static bool remove(const Path& path, bool recursive);
    // Creates the file or empties an existing one.
    static bool createEmpty(const Path& path, bool withParents);
    // Copies a file; an existing destination is never replaced.  Progress
    // (optional) hears start, byte deltas and finish; setting cancel
    // (optional) during the copy stops it with a failure.
    static bool copyEx(const Path& source, const Path& destination, FileProgress* progress, Event* cancel);
    // A rename when both paths lie on the same mounted volume; else a copy
    // and then the removal of the source.  Progress hears one start and one
    // finish either way.
    static bool move(const Path& source, const Path& destination, FileProgress* progress, Event* cancel);
    // Renames source over destination in one step, replacing it: readers see
    // the old or the new file, never a partial one.  Files that must not be
    // half-written are written under a temporary name and then replaced.
    static bool replace(const Path& source, const Path& destination);
};

}  // namespace os
