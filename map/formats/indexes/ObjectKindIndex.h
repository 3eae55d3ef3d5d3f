// The object kind index of a map: sorted records that give, per object kind
// and type, the runs of object numbers that hold such objects.  It is read
// forward from a stream of the map file, one record at a time, filtered by
// an ObjectSelection, so that marking the objects of a selection costs one
// bit-range operation per matching run.
//
// In the file: a 32-bit length L of the record area, then the records, 11
// bytes each when the index is typed {kind u8, type code u16, first i32,
// count i32} and 10 when it is not (no kind byte: every record gets the
// default kind).  A kind of 3 or more ends the index; so do bytes at the end
// of the area too few for a whole record.
//
// An index is opened once to learn L, then closed and attached again to
// fresh streams as often as its owner needs; one pass at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "map/MapExceptions.h"
#include "map/formats/indexes/ObjectSelection.h"

namespace os {
class BitSet;
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class ObjectKindCursor;

class ObjectKindIndex {
public:
    // Above every real key (kinds are 0 to 2): no range left.
    static constexpr ObjectKey kNoRange{4, 0xFFFF, 0xFFFF};

    ObjectKindIndex() = default;
    ~ObjectKindIndex();
    ObjectKindIndex(const ObjectKindIndex&) = delete;
    ObjectKindIndex& operator=(const ObjectKindIndex&) = delete;

    // Attaches to source at offset, where the index starts, and reads L.
    // A length word or record area that runs past the end of the data
    // throws map::MapFormatException and leaves the index closed and unknown.
    void open(os::StreamSource* source, std::uint64_t offset, bool typed);
    // A fresh stream at offset for a new pass over the index found by the
    // last open; its record area must lie within the data (else
    // map::MapFormatException, and the index is left closed).
    void attach(os::StreamSource* source, std::uint64_t offset);
    // Lets the stream go and ends the pass; what open learnt stays.
    void close();
    bool isKnown() const;

    // Starts a new pass over the records that selection admits (all for
    // null).  The selection must outlive the pass.
    void reset(ObjectSelection* selection);
    // Makes the next matching record current; false at the end.
    bool next();
    bool atEnd() const;
    // The key of the current record; false before the first.
    bool currentKey(ObjectKey& out) const;
    // What is left of the current run, then of the next record's; marks it
    // used.  False when nothing is left.
    bool nextRun(std::uint32_t& first, std::uint32_t& count);
    // The same, setting the run's bits instead; bits past the end of bits
    // (a run that a damaged index puts beyond the map's objects) are left.
    bool markRun(os::BitSet& bits);
    // Every run that is left; the result of the first markRun.
    bool markAll(os::BitSet& bits);

    // The number of objects of the map: first + count of the last record,
    // or for a default kind of 1 (untyped only) the sum of the counts.
    // 0 without a stream.
    std::uint32_t objectCount();

    // A cursor over the types of the index, which it resets to a pass over
    // everything; null without a source.  The caller owns it; it must not
    // outlive the index.
    ObjectKindCursor* createCursor();

    // Records that carry a 16-bit subtype after the type code (12 bytes
    // untyped, 13 typed).  Survives open, which keeps the size it gives.
    void setCarriesSubtype(bool carries);
    bool carriesSubtype() const { return carriesSubtype_; }

    void setDefaultKind(std::int32_t kind) { defaultKind_ = kind; }
    std::int32_t defaultKind() const { return defaultKind_; }
    bool typed() const { return typed_; }
    std::uint32_t recordAreaLength() const { return length_; }

private:
    struct Record {
        std::uint8_t kind;
        std::uint16_t typeCode;
        std::uint16_t subtype;
        std::int64_t position;
        std::int32_t first;
        std::int32_t count;
    };

    // Whether a record area lies within the stream.
    static bool fitsIn(os::InputStream& stream, std::int64_t start, std::uint32_t length);
    std::int64_t areaEnd() const { return start_ + static_cast<std::int64_t>(length_); }
    bool headerFits(std::int64_t position) const { return position + headerSize_ <= areaEnd(); }
    bool runUsed() const { return runBegin_ == runEnd_; }

    os::StreamSource* source_ = nullptr;
    std::unique_ptr<os::InputStream> stream_;
    ObjectSelection* selection_ = nullptr;
    bool typed_ = false;
    bool carriesSubtype_ = false;
    std::uint8_t headerSize_ = 10;
    std::uint32_t length_ = 0;
    std::int64_t start_ = 0;
    std::int64_t nextPosition_ = 0;
    std::uint64_t runBegin_ = 0;
    std::uint64_t runEnd_ = 0;
    // A scan stops at the first matching record, so at most one waits; only
    // the last consumed record is ever asked for.
    std::optional<Record> pending_;
    std::optional<Record> consumed_;
    ObjectKey low_ = kNoRange;
    ObjectKey high_ = kNoRange;
    std::int32_t defaultKind_ = 0;
};

// The types of an index one at a time, in index order.
class ObjectKindCursor {
public:
    explicit ObjectKindCursor(ObjectKindIndex& index) : index_(&index) {}
    virtual ~ObjectKindCursor() = default;
    ObjectKindCursor(const ObjectKindCursor&) = delete;
    ObjectKindCursor& operator=(const ObjectKindCursor&) = delete;

    // The current key, moving to the first when there is none yet.
    virtual const ObjectKey* current();
    // The next key, or null at the end.
    virtual const ObjectKey* next();

protected:
    // For cursors that walk another table (the atlas's type table) and
    // override both operations.
    ObjectKindCursor() : index_(nullptr) {}

private:
    ObjectKindIndex* index_;
    ObjectKey key_ = ObjectKindIndex::kNoRange;
    const ObjectKey* current_ = nullptr;
};

}  // namespace map
