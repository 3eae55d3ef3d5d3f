/*
 * Answers three questions about jam links, namely the records of a key, the links of an edge or
 * record, and a single record, from a table left in the stream. The holder peeks at the first
 * word, steps back and builds one of two readers. The plain reader keeps only the header's
 * positions and seeks for each question. The packed reader loads its value list and code tables
 * when built and decodes records and links on demand; there links needs words that record
 * computed, so record has to come first.
 */
#include "map/sections/JamLinkTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/sections/GraphRecordBits.h"
#include "map/sections/RoutingProfile.h"

namespace map {
namespace {

namespace gb = graphbits;

constexpr std::uint32_t kPackedMagic = 0x49575259u;  // "YRWI"
constexpr std::uint32_t kPlainMagic = 0x58575259u;   // "YRWX"
constexpr std::uint32_t kRecordBytes = 20;

// Positions read from the file must name bytes inside the stream before the
// stream is sought there.
void requireBytes(os::InputStream& stream, std::uint64_t at, std::uint64_t count) {
    // Compares count with what is left after at, because at + count could wrap for a damaged
    // 64-bit position and pass.
    const std::uint64_t size = stream.size();
    if (at > size || count > size - at) throwMapFormat();
}

class PlainJamLinkTable final : public JamLinkTableReader {
public:
    // Positions count from the start of the stream, not of the table. They are stored unchecked
    // here and tested when a question uses them. The unused words are still read, since every
    // later field depends on the reader's place.
    PlainJamLinkTable(os::InputStream& stream, bool withoutMagic) : stream_(stream) {
        os::DataReader in(stream);
        if (!withoutMagic) {
            if (in.readU32() != kPlainMagic || in.readU32() != 1) throwMapFormat();
            in.readU32();
            in.readU32();
        }
        idData_ = in.readU64();
        keyIndex_ = in.readU64();
        linkData_ = in.readU64();
        linkIndex_ = in.readU64();
        recordArea_ = in.readU64();
        recordCount_ = in.readU32();
        in.readU32();
        if (!withoutMagic) {
            in.readU64();
            in.readU32();
            in.readU64();
        }
    }

    void recordsForKey(std::uint32_t mask, std::uint32_t key, std::vector<JamRecord>& out) override {
        const auto [s, e] = range(keyIndex_, key);
        if (s == e) return;
        const std::uint64_t count = e - s;
        // Checked before the vector is made, so a damaged range cannot ask for more memory than
        // the stream has bytes for.
        requireBytes(stream_, idData_ + 4ull * s, 4ull * count);
        std::vector<std::uint32_t> ids(count);
        stream_.seek(static_cast<std::int64_t>(idData_ + 4ull * s), 1);
        os::DataReader in(stream_);
        // All ids are read before the first record, because record seeks the same stream and would
        // lose the place in the list.
        for (auto& id : ids) id = in.readU32();
        // From here on out is replaced, so a key that has ids but no record passing the mask ends
        // with an empty list.
        out.clear();
        for (std::uint32_t id : ids) {
            // An id past the records names nothing; it is passed over rather
            // than turned into an empty record that a mask of 0 would keep.
            if (id >= recordCount_) continue;
            JamRecord r;
            record(id, r);
            // All bits of mask must be set: flags 0b110 pass mask 0b010 but not 0b001, and mask 0
            // passes everything. The order of the ids is kept.
            if ((r.flags() & mask) == mask) out.push_back(r);
        }
    }

    void links(const JamLinkRequest& request, std::vector<std::uint32_t>& out) override {
        const std::uint32_t d = request.directedEdge;
        const auto [s, e] = range(linkIndex_, d / 2);
        const std::uint64_t count = e - s;
        requireBytes(stream_, linkData_ + 4ull * s, 4ull * count);
        out.resize(count);
        stream_.seek(static_cast<std::int64_t>(linkData_ + 4ull * s), 1);
        os::DataReader in(stream_);
        for (auto& link : out) link = in.readU32();
        // Links are stored for direction 0. The other direction walks them backwards with each
        // link's own direction bit flipped: 100, 201, 302 becomes 303, 200, 101.
        if ((d & 1) != 0) {
            std::reverse(out.begin(), out.end());
            for (auto& link : out) link ^= 1;
        }
    }

    void record(std::uint32_t key, JamRecord& out) override {
        if (key >= recordCount_) return;
        const std::uint64_t at = recordArea_ + std::uint64_t{kRecordBytes} * key;
        // The record count is only a header word, so a key below it may still point past the end
        // of the stream.
        requireBytes(stream_, at, kRecordBytes);
        stream_.seek(static_cast<std::int64_t>(at), 1);
        os::DataReader in(stream_);
        for (auto& w : out.words) w = in.readU32();
    }

private:
    // The pair [s, e) at index + 4 x i; a range that runs backwards is
    // damage.
    std::pair<std::uint32_t, std::uint32_t> range(std::uint64_t index, std::uint32_t i) {
        // Neighbouring ranges share a word, the end of i being the start of i + 1. Lists of 2, 0
        // and 2 entries are stored as 0, 2, 2, 4, and i = 1 gives the empty range [2, 2).
        const std::uint64_t at = index + 4ull * i;
        requireBytes(stream_, at, 8);
        stream_.seek(static_cast<std::int64_t>(at), 1);
        os::DataReader in(stream_);
        const std::uint32_t s = in.readU32();
        const std::uint32_t e = in.readU32();
        if (e < s) throwMapFormat();
        return {s, e};
    }

    os::InputStream& stream_;
    std::uint64_t idData_ = 0;
    std::uint64_t keyIndex_ = 0;
    std::uint64_t linkData_ = 0;
    std::uint64_t linkIndex_ = 0;
    std::uint64_t recordArea_ = 0;
    std::uint32_t recordCount_ = 0;
};

class PackedJamLinkTable final : public JamLinkTableReader {
public:
    explicit PackedJamLinkTable(os::InputStream& stream) : stream_(stream) {
        os::DataReader in(stream);
        // The magic, which the holder has already tested and stepped back over.
        in.readU32();
        const std::uint32_t base = in.readU32();
        os::BitReader bits = gb::readerAt(stream, base, 0);
        if (gb::take(bits, 8) != 1) throwMapFormat();
        const std::uint32_t encoding = gb::take(bits, 8);
        shift_ = gb::take(bits, 8);
        recordWidth_ = gb::take(bits, 8);
        linkWidth_ = gb::take(bits, 8);
        // Wider fields than a word, or a shift that moves every bit out,
        // cannot be meant.
        if (shift_ >= 32 || recordWidth_ > 32 || linkWidth_ > 32) throwMapFormat();
        const std::uint32_t valueCount = gb::take(bits, 32);
        gb::take(bits, 32);
        gb::take(bits, 32);
        buildIndexTable(gb::take(bits, 32), index1_);
        buildIndexTable(gb::take(bits, 32), index2_);
        // Distances back from base to the two code tables and the bit area. One larger than base
        // would wrap the subtractions below.
        std::array<std::uint32_t, 3> back{};
        for (auto& d : back) {
            d = gb::take(bits, 32);
            if (d > base) throwMapFormat();
        }
        // Multiplied in 64 bits: a count of 0x08000000 times 32 would be 0 in 32 bits and pass.
        if (std::uint64_t{valueCount} * 32 > bitsLeft(bits)) throwMapFormat();
        values_.resize(valueCount);
        for (auto& v : values_) v = gb::take(bits, 32);
        readTable(base - back[0], encoding, table1_);
        readTable(base - back[1], encoding, table2_);
        bitArea_ = base - back[2];
    }

    void recordsForKey(std::uint32_t, std::uint32_t, std::vector<JamRecord>&) override {}

    void links(const JamLinkRequest& request, std::vector<std::uint32_t>& out) override {
        // A record's links follow its last bit, and the length word holds the record's bit count
        // times 2 plus its flag. With position 100 and length word 115, the record took 57 bits,
        // so the links start at bit 157 and the flag is 1.
        os::BitReader bits =
            gb::readerAt(stream_, bitArea_, std::uint64_t{request.position} + request.lengthWord / 2);
        const std::uint32_t count = gb::decode(&table2_, bits);
        if (count == 0) {
            out.clear();
            return;
        }
        // Limits the count by the bits left before memory is taken for it.
        if (count - 1 > bitsLeft(bits)) throwMapFormat();
        std::vector<std::uint32_t> links(count);
        links[0] = gb::take(bits, linkWidth_);
        // Links after the first are stored as differences: 40, 43, 50 is read as 40, 3, 7.
        for (std::uint32_t i = 1; i < count; ++i) links[i] = links[i - 1] + gb::takeIndexCoded(bits, index2_);
        if ((request.lengthWord & 1) != 0) {
            std::reverse(links.begin(), links.end());
            for (auto& link : links) link ^= 1;
        }
        out = std::move(links);
    }

    // Here key is a bit position within the bit area, not a record number. Value A comes from the
    // first group that carries one, the other values from the first group. Later groups are
    // decoded all the same, since their bits count towards the length that leads links to its
    // data.
    void record(std::uint32_t key, JamRecord& out) override {
        os::BitReader bits = gb::readerAt(stream_, bitArea_, key);
        const std::uint64_t left = bitsLeft(bits);
        std::uint32_t valueA = 0;
        std::uint32_t valueC = 0;
        std::uint32_t mapped = 0;
        std::uint32_t flag = 0;
        bool haveA = false;
        bool first = true;
        bool more = true;
        // Every group takes at least two bits, so the stream's end stops the
        // walk.
        while (more) {
            more = gb::takeBit(bits);
            const bool valueBit = gb::takeBit(bits);
            if (!valueBit) {
                const std::uint32_t v = gb::take(bits, recordWidth_);
                // A separate marker is needed because 0 can be a stored value.
                if (!haveA) valueA = v;
                haveA = true;
            }
            const std::uint32_t coded = gb::takeIndexCoded(bits, index1_);
            const std::uint32_t index = gb::decode(&table1_, bits);
            const std::uint32_t f = gb::take(bits, 1);
            if (first) {
                valueC = coded << shift_;
                if (index >= values_.size()) throwMapFormat();
                mapped = values_[index];
                flag = f;
                first = false;
            }
        }
        const std::uint64_t taken = left - bitsLeft(bits);
        // Twice the bit count plus the flag must fit in 32 bits; 0x7FFFFFFF bits with the flag set
        // gives exactly 0xFFFFFFFF.
        if (taken >= 0x80000000u) throwMapFormat();
        // Word 3 is the mapped value, so flags() on a packed record does not return the flag; that
        // is bit 0 of word 2.
        out.words = {valueA, valueC, flag + 2 * static_cast<std::uint32_t>(taken), mapped, key};
    }

private:
    void readTable(std::uint64_t at, std::uint32_t encoding, PrefixCodeTable& table) {
        os::BitReader bits = gb::readerAt(stream_, at, 0);
        bool read = false;
        // A failed read and a refused table both end as the map format exception, the one callers
        // expect for damage.
        try {
            read = table.read(bits, static_cast<int>(encoding));
        } catch (const os::IOException&) {
            throwMapFormat();
        }
        if (!read) throwMapFormat();
    }

    os::InputStream& stream_;
    std::uint32_t shift_ = 0;
    std::uint32_t recordWidth_ = 0;
    std::uint32_t linkWidth_ = 0;
    // index1_ serves the groups of a record, index2_ the differences between links.
    std::array<std::uint8_t, 33> index1_{};
    std::array<std::uint8_t, 33> index2_{};
    std::vector<std::uint32_t> values_;
    // table1_ decodes indexes into values_, table2_ the number of links after a record.
    PrefixCodeTable table1_;
    PrefixCodeTable table2_;
    std::uint64_t bitArea_ = 0;
};

}  // namespace

JamLinkTableHolder::JamLinkTableHolder(os::InputStream& stream) {
    requireBytes(stream, static_cast<std::uint64_t>(stream.tell()), 4);
    os::DataReader in(stream);
    const std::uint32_t magic = in.readU32();
    // Both readers expect to start at the table's first byte, and without a magic these four bytes
    // already belong to the first position.
    stream.seek(-4, 0);
    if (magic == kPackedMagic) {
        form_ = Form::Packed;
        reader_ = std::make_unique<PackedJamLinkTable>(stream);
    } else if (magic == kPlainMagic) {
        form_ = Form::Plain;
        reader_ = std::make_unique<PlainJamLinkTable>(stream, false);
    } else {
        form_ = Form::PlainWithoutMagic;
        reader_ = std::make_unique<PlainJamLinkTable>(stream, true);
    }
}

JamLinkTableHolder::~JamLinkTableHolder() = default;

}  // namespace map
