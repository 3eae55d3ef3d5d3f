// Listing a folder (os::DirectoryIterator) and walking a folder tree
// (os::FileEnumerator).  Both are counted objects: create() hands out the
// creator's reference.
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/files/Path.h"
#include "base/memory/RefObject.h"

namespace platform {
struct FindState;
}

namespace os {

class DirectoryIterator : public RefObject {
public:
    // Lists the entries of the pattern's folder that match its file name.
    // A missing folder or an empty match gives an empty listing; any other
    // failure marks the iterator as failed.
    static RefPtr<DirectoryIterator> create(const Path& pattern, bool foldersOnly);
    // The iterator for folder joined with pattern.
    static RefPtr<DirectoryIterator> openIn(const Path& folder, const String& pattern, bool foldersOnly);

    ~DirectoryIterator() override;

    // The path of the next entry ("." and ".." skipped); the empty path at
    // the end.
    virtual Path next();
    virtual bool failed() const { return failed_; }
    // Of the entry next() returned last.
    virtual bool isFile() const;
    virtual bool isDirectory() const;
    // A symbolic link; isFile() and isDirectory() tell what it points to.
    virtual bool isLink() const;

private:
    DirectoryIterator(const Path& pattern, bool foldersOnly);
    bool take(const void* findData);
    void close();

    platform::FindState* handle_ = nullptr;
    // The entry fetched but not yet handed out.
    bool pending_ = false;
    String pendingName_;
    std::uint32_t pendingAttributes_ = 0;
    Path pattern_;
    Path folder_;
    bool failed_ = false;
    bool foldersOnly_;
    Path current_;
    std::uint32_t attributes_ = 0xFFFFFFFFu;
};

// Walks a folder tree depth first, each folder's matching files before its
// subfolders.  Links to folders are not gone down into (a linked file is
// listed), and a subfolder that cannot be listed is passed over.
class FileEnumerator : public RefObject {
public:
    // Files matching pattern in folder and in all folders below it.
    static RefPtr<FileEnumerator> create(const Path& folder, const String& pattern);

    ~FileEnumerator() override;

    // The next file; the empty path at the end or when the folder itself
    // could not be listed.
    virtual Path next();
    // The folder itself could not be listed.
    virtual bool failed() const { return failed_; }
    virtual bool isFile() const { return entries_->isFile(); }
    virtual bool isDirectory() const { return entries_->isDirectory(); }

private:
    FileEnumerator(const Path& folder, const String& pattern);

    List<RefPtr<DirectoryIterator>> stack_;
    RefPtr<DirectoryIterator> folders_;
    RefPtr<DirectoryIterator> entries_;
    String pattern_;
    bool failed_ = false;
};

}  // namespace os
