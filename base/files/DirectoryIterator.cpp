#include "base/files/DirectoryIterator.h"

#include "base/files/SystemName.h"
#include "platform/FileSystem.h"

namespace os {

// --- DirectoryIterator -----------------------------------------------------------

RefPtr<DirectoryIterator> DirectoryIterator::create(const Path& pattern, bool foldersOnly) {
    return RefPtr<DirectoryIterator>::adopt(new DirectoryIterator(pattern, foldersOnly));
}

RefPtr<DirectoryIterator> DirectoryIterator::openIn(const Path& folder, const String& pattern,
                                                    bool foldersOnly) {
    return create(folder.join(pattern), foldersOnly);
}

DirectoryIterator::DirectoryIterator(const Path& pattern, bool foldersOnly)
    : pattern_(pattern), folder_(pattern.parent()), foldersOnly_(foldersOnly) {
    platform::FindData data;
    handle_ = platform::findFirst(SystemName(pattern_).c_str(), foldersOnly_, &data);
    if (!handle_) {
        const std::uint32_t error = platform::lastFileError();
        failed_ = error != platform::kErrorFileNotFound && error != platform::kErrorPathNotFound &&
                  error != platform::kErrorNoMoreFiles;
        return;
    }
    take(&data);
}

DirectoryIterator::~DirectoryIterator() { close(); }

void DirectoryIterator::close() {
    if (handle_) platform::findClose(handle_);
    handle_ = nullptr;
}

bool DirectoryIterator::take(const void* findData) {
    const auto* data = static_cast<const platform::FindData*>(findData);
    pendingName_ = fromSystemName(data->name);
    pendingAttributes_ = data->attributes;
    pending_ = true;
    return true;
}

Path DirectoryIterator::next() {
    while (pending_) {
        const String name = pendingName_;
        const std::uint32_t attributes = pendingAttributes_;
        pending_ = false;
        platform::FindData data;
        if (handle_ && platform::findNext(handle_, &data))
            take(&data);
        else
            close();

        // A name that is not UTF-8 cannot be named by the program: skipped
        // like "." and "..".
        if (name.isEmpty() || name == u"." || name == u"..") continue;
        if (foldersOnly_ && !(attributes & platform::kAttributeDirectory)) continue;
        current_ = folder_.join(name);
        attributes_ = attributes;
        return current_;
    }
    current_ = Path();
    attributes_ = platform::kInvalidAttributes;
    return current_;
}

bool DirectoryIterator::isFile() const {
    return attributes_ != platform::kInvalidAttributes && !(attributes_ & platform::kAttributeDirectory);
}

bool DirectoryIterator::isDirectory() const {
    return attributes_ != platform::kInvalidAttributes && (attributes_ & platform::kAttributeDirectory);
}

bool DirectoryIterator::isLink() const {
    return attributes_ != platform::kInvalidAttributes && (attributes_ & platform::kAttributeLink);
}

// --- FileEnumerator ------------------------------------------------------------------

RefPtr<FileEnumerator> FileEnumerator::create(const Path& folder, const String& pattern) {
    return RefPtr<FileEnumerator>::adopt(new FileEnumerator(folder, pattern));
}

FileEnumerator::FileEnumerator(const Path& folder, const String& pattern) {
    const Path full = folder.join(pattern);
    pattern_ = full.fileName();
    entries_ = DirectoryIterator::openIn(full.parent(), pattern_, false);
    folders_ = DirectoryIterator::openIn(full.parent(), String(u"*"), true);
    failed_ = entries_->failed();
}

FileEnumerator::~FileEnumerator() = default;

Path FileEnumerator::next() {
    if (failed_) return Path();
    for (;;) {
        // A subfolder that cannot be listed holds nothing for the walk; the
        // folders after it still count.
        const Path entry = entries_->failed() ? Path() : entries_->next();
        if (!entry.isEmpty()) {
            if (!entries_->isDirectory()) return entry;
            continue;
        }
        // This folder's files are done: go down into its next subfolder, or
        // back up to where the walk left the folder above.
        for (;;) {
            const Path sub = folders_->failed() ? Path() : folders_->next();
            if (!sub.isEmpty()) {
                // A linked folder is not walked: links to "." would loop for
                // ever, and one pointing elsewhere would pass off another
                // tree's files as this one's.
                if (folders_->isLink()) continue;
                stack_.pushBack(folders_);
                folders_ = DirectoryIterator::openIn(sub, String(u"*"), true);
                entries_ = DirectoryIterator::openIn(sub, pattern_, false);
                break;
            }
            if (stack_.isEmpty()) return Path();
            folders_ = stack_.back();
            stack_.remove(stack_.lastPosition());
        }
    }
}

}  // namespace os
