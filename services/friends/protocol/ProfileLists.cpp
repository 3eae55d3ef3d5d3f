/*
 * Converts profile fields between packet bytes and ProfileChange entries, in two list forms. Both
 * start with a four-byte count, and each entry starts with a one-byte field number; a change list
 * adds a mark that tells whether the field was cleared. The count and the fixed-size parts are
 * read only after a check of the bytes left, which throws PacketParsingException when there are
 * too few. The writers make two passes, one to count and one to write, and both must skip the same
 * entries or the count would not match the body.
 */
#include "services/friends/protocol/ProfileLists.h"

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"

namespace services {

namespace {

// The shortest entry of either list is two bytes (a number and a yes/no
// byte, or a number and a cleared mark).
constexpr std::uint64_t kShortestEntry = 2;

// A position that is negative or past the end gives 0, so the unsigned subtraction cannot wrap:
// size 10 at 4 leaves 6, at 12 leaves 0.
std::uint64_t bytesLeft(os::DataReader& reader) {
    os::InputStream& stream = reader.stream();
    const std::int64_t at = stream.tell();
    const std::uint64_t size = stream.size();
    return at < 0 || static_cast<std::uint64_t>(at) >= size ? 0 : size - static_cast<std::uint64_t>(at);
}

// Streams that are not packet bodies answer a short read with zeros.
void need(os::DataReader& reader, std::uint64_t bytes) {
    if (bytesLeft(reader) < bytes) throw PacketParsingException();
}

std::uint8_t readByte(os::DataReader& reader) {
    need(reader, 1);
    return reader.readU8();
}

// A count the rest of the body cannot hold fails before anything is
// reserved for it.  A negative count holds no entries.
std::uint32_t readCount(os::DataReader& reader) {
    need(reader, 4);
    const auto count = static_cast<std::int32_t>(reader.readU32());
    if (count <= 0) return 0;
    // This is a lower bound only: a count of 3 passes with 6 bytes left and throws with 5. Longer
    // entries are still checked as they are read. The product is taken in 64 bits so that a large
    // count cannot overflow it.
    if (static_cast<std::uint64_t>(count) * kShortestEntry > bytesLeft(reader))
        throw PacketParsingException();
    return static_cast<std::uint32_t>(count);
}

void writeU8(os::DataWriter& writer, std::uint8_t value) { writer.writeBytes(&value, 1); }

bool written(std::int32_t index) {
    return index >= 0 && static_cast<std::uint32_t>(index) < kProfileFieldCount;
}

}  // namespace

// The body carries no type for a value; the field number alone picks the form, and a number
// without a special form is read as text. The branches must match writeProfileValue, or the
// entries after a mismatch would be read from the wrong place. A yes/no byte other than 1 counts
// as no, so 2 gives 0.
ProfileValue readProfileValue(os::DataReader& reader, std::uint32_t field) {
    ProfileValue value;
    if (field == kYesNoField) {
        value.byteValue = readByte(reader) == 1 ? 1 : 0;
    } else if (field == kNumberField || field == kTimeField) {
        need(reader, 4);
        value.intValue = static_cast<std::int32_t>(reader.readU32());
    } else {
        value.text = TalkString::read16(reader);
    }
    return value;
}

void writeProfileValue(os::DataWriter& writer, std::uint32_t field, const ProfileValue& value) {
    if (field == kYesNoField)
        writeU8(writer, value.byteValue == 1 ? 1 : 0);
    else if (field == kNumberField || field == kTimeField)
        writer.writeU32(static_cast<std::uint32_t>(value.intValue));
    else
        TalkString::write16(writer, value.text);
}

// Entries are kept in body order, with duplicates and with field numbers that the writers would
// leave out.
std::vector<ProfileChange> readProfileList(os::DataReader& reader) {
    const std::uint32_t count = readCount(reader);
    std::vector<ProfileChange> entries;
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ProfileChange entry;
        const std::uint8_t field = readByte(reader);
        entry.index = field;
        entry.value = readProfileValue(reader, field);
        entry.present = 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void readProfileList(os::DataReader& reader, UserProfile& profile) {
    // The whole list is parsed before the profile is touched, so a body that throws leaves the
    // profile as it was.
    profile.applyChanges(false, readProfileList(reader));
}

std::vector<ProfileChange> readProfileChanges(os::DataReader& reader) {
    const std::uint32_t count = readCount(reader);
    std::vector<ProfileChange> changes;
    changes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ProfileChange change;
        const std::uint8_t field = readByte(reader);
        change.index = field;
        // Here 1 means cleared, the reverse of present, and no value follows: the bytes 03 01 are
        // a complete entry that clears field 3.
        const bool cleared = readByte(reader) == 1;
        if (cleared) {
            change.present = 0;
        } else {
            change.value = readProfileValue(reader, field);
            change.present = 1;
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// This form has no cleared mark, so entries with present 0 are left out along with those whose
// index is out of range. Field 0 present, field 3 cleared and index -1 give a count of 1.
void writeProfileList(os::DataWriter& writer, const std::vector<ProfileChange>& entries) {
    std::uint32_t count = 0;
    for (const ProfileChange& entry : entries)
        if (written(entry.index) && entry.present != 0) ++count;
    writer.writeU32(count);
    for (const ProfileChange& entry : entries) {
        if (!written(entry.index) || entry.present == 0) continue;
        const auto field = static_cast<std::uint32_t>(entry.index);
        writeU8(writer, static_cast<std::uint8_t>(field));
        writeProfileValue(writer, field, entry.value);
    }
}

// Walks the fields by number, so they go out in rising order and none appears twice.
void writeProfileList(os::DataWriter& writer, const UserProfile& profile) {
    std::uint32_t count = 0;
    for (std::uint32_t field = 0; field < kProfileFieldCount; ++field)
        if (profile.hasField(field) != 0) ++count;
    writer.writeU32(count);
    for (std::uint32_t field = 0; field < kProfileFieldCount; ++field) {
        if (profile.hasField(field) == 0) continue;
        writeU8(writer, static_cast<std::uint8_t>(field));
        writeProfileValue(writer, field, profile.field(field));
    }
}

// Cleared changes are counted and written too, as a number and a mark of 1; only an index out of
// range drops an entry.
void writeProfileChanges(os::DataWriter& writer, const std::vector<ProfileChange>& changes) {
    std::uint32_t count = 0;
    for (const ProfileChange& change : changes)
        if (written(change.index)) ++count;
    writer.writeU32(count);
    for (const ProfileChange& change : changes) {
        if (!written(change.index)) continue;
        const auto field = static_cast<std::uint32_t>(change.index);
        writeU8(writer, static_cast<std::uint8_t>(field));
        if (change.present == 0) {
            writeU8(writer, 1);
        } else {
            writeU8(writer, 0);
            writeProfileValue(writer, field, change.value);
        }
    }
}

}  // namespace services
