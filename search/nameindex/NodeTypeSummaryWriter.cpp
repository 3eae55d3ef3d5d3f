/*
 * Collects the types below trie nodes and writes them as the summary that NodeTypeSummaryReader
 * reads. Types gather in one set per trie depth, and mergeDepth passes a child's set up to its
 * parent. summaryFor turns a set into a stored list, and writeNodeRecord writes a record that
 * points to it. Lists and records grow side by side in two scratch files, which finish joins.
 * setTypes must come first, then writeWidths, before any node record.
 */
#include "search/nameindex/NodeTypeSummaryWriter.h"

#include <algorithm>

#include "base/streams/BitWriter.h"
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "search/indexbuild/ScratchStream.h"

namespace search {

class NodeTypeSummaryWriter::ScratchFile : public ScratchStream {
public:
    using ScratchStream::ScratchStream;
};

NodeTypeSummaryWriter::NodeTypeSummaryWriter(const os::Path& folder)
    : depths_(64),
      typeLists_(std::make_unique<ScratchFile>(folder, os::String(u"pttindex.tmp"))),
      nodeRecords_(std::make_unique<ScratchFile>(folder, os::String(u"ptnindex.tmp"))) {}

// Defaulted here, where ScratchFile is complete and its owners can delete it.
NodeTypeSummaryWriter::~NodeTypeSummaryWriter() = default;

// types must be sorted ascending, because addEntryType finds indexes by binary search.
void NodeTypeSummaryWriter::setTypes(const std::vector<std::uint32_t>& types) {
    types_ = types;
    const auto count = static_cast<std::uint32_t>(types_.size());
    // Taken from the number of types, not the highest index, since a list's count can equal it: 4
    // types need 3 bits for the count, though indexes 0 to 3 fit in 2.
    typeIndexWidth_ = os::bitLength(count);
    countWidth_ = typeIndexWidth_;
    for (DepthSet& set : depths_) {
        set.items.clear();
        set.items.reserve(count);
        set.present.assign(count, 0);
    }
}

void NodeTypeSummaryWriter::writeWidths() {
    os::BitWriter& bits = nodeRecords_->bits();
    bits.write(5, kOffsetWidth);
    bits.write(5, countWidth_);
    bits.write(5, typeIndexWidth_);
}

NodeTypeSummaryWriter::DepthSet& NodeTypeSummaryWriter::setAt(std::uint32_t depth) {
    while (depths_.size() <= depth) {
        DepthSet fresh;
        fresh.present.assign(types_.size(), 0);
        depths_.push_back(std::move(fresh));
    }
    return depths_[depth];
}

// present[index] is 1 exactly when index is in items, which keeps duplicates out without a search.
void NodeTypeSummaryWriter::addIndex(DepthSet& set, std::uint32_t index) {
    if (set.present[index] != 0) return;
    set.present[index] = 1;
    set.items.push_back(index);
}

void NodeTypeSummaryWriter::clearDepth(std::uint32_t depth) {
    DepthSet& set = setAt(depth);
    // Resets only the flags that were set, so items must still be filled at this point.
    for (std::uint32_t index : set.items) set.present[index] = 0;
    set.items.clear();
}

void NodeTypeSummaryWriter::addEntryType(std::uint32_t depth, std::uint32_t typeValue) {
    auto at = std::lower_bound(types_.begin(), types_.end(), typeValue);
    // A type missing from the table is ignored: with 10, 20 and 30, the value 25 lands on 30 and
    // is dropped.
    if (at == types_.end() || *at != typeValue) return;
    addIndex(setAt(depth), static_cast<std::uint32_t>(at - types_.begin()));
}

void NodeTypeSummaryWriter::mergeDepth(std::uint32_t into, std::uint32_t from) {
    // Creates both depths first, so depths_ doesn't grow while target is held. The set at from
    // stays filled until clearDepth.
    setAt(std::max(into, from));
    DepthSet& target = depths_[into];
    for (std::uint32_t index : depths_[from].items) addIndex(target, index);
}

std::uint32_t NodeTypeSummaryWriter::summaryFor(std::uint32_t depth, std::uint32_t firstEntry,
                                                std::uint32_t entryCount) {
    if (last_ > 0) {
        const Record& previous = records_[static_cast<std::size_t>(last_)];
        // The same entry range has the same types, so a node covering just what the last record
        // covers shares its list.
        if (previous.firstEntry == firstEntry && previous.entryCount == entryCount)
            return static_cast<std::uint32_t>(last_);
    }
    DepthSet& set = setAt(depth);
    std::sort(set.items.begin(), set.items.end());
    const auto typeCount = static_cast<std::uint32_t>(set.items.size());
    // The stored list position has 22 bits; a longer list would be read
    // from the wrong place, so the atlas is refused rather than written.
    if (nextListPosition_ > (1u << kOffsetWidth) - 1) {
        // Only the start has to fit: a list at 4194303 is still written, however long it is.
        throw map::CreateAtlasException(
            os::String(u"CreateAtlas exception: more node type lists than the summary can address"), 0);
    }
    records_.push_back(Record{firstEntry, entryCount, typeCount, nextListPosition_});
    last_ = static_cast<std::int64_t>(records_.size()) - 1;
    // Counts indexes, not bytes: lists of 1, 2 and 0 types start at 0, 1 and 3, and the next one
    // at 3 again.
    nextListPosition_ += typeCount;
    os::BitWriter& bits = typeLists_->bits();
    for (std::uint32_t index : set.items) bits.write(typeIndexWidth_, index);
    return static_cast<std::uint32_t>(last_);
}

// Records carry no node number and the reader multiplies by it, so call this once per node, in
// node order.
void NodeTypeSummaryWriter::writeNodeRecord(std::uint32_t summary) {
    const Record& record = records_.at(summary);
    os::BitWriter& bits = nodeRecords_->bits();
    // Marks a positive list; this writer never writes negative ones.
    bits.write(1, 0);
    bits.write(kOffsetWidth, record.listPosition);
    bits.write(countWidth_, record.typeCount);
    ++nodeRecordsWritten_;
}

// Forgets records but not their lists, which are already in the scratch file. nextListPosition_
// therefore stays, and later positions remain right.
void NodeTypeSummaryWriter::dropFrom(std::uint32_t summary) {
    if (summary < records_.size()) records_.resize(summary);
    last_ = static_cast<std::int64_t>(records_.size()) - 1;
}

void NodeTypeSummaryWriter::reset() {
    records_.clear();
    last_ = -1;
}

std::uint32_t NodeTypeSummaryWriter::finish(os::OutputStream& out) {
    // Fills up the last partial byte, so that the lists end on a byte boundary and length counts
    // whole bytes.
    typeLists_->bits().flush();
    nodeRecords_->bits().flush();
    const std::int64_t start = out.tell();
    typeLists_->copyTo(out);
    const std::int64_t q = out.tell();
    const auto length = static_cast<std::uint32_t>(q - start);
    // Low byte first: a length of 0x1234 is written as 34 12 00 00.
    const std::uint8_t word[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length >> 16),
                                  static_cast<std::uint8_t>(length >> 24)};
    os::OutputStream::writeAll(out, word, 4);
    nodeRecords_->copyTo(out);
    // The position of the length word, which is what the reader's open expects.
    return static_cast<std::uint32_t>(q);
}

}  // namespace search
