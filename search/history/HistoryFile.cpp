/*
 * Turns the history and favourites lists into the bytes of a version 8 payload, and turns payloads
 * of versions 1 to 8 back into items. After the version number come two lists, each a count
 * followed by its entries: fixed records with trailing texts in versions 1 and 2, and a common
 * header, a class code and a body per class from version 3 on. The reading functions share one
 * PayloadReader and its place in the stream, so each has to consume exactly its own bytes. A false
 * or null result travels up to the list reader, which stops there and keeps what it has already
 * appended. Writing knows a single layout, which must stay in step with the version 8 branches of
 * the reading side.
 */
#include "search/history/HistoryFile.h"

#include <cstring>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"

namespace search {
namespace {

// Size of a record's fixed part, its texts not counted. Version 1 has 4 bytes for type, kind and
// scale, 16 for x, y, use count and name length, 4 reserved and 8 for the time, together 32.
// Version 2 adds a description length and a second reserved word, which gives 40.
constexpr std::uint32_t kRecordSizeVersion1 = 32;
constexpr std::uint32_t kRecordSizeVersion2 = 40;
// A scale of -1 or 65535 is narrowed to the byte 255 on writing, and 255 comes back as 65535, so
// an entry without a scale stays so through repeated saves.
constexpr std::uint8_t kNoScale = 255;
constexpr std::int32_t kScaleReadForNone = 65535;
constexpr std::int32_t kClassOldAddress = 2;

// Reads with the remaining data checked before each value: a count from
// the file is never trusted further than the bytes it would need.
class PayloadReader {
public:
    explicit PayloadReader(os::InputStream& stream) : stream_(stream), reader_(stream) {
        reader_.setStringMode(os::DataReader::kUtf16LittleEndian);
        const std::int64_t at = stream.tell();
        // The payload need not begin at position 0 of the stream, so padToFour measures from the
        // place where this reader was built.
        start_ = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    }

    std::uint64_t left() {
        const std::uint64_t size = stream_.size();
        const std::uint64_t at = position();
        // A position at or past the end gives 0 instead of a wrapped, huge number that would let
        // the size checks pass.
        return at < size ? size - at : 0;
    }
    std::uint64_t position() {
        const std::int64_t at = stream_.tell();
        return at > 0 ? static_cast<std::uint64_t>(at) : 0;
    }

    bool u8(std::uint8_t& value) {
        if (left() < 1) return false;
        value = reader_.readU8();
        return true;
    }
    bool u16(std::uint16_t& value) {
        if (left() < 2) return false;
        value = reader_.readU16();
        return true;
    }
    bool u32(std::uint32_t& value) {
        if (left() < 4) return false;
        value = reader_.readU32();
        return true;
    }
    bool s32(std::int32_t& value) {
        std::uint32_t raw = 0;
        if (!u32(raw)) return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    bool f64(double& value) {
        if (left() < 8) return false;
        const std::uint64_t raw = reader_.readU64();
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }
    bool skip(std::uint64_t count) {
        if (left() < count) return false;
        stream_.seek(static_cast<std::int64_t>(count), os::kSeekCurrent);
        return true;
    }

    // count UTF-16 units; false when the data do not hold them all.
    bool characters(os::String& out, std::uint32_t count) {
        out.release();
        // Halving the bytes left, rather than doubling count, avoids a 32-bit overflow for huge
        // counts. With 7 bytes left a count of 3 passes and 4 fails.
        if (left() / 2 < count) return false;
        reader_.readCharacters(out, count);
        return out.length() == count;
    }
    bool counted(os::String& out) {
        std::uint32_t count = 0;
        return u32(count) && characters(out, count);
    }
    bool composed(map::ComposedText& out) {
        // Malformed composed text counts as an unreadable entry; exceptions of other kinds go on
        // to the caller.
        try {
            out.read(reader_);
            return true;
        } catch (const map::MapFormatException&) {
            return false;
        }
    }
    // Old records pad each text to a multiple of 4 bytes from the start of
    // the payload.
    bool padToFour() {
        const std::uint64_t offset = position() - start_;
        // At offset 50 the remainder is 2 and 2 bytes are skipped. At offset 52 the inner result
        // is 4, which the outer remainder turns into 0.
        return skip((4 - offset % 4) % 4);
    }

private:
    os::InputStream& stream_;
    os::DataReader reader_;
    std::uint64_t start_ = 0;
};

std::int32_t scaleFromByte(std::uint8_t stored) { return stored == kNoScale ? kScaleReadForNone : stored; }

os::DateTime timeFromUnix(std::uint32_t seconds) {
    return seconds == 0 ? os::DateTime() : os::DateTime::fromUnixTime(seconds);
}

struct EntryHeader {
    std::uint16_t type = 0;
    std::uint8_t kind = 0;
    std::uint8_t scale = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t useCount = 0;
    os::DateTime time;
};

bool readEntryHeader(PayloadReader& in, std::uint32_t version, EntryHeader& header) {
    if (!in.u16(header.type) || !in.u8(header.kind) || !in.u8(header.scale) || !in.s32(header.x) ||
        !in.s32(header.y) || !in.u32(header.useCount))
        return false;
    // The time takes 4 bytes of Unix seconds from version 7 on and 8 bytes of OLE date before, so
    // the wrong branch would shift the class code and the body that follow.
    if (version >= 7) {
        std::uint32_t seconds = 0;
        if (!in.u32(seconds)) return false;
        header.time = timeFromUnix(seconds);
    } else {
        double days = 0;
        if (!in.f64(days)) return false;
        header.time = os::DateTime::fromOleDate(days);
    }
    return true;
}

void applyHeader(const EntryHeader& header, HistoryItem& item) {
    item.type = header.type;
    item.kind = header.kind;
    item.scale = scaleFromByte(header.scale);
    item.x = header.x;
    item.y = header.y;
    item.useCount = header.useCount;
    item.time = header.time;
}

bool readPoints(PayloadReader& in, HistoryItem& item) {
    std::uint32_t count = 0;
    if (!in.u32(count)) return false;
    if (count == 0) return true;
    // Checked before the reserve, so that a damaged count cannot ask for memory the data would
    // never fill: 20 bytes left allow 2 points, and a count of 3 fails here.
    if (in.left() / 8 < count) return false;
    auto points = std::make_shared<std::vector<os::Point>>();
    points->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        os::Point point;
        if (!in.s32(point.x) || !in.s32(point.y)) return false;
        points->push_back(point);
    }
    item.points = std::move(points);
    return true;
}

std::unique_ptr<HistoryItem> readSingleBody(PayloadReader& in, std::uint32_t version) {
    auto item = std::make_unique<HistoryItem>();
    if (version >= 8) {
        if (!in.composed(item->name) || !in.composed(item->description)) return nullptr;
    } else {
        os::String name, description;
        if (!in.counted(name) || !in.counted(description)) return nullptr;
        item->name = composedOf(name);
        item->description = composedOf(description);
    }
    if (version >= 5 && !readPoints(in, *item)) return nullptr;
    return item;
}

std::unique_ptr<HistoryItem> readObjectBody(PayloadReader& in, std::uint32_t version) {
    auto item = std::make_unique<HistoryObjectItem>();
    if (!in.counted(item->a) || !in.counted(item->b) || !in.counted(item->c)) return nullptr;
    // Texts that a version does not store must not be asked for, as the read would eat into the
    // next entry; they stay empty.
    if (version >= 4 && (!in.counted(item->d) || !in.counted(item->e))) return nullptr;
    if (version >= 6 && !in.counted(item->f)) return nullptr;
    return item;
}

// The address entries of the oldest files: three texts, the last of them
// the name.
std::unique_ptr<HistoryItem> readOldAddressBody(PayloadReader& in) {
    os::String t1, t2, t3;
    if (!in.counted(t1) || !in.counted(t2) || !in.counted(t3)) return nullptr;
    auto item = std::make_unique<HistoryItem>();
    item->name = composedOf(t3);
    // Joined in reverse of the stored order: Oldtown, Main St and 12 give the name 12 and the
    // description 12, Main St, Oldtown.
    for (const os::String* part : {&t3, &t2, &t1})
        item->description.appendWithSeparator(*part, map::ComposedText::kCommaSeparator);
    return item;
}

std::unique_ptr<HistoryItem> readStreetBody(PayloadReader& in) {
    auto item = std::make_unique<HistoryStreetItem>();
    if (!in.counted(item->s1) || !in.counted(item->s2)) return nullptr;
    return item;
}

std::unique_ptr<HistoryItem> readEntry(PayloadReader& in, std::uint32_t version) {
    EntryHeader header;
    std::uint32_t itemClass = 0;
    if (!readEntryHeader(in, version, header) || !in.u32(itemClass)) return nullptr;
    std::unique_ptr<HistoryItem> item;
    switch (itemClass) {
    case HistoryItem::kClassSingle:
        item = readSingleBody(in, version);
        break;
    case HistoryItem::kClassObject:
        item = readObjectBody(in, version);
        break;
    case kClassOldAddress:
        if (version < kHistoryFileVersion) item = readOldAddressBody(in);
        break;
    case HistoryItem::kClassStreet:
        item = readStreetBody(in);
        break;
    default:
        break;
    }
    // Entries carry no length of their own, so after an unknown class or a broken body the start
    // of the next entry cannot be found.
    if (!item) return nullptr;
    applyHeader(header, *item);
    // Compares the item's kind, so it has to follow applyHeader. An entry already saved with the
    // untyped kind does not match and keeps it.
    if (itemClass == HistoryItem::kClassSingle && item->kind == kHistoryKindPoint && item->type == 0)
        item->kind = kHistoryKindUntypedPoint;
    // Object and street bodies hold only their parts; name and description are made from them
    // here.
    if (auto* object = dynamic_cast<HistoryObjectItem*>(item.get())) object->rebuildTexts();
    if (auto* street = dynamic_cast<HistoryStreetItem*>(item.get())) street->rebuildTexts();
    return item;
}

// A record of versions 1 and 2: a single item without points.
std::unique_ptr<HistoryItem> readOldRecord(PayloadReader& in, std::uint32_t version) {
    EntryHeader header;
    std::uint32_t nameLength = 0, descriptionLength = 0, reserved = 0;
    double days = 0;
    if (!in.u16(header.type) || !in.u8(header.kind) || !in.u8(header.scale) || !in.s32(header.x) ||
        !in.s32(header.y) || !in.u32(header.useCount) || !in.u32(nameLength))
        return nullptr;
    // The text lengths stand before the time and the texts after the whole fixed part, so the
    // lengths are held until then.
    if (version == 2 && !in.u32(descriptionLength)) return nullptr;
    const int reservedWords = version == 2 ? 2 : 1;
    for (int i = 0; i < reservedWords; ++i) {
        if (!in.u32(reserved)) return nullptr;
    }
    if (!in.f64(days)) return nullptr;
    header.time = os::DateTime::fromOleDate(days);

    auto item = std::make_unique<HistoryItem>();
    os::String text;
    if (!in.characters(text, nameLength) || !in.padToFour()) return nullptr;
    item->name = composedOf(text);
    if (version == 2) {
        if (!in.characters(text, descriptionLength) || !in.padToFour()) return nullptr;
        item->description = composedOf(text);
    }
    applyHeader(header, *item);
    return item;
}

// True when the list was read whole.
bool readList(PayloadReader& in, std::uint32_t version, HistoryList* into) {
    std::uint32_t count = 0;
    if (!in.u32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<HistoryItem> item =
            version <= 2 ? readOldRecord(in, version) : readEntry(in, version);
        if (!item) return false;
        // Without a target list the entry is still parsed, which is what moves the stream on to
        // the second list.
        if (into) into->push_back(std::move(item));
    }
    return true;
}

void writeEntry(os::DataWriter& writer, const HistoryItem& item, std::uint32_t useCount) {
    writer.writeU16(static_cast<std::uint16_t>(item.type));
    const std::uint8_t kindAndScale[2] = {static_cast<std::uint8_t>(item.kind),
                                          static_cast<std::uint8_t>(item.scale)};
    writer.writeBytes(kindAndScale, 2);
    writer.writeU32(static_cast<std::uint32_t>(item.x));
    writer.writeU32(static_cast<std::uint32_t>(item.y));
    writer.writeU32(useCount);
    writer.writeU32(item.time.isValid() ? item.time.toUnixTime() : 0);
    // The class code that readEntry expects next is not written here, so writeBody has to begin
    // with it.
    item.writeBody(writer);
}

}  // namespace

HistoryRead readHistoryPayload(os::InputStream& payload, HistoryList* history, HistoryList* favourites) {
    PayloadReader in(payload);
    std::uint32_t version = 0;
    if (!in.u32(version) || version == 0 || version > kHistoryFileVersion) return HistoryRead::kUnreadable;
    if (version <= 2) {
        std::uint32_t recordSize = 0;
        const std::uint32_t expected = version == 1 ? kRecordSizeVersion1 : kRecordSizeVersion2;
        if (!in.u32(recordSize) || recordSize != expected) return HistoryRead::kUnreadable;
    }
    if (!readList(in, version, history)) return HistoryRead::kCut;
    if (favourites && !readList(in, version, favourites)) return HistoryRead::kCut;
    return HistoryRead::kComplete;
}

void writeHistoryPayload(os::OutputStream& out, const HistoryList& history, const HistoryList& favourites) {
    os::DataWriter writer(out);
    writer.setMode(os::DataWriter::kUtf16LittleEndian);
    writer.writeU32(kHistoryFileVersion);
    writer.writeU32(static_cast<std::uint32_t>(history.size()));
    // Items are dereferenced without a test, so neither list may hold a null pointer. An empty
    // list still writes its count of 0.
    for (const auto& item : history) writeEntry(writer, *item, 0);
    writer.writeU32(static_cast<std::uint32_t>(favourites.size()));
    for (const auto& item : favourites) writeEntry(writer, *item, item->useCount);
}

}  // namespace search
