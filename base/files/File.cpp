#include "base/files/File.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/datetime/DateTime.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/SystemName.h"
#include "base/streams/BlockCache.h"
#include "base/threads/Event.h"
#include "platform/FileSystem.h"
#include "platform/TimeZone.h"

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

// --- FileTime ----------------------------------------------------------------------

FileTime FileTime::fromFileTime(std::uint64_t intervals) {
    FileTime t;
    const std::uint64_t milliseconds = intervals / 10000;
    const std::uint64_t seconds = milliseconds / 1000;
    const std::int64_t days1601 = static_cast<std::int64_t>(seconds / 86400);
    const std::uint64_t secondOfDay = seconds % 86400;
    // Days from 0000-03-01 (the civil algorithm's origin) via 1970-01-01.
    const std::int64_t z = days1601 - 134774 + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.dayOfWeek = static_cast<std::uint16_t>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
    t.hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    t.minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    t.second = static_cast<std::uint16_t>(secondOfDay % 60);
    t.millisecond = static_cast<std::uint16_t>(milliseconds % 1000);
    t.utc = true;
    return t;
}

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
    DateTime v;
    v.year = t.year;
    v.month = t.month;
    v.day = t.day;
    v.hour = t.hour;
    v.minute = t.minute;
    v.second = t.second;
    v.millisecond = t.milliseconds;
    v.dayOfWeek = t.dayOfWeek;
    v.dayOfYear = dayOfYear(t.day, t.month, t.year);
    v.utc = true;
    return v;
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

}  // namespace os
