/*
 * Answers whether the subtree of a trie node holds a type that a filter accepts. open finds the
 * layout around the given position: the packed type lists end there, and a length word, three bit
 * widths and fixed-width node records follow. nodeHasWanted computes where a node's record lies,
 * follows it to its list and tests the types. It relies on the widths and start positions that
 * open stored, so open must come first.
 */
#include "search/nameindex/NodeTypeSummaryReader.h"

#include <algorithm>
#include <limits>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "search/nameindex/NameSearchIndex.h"

namespace search {

namespace {

[[noreturn]] void damagedSummary() { throw os::FormatException(u"Damaged node type summary"); }

}  // namespace

// Defined here because the header only forward-declares os::InputStream, and unique_ptr needs the
// complete type to delete it.
NodeTypeSummaryReader::NodeTypeSummaryReader() = default;
NodeTypeSummaryReader::~NodeTypeSummaryReader() = default;

void NodeTypeSummaryReader::open(os::StreamSource& source, std::uint64_t position) {
    stream_.reset(source.openStream(0, 0));
    if (!stream_) damagedSummary();
    fileSize_ = stream_->size();
    // The length word and the three widths.
    if (position > fileSize_ || fileSize_ - position < 6 ||
        position + 4 > std::numeric_limits<std::uint32_t>::max())
        damagedSummary();
    stream_->seek(std::int64_t(position), os::kSeekBegin);
    const std::uint32_t length = stream_->readUInt32();
    // The lists lie directly before the length word, so a larger length would put their start
    // before the file.
    if (length > position) damagedSummary();
    listsStart_ = position - length;
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, std::uint32_t(position + 4), 0);
    offsetWidth_ = r.read(5);
    countWidth_ = r.read(5);
    typeIndexWidth_ = r.read(5);
    // A bit position, unlike listsStart_, which counts bytes: the records follow the 15 width bits
    // without padding.
    recordsStart_ = (position + 4) * 8 + 15;
    recordWidth_ = offsetWidth_ + countWidth_ + 1;
}

bool NodeTypeSummaryReader::nodeHasWanted(std::uint32_t node, const std::vector<std::uint32_t>& types,
                                          NameEntryFilter* filter) {
    if (!stream_) damagedSummary();
    const std::uint64_t fileBits = fileSize_ * 8;
    const std::uint64_t recordBit = recordsStart_ + std::uint64_t(node) * recordWidth_;
    if (recordBit + recordWidth_ > fileBits || recordBit / 8 > std::numeric_limits<std::uint32_t>::max())
        damagedSummary();
    os::BitReader r =
        os::BitReader::BitReaderAt(*stream_, std::uint32_t(recordBit / 8), std::uint32_t(recordBit % 8));
    const bool negative = r.read(1) != 0;
    const std::uint32_t listPosition = r.read(offsetWidth_);
    const std::uint32_t count = r.read(countWidth_);

    // listPosition counts type indexes, not bytes: position 5 at width 2 is bit 10 of the lists.
    const std::uint64_t listBit = listsStart_ * 8 + std::uint64_t(listPosition) * typeIndexWidth_;
    if (listBit + std::uint64_t(count) * typeIndexWidth_ > fileBits ||
        listBit / 8 > std::numeric_limits<std::uint32_t>::max())
        damagedSummary();
    std::vector<std::uint32_t> listed;
    listed.reserve(count);
    if (count > 0) {
        os::BitReader lr =
            os::BitReader::BitReaderAt(*stream_, std::uint32_t(listBit / 8), std::uint32_t(listBit % 8));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = lr.read(typeIndexWidth_);
            // The width can express more than the table holds: with 3 types and 2 bits, index 3
            // can be read.
            if (index >= types.size()) damagedSummary();
            listed.push_back(types[index]);
        }
    }
    auto wanted = [filter](std::uint32_t value) {
        return !filter || filter->accept(value >> 24, value & 0xFFFFFFu, 0xFFFF, 0) != 0;
    };
    // A positive list names the types present, so an empty one fails even without a filter.
    if (!negative) return std::any_of(listed.begin(), listed.end(), wanted);
    // A negative list names the types the subtree lacks, so the table's other types are tested.
    // Sorting serves the binary search.
    std::sort(listed.begin(), listed.end());
    for (const std::uint32_t value : types) {
        if (std::binary_search(listed.begin(), listed.end(), value)) continue;
        if (wanted(value)) return true;
    }
    return false;
}

}  // namespace search
