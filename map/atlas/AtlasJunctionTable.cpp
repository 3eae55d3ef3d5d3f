/*
 * Loads the junction tables of an atlas index into one block of memory and answers look-ups from
 * it. The constructor reads the directory first, derives the place and the field widths of each
 * table from it, and ends with check(), which throws if a record points outside its table. The
 * look-ups then read through field() without further bounds checks of their own, so they depend on
 * check() having passed. Nothing changes after construction. junctionOf leads from an element to
 * its junction, memberIn from a junction and a map back to an element.
 */
#include "map/atlas/AtlasJunctionTable.h"

#include <memory>

#include "app/modules/RoutingGraph.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"

namespace map {

namespace {

// The id for no member. memberIn returns it when it finds nothing and junctionOf answers it with
// -1, so the result of one can go straight into the other.
constexpr std::uint32_t kNoJunctionMember = 0xFFFFFFFFu;
// Seven 32-bit words and seven 5-bit widths.
constexpr std::uint32_t kJunctionDirectoryBytes = (7 * 32 + 7 * 5 + 7) / 8;
// A member: its element id, a bit that is always 0, its flag.
constexpr std::uint32_t kJunctionMemberBits = 34;
constexpr std::uint32_t kJunctionMemberFlagBit = 33;

[[noreturn]] void junctionTableDamaged(const char16_t* what) {
    throw MapFormatException(os::String::format(u"Damaged junction table: %ls", what));
}

void readJunctionBytes(os::StreamSource& source, std::uint64_t position, std::uint32_t length,
                       std::uint8_t* out) {
    // An empty table is valid and needs no stream.
    if (length == 0) return;
    const std::unique_ptr<os::InputStream> stream(source.openStream(position, length));
    if (!stream) junctionTableDamaged(u"beyond its file");
    std::uint32_t got = 0;
    // A read may deliver less than was asked for, so it is repeated until the length is reached. A
    // read of 0 bytes means that the data ended too early.
    while (got < length) {
        const std::uint32_t n = stream->read(out + got, length - got);
        if (n == 0) junctionTableDamaged(u"beyond its file");
        got += n;
    }
}

// Bits 0 to width - 1 of the bit stream at bit (low bits first).
std::uint64_t junctionBitsAt(const std::uint8_t* bytes, std::size_t size, std::uint64_t bit,
                             std::uint32_t width) {
    // Example: the second width of the directory starts at bit 229, which is byte 28 with a shift
    // of 5, and runs on into byte 29.
    const std::size_t first = static_cast<std::size_t>(bit >> 3);
    std::uint64_t value = 0;
    // A field of 32 bits that starts at bit 7 of a byte ends within 39 bits, so five bytes are
    // enough. Bytes beyond size are not touched and count as zero.
    for (std::size_t i = 0; i < 5 && first + i < size; ++i)
        value |= std::uint64_t{bytes[first + i]} << (8 * i);
    // The mask is made in 64 bits because a width of 32 would shift a 32-bit one out of its range.
    return (value >> (bit & 7)) & ((std::uint64_t{1} << width) - 1);
}

// A stored width of 0 stands for 32.
std::uint32_t storedJunctionWidth(std::uint64_t value) {
    // Five bits reach only 31, so 0 is free to mean 32. The widths are thus 1 to 32, and the
    // record sizes that check() divides by are never zero.
    return value == 0 ? 32 : static_cast<std::uint32_t>(value);
}

}  // namespace

AtlasJunctionTable::AtlasJunctionTable(os::StreamSource& source, std::uint32_t directoryPosition) {
    const std::uint64_t size = source.size();
    // The first test keeps the subtraction from wrapping. The directory takes 33 bytes, so in a
    // source of 100 bytes position 67 is the last one accepted.
    if (directoryPosition > size || size - directoryPosition < kJunctionDirectoryBytes)
        junctionTableDamaged(u"directory beyond its file");
    std::uint8_t directory[kJunctionDirectoryBytes] = {};
    readJunctionBytes(source, directoryPosition, kJunctionDirectoryBytes, directory);
    std::uint32_t word[7];
    for (std::uint32_t i = 0; i < 7; ++i)
        word[i] = static_cast<std::uint32_t>(junctionBitsAt(directory, kJunctionDirectoryBytes, 32u * i, 32));
    // The widths follow the seven words, which fill 7 * 32 = 224 bits; the last one ends at bit
    // 259 of the 264 that were read.
    std::uint32_t width[7];
    for (std::uint32_t i = 0; i < 7; ++i)
        width[i] = storedJunctionWidth(junctionBitsAt(directory, kJunctionDirectoryBytes, 224u + 5u * i, 5));

    // The directory names A, B, C, E, D; the tables lie in the order A to E.
    const std::uint32_t a = word[0], b = word[1], c = word[2], e = word[3], d = word[4];
    // The subtractions below rely on this order; without it a table size or the size of the buffer
    // could wrap to a huge value. Equal neighbours are allowed and mean an empty table.
    if (!(a <= b && b <= c && c <= d && d <= e && e <= directoryPosition))
        junctionTableDamaged(u"tables out of order");
    groupCount_ = word[5];
    mapCount_ = word[6];
    memberWidth_ = width[0];
    sizeWidth_ = width[1];
    itemWidth_ = width[2];
    runLengthWidth_ = width[3];
    runFirstWidth_ = width[4];
    runWidth_ = width[5];
    mapRunWidth_ = width[6];
    // Not stored in the directory but worked out from the number of junctions, so it must follow
    // groupCount_.
    groupWidth_ = os::bitLength(groupCount_);

    bytes_.resize(directoryPosition - a);
    readJunctionBytes(source, a, directoryPosition - a, bytes_.data());
    // The buffer begins at a, so positions are counted from there. With a = 100 and b = 134 the
    // members start at bit 0 and have 272 bits, room for 8 members of 34 bits.
    const auto table = [a](std::uint32_t from, std::uint32_t to) {
        return Table{std::uint64_t{from - a} * 8, std::uint64_t{to - from} * 8};
    };
    members_ = table(a, b);
    groups_ = table(b, c);
    entries_ = table(c, d);
    runs_ = table(d, e);
    maps_ = table(e, directoryPosition);
    // Comes last because it reads through the tables, widths and counts set above.
    check();
}

AtlasJunctionTable::~AtlasJunctionTable() = default;

std::uint64_t AtlasJunctionTable::readBits(std::uint64_t bit, std::uint32_t width) const {
    return junctionBitsAt(bytes_.data(), bytes_.size(), bit, width);
}

// Reads one field of one record. The record number is 64 bits wide, so the product does not
// overflow. Neither the record nor the offset is checked against the table: a record too far on
// would yield bits of the table behind it.
std::uint32_t AtlasJunctionTable::field(const Table& table, std::uint64_t record, std::uint32_t recordWidth,
                                        std::uint32_t offset, std::uint32_t width) const {
    return static_cast<std::uint32_t>(readBits(table.startBit + record * recordWidth + offset, width));
}

void AtlasJunctionTable::check() const {
    // The 64 bits are the two coordinates of the junction's point.
    const std::uint64_t groupBits = std::uint64_t{memberWidth_} + sizeWidth_ + 64;
    const std::uint64_t entryBits = 33u + groupWidth_;
    const std::uint64_t runBits = std::uint64_t{runFirstWidth_} + itemWidth_ + runLengthWidth_;
    const std::uint64_t mapBits = std::uint64_t{runWidth_} + mapRunWidth_;
    // The counts come first, since the loops below read as many records as they promise.
    if (std::uint64_t{groupCount_} * groupBits > groups_.bits)
        junctionTableDamaged(u"more junctions than stored");
    if (std::uint64_t{mapCount_} * mapBits > maps_.bits) junctionTableDamaged(u"more maps than stored");

    // Every record that a look-up can reach must lie in its table: the
    // runs and entries are checked as far as their tables go, so that no
    // map's list needs checking twice.
    const std::uint64_t memberCapacity = members_.bits / kJunctionMemberBits;
    // Rounds down, so the bits that fill up the last byte are not taken for a record. With a
    // groupWidth_ of 3 an entry has 36 bits, and a table of 10 bytes holds 2 entries with 8 bits
    // left over.
    const std::uint64_t entryCapacity = entries_.bits / entryBits;
    const std::uint64_t runCapacity = runs_.bits / runBits;
    for (std::uint32_t g = 0; g < groupCount_; ++g) {
        std::uint32_t first = 0, count = 0;
        groupRange(g, first, count);
        // Added in 64 bits, so that a large first member and count cannot wrap round and pass.
        if (std::uint64_t{first} + count > memberCapacity)
            junctionTableDamaged(u"members beyond their table");
    }
    for (std::uint32_t m = 0; m < mapCount_; ++m) {
        const std::uint64_t first = field(maps_, m, static_cast<std::uint32_t>(mapBits), 0, runWidth_);
        const std::uint64_t count =
            field(maps_, m, static_cast<std::uint32_t>(mapBits), runWidth_, mapRunWidth_);
        if (first + count > runCapacity) junctionTableDamaged(u"runs beyond their table");
    }
    for (std::uint64_t r = 0; r < runCapacity; ++r) {
        const std::uint64_t first =
            field(runs_, r, static_cast<std::uint32_t>(runBits), runFirstWidth_, itemWidth_);
        const std::uint64_t length = field(runs_, r, static_cast<std::uint32_t>(runBits),
                                           runFirstWidth_ + itemWidth_, runLengthWidth_);
        if (first + length > entryCapacity) junctionTableDamaged(u"entries beyond their table");
    }
    for (std::uint64_t i = 0; i < entryCapacity; ++i) {
        // The field can hold more than there are junctions: 3 bits reach 7 even if only 5 exist.
        // junctionOf returns this number as it stands, so it is checked here.
        if (field(entries_, i, static_cast<std::uint32_t>(entryBits), 32, groupWidth_) >= groupCount_)
            junctionTableDamaged(u"an entry of no junction");
    }
}

void AtlasJunctionTable::groupRange(std::uint32_t g, std::uint32_t& first, std::uint32_t& count) const {
    const std::uint32_t groupBits = memberWidth_ + sizeWidth_ + 64;
    first = field(groups_, g, groupBits, 0, memberWidth_);
    count = field(groups_, g, groupBits, memberWidth_, sizeWidth_);
}

std::uint32_t AtlasJunctionTable::memberId(std::uint32_t index) const {
    return field(members_, index, kJunctionMemberBits, 0, 32);
}

// The id itself tells its map, the map's line in E names its runs, and each run is searched on its
// own, because the sorting holds within a run and not across them. An id that is in none of them
// gives -1.
std::int32_t AtlasJunctionTable::junctionOf(std::uint32_t elementId) const {
    if (elementId == kNoJunctionMember) return -1;
    const std::int32_t map = app::RoutingGraph::mapOfElementId(elementId);
    if (map < 0 || static_cast<std::uint32_t>(map) >= mapCount_) return -1;
    const std::uint32_t mapBits = runWidth_ + mapRunWidth_;
    const std::uint32_t runBits = runFirstWidth_ + itemWidth_ + runLengthWidth_;
    const std::uint32_t entryBits = 33u + groupWidth_;
    const std::uint32_t firstRun = field(maps_, static_cast<std::uint32_t>(map), mapBits, 0, runWidth_);
    const std::uint32_t runCount =
        field(maps_, static_cast<std::uint32_t>(map), mapBits, runWidth_, mapRunWidth_);
    for (std::uint64_t r = firstRun; r < std::uint64_t{firstRun} + runCount; ++r) {
        // Each run is sorted by element id.
        std::uint64_t low = field(runs_, r, runBits, runFirstWidth_, itemWidth_);
        std::uint64_t high = low + field(runs_, r, runBits, runFirstWidth_ + itemWidth_, runLengthWidth_);
        // Searches the range from low up to but not including high, so an empty run ends at once.
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            const std::uint32_t id = field(entries_, middle, entryBits, 0, 32);
            if (id == elementId)
                return static_cast<std::int32_t>(field(entries_, middle, entryBits, 32, groupWidth_));
            if (id < elementId) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
    }
    return -1;
}

std::uint32_t AtlasJunctionTable::memberIn(std::int32_t junction, std::int32_t mapNumber) const {
    if (junction < 0 || static_cast<std::uint32_t>(junction) >= groupCount_) return kNoJunctionMember;
    std::uint32_t first = 0, count = 0;
    groupRange(static_cast<std::uint32_t>(junction), first, count);
    // The members are sorted by map: the first of the map is its member.
    std::uint64_t low = first, high = std::uint64_t{first} + count;
    // Finds the first member whose map is not below mapNumber. For members on the maps 2, 5, 5 and
    // 9, map 5 ends at the second member and map 7 at the fourth.
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (app::RoutingGraph::mapOfElementId(memberId(static_cast<std::uint32_t>(middle))) < mapNumber) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Past the last member the next record belongs to another junction and must not be read.
    if (low == std::uint64_t{first} + count) return kNoJunctionMember;
    const std::uint32_t id = memberId(static_cast<std::uint32_t>(low));
    // The member found may lie on a higher map, as for map 7 in the example, and then the junction
    // has none on the map asked for.
    return app::RoutingGraph::mapOfElementId(id) == mapNumber ? id : kNoJunctionMember;
}

void AtlasJunctionTable::members(std::int32_t junction, std::vector<Member>& out) const {
    // Cleared before the number is tested, so a junction out of range leaves an empty list and not
    // the caller's old one.
    out.clear();
    if (junction < 0 || static_cast<std::uint32_t>(junction) >= groupCount_) return;
    std::uint32_t first = 0, count = 0;
    groupRange(static_cast<std::uint32_t>(junction), first, count);
    out.reserve(count);
    // The 32-bit sum cannot wrap, since check() has bounded it by the number of members stored.
    for (std::uint32_t i = first; i < first + count; ++i) {
        Member member;
        member.elementId = memberId(i);
        member.flag = field(members_, i, kJunctionMemberBits, kJunctionMemberFlagBit, 1) != 0;
        out.push_back(member);
    }
}

os::Point AtlasJunctionTable::point(std::int32_t junction) const {
    // A number out of range gives the point 0, 0, which looks the same as a junction stored there.
    if (junction < 0 || static_cast<std::uint32_t>(junction) >= groupCount_) return {0, 0};
    const std::uint32_t groupBits = memberWidth_ + sizeWidth_ + 64;
    const std::uint32_t at = memberWidth_ + sizeWidth_;
    const auto g = static_cast<std::uint32_t>(junction);
    // The coordinates follow the first member and the count. They are stored as 32 plain bits, and
    // the cast gives negative ones their sign back.
    return {static_cast<std::int32_t>(field(groups_, g, groupBits, at, 32)),
            static_cast<std::int32_t>(field(groups_, g, groupBits, at + 32, 32))};
}

std::unique_ptr<JunctionTable> openJunctionTable(Atlas& atlas) {
    const std::uint32_t position = atlas.header().borderNodeTables;
    if (position == 0) return nullptr;
    // The table copies what it needs and keeps no reference to the source, so it does not depend
    // on the atlas staying open.
    return std::make_unique<AtlasJunctionTable>(atlas.indexSource(), position);
}

}  // namespace map
