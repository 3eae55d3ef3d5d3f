/*
 * Holds a trip's line at four levels of detail and keeps it in step with a file of its own.
 * Construction loads the file; refreshFromStream reads the stream from record total_ onward and
 * hands batches to append, which simplifies them into levels_ and, when the file already holds
 * data, also queues them in pending_; save then writes either everything or just the queue.
 * TrackPolyline is independent of this and steps over two point arrays in turn.
 */
#include "tracks/trips/TrackCache.h"

#include <cstring>

#include "app/fixdispatch/GpsFix.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/geometry/MapUnits.h"
#include "base/geometry/PolygonGeometry.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "tracks/trips/PositionStream.h"

namespace tracks {

namespace {

constexpr std::uint32_t kCacheBufferSize = 4096;
constexpr char kSignature[4] = {'M', 'P', 'F', '1'};
// Signature and total.
constexpr std::int64_t kCacheHeaderSize = 8;
constexpr std::int64_t kPointSize = 8;

// Coordinates are cast to unsigned here and back in load, so negative ones keep their bits. A
// block without points is still written as a count of 0, because load tells the levels apart by
// position alone.
void writeBlock(os::DataWriter& writer, const os::Point* points, std::uint32_t count) {
    writer.writeU32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        writer.writeU32(static_cast<std::uint32_t>(points[i].x));
        writer.writeU32(static_cast<std::uint32_t>(points[i].y));
    }
}

// An empty file counts as no file, so save writes signature and total there instead of a lone
// block set.
bool fileHoldsData(const os::String& path) {
    const os::Path p(path);
    return os::File::exists(p) && os::File::size(p) > 0;
}

}  // namespace

// --- TripTrackCache ---------------------------------------------------------------------------------

TripTrackCache::TripTrackCache(const os::String& path) : path_(path), pending_(kCacheBufferSize) {
    // load may fail after some levels have been filled; clear drops those as well. The stream
    // local to load is already destroyed when clear deletes the file.
    try {
        load();
    } catch (const os::IOException&) {
        clear();
    }
}

TripTrackCache::~TripTrackCache() = default;

// The object must come from new, and a holder must not touch it after its own release, which may
// have run delete this.
void TripTrackCache::release() {
    if (--references_ <= 0) delete this;
}

void TripTrackCache::load() {
    os::BufferedInputStream in(new os::FileInputStream(path_), kCacheBufferSize);
    os::DataReader reader(in);
    const std::int64_t size = static_cast<std::int64_t>(in.size());
    char signature[sizeof kSignature] = {};
    if (size < static_cast<std::int64_t>(sizeof kSignature) ||
        in.read(signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, kSignature, sizeof signature) != 0) {
        throw os::IOException(u"wrong signature");
    }
    if (size < kCacheHeaderSize) throw os::IOException(u"bad file format");
    total_ = reader.readU32();

    // One turn per block set. Every set adds to the levels filled by those before it, so its
    // points are stored from start onward and not over the old ones.
    while (!in.atEnd()) {
        for (std::uint32_t k = 0; k < kKeptLevelCount; ++k) {
            // A count with nothing behind it ends the file as a block set
            // of no further points would.
            if (size - in.tell() <= 4) return;
            const std::uint32_t n = reader.readU32();
            // Counts are checked against what is there before anything
            // grows, so a damaged count cannot ask for more memory than the
            // file could fill; a cut anywhere inside the points (between
            // an x and its y included) damages the file.
            if (static_cast<std::int64_t>(n) * kPointSize > size - in.tell()) {
                throw os::IOException(u"bad file format");
            }
            os::Vector<os::Point>& level = levels_[kKeptLevels[k]];
            const std::uint32_t start = level.size();
            if (!level.resize(start + n)) throw os::IOException(u"bad file format");
            for (std::uint32_t i = 0; i < n; ++i) {
                level[start + i].x = static_cast<std::int32_t>(reader.readU32());
                level[start + i].y = static_cast<std::int32_t>(reader.readU32());
            }
        }
    }
}

// The levels must run from fine to coarse: each round simplifies what the round before left in
// points, and a point once dropped cannot come back. The batch shrinks on the way, so total_ takes
// its size first.
void TripTrackCache::append(os::Vector<os::Point>& points) {
    total_ += points.size();
    const bool intoPending = fileHoldsData(path_);
    os::DataWriter writer(pending_);
    for (std::uint32_t k = 0; k < kKeptLevelCount; ++k) {
        const auto tolerance = static_cast<std::uint32_t>(os::geo::metresToUnits(kTolerances[k]));
        const std::uint32_t removed = os::geom::simplifyPolyline(points.data(), points.size(), tolerance);
        points.resize(points.size() - removed);
        if (intoPending) writeBlock(writer, points.data(), points.size());
        levels_[kKeptLevels[k]].append(points.data(), points.size());
    }
}

void TripTrackCache::save() {
    try {
        const bool isNew = !fileHoldsData(path_);
        os::BufferedOutputStream out(new os::FileOutputStream(path_, false), kCacheBufferSize);
        os::DataWriter writer(out);
        if (isNew) {
            writer.writeBytes(kSignature, sizeof kSignature);
            writer.writeU32(total_);
            for (std::uint32_t k = 0; k < kKeptLevelCount; ++k) {
                const os::Vector<os::Point>& level = levels_[kKeptLevels[k]];
                writeBlock(writer, level.data(), level.size());
            }
            // The whole levels were written, the waiting points with them.
            pending_.close();
        } else if (pending_.tell() != 0) {
            // With 2 points saved and 2 more appended, a set of 4 * (4 + 16) = 80 bytes goes to
            // the end, then the total at byte 4, behind the signature, changes from 2 to 4.
            out.seek(0, os::kSeekEnd);
            const os::Vector<std::uint8_t>& bytes = pending_.bytes();
            writer.writeBytes(bytes.data(), static_cast<std::uint32_t>(pending_.tell()));
            pending_.close();
            out.seek(4, os::kSeekBegin);
            writer.writeU32(total_);
        }
        out.close();
    } catch (const os::IOException&) {
    }
}

void TripTrackCache::clear() {
    for (os::Vector<os::Point>& level : levels_) level.clearAndFree();
    total_ = 0;
    pending_.close();
    os::File::remove(os::Path(path_), false);
}

// Levels that are not kept stay empty, so the search downward ends at a kept one: 12 gives level
// 5, or 0 when 5 is empty. The reference is to the cache's own points, which append and clear
// change.
const os::Vector<os::Point>& TripTrackCache::pointsForLevel(std::uint32_t level) const {
    for (std::uint32_t l = level < kLevelCount ? level : kLevelCount - 1; l > 0; --l) {
        if (!levels_[l].isEmpty()) return levels_[l];
    }
    return levels_[0];
}

void TripTrackCache::refreshFromStream(const os::String& streamPath) {
    try {
        os::BufferedInputStream in(new os::FileInputStream(streamPath), kCacheBufferSize);
        PositionStreamReader reader(in);
        const std::uint32_t count = reader.recordCount();
        if (count == total_) return;
        reader.seek(count < total_ ? count : total_, true);
        app::GpsFix fix;
        while (!reader.atEnd()) {
            os::Vector<os::Point> batch;
            // i counts records read, not points gained: a record for which readNext returns false
            // is skipped but still uses a turn.
            for (std::uint32_t i = 0; i < kRefreshBatch && !reader.atEnd(); ++i) {
                if (!reader.readNext(fix)) continue;
                batch.pushBack(os::Point{os::geo::degreesToUnits(static_cast<double>(fix.longitude)),
                                         os::geo::degreesToUnits(static_cast<double>(fix.latitude))});
            }
            append(batch);
        }
        save();
    } catch (const os::IOException&) {
    }
}

// --- TrackPolyline ----------------------------------------------------------------------------------

TrackPolyline::TrackPolyline(const os::Point* first, std::uint32_t firstCount, const os::Point* second,
                             std::uint32_t secondCount)
    : first_(first), firstCount_(firstCount), second_(second), secondCount_(secondCount) {
    // The arrays are borrowed and must outlive this object; one with a count of 0 is never read.
    if (firstCount_ != 0) {
        current_ = first_[0];
    } else if (secondCount_ != 0) {
        current_ = second_[0];
    }
}

bool TrackPolyline::hasPoint() const {
    const std::uint32_t count = firstCount_ + secondCount_;
    return count != 0 && index_ < count;
}

bool TrackPolyline::next() {
    const std::uint32_t count = firstCount_ + secondCount_;
    // index_ stops at the count, so further calls keep returning false. With 2 and 1 points, index
    // 2 is second_[0].
    if (index_ < count) ++index_;
    if (index_ < firstCount_) {
        current_ = first_[index_];
        return true;
    }
    if (index_ < count) {
        current_ = second_[index_ - firstCount_];
        return true;
    }
    current_ = os::Point{};
    return false;
}

}  // namespace tracks
