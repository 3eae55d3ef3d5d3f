/*
 * Moves a trip record to and from little-endian bytes and ties it to two files on disk, the
 * position stream and the track cache beside it. Writing and reading use small helpers that must
 * agree field by field, and a short read throws instead of giving half a value. A file name is
 * checked before it is joined to a folder, then looked up in one shared list of root folders.
 * Reading a record drops its cache, and refreshing creates one again when needed.
 */
#include "tracks/trips/TripRecord.h"

#include <algorithm>
#include <utility>

#include "app/content/ContentFolders.h"
#include "base/files/File.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "tracks/trips/TrackCache.h"

namespace tracks {

namespace {

// The stream's bytes or an os::IOException: a record that ends early must
// never be taken with zeros filled in.
void readTripBytes(os::InputStream& stream, void* out, std::uint32_t count) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        const std::uint32_t n = stream.read(p, count);
        // A read of 0 bytes would loop forever, and one above count would wrap the unsigned
        // subtraction below.
        if (n == 0 || n > count) throw os::IOException(u"Trip record ends early");
        p += n;
        count -= n;
    }
}

std::uint32_t readTripU32(os::InputStream& stream) {
    std::uint8_t b[4];
    readTripBytes(stream, b, 4);
    // Shifts make the value independent of the machine's byte order: bytes 10 27 00 00 give
    // 0x2710, which is 10000.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::int32_t readTripS32(os::InputStream& stream) { return static_cast<std::int32_t>(readTripU32(stream)); }

std::uint8_t readTripU8(os::InputStream& stream) {
    std::uint8_t b;
    readTripBytes(stream, &b, 1);
    return b;
}

void readTripText(os::InputStream& stream, os::String& out) {
    const std::uint32_t length = readTripU8(stream);
    std::uint8_t bytes[2 * TripRecord::kMaxTextUnits];
    readTripBytes(stream, bytes, 2 * length);
    char16_t units[TripRecord::kMaxTextUnits];
    for (std::uint32_t i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    out = os::String(units, length);
}

void writeTripText(os::DataWriter& writer, const os::String& text) {
    // The cut keeps the count within its one byte: a text of 300 units is stored as 255 and its
    // first 255 units.
    const std::uint32_t length = std::min<std::uint32_t>(text.length(), TripRecord::kMaxTextUnits);
    const std::uint8_t count = static_cast<std::uint8_t>(length);
    writer.writeBytes(&count, 1);
    for (std::uint32_t i = 0; i < length; ++i) writer.writeU16(static_cast<std::uint16_t>(*text.charAt(i)));
}

void writeTripS32(os::DataWriter& writer, std::int32_t value) {
    writer.writeU32(static_cast<std::uint32_t>(value));
}

// A name from a file that becomes part of a path: one plain file name, never
// a way out of the trip folders.
bool isPlainTripFileName(const os::String& name) {
    // The dot names hold no character that the loop rejects, so they need their own test.
    if (name.isEmpty() || name.equals(u".") || name.equals(u"..")) return false;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = *name.charAt(i);
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?') return false;
    }
    return true;
}

struct TripRootState {
    bool built = false;
    std::vector<os::Path> roots;
    TripRoots::Builder builder;
};

TripRootState& tripRootState() {
    static TripRootState state;
    return state;
}

std::shared_ptr<TripTrackCache> sharedCache(const os::String& path) {
    // The cache counts its own references; the record's copies share one of
    // them, given back when the last copy goes.
    return std::shared_ptr<TripTrackCache>(new TripTrackCache(path), [](TripTrackCache* c) { c->release(); });
}

}  // namespace

TripRecord::TripRecord() = default;

TripRecord::TripRecord(const TripPoint& start) : streamFileName(streamNameFor(start)) {
    points.push_back(start);
    // The cache path comes from streamFileName, so the name has to be set before this call.
    createCache();
}

// Memberwise: points are copied but cache_ is shared, so a refresh through one copy shows in the
// others until createCache or readFields replaces that copy's pointer.
TripRecord::TripRecord(const TripRecord& other) = default;
TripRecord& TripRecord::operator=(const TripRecord& other) = default;
TripRecord::~TripRecord() = default;

os::String TripRecord::streamNameFor(const TripPoint& start) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const std::uint32_t words[3] = {static_cast<std::uint32_t>(start.time),
                                    static_cast<std::uint32_t>(start.x), static_cast<std::uint32_t>(start.y)};
    char16_t text[24];
    std::uint32_t n = 0;
    for (std::uint32_t word : words) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Lowest byte first, so time 1 starts the name with 01000000 and an x of -1 gives
            // ffffffff. Two trips with the same start time and position get the same name.
            const std::uint32_t byte = (word >> (8 * i)) & 0xFF;
            text[n++] = kDigits[byte >> 4];
            text[n++] = kDigits[byte & 0xF];
        }
    }
    return os::String(text, 24);
}

// The order of the writes is the file format and must match readFields. A record without points
// and stream name takes 30 bytes: 4 for the count, 8 for distance and speed, 16 for bounds, 1 for
// visible and 1 for the empty text.
void TripRecord::writeTo(os::DataWriter& writer) const {
    writer.writeU32(static_cast<std::uint32_t>(points.size()));
    for (const TripPoint& p : points) {
        writeTripS32(writer, p.time);
        writeTripS32(writer, p.x);
        writeTripS32(writer, p.y);
        writeTripText(writer, p.name);
    }
    writer.writeU32(distance);
    writeTripS32(writer, averageSpeed);
    writeTripS32(writer, bounds.x0);
    writeTripS32(writer, bounds.y0);
    writeTripS32(writer, bounds.x1);
    writeTripS32(writer, bounds.y1);
    const std::uint8_t shown = visible ? 1 : 0;
    writer.writeBytes(&shown, 1);
    writeTripText(writer, streamFileName);
}

void TripRecord::readFields(os::DataReader& reader) {
    os::InputStream& stream = reader.stream();
    const std::uint32_t count = readTripU32(stream);
    std::vector<TripPoint> read;
    // Grown point by point: a count beyond the data ends at the data's end
    // rather than asking for memory it never fills.
    for (std::uint32_t i = 0; i < count; ++i) {
        TripPoint p;
        p.time = readTripS32(stream);
        p.x = readTripS32(stream);
        p.y = readTripS32(stream);
        readTripText(stream, p.name);
        read.push_back(std::move(p));
    }
    points = std::move(read);
    distance = readTripU32(stream);
    averageSpeed = readTripS32(stream);
    bounds.x0 = readTripS32(stream);
    bounds.y0 = readTripS32(stream);
    bounds.x1 = readTripS32(stream);
    bounds.y1 = readTripS32(stream);
    visible = readTripU8(stream) != 0;
    readTripText(stream, streamFileName);
    // The old cache belongs to the previous stream name, and refreshCache makes a new one only
    // when this pointer is null.
    cache_.reset();
}

void TripRecord::readFrom(os::DataReader& reader) {
    readFields(reader);
    if (visible) refreshCache();
}

void TripRecord::createCache() {
    if (!isPlainTripFileName(streamFileName)) {
        cache_.reset();
        return;
    }
    os::Path stream = resolveTripFile(streamFileName);
    if (stream.isEmpty()) {
        // There is no stream yet, as for a trip just begun: the cache goes where the recorder will
        // create the file.
        const os::Path folder = TripRoots::dataFolder();
        if (folder.isEmpty()) {
            cache_.reset();
            return;
        }
        stream = folder.join(streamFileName);
    }
    const os::Path cachePath = os::Path(stream.folder()).join(streamFileName + kCacheSuffix);
    cache_ = sharedCache(cachePath.text());
}

void TripRecord::refreshCache() {
    try {
        if (!cache_) createCache();
        if (!cache_) return;
        const os::Path stream = resolveTripFile(streamFileName);
        if (stream.isEmpty()) return;
        cache_->refreshFromStream(stream.text());
    } catch (const os::Exception&) {
        // A stream that cannot be read leaves the cache as far as it got.
    }
}

void TripRecord::setVisible(bool show) {
    visible = show && !resolveTripFile(streamFileName).isEmpty();
    if (show) refreshCache();
}

TrackPolyline TripRecord::polyline(std::int32_t level) const {
    if (!cache_) return TrackPolyline(nullptr, 0, nullptr, 0);
    // Negative levels become 0, since a cast of -1 to unsigned would ask for level 4294967295.
    const os::Vector<os::Point>& kept =
        cache_->pointsForLevel(static_cast<std::uint32_t>(std::max(level, 0)));
    return TrackPolyline(kept.data(), kept.size(), nullptr, 0);
}

bool TripRecord::deleteFiles() const {
    try {
        bool removed = true;
        // Each name is looked up on its own, so the cache file goes even when the stream is
        // already gone, and a removal that returns false does not keep the second from being
        // tried.
        for (const os::String& name : {streamFileName, streamFileName + kCacheSuffix}) {
            const os::Path path = resolveTripFile(name);
            if (!path.isEmpty() && !os::File::remove(path, false)) removed = false;
        }
        return removed;
    } catch (const os::IOException&) {
        return false;
    }
}

const std::vector<os::Path>& TripRoots::list() {
    TripRootState& state = tripRootState();
    // The flag, not an empty list, tells whether the list is built, so a builder that finds no
    // folder is not run again on each call. If it throws, built stays false and the next call
    // starts over.
    if (!state.built) {
        state.roots.clear();
        if (state.builder) {
            state.builder(state.roots);
        } else {
            const os::Path folder = dataFolder();
            if (!folder.isEmpty()) state.roots.push_back(folder);
        }
        state.built = true;
    }
    // This refers to the shared list, which clear and setBuilder empty, so it must not be held
    // across them.
    return state.roots;
}

void TripRoots::clear() {
    TripRootState& state = tripRootState();
    state.roots.clear();
    state.built = false;
}

void TripRoots::setBuilder(Builder builder) {
    tripRootState().builder = std::move(builder);
    clear();
}

os::Path TripRoots::dataFolder() { return app::ContentFolders::dataFolder(); }

os::Path resolveTripFile(const os::String& name) {
    if (!isPlainTripFileName(name)) return os::Path();
    for (const os::Path& root : TripRoots::list()) {
        if (!os::File::isDirectory(root)) continue;
        const os::Path path = root.join(name);
        if (os::File::isFile(path)) return path;
    }
    return os::Path();
}

}  // namespace tracks
