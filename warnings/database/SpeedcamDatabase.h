// One speed-camera database file: a magic, the offset of its header
// message, the length-prefixed object records from offset 8, an optional
// second area, the bit-packed spatial index, and the header at the end.  The
// file is never loaded whole: the database keeps one stream source on it and
// reads records one at a time at the offsets its index hands out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "warnings/database/WarnRecord.h"

namespace os {
class FileStreamSource;
class InputStream;
class StreamSource;
}  // namespace os

namespace warnings {

// The file's first word, bytes 02 73 63 66.
inline constexpr std::uint32_t kSpeedcamMagic = 0x66637302u;

// Called once per id an index search finds; false stops the whole search.
using SpeedcamVisitor = std::function<bool(std::uint32_t id)>;

// A coverage polygon of the header: two lists of rings.
struct CoveragePolygon {
    using Ring = std::vector<os::Point>;
    std::vector<Ring> outer;
    std::vector<Ring> inner;
};

// The object records of one database, read at their offsets within the
// object area.
class WarnRecordStore {
public:
    // Takes both streams; second may be null.
    WarnRecordStore(std::unique_ptr<os::InputStream> objects, std::unique_ptr<os::InputStream> second);
    ~WarnRecordStore();

    // The object whose length prefix starts at offset; false when the offset
    // is not inside the area or the object keeps no controller.
    bool load(std::uint64_t offset, WarnRecord& record);

private:
    std::unique_ptr<os::InputStream> objects_;
    std::unique_ptr<os::InputStream> second_;
    std::vector<std::uint8_t> buffer_;
};

// The spatial index: a tree of rectangles in map units whose leaves hold
// record offsets.  The first search decodes the tree into arrays of absolute
// rectangles, so later searches compare boxes in memory instead of taking
// bit fields apart at every entry.  A tree whose decoded form would outgrow
// a bound set by the area's size is walked from the stream instead.  Both
// walks are iterative and refuse to go deeper than kMaxDepth, so a damaged
// file cannot run them away.
class SpeedcamIndex {
public:
    static constexpr std::int32_t kMaxDepth = 64;

    // The window over the index area; the index owns it.
    explicit SpeedcamIndex(std::unique_ptr<os::StreamSource> window);
    ~SpeedcamIndex();

    // Hands every id whose leaf entry meets the closed rectangle to the
    // visitor, depth first in file order; the count includes a refused id.
    std::int32_t search(const os::Rect& rect, const SpeedcamVisitor& visitor);

private:
    // One entry with its rectangle made absolute.  A leaf's ids are
    // ids_[first, first + count); a child's entries are
    // entries_[first, first + count), none for a child the walk passes over.
    struct Entry {
        std::int32_t x0;
        std::int32_t x1;
        std::int32_t y0;
        std::int32_t y1;
        std::uint32_t first;
        // kLeafBit marks a leaf; the rest is the count.
        std::uint32_t count;
    };
    static constexpr std::uint32_t kLeafBit = 0x80000000u;

    enum class Form { Unread, Decoded, Streamed };

    // Fills entries_ and ids_, or leaves them empty and returns false when
    // the decoded tree would pass its bound.
    bool decode();
    std::int32_t searchDecoded(const os::Rect& rect, const SpeedcamVisitor& visitor) const;
    std::int32_t searchStreamed(const os::Rect& rect, const SpeedcamVisitor& visitor);

    std::unique_ptr<os::StreamSource> window_;
    std::unique_ptr<os::InputStream> stream_;
    Form form_ = Form::Unread;
    // The root node's entries come first.
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> ids_;
    std::uint32_t rootEntries_ = 0;
    // Entries one search may read at most.
    std::uint64_t entryBound_ = 0;
};

class SpeedcamDatabase {
public:
    // Opens at once; a wrong magic leaves it closed, other failures throw
    // os::IOException.
    explicit SpeedcamDatabase(const os::String& path);
    ~SpeedcamDatabase();
    SpeedcamDatabase(const SpeedcamDatabase&) = delete;
    SpeedcamDatabase& operator=(const SpeedcamDatabase&) = delete;

    // Closes what is open and reads the file; false for a wrong magic.
    bool open();
    void close();
    // Both the record store and the index exist.
    bool isOpen() const;

    // The ids of the index inside rect; 0 without an index.
    std::int32_t search(const os::Rect& rect, const SpeedcamVisitor& visitor);

    const os::String& path() const { return path_; }
    const os::Rect& bounds() const { return bounds_; }
    const std::vector<CoveragePolygon>& polygons() const { return polygons_; }
    // Seconds since 1970-01-01 UTC.
    std::uint32_t date() const { return date_; }
    // Null while closed.
    WarnRecordStore* recordStore() { return records_.get(); }

private:
    os::String path_;
    // Declared before what reads through it, so it goes last.
    std::unique_ptr<os::FileStreamSource, void (*)(os::FileStreamSource*)> source_;
    std::unique_ptr<WarnRecordStore> records_;
    std::unique_ptr<SpeedcamIndex> index_;
    std::uint32_t date_ = 0;
    os::Rect bounds_;
    std::vector<CoveragePolygon> polygons_;
};

}  // namespace warnings
