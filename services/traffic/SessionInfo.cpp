/*
 * Keeps a session's age on the tick counter while the program runs and converts it to a UTC start
 * time for the file, because ticks mean nothing after a restart. save turns the age into a start
 * second, and load turns that second back into a start tick that age() can use. A file that fails
 * a check makes readFile throw, and load answers by deleting it and clearing the session.
 */
#include "services/traffic/SessionInfo.h"

#include <cstring>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

namespace {

constexpr char kMagic[4] = {'A', 'S', 'D', 'S'};
// A stored start this many seconds old or older is no session any more.
constexpr std::uint32_t kLifetimeSeconds = SessionInfo::kLifetime / 1000;

}  // namespace

SessionInfo::SessionInfo(const os::Path& path, bool fileSource, UtcClock clock)
    : path_(path), fileSource_(fileSource), clock_(std::move(clock)) {}

std::uint32_t SessionInfo::utcNow() const { return clock_ ? clock_() : os::DateTime(true).toUnixTime(); }

void SessionInfo::reset() {
    startTick_ = 0;
    notStarted_ = true;
}

void SessionInfo::start() {
    startTick_ = os::getTickCount();
    ++startCount_;
    notStarted_ = false;
}

// The unsigned difference stays right when the tick counter wraps: a start at 0xFFFFFF00 read at
// 0x00000100 gives 0x200, or 512 ms.
std::uint32_t SessionInfo::age() const { return notStarted_ ? 0xFFFFFFFFu : os::getTickCount() - startTick_; }

bool SessionInfo::isExpired() const { return notStarted_ || age() > kLifetime; }

void SessionInfo::save() {
    SafeFileWriter file(path_, &lock_, os::String(u"Can't rewrite session info file"));
    os::DataWriter& out = file.writer();
    out.writeBytes(kMagic, 4);
    const std::uint8_t version = kVersion;
    out.writeBytes(&version, 1);
    out.writeU32(sessionId_);
    // The age counts in whole seconds: 10500 ms after the start, 10 is taken off the current
    // second. An expired session stores 0, which a later load sees as far too old.
    out.writeU32(isExpired() ? 0 : utcNow() - age() / 1000);
    out.writeU32(mapStamp_);
    file.commit();
}

void SessionInfo::readFile() {
    LockedFileReader file(path_, &lock_, fileSource_);
    os::InputStream& in = file.open();
    if (file.size() < kFileSize) throw os::IOException(u"IO Exception");
    std::uint8_t head[5];
    // The count is compared first, so bytes that were never filled are not looked at.
    if (in.read(head, 5) != 5 || std::memcmp(head, kMagic, 4) != 0 || head[4] != kVersion)
        throw os::IOException(u"IO Exception");
    os::DataReader& reader = file.reader();
    const std::uint32_t id = reader.readU32();
    const std::uint32_t stored = reader.readU32();
    const std::uint32_t stamp = reader.readU32();
    // The size was checked, but the file may have been cut since.
    if (in.tell() != static_cast<std::int64_t>(kFileSize)) throw os::IOException(u"IO Exception");
    // Members change only after every check has passed.
    sessionId_ = id;
    // A start in the future wraps to a huge value, 60 s ahead giving 4294967236, and so lands in
    // the branch for old sessions.
    const std::uint32_t elapsed = utcNow() - stored;
    if (elapsed > kLifetimeSeconds - 1) {
        reset();
    } else {
        // elapsed is at most 2399 here, so the product fits. The start tick may wrap below zero on
        // a device that has just booted, and age() still yields elapsed * 1000.
        startTick_ = os::getTickCount() - elapsed * 1000;
        notStarted_ = false;
    }
    mapStamp_ = stamp;
}

bool SessionInfo::load() {
    if (!os::File::exists(path_)) return false;
    try {
        readFile();
        // True means the file was sound, not that the session is live; an old one still delivers
        // its id and map stamp.
        return true;
    } catch (const os::IOException&) {
        // The reader in readFile is already destroyed at this point. If the file cannot be
        // deleted, the original exception goes on and the members keep their values, since they
        // are cleared only below.
        if (!removeFile()) throw;
        notStarted_ = true;
        sessionId_ = 0;
        startTick_ = 0;
        mapStamp_ = 0;
        return false;
    }
}

// Success is judged by looking for the file afterwards, so one that was already missing counts as
// removed.
bool SessionInfo::removeFile() {
    os::MutexLock held(lock_);
    os::File::remove(path_, false);
    return !os::File::exists(path_);
}

}  // namespace services::traffic
