/*
 * Stores road events as hash table entries that refer to length-prefixed records. A new record
 * waits in records_ under a negative reference until writeGeneration copies it, together with the
 * records still in use from the open generation, into a new file and turns each reference into a
 * byte offset. The result is then reopened through openGeneration, which alone sets recordPath_.
 * Listings read through that path, so they need an open generation.
 */
#include "services/traffic/roadevents/RoadEventTable.h"

#include <cstring>
#include <exception>
#include <memory>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"

namespace services::traffic {

namespace {

constexpr std::uint32_t kBufferSize = 4096;

// Low byte first; bits above the sixteenth are dropped, so callers keep lengths within 0xFFFF.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Widened to 32 bits before the shift, so that get32 can move the upper half up without touching a
// sign bit. The caller guarantees the bytes are there.
std::uint32_t get16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }

std::uint32_t get32(const std::uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

// Reads exactly count bytes; false when the stream ends before.
bool readExactly(os::InputStream& input, void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count != 0) {
        // A read may deliver less than asked for, so the loop goes on until the count is met; 0
        // means the end of the stream.
        const std::uint32_t got = input.read(out, count);
        if (got == 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

// {L, record} at offset; false when the bytes are not there or not a record.
bool readRecordAt(os::InputStream& input, std::uint64_t fileSize, std::uint32_t offset, std::string& out) {
    // Summed in 64 bits: an offset of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass the
    // check.
    if (std::uint64_t{offset} + 2 > fileSize) return false;
    input.seek(offset, os::kSeekBegin);
    std::uint8_t length[2];
    if (!readExactly(input, length, 2)) return false;
    const std::uint32_t l = get16(length);
    if (l < RoadEventTable::kRecordHeaderBytes || std::uint64_t{offset} + 2 + l > fileSize) return false;
    // The length stays in front of the record, so writeGeneration can write the buffer out as it
    // is.
    out.resize(2 + l);
    std::memcpy(out.data(), length, 2);
    if (!readExactly(input, out.data() + 2, l)) return false;
    // Decoded only to check that n fits in L: with L = 13, n may be at most 5. The decoded event
    // is dropped.
    app::StatusText unused;
    return RoadEventTable::decodeRecord(reinterpret_cast<const std::uint8_t*>(out.data()) + 2, l, unused);
}

}  // namespace

// The kind is cut to its low byte. An empty description still takes one byte, its zero, so n is at
// least 1.
std::string RoadEventTable::encodeRecord(const app::StatusText& description) {
    std::string text = os::toUtf8String(description.text);
    // The description and its zero byte must leave the record within L.
    const std::size_t room = kMaxRecordBytes - kRecordHeaderBytes - 1;
    if (text.size() > room) {
        // The cut is the index of the first byte dropped. While that byte is a UTF-8 continuation
        // byte (10xxxxxx), cutting there would split a character. If byte 65526 is the middle of a
        // three-byte character, the cut moves back to 65525, where the character starts.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    std::string record;
    record.reserve(kRecordHeaderBytes + text.size() + 1);
    record.push_back(static_cast<char>(description.kind & 0xFF));
    record.push_back(static_cast<char>(description.lanes));
    put32(record, description.time);
    put16(record, static_cast<std::uint32_t>(text.size() + 1));
    record += text;
    record.push_back('\0');
    return record;
}

// Both length checks come before out is touched, so a refused record leaves it as it was. Bytes
// behind the n of the description are ignored.
bool RoadEventTable::decodeRecord(const std::uint8_t* bytes, std::uint32_t length, app::StatusText& out) {
    if (length < kRecordHeaderBytes) return false;
    const std::uint32_t n = get16(bytes + 6);
    if (kRecordHeaderBytes + n > length) return false;
    out.kind = bytes[0];
    out.lanes = bytes[1];
    // Not part of the record, so it is set here rather than left from an earlier use of out.
    out.readOnly = 0;
    out.time = get32(bytes + 2);
    out.text = os::fromUtf8(reinterpret_cast<const char*>(bytes + kRecordHeaderBytes), n);
    return true;
}

// x goes in the low half and y in the high half. The casts to unsigned keep a negative x from
// spreading ones into y: (-1, 2) gives 0x00000002FFFFFFFF.
std::uint64_t RoadEventTable::keyOf(const os::Point& position) {
    return std::uint64_t{static_cast<std::uint32_t>(position.x)} |
           (std::uint64_t{static_cast<std::uint32_t>(position.y)} << 32);
}

os::Point RoadEventTable::positionOf(std::uint64_t key) {
    return os::Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(key)),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32))};
}

RoadEventTable::RoadEventTable(const os::Path& folder) : HashTableStore(folder, Entries::PointKeys) {}

void RoadEventTable::addEvent(const os::Point& position, const app::StatusText& description) {
    const std::string record = encodeRecord(description);
    std::string stored;
    stored.reserve(2 + record.size());
    put16(stored, static_cast<std::uint32_t>(record.size()));
    stored += record;
    // The placeholder makes the first real index 1. Index 0 would give the reference -0, which is
    // the valid file offset 0.
    if (records_.empty()) records_.emplace_back();
    records_.push_back(std::move(stored));
    const auto index = static_cast<std::int32_t>(records_.size() - 1);
    // available_, when set, supplies the memory figure; otherwise needsFlush is called without
    // one.
    if (available_ ? needsFlush(available_()) : needsFlush()) flush();
    add(keyOf(position), static_cast<std::uint32_t>(-index));
}

// A record already in records_ stays there; it goes with clearAll or the next writeGeneration.
void RoadEventTable::removeEvent(const os::Point& position) {
    if (available_ ? needsFlush(available_(), true) : needsFlush(true)) flush();
    remove(keyOf(position));
}

// Pending entries refer into records_ by index, so the two have to go together. The empty
// recordPath_ makes forEachInRect return at once.
void RoadEventTable::clearAll() {
    discardTemporary();
    records_.clear();
    close(false);
    recordPath_ = os::Path();
}

bool RoadEventTable::openGeneration(const os::Path& base) {
    if (isOpen()) close(false);
    // Emptied first and set only at the end, so each false return leaves it empty.
    recordPath_ = os::Path();
    const os::Path records(base.text() + os::String(u"r"));
    // Tested before discardTemporary, so a missing record file does not cost the pending changes.
    if (!os::File::isFile(records)) return false;
    discardTemporary();
    if (!open(base)) return false;
    // Every entry must name a whole record: a generation that does not is
    // taken as damaged, rather than failing each later commit over it.
    bool whole = true;
    try {
        os::FileInputStream input(records.text());
        const std::uint64_t size = input.size();
        std::string record;
        // The walk is not cut short; after the first bad entry the callback merely stops reading.
        // The captured flag is tested after the walk, since && evaluates its left side first.
        whole = forEachEntry([&](std::uint64_t, std::uint32_t value) {
                    if (whole &&
                        (static_cast<std::int32_t>(value) < 0 || !readRecordAt(input, size, value, record)))
                        whole = false;
                }) &&
                whole;
    } catch (const os::Exception&) {
        whole = false;
    }
    if (!whole) {
        close(false);
        return false;
    }
    recordPath_ = records;
    return true;
}

void RoadEventTable::writeGeneration(const os::Path& base) {
    const os::Path target(base.text() + os::String(u"r"));
    std::unique_ptr<os::FileInputStream> current;
    std::uint64_t currentSize = 0;
    if (!recordPath_.isEmpty()) {
        current = std::make_unique<os::FileInputStream>(recordPath_.text());
        currentSize = current->size();
    }
    os::BufferedOutputStream output(new os::FileOutputStream(target.text(), true), kBufferSize);
    std::uint64_t written = 0;
    std::string copied;
    // The value returned is the record's offset in the new file: after a first record of 15 bytes,
    // the second gets 15.
    writeMerged(base, [&](std::uint64_t, std::uint32_t value) -> std::uint32_t {
        const auto reference = static_cast<std::int32_t>(value);
        const std::string* record = nullptr;
        if (reference < 0) {
            // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart
            // there.
            const auto index = static_cast<std::uint32_t>(-static_cast<std::int64_t>(reference));
            if (index >= records_.size()) throw os::IOException(os::String(u"IO Exception"), -1);
            record = &records_[index];
        } else {
            if (!current || !readRecordAt(*current, currentSize, value, copied))
                throw os::IOException(os::String(u"IO Exception"), -1);
            record = &copied;
        }
        if (written + record->size() > 0xFFFFFFFFu) throw os::IOException(os::String(u"IO Exception"), -1);
        const auto at = static_cast<std::uint32_t>(written);
        output.write(record->data(), static_cast<std::uint32_t>(record->size()));
        written += record->size();
        return at;
    });
    // Closed before openGeneration reads the file back, so that buffered bytes are in it. The
    // in-memory records are dropped only after each has been copied.
    output.close();
    current.reset();
    records_.clear();
    if (!openGeneration(base)) throw os::IOException(os::String(u"IO Exception"), -1);
}

void RoadEventTable::forEachInRect(const os::Rect& rectangle, app::TrafficEventSink& sink) {
    if (entryCount() == 0 || recordPath_.isEmpty()) return;
    std::unique_ptr<os::FileInputStream> input;
    std::uint64_t size = 0;
    try {
        input = std::make_unique<os::FileInputStream>(recordPath_.text());
        size = input->size();
    } catch (const os::IOException&) {
        return;
    }
    std::string record;
    // The sink's failure ends the listing and passes on; the table's own
    // read failures only end it.
    std::exception_ptr failure;
    forEachEntry([&](std::uint64_t key, std::uint32_t value) {
        if (failure) return;
        const os::Point position = positionOf(key);
        // Tested on the key alone, so events outside the rectangle cost no file access.
        if (!rectangle.containsPoint(position)) return;
        app::StatusText description;
        try {
            if (!readRecordAt(*input, size, value, record)) return;
        } catch (const os::IOException&) {
            return;
        }
        // The result needs no check: readRecordAt has already decoded the same bytes successfully.
        decodeRecord(reinterpret_cast<const std::uint8_t*>(record.data()) + 2,
                     static_cast<std::uint32_t>(record.size() - 2), description);
        try {
            sink.add(position, description);
        } catch (...) {
            // Kept until the walk is over instead of being thrown through forEachEntry; the
            // remaining entries are passed over.
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace services::traffic
