/*
 * Converts a waypoint between memory, its file records and its cloud message, and holds the rules
 * for its packed type, its identity and its two special names. A record is a fixed head whose
 * later bytes are laid out alike in both forms, so both readers finish in readTail. Readers leave
 * the position doubled, and the caller halves it. Stored names use the untranslated special words,
 * which displayName translates and applySpecialType looks for, so a name from a user goes through
 * normalizeSpecialName first.
 */
#include "tracks/waypoints/Waypoint.h"

#include <cstring>

#include "base/streams/DataWriter.h"
#include "base/text/Translate.h"
#include "proto/cloud/Waypoints.pb.h"

namespace tracks {

namespace {

// Puts the value together low byte first, so the result depends neither on the machine's byte
// order nor on the alignment of p. Each byte is widened before its shift, so the top one cannot
// run into a sign bit.
std::uint32_t readU32At(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float readFloatAt(const std::uint8_t* p) {
    const std::uint32_t bits = readU32At(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The low half comes first. The bits are copied rather than cast through a pointer, which the
// aliasing rules forbid.
double readDoubleAt(const std::uint8_t* p) {
    const std::uint64_t bits = std::uint64_t(readU32At(p)) | std::uint64_t(readU32At(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The bytes after the time, the same in both record forms: altitude,
// proximity, the type and label bytes, the extra byte, depth, temperature.
void readTail(Waypoint& w, const std::uint8_t* p) {
    // The tail is 19 bytes long: from offset 52 it ends at 71, from offset 20 at 39, the two
    // record sizes. The three single bytes put depth and temperature at unaligned offsets, which
    // the bytewise reads allow.
    w.altitude = readFloatAt(p);
    w.proximity = readFloatAt(p + 4);
    w.typeLow = p[8];
    w.labelModeAndTypeHigh = p[9];
    w.extraByte = p[10];
    w.depth = readFloatAt(p + 11);
    w.temperature = readFloatAt(p + 15);
}

bool isNamed(const os::String& name, const char16_t* word) {
    return name.compareRangeNoCase(os::String(word)) == 0;
}

}  // namespace

void Waypoint::setPlaceholder(bool on) { flags = on ? flags | kPlaceholder : flags & ~kPlaceholder; }

// Splits the type around the label mode, which keeps the two lowest bits of the shared byte. Type
// 300 (0x12C) gives typeLow 44 and 1 in the upper six bits, and type() adds 44 + 256 * 1 again.
// Bits above the 14th are lost.
void Waypoint::setType(std::int32_t type) {
    typeLow = static_cast<std::uint8_t>(type & 0xFF);
    labelModeAndTypeHigh =
        static_cast<std::uint8_t>((labelModeAndTypeHigh & 3) | (((type >> 8) & 0x3F) << 2));
}

// Only two bits are kept, so 4 would become 0; the type's upper bits in the same byte stay.
void Waypoint::setLabelMode(std::int32_t mode) {
    labelModeAndTypeHigh = static_cast<std::uint8_t>((labelModeAndTypeHigh & ~3) | (mode & 3));
}

// Flags take no part, so a removed waypoint still equals a live one with the same position, type
// and name.
bool Waypoint::equals(const Waypoint& other) const {
    return position.x == other.position.x && position.y == other.position.y && type() == other.type() &&
           os::String::compare(name, other.name) == 0;
}

// The list links, fileIndex and listDistance are left alone: the target keeps its place in the
// store's lists while its contents change.
void Waypoint::assign(const Waypoint& other) {
    if (&other == this) {
        return;
    }
    flags = other.flags;
    position = other.position;
    time = other.time;
    altitude = other.altitude;
    proximity = other.proximity;
    typeLow = other.typeLow;
    labelModeAndTypeHigh = other.labelModeAndTypeHigh;
    extraByte = other.extraByte;
    depth = other.depth;
    temperature = other.temperature;
    name = other.name;
    description = other.description;
    notes = other.notes;
    extraText = other.extraText;
}

// Looks at the same four things as equals, so 0 means equal in that sense too. Sorting and binary
// search in the store need both to agree.
int Waypoint::compare(const Waypoint& a, const Waypoint& b) {
    // Differences in 64 bits: the coordinates span the whole 32-bit range.
    const std::int64_t dx = std::int64_t(a.position.x) - b.position.x;
    if (dx != 0) {
        return dx < 0 ? -1 : 1;
    }
    const std::int64_t dy = std::int64_t(a.position.y) - b.position.y;
    if (dy != 0) {
        return dy < 0 ? -1 : 1;
    }
    // Both types lie between 0 and 16383, so this difference cannot overflow.
    const std::int32_t dt = a.type() - b.type();
    if (dt != 0) {
        return dt < 0 ? -1 : 1;
    }
    return os::String::compare(a.name, b.name);
}

os::String Waypoint::displayName() const {
    if (isNamed(name, u"Home")) {
        return os::tr(u"Home");
    }
    if (isNamed(name, u"Work")) {
        return os::tr(u"Work");
    }
    return name;
}

// Accepts the translated word as well, because that is what the user sees and may type. Names that
// match neither word are left as they are.
void Waypoint::normalizeSpecialName() {
    if (name.compareRangeNoCase(os::tr(u"Home")) == 0 || isNamed(name, u"Home")) {
        name = os::String(u"Home");
    } else if (name.compareRangeNoCase(os::tr(u"Work")) == 0 || isNamed(name, u"Work")) {
        name = os::String(u"Work");
    }
}

// Knows just the untranslated words, so normalizeSpecialName has to run before it. Other names
// keep the type they have.
void Waypoint::applySpecialType() {
    if (isNamed(name, u"Home")) {
        setType(kHomeType);
    } else if (isNamed(name, u"Work")) {
        setType(kWorkType);
    }
}

// Needs kRecordSize readable bytes and checks no length itself. Flags and position fill the first
// 12 bytes, ten four-byte time slots run from 12 to 51, and the tail starts at 52.
void Waypoint::readRecord(const std::uint8_t* p) {
    flags = readU32At(p);
    position.x = static_cast<std::int32_t>(readU32At(p + 4));
    position.y = static_cast<std::int32_t>(readU32At(p + 8));
    // The fields are taken as signed, so a stored 0xFFFFFFFF turns into -1 and fails the range
    // test below.
    const auto field = [p](int offset) { return static_cast<std::int32_t>(readU32At(p + offset)); };
    // The stored weekday, day of the year and flag bytes are not trusted:
    // the date is rebuilt from its calendar fields.
    const std::int32_t second = field(12), minute = field(16), hour = field(20), day = field(24),
                       month = field(28), year = field(32), millisecond = field(44);
    // Fields outside the calendar (a damaged record) give no date rather
    // than a value that the date arithmetic cannot take.
    const bool inCalendar = second >= 0 && second <= 59 && minute >= 0 && minute <= 59 && hour >= 0 &&
                            hour <= 23 && day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1 &&
                            year <= 9999 && millisecond >= 0 && millisecond <= 999;
    if (!inCalendar) {
        time.clear();
    } else {
        time = os::DateTime::fromFields(year, month, day, hour, minute, second, millisecond, true);
    }
    readTail(*this, p + 52);
}

// Differs from the current form in the time alone: one 8-byte number at offset 12 in place of ten
// slots, which moves the tail up to 20.
void Waypoint::readOldRecord(const std::uint8_t* p) {
    flags = readU32At(p);
    position.x = static_cast<std::int32_t>(readU32At(p + 4));
    position.y = static_cast<std::int32_t>(readU32At(p + 8));
    const double ole = readDoubleAt(p + 12);
    // Zero stands for no time here and becomes a cleared time, not the first day of the OLE
    // calendar.
    if (ole == 0) {
        time.clear();
    } else {
        time = os::DateTime::fromOleDate(ole);
        time.utc = true;
    }
    readTail(*this, p + 20);
}

// The order must stay that of readRecord: 4 bytes of flags, 8 of position, 36 for nine time
// numbers, 4 flag bytes and 19 of tail make the 71 of kRecordSize. The texts are not part of it;
// the store writes them next.
void Waypoint::writeRecord(os::DataWriter& writer) const {
    writer.writeU32(flags);
    // Doubling is a plain shift: -180 degrees (-2^30) becomes -2^31.
    writer.writeU32(static_cast<std::uint32_t>(position.x) << 1);
    // Coordinates from -2^30 to 2^30 - 1 come back unchanged when a load halves them; beyond that
    // the shift loses the top bit.
    writer.writeU32(static_cast<std::uint32_t>(position.y) << 1);
    writer.writeU32(static_cast<std::uint32_t>(time.second));
    writer.writeU32(static_cast<std::uint32_t>(time.minute));
    writer.writeU32(static_cast<std::uint32_t>(time.hour));
    writer.writeU32(static_cast<std::uint32_t>(time.day));
    writer.writeU32(static_cast<std::uint32_t>(time.month));
    writer.writeU32(static_cast<std::uint32_t>(time.year));
    writer.writeU32(static_cast<std::uint32_t>(time.dayOfWeek));
    writer.writeU32(static_cast<std::uint32_t>(time.dayOfYear));
    writer.writeU32(static_cast<std::uint32_t>(time.millisecond));
    const std::uint8_t timeFlags[4] = {std::uint8_t(time.daylight ? 1 : 0), std::uint8_t(time.utc ? 1 : 0), 0,
                                       0};
    writer.writeBytes(timeFlags, 4);
    writer.writeU32(floatBits(altitude));
    writer.writeU32(floatBits(proximity));
    const std::uint8_t bytes[3] = {typeLow, labelModeAndTypeHigh, extraByte};
    writer.writeBytes(bytes, 3);
    writer.writeU32(floatBits(depth));
    writer.writeU32(floatBits(temperature));
}

void Waypoint::releaseTexts() {
    name = os::String();
    description = os::String();
    notes = os::String();
    extraText = os::String();
}

// Clears the message first, so a reused one keeps nothing old. Altitude, depth and temperature are
// sent only when the flags say they exist, and their presence is how fromProto sets those flags
// again. The removed and proximity flags are not sent.
void Waypoint::toProto(proto::cloud::Waypoint& message) const {
    message.Clear();
    message.set_name(name);
    message.set_description(description);
    message.set_extra_text_1(notes);
    message.set_extra_text_2(extraText);
    proto::cloud::WaypointInfo& info = *message.mutable_info();
    info.set_waypoint_type(static_cast<std::uint32_t>(type()));
    info.set_proximity(proximity);
    info.set_label_mode(static_cast<std::uint32_t>(labelMode()));
    info.set_color(extraByte);
    if (hasAltitude()) {
        info.set_elevation(altitude);
    }
    if ((flags & kHasDepth) != 0) {
        info.set_depth(depth);
    }
    if ((flags & kHasTemperature) != 0) {
        info.set_temperature(temperature);
    }
    info.mutable_position()->set_x(position.x);
    info.mutable_position()->set_y(position.y);
    if (time.isValid()) {
        info.mutable_created()->set_seconds(time.toUnixTime());
    }
}

// Fields the message lacks mostly keep the value the waypoint already had, so the store passes a
// freshly made one. Altitude differs: without an elevation kNoAltitude is set. A missing depth or
// temperature leaves its flag as it was.
void Waypoint::fromProto(const proto::cloud::Waypoint& message) {
    name = message.name();
    if (message.has_description()) {
        description = message.description();
    }
    if (message.has_extra_text_1()) {
        notes = message.extra_text_1();
    }
    if (message.has_extra_text_2()) {
        extraText = message.extra_text_2();
    }
    const proto::cloud::WaypointInfo& info = message.info();
    // The record holds 14 bits of type; higher bits are dropped.
    setType(static_cast<std::int32_t>(info.waypoint_type() & 0x3FFF));
    if (info.has_color()) {
        extraByte = static_cast<std::uint8_t>(info.color());
    }
    if (info.has_label_mode()) {
        setLabelMode(static_cast<std::int32_t>(info.label_mode()));
    }
    if (info.has_proximity()) {
        proximity = info.proximity();
    }
    if (info.has_elevation()) {
        altitude = info.elevation();
        flags &= ~kNoAltitude;
    } else {
        flags |= kNoAltitude;
    }
    if (info.has_depth()) {
        depth = info.depth();
        flags |= kHasDepth;
    }
    if (info.has_temperature()) {
        temperature = info.temperature();
        flags |= kHasTemperature;
    }
    position.x = info.position().x();
    position.y = info.position().y();
    if (info.has_created()) {
        time = os::DateTime::fromUnixTime(info.created().seconds());
    }
}

}  // namespace tracks
