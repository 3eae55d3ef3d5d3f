// The records of a speed-camera database file, one `Warn` message after
// another, each behind its length prefix.  The database reader finds where
// they end in the file's header; this reader only walks them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace proto::speedcam_v2 {

class Warn;

class WarnRecordReader {
public:
    enum class Status {
        Record,     // the next record was read
        End,        // no bytes are left
        CutLength,  // the bytes end inside a length prefix
        CutRecord,  // a length reaches past the end of the bytes
        BadRecord,  // the record's bytes are no complete Warn message
    };

    // The records' bytes: the file from kFirstRecordOffset up to where the
    // records end.  They are not copied and must outlive the reader.
    WarnRecordReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Reads the next record into warn.  A damaged record ends the read: this
    // call and every later one give its status and leave offset() at it.
    Status next(Warn& warn);

    // Where, within the bytes, the next record's prefix starts (or the
    // damaged record's, once the read has failed).
    std::size_t offset() const { return offset_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    Status failure_ = Status::Record;
};

}  // namespace proto::speedcam_v2
