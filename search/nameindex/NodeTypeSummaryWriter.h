// Writes the node type summary that lies behind an atlas's merged name-search
// section: for every node of the section, the entry types found in its
// subtree, so that a filtered search can skip subtrees it would reject
// wholesale.  The index builder feeds it one trie level at a time during its
// real pass; the atlas creation finishes it into the atlas index.
//
// Type lists and node records stream to two scratch files in the atlas
// folder ("pttindex.tmp", "ptnindex.tmp"), removed with the writer; only the
// summary records of the path being built stay in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"

namespace os {
class BitWriter;
class OutputStream;
class TempFile;
}  // namespace os

namespace search {

class NodeTypeSummaryWriter {
public:
    // The list position field of a node record.
    static constexpr std::uint32_t kOffsetWidth = 22;

    // The scratch files are made here; a folder where none can be made
    // throws os::IOException.
    explicit NodeTypeSummaryWriter(const os::Path& folder);
    ~NodeTypeSummaryWriter();
    NodeTypeSummaryWriter(const NodeTypeSummaryWriter&) = delete;
    NodeTypeSummaryWriter& operator=(const NodeTypeSummaryWriter&) = delete;

    // The section's sorted type table (group x 2^24 + code).
    void setTypes(const std::vector<std::uint32_t>& types);
    // Offset, count and type-index widths, 5 bits each, ahead of the records.
    void writeWidths();

    void clearDepth(std::uint32_t depth);
    // A type the table lacks is not added anywhere.
    void addEntryType(std::uint32_t depth, std::uint32_t typeValue);
    void mergeDepth(std::uint32_t into, std::uint32_t from);
    // The summary of the node at depth covering [firstEntry, firstEntry +
    // entryCount).  A chain of nodes over the same range shares one list,
    // except the very first record.  A list position beyond the 22-bit
    // field throws map::CreateAtlasException.
    std::uint32_t summaryFor(std::uint32_t depth, std::uint32_t firstEntry, std::uint32_t entryCount);
    void writeNodeRecord(std::uint32_t summary);
    // Forgets the records from summary on; the one before becomes the last.
    void dropFrom(std::uint32_t summary);
    void reset();

    // Copies the type lists and then the node records to out and returns the
    // position of the length word between them.
    std::uint32_t finish(os::OutputStream& out);

    std::uint32_t recordCount() const { return static_cast<std::uint32_t>(records_.size()); }
    // Node records written so far: one per node of the section.
    std::uint32_t nodeRecordCount() const { return nodeRecordsWritten_; }

private:
    struct Record {
        std::uint32_t firstEntry;
        std::uint32_t entryCount;
        std::uint32_t typeCount;
        std::uint32_t listPosition;
    };
    struct DepthSet {
        std::vector<std::uint32_t> items;
        std::vector<std::uint8_t> present;
    };
    class ScratchFile;

    DepthSet& setAt(std::uint32_t depth);
    void addIndex(DepthSet& set, std::uint32_t index);

    std::vector<std::uint32_t> types_;
    // One set per trie depth, grown as deeper levels come: long names need
    // more than any fixed number.
    std::vector<DepthSet> depths_;
    std::vector<Record> records_;
    std::int64_t last_ = -1;
    std::uint32_t nextListPosition_ = 0;
    std::uint32_t nodeRecordsWritten_ = 0;
    std::uint32_t typeIndexWidth_ = 0;
    std::uint32_t countWidth_ = 0;
    std::unique_ptr<ScratchFile> typeLists_;
    std::unique_ptr<ScratchFile> nodeRecords_;
};

}  // namespace search
