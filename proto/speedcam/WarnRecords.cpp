/*
 * Walks length-prefixed records, checking each length against the bytes left before parsing. The
 * offset moves only after a successful parse, and failure_ keeps the first failure for later
 * calls; its value Record means that none has happened.
 */
#include "proto/speedcam/WarnRecords.h"

#include <optional>

#include "base/streams/ProtobufStreams.h"
#include "proto/speedcam/SpeedCamTables.h"
#include "proto/speedcam/SpeedCamV2.pb.h"

namespace proto::speedcam_v2 {

WarnRecordReader::Status WarnRecordReader::next(Warn& warn) {
    if (failure_ != Status::Record) return failure_;
    if (offset_ >= size_) return Status::End;
    const std::size_t left = size_ - offset_;
    const std::optional<RecordLength> length = readRecordLength(data_ + offset_, left);
    if (!length) return failure_ = Status::CutLength;
    // Subtracting the prefix from the bytes left avoids a sum that could overflow.
    if (length->length > left - length->prefixSize) return failure_ = Status::CutRecord;
    // The parse clears warn first, and requires a complete position.
    if (!os::protobuf::parseFromData(warn, data_ + offset_ + length->prefixSize, length->length))
        return failure_ = Status::BadRecord;
    offset_ += length->prefixSize + length->length;
    return Status::Record;
}

}  // namespace proto::speedcam_v2
