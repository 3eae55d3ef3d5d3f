#include "base/files/File.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <string>

#include "base/datetime/DateTime.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/SystemName.h"
#include "base/streams/BlockCache.h"
#include "base/threads/Event.h"
#include "platform/FileSystem.h"
#include "platform/TimeZoneProvider.h"

namespace os {

namespace {

std::uint32_t attributesOf(const Path& path) {
    if (path.isEmpty()) return platform::kInvalidAttributes;
    return platform::getFileAttributes(SystemName(path).c_str());
}

bool isFolderAttributes(std::uint32_t a) {
    return a != platform::kInvalidAttributes && (a & platform::kAttributeDirectory);
}

void dropCachedBlocks(const Path& path) {
    if (!File::isDirectory(path)) Cache::instance().invalidate(path);
}

// What the system's copy routine reports to.
struct CopyContext {
    FileProgress* progress;
    Event* cancel;
    std::uint64_t* transferred;
};

bool copyProgress(void* context, std::uint64_t total) {
    auto* c = static_cast<CopyContext*>(context);
    if (c->progress && total > *c->transferred) {
        c->progress->onProgress(total - *c->transferred);
        *c->transferred = total;
    }
    if (c->cancel && c->cancel->isSet()) {
        if (c->progress) c->progress->onCancelled();
        return true;
    }
    return false;
}

}  // namespace

// --- Tests and properties ---------------------------------------------------------------

bool File::exists(const Path& path) { return attributesOf(path) != platform::kInvalidAttributes; }

bool File::isFile(const Path& path) {
    const std::uint32_t a = attributesOf(path);
    return a != platform::kInvalidAttributes && !(a & platform::kAttributeDirectory);
}

bool File::isDirectory(const Path& path) { return isFolderAttributes(attributesOf(path)); }

std::uint64_t File::size(const Path& path) {
    platform::FileInfo info;
    if (path.isEmpty() || !platform::getFileAttributesEx(SystemName(path).c_str(), &info)) return 0;
    return info.size;
}

DateTime File::modificationTime(const Path& path) {
    platform::FileInfo info;
    platform::SystemTime t;
    if (path.isEmpty() || !platform::getFileAttributesEx(SystemName(path).c_str(), &info) ||
        !platform::fileTimeToSystemTime(info.lastWriteTime, &t))
        return DateTime();
    return DateTime::fromSystemTime(t, true);
}

bool File::isReadOnly(const Path& path) {
    const std::uint32_t a = attributesOf(path);
    return a != platform::kInvalidAttributes && (a & platform::kAttributeReadOnly) != 0;
}

bool File::isReadOnlyFolder(const Path& folder) {
    const std::uint32_t a = attributesOf(folder);
    if (a != platform::kInvalidAttributes && (a & platform::kAttributeReadOnly)) return true;
    if (!isFolderAttributes(a)) return false;
    const Path probe = tempFileName(folder, String());
    if (probe.isEmpty()) return true;
    remove(probe, false);
    return false;
}

Path File::tempFileName(const Path& folder, const String& prefix) {
    if (!isDirectory(folder)) return Path();
    char name[256];
    if (!platform::createTempFile(SystemName(folder).c_str(), SystemName(prefix).c_str(), name, sizeof name))
        return Path();
    return folder.join(fromSystemName(name));
}

Path File::privateTempFileName(const Path& folder, const String& prefix) {
    if (!isDirectory(folder)) return Path();
    char name[256];
    if (!platform::createPrivateTempFile(SystemName(folder).c_str(), SystemName(prefix).c_str(), name,
                                         sizeof name))
        return Path();
    return folder.join(fromSystemName(name));
}

std::uint64_t File::folderSize(const Path& folder) {
    RefPtr<FileEnumerator> files = FileEnumerator::create(folder, String(u"*"));
    std::uint64_t total = 0;
    for (Path p = files->next(); !p.isEmpty(); p = files->next()) total += size(p);
    return total;
}

// --- Changes ---------------------------------------------------------------------------------

bool File::createDirectory(const Path& path, bool withParents) {
    if (path.isEmpty() || path.isRoot() || exists(path)) return false;
    if (withParents) {
        const Path parent = path.parent();
        if (!exists(parent)) createDirectory(parent, true);
    }
    return platform::createDirectory(SystemName(path).c_str()) && exists(path);
}

bool File::remove(const Path& path, bool recursive) {
    const std::uint32_t a = attributesOf(path);
    if (a == platform::kInvalidAttributes) return false;
    // A link goes as a file: what it points to is not ours to remove.
    if (!(a & platform::kAttributeDirectory) || (a & platform::kAttributeLink)) {
        Cache::instance().invalidate(path);
        return platform::deleteFile(SystemName(path).c_str());
    }
    if (recursive) {
        RefPtr<DirectoryIterator> entries = DirectoryIterator::openIn(path, String(u"*"), false);
        for (Path p = entries->next(); !p.isEmpty(); p = entries->next()) remove(p, true);
    }
    return platform::removeDirectory(SystemName(path).c_str());
}

bool File::createEmpty(const Path& path, bool withParents) {
    if (withParents) {
        const Path parent = path.parent();
        if (!parent.isEmpty() && !exists(parent)) createDirectory(parent, true);
    }
    if (path.isEmpty()) return false;
    const int fd = platform::openFile(SystemName(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool File::copyEx(const Path& source, const Path& destination, FileProgress* progress, Event* cancel) {
    dropCachedBlocks(destination);
    if (progress) progress->onStart();
    std::uint64_t transferred = 0;
    CopyContext context{progress, cancel, &transferred};
    const bool copied = !source.isEmpty() && !destination.isEmpty() &&
                        platform::copyFile(SystemName(source).c_str(), SystemName(destination).c_str(),
                                           copyProgress, &context);
    if (progress) progress->onFinish();
    return copied;
}

bool File::move(const Path& source, const Path& destination, FileProgress* progress, Event* cancel) {
    dropCachedBlocks(source);
    dropCachedBlocks(destination);
    if (progress) progress->onStart();
    bool moved;
    const Path volume = source.volumeOf();
    if (!volume.isEmpty() && volume == destination.volumeOf()) {
        moved = platform::moveFile(SystemName(source).c_str(), SystemName(destination).c_str());
        if (moved && progress) progress->onProgress(size(destination));
    } else {
        ForwardingFileProgress forward(progress);
        moved = copyEx(source, destination, &forward, cancel) && remove(source, false);
    }
    if (progress) progress->onFinish();
    return moved;
}

bool File::replace(const Path& source, const Path& destination) {
    dropCachedBlocks(source);
    dropCachedBlocks(destination);
    std::string hostFrom;
    std::string hostTo;
    if (!platform::toHostPath(SystemName(source).c_str(), hostFrom) ||
        !platform::toHostPath(SystemName(destination).c_str(), hostTo))
        return false;
    if (std::rename(hostFrom.c_str(), hostTo.c_str()) == 0) return true;
    platform::setLastFileError(platform::win32ErrorFromErrno(errno));
    return false;
}

}  // namespace os
