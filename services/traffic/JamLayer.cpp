/*
 * Keeps a map's jam levels by element id, turns them into classes and moves them to and from the
 * little-endian file format. Writing and reading go through the same fields in the same order:
 * header, key, parameters, entry count, entries. JamFileReader checks the bytes left before each
 * read and throws when they run out, so a damaged count or a cut file ends the load. Levels set
 * one by one reach the listener, while copying and loading fill the map directly.
 */
#include "services/traffic/JamLayer.h"

#include <cstring>

#include "base/streams/DataWriter.h"
#include "base/system/Exception.h"

namespace services::traffic {
namespace {

[[noreturn]] void shortFile() { throw os::IOException(u"IO Exception", -1); }

void writeU8(os::DataWriter& out, std::uint8_t value) { out.writeBytes(&value, 1); }

}  // namespace

std::uint8_t JamFileReader::u8() {
    if (remaining() < 1) shortFile();
    return data_[at_++];
}

std::uint16_t JamFileReader::u16() {
    if (remaining() < 2) shortFile();
    const std::uint16_t v = static_cast<std::uint16_t>(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return v;
}

std::uint32_t JamFileReader::u32() {
    if (remaining() < 4) shortFile();
    // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up 24
    // bits would not fit a signed int.
    const std::uint32_t v = std::uint32_t(data_[at_]) | std::uint32_t(data_[at_ + 1]) << 8 |
                            std::uint32_t(data_[at_ + 2]) << 16 | std::uint32_t(data_[at_ + 3]) << 24;
    at_ += 4;
    return v;
}

void JamFileReader::bytes(void* out, std::size_t n) {
    if (remaining() < n) shortFile();
    if (n != 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
}

void JamFileReader::need(std::uint64_t count, std::uint64_t recordSize) const {
    // Dividing avoids the overflow that count x recordSize could have. With 12 bytes left and
    // records of 5, 12 / 5 is 2, so a count of 3 throws.
    if (recordSize != 0 && count > remaining() / recordSize) shortFile();
}

void JamLayerHeader::write(os::DataWriter& out) const {
    out.writeU16(mapCode);
    writeU8(out, byte0);
    writeU8(out, byte1);
    out.writeU32(stamp);
    out.writeU32(static_cast<std::uint32_t>(bounds.x0));
    out.writeU32(static_cast<std::uint32_t>(bounds.y0));
    out.writeU32(static_cast<std::uint32_t>(bounds.x1));
    out.writeU32(static_cast<std::uint32_t>(bounds.y1));
    writeU8(out, flag);
}

void JamLayerHeader::read(JamFileReader& in) {
    // Checked for the whole header at once, so a short file throws before any field has changed.
    in.need(1, kDiskSize);
    mapCode = in.u16();
    byte0 = in.u8();
    byte1 = in.u8();
    stamp = in.u32();
    bounds.x0 = static_cast<std::int32_t>(in.u32());
    bounds.y0 = static_cast<std::int32_t>(in.u32());
    bounds.x1 = static_cast<std::int32_t>(in.u32());
    bounds.y1 = static_cast<std::int32_t>(in.u32());
    flag = in.u8();
}

bool JamLayerHeader::operator==(const JamLayerHeader& o) const {
    return mapCode == o.mapCode && byte0 == o.byte0 && byte1 == o.byte1 && stamp == o.stamp &&
           bounds.x0 == o.bounds.x0 && bounds.y0 == o.bounds.y0 && bounds.x1 == o.bounds.x1 &&
           bounds.y1 == o.bounds.y1 && flag == o.flag;
}

JamLayer::JamLayer() = default;

JamLayer::JamLayer(const JamLayer& other)
    : header_(other.header_),
      mapKey_(other.mapKey_),
      thresholds_(other.thresholds_),
      levelCount_(other.levelCount_),
      idWidth_(other.idWidth_) {
    // The source is not changed by a walk; the map's iterator just wants a
    // mutable map.
    auto& source = const_cast<os::HashMap<std::uint32_t, std::uint8_t>&>(other.levels_);
    os::HashMap<std::uint32_t, std::uint8_t>::Iterator it(source);
    while (const std::uint8_t* v = it.next()) levels_.insert(it.key(), *v);
}

JamLayer::~JamLayer() = default;

void JamLayer::forEachLevel(const LevelVisitor& visit) {
    os::HashMap<std::uint32_t, std::uint8_t>::Iterator it(levels_);
    while (const std::uint8_t* v = it.next()) visit(it.key(), *v, levelClass(*v));
}

void JamLayer::clearLevels() { levels_.clear(false); }

bool JamLayer::level(std::uint32_t element, std::uint8_t& out) const {
    const std::uint8_t* v = levels_.find(element);
    out = v != nullptr ? *v : kJamLevelAbsent;
    // A stored 255 counts as absent, just like a missing entry.
    return v != nullptr && *v != kJamLevelAbsent;
}

void JamLayer::setLevel(std::uint32_t element, std::uint8_t value) {
    // The listener runs before the insert, so during the call the layer still holds the old level.
    // It is also called when the value stays the same.
    if (listener_ != nullptr) listener_->onLevelChanged(mapKey_, element, levelClass(value));
    levels_.insert(element, value);
}

void JamLayer::removeLevel(std::uint32_t element) { levels_.erase(element); }

void JamLayer::writeBody(os::DataWriter& out) {
    header_.write(out);
    out.writeU32(mapKey_);
    writeU8(out, thresholds_[0]);
    writeU8(out, thresholds_[1]);
    writeU8(out, thresholds_[2]);
    writeU8(out, levelCount_);
    writeU8(out, idWidth_);
    out.writeU32(levels_.count());
    os::HashMap<std::uint32_t, std::uint8_t>::Iterator it(levels_);
    while (const std::uint8_t* v = it.next()) {
        out.writeU32(it.key());
        writeU8(out, *v);
    }
}

// Entries are added to those already held, so the layer should be empty beforehand. After an
// exception it may be partly filled. The listener is not called.
void JamLayer::readBody(JamFileReader& in) {
    header_.read(in);
    mapKey_ = in.u32();
    thresholds_[0] = in.u8();
    thresholds_[1] = in.u8();
    thresholds_[2] = in.u8();
    levelCount_ = in.u8();
    idWidth_ = in.u8();
    const std::uint32_t entries = in.u32();
    // An entry is a 4-byte id and a 1-byte level. Checking here stops an oversized count before
    // the first insert.
    in.need(entries, 5);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t element = in.u32();
        const std::uint8_t value = in.u8();
        if (levels_.insert(element, value) == nullptr) throw os::IOException(u"IO Exception", -1);
    }
}

std::int32_t JamLayer::levelClass(std::uint32_t value) const {
    // Zero has to be tested first, because it is below or equal to any threshold and would
    // otherwise be class 0. The comparisons expect rising thresholds: with 10, 20 and 30, level 20
    // is class 1 and 31 is free.
    if (value == 0) return kJamClassClosed;
    if (value <= thresholds_[0]) return 0;
    if (value <= thresholds_[1]) return 1;
    if (value <= thresholds_[2]) return 2;
    return kJamClassFree;
}

}  // namespace services::traffic
