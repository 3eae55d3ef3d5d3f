/*
 * Runs WarnRecordReader over streams built here and over seed files, checking the status, the
 * offset and the content of what it reads. Messages are built by shortWarn and longWarn, encoded
 * to bytes, given their prefix by record and joined by concat. A message that was read is compared
 * by encoding it again, so an expected record is simply its bytes. The damage tests also call next
 * once more after a failure, to see that status and offset stay put.
 */
#include "proto/speedcam/WarnRecords.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/speedcam/SpeedCamV2.pb.h"

namespace proto::speedcam_v2 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = WarnRecordReader::Status;

Bytes encoded(const Warn& warn) {
    os::ByteBuffer buffer;
    EXPECT_TRUE(os::protobuf::serializeToBuffer(warn, buffer));
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// The record behind its length prefix, as the database files have it.
Bytes record(const Bytes& message) {
    Bytes out;
    // Mirrors readRecordLength: 261 bytes give 0x81 0x05, the high part under the flag bit and
    // then the low byte. The form holds lengths up to 0x7FFF, so longer messages must not be
    // passed in.
    if (message.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(message.size()));
    } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | message.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(message.size()));
    }
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Has to encode to fewer than 0x80 bytes, for a one-byte prefix. Both coordinates are set because
// a point without y does not parse.
Bytes shortWarn() {
    Warn warn;
    warn.mutable_position()->mutable_point()->set_x(-5);
    warn.mutable_position()->mutable_point()->set_y(7);
    PositionOnLink* link = warn.mutable_position()->add_links();
    link->set_link_id(3);
    link->set_offset(12);
    Controller* controller = warn.add_controllers();
    controller->add_warning_types(0x101);
    controller->set_speed_limit(50);
    return encoded(warn);
}

// Long enough for both bytes of a two-byte length to count.
Bytes longWarn() {
    Warn warn;
    warn.mutable_position()->mutable_point()->set_x(1 << 30);
    warn.mutable_position()->mutable_point()->set_y(-(1 << 29));
    // The forty links bring the message past 0x100 bytes, so the high part of its length is not
    // zero.
    for (std::uint32_t i = 0; i < 40; ++i) {
        PositionOnLink* link = warn.mutable_position()->add_links();
        link->set_link_id(1000 + i);
        link->set_offset(i * 300);
    }
    warn.mutable_end_position()->mutable_point()->set_x(1);
    warn.mutable_end_position()->mutable_point()->set_y(2);
    for (std::int32_t c = 0; c < 3; ++c) {
        Controller* controller = warn.add_controllers();
        // Gives the codes -1, 0 and 1, so a negative value and an explicitly set zero both have to
        // survive the round trip.
        controller->set_controller_code(c - 1);
        controller->set_directions(3);
        controller->add_warning_types(0x214);
        controller->add_scope()->set_link_id(1000);
        controller->mutable_time_span()->mutable_begin()->set_hour(22);
        controller->mutable_time_span()->set_week_days(0x41);
    }
    return encoded(warn);
}

TEST(WarnRecordReader, ReadsEveryRecordInOrderAndThenStaysAtTheEnd) {
    const Bytes a = shortWarn();
    const Bytes b = longWarn();
    // These two checks guard the premise of the test: one message for each form of the prefix.
    ASSERT_LT(a.size(), 0x80u);
    ASSERT_GT(b.size(), 0x100u);
    // An empty record is an empty Warn; it follows a full one, so a reader
    // that kept the last record's fields would show them.
    const std::vector<Bytes> messages = {a, b, {}, a};
    Bytes stream;
    for (const Bytes& m : messages) stream = concat({stream, record(m)});

    WarnRecordReader reader(stream.data(), stream.size());
    Warn warn;
    std::size_t offset = 0;
    for (const Bytes& m : messages) {
        // Before each read the offset stands at the prefix of the record to come, so it grows by
        // prefix and message together.
        EXPECT_EQ(reader.offset(), offset);
        ASSERT_EQ(reader.next(warn), Status::Record);
        EXPECT_EQ(encoded(warn), m);
        offset += record(m).size();
    }
    EXPECT_EQ(reader.offset(), stream.size());
    EXPECT_EQ(reader.next(warn), Status::End);
    EXPECT_EQ(reader.next(warn), Status::End);

    // With a size of 0 the reader answers End before it touches the data pointer, so null will do.
    WarnRecordReader none(nullptr, 0);
    EXPECT_EQ(none.next(warn), Status::End);
}

TEST(WarnRecordReader, ADamagedRecordEndsTheReadWhereItStarts) {
    // Here a already includes its prefix, unlike in the test above, so it can be joined into a
    // stream directly.
    const Bytes a = record(shortWarn());
    struct Case {
        const char* name;
        Bytes stream;
        int goodRecords;
        Status failure;
    };
    // The handwritten records start with their length byte. In the two-byte case the prefix
    // promises 261 bytes and 260 follow. In the sub-message case a field claims 5 bytes inside a
    // record of 2, and the good record behind it supplies bytes that a parse running past the
    // record's end would take. The overlong varint fills its record exactly: one tag byte and 11
    // varint bytes make 0x0C.
    const Case cases[] = {
        {"cut inside a two-byte length", concat({a, {0x81}}), 1, Status::CutLength},
        {"a length past the end", concat({a, {0x05, 0x0A, 0x00}}), 1, Status::CutRecord},
        {"a two-byte length past the end", concat({{0x81, 0x05}, Bytes(260, 0)}), 0, Status::CutRecord},
        {"a length one byte short of the end", concat({{0x03, 0x1A, 0x00}}), 0, Status::CutRecord},
        {"a sub-message past the record", concat({{0x02, 0x1A, 0x05}, a}), 0, Status::BadRecord},
        {"a point without y", concat({a, {0x09, 0x0A, 0x07, 0x0A, 0x05, 0x0D, 1, 0, 0, 0}, a}), 1,
         Status::BadRecord},
        {"a stray end-group", concat({a, a, {0x02, 0x0C, 0x00}}), 2, Status::BadRecord},
        {"wire type 7", concat({{0x03, 0x0F, 0xFF, 0xFF}, a}), 0, Status::BadRecord},
        {"a varint of 11 bytes", concat({{0x0C, 0x28}, Bytes(10, 0xFF), {0x01}}), 0, Status::BadRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarnRecordReader reader(c.stream.data(), c.stream.size());
        Warn warn;
        for (int i = 0; i < c.goodRecords; ++i) ASSERT_EQ(reader.next(warn), Status::Record);
        const std::size_t at = reader.offset();
        // Holds only because every good record before the damage is a copy of a.
        EXPECT_EQ(at, static_cast<std::size_t>(c.goodRecords) * a.size());
        EXPECT_EQ(reader.next(warn), c.failure);
        // It stays failed where it failed, even where good records follow.
        EXPECT_EQ(reader.offset(), at);
        EXPECT_EQ(reader.next(warn), c.failure);
        EXPECT_EQ(reader.offset(), at);
    }
}

// The fuzz seeds are written by tools/make_fuzz_seeds.py, whose encoder
// shares nothing with our classes: each must read as far as it was meant to,
// and every record read must write back to its own bytes, but for the one
// whose warning types come packed (written back one by one).
TEST(WarnRecordReader, ReadsTheFuzzSeedsAsFarAsTheyAreMeantToGo) {
    struct Case {
        const char* seed;
        int records;
        Status last;
        // Index of the record with packed warning types, counted from 0, or -1 if the seed has
        // none.
        int packedRecord;
    };
    const Case cases[] = {
        {"one_record", 1, Status::End, -1},
        {"mixed_records", 4, Status::End, 2},
        {"empty_records", 4, Status::End, -1},
        {"cut_length", 1, Status::CutLength, -1},
        {"length_past_end", 0, Status::CutRecord, -1},
        {"point_without_y", 1, Status::BadRecord, -1},
        {"stray_end_group", 1, Status::BadRecord, -1},
    };
    // Built from the path of this source file, so the seeds are found whatever the working
    // directory, provided that path still resolves when the test runs.
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "speedcam_records_fuzz";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::ifstream in(folder / c.seed, std::ios::binary);
        // Without this stop a seed that cannot be opened would read as an empty stream.
        ASSERT_TRUE(in);
        // The empty braces stand for the end-of-stream iterator.
        const Bytes stream{std::istreambuf_iterator<char>(in), {}};
        WarnRecordReader reader(stream.data(), stream.size());
        Warn warn;
        int records = 0;
        Status status;
        // The step runs after the body, so inside the body at is still the start of the record
        // just read, while offset() is already its end.
        for (std::size_t at = 0; (status = reader.next(warn)) == Status::Record; at = reader.offset()) {
            // Derived from the raw byte and not from the reader: a first byte of 0x80 or more
            // means a two-byte prefix.
            const std::size_t prefix = stream[at] < 0x80 ? 1 : 2;
            const Bytes own(stream.begin() + static_cast<std::ptrdiff_t>(at + prefix),
                            stream.begin() + static_cast<std::ptrdiff_t>(reader.offset()));
            // Packed types are written back with a tag each, so the bytes must differ here; equal
            // bytes would mean that the seed does not hold the packed form.
            if (records == c.packedRecord)
                EXPECT_NE(encoded(warn), own);
            else
                EXPECT_EQ(encoded(warn), own) << "record " << records;
            ++records;
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(status, c.last);
    }
}

}  // namespace
}  // namespace proto::speedcam_v2
