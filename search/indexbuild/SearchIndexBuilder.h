// Merges the name-search sections of an atlas's maps into one section, so
// that one query searches every map.  Each map's section is copied to a
// scratch file when it is added; the build walks the word-start anchors of
// all copies in trigram order, merges the tries below equal anchors and
// writes one section of the newest format, whose entries name their map
// through the extra value.
//
// The atlas creation builds twice: a measuring pass that finds the largest
// child offset (its width then sizes the real pass's node records), and the
// real pass into the atlas index, which also feeds the node type summary.
//
// Work tables stay small: posting lists and run records of large atlases
// spill to a scratch file ("mindex<address>.tmp", only above 50,000
// entries), and the node table is kept in memory only up to 32 KiB.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "search/nameindex/TrigramRecord.h"

namespace os {
class OutputStream;
class Path;
class ProgressBase;
class StreamSource;
class SwapOutputStream;
}  // namespace os

namespace search {

class NameIndexCursor;
class NameSearchIndex;
class NodeTypeSummaryWriter;
class ScratchStream;
struct NameIndexEntry;

// A pending posting: the node (low 26 bits) and the run position (top 6
// bits), then the first entry of the node, by which lists are sorted.
struct IndexPosting {
    std::uint32_t word = 0;
    std::uint32_t firstEntry = 0;
};

struct PendingPostings {
    std::vector<IndexPosting> items;
};

class SearchIndexBuilder {
public:
    // Bits 0 (entries carry a position), 2 (stored in the header only).
    static constexpr std::uint32_t kAtlasFlags = 5;
    // More source entries than this make the build spill to a scratch file.
    static constexpr std::uint32_t kSpillEntries = 50000;

    // The value that sizes the child-offset width of a build: the atlas
    // creation sets it to the largest offset of its measuring pass.  One
    // value for the process (the atlas's tuning value).
    static std::int32_t childOffsetLimit();
    static void setChildOffsetLimit(std::int32_t limit);

    // mapCount sizes the extra value that carries the map number.
    explicit SearchIndexBuilder(std::uint32_t mapCount);
    ~SearchIndexBuilder();
    SearchIndexBuilder(const SearchIndexBuilder&) = delete;
    SearchIndexBuilder& operator=(const SearchIndexBuilder&) = delete;

    // Takes the section whose header lies at sectionPosition in source:
    // merges its tables and copies it to copy, which the build later reads
    // as its copies.  copyPosition is copy's position (its bytes so far).
    // False for a section added before (same position and map), one
    // without characters, trigrams or entries, or of a format the cursors
    // do not walk.  A damaged section throws os::FormatException or the
    // stream's exception.
    bool addSource(os::StreamSource& source, std::uint64_t sectionPosition, std::uint16_t mapNumber,
                   os::OutputStream& copy);
    // Writes the merged section at out's position and returns its header
    // position.  copies reads what addSource copied; scratch files go to
    // folder.  With a summary writer lent, this is the real pass.  Fields
    // the data would overflow throw map::CreateAtlasException.
    std::uint64_t build(std::uint32_t flags, os::OutputStream& out, os::ProgressBase* progress,
                        os::StreamSource& copies, const os::Path& folder);
    void setSummary(NodeTypeSummaryWriter* summary) { summary_ = summary; }

    std::uint32_t largestChildOffset() const { return largestChildOffset_; }
    // The nodes the last build wrote.
    std::uint32_t nodeCount() const { return nodesWritten_; }
    std::size_t sourceCount() const { return sources_.size(); }
    // Whether the last build spilled to its scratch file.
    bool spilled() const { return spilled_; }

private:
    struct Source;
    struct RunRecord;
    struct RunBlock;
    struct Node;
    struct Level;
    using Cursor = std::unique_ptr<NameIndexCursor>;

    void mergeSourceTables(NameSearchIndex& index);
    void writeCharTable(os::OutputStream& out);
    void buildPairTable();
    std::uint32_t findOrAddTrigram(const char16_t key[3]);
    void buildAll(os::ProgressBase* progress);
    std::int64_t buildLevel(std::uint32_t depth, std::vector<Cursor>& group, bool parentHasNoEntries,
                            bool duplicateSiblings);
    void collectNode(std::vector<Cursor>& bucket, char16_t ch, bool duplicateSiblings,
                     std::vector<NameIndexEntry>& entries, std::vector<Cursor>& children, bool& duplicates);
    void writeEntries(const std::vector<NameIndexEntry>& entries, std::uint32_t depth);
    void addPosting(std::uint32_t trigram, std::uint32_t node, std::uint32_t runPosition,
                    std::uint32_t firstEntry);
    void addRun(Node& node, std::uint32_t nodeIndex, const std::uint32_t* keys, std::uint32_t length);
    void writeNodeWidths();
    void writeNodes(const Level& level);
    void writeEntryHeader(os::OutputStream& out);
    void writePostings(os::OutputStream& out, std::uint64_t& directory);
    void writeTrigramTable(os::OutputStream& out);
    void writeRunRecords(os::OutputStream& out, std::vector<RunRecord>& runs);
    std::uint64_t writeRunTable(os::OutputStream& out);
    void writeAnchorTable(os::OutputStream& out);
    void spillPostings(bool force);
    void spillRuns(bool force);
    void spillAll(bool force, bool betweenGroups);
    void finishBuild();

    std::uint32_t mapCount_;
    NodeTypeSummaryWriter* summary_ = nullptr;

    std::vector<char16_t> chars_;
    std::vector<std::uint16_t> charMap_;
    std::vector<std::int32_t> pairs_;
    std::vector<std::uint32_t> types_;
    std::vector<std::uint16_t> classes_;
    std::vector<TrigramRecord> trigrams_;
    std::vector<PendingPostings> pending_;
    // Keys met inside names that no source posted, so that each has one
    // record however often it is met.
    std::unordered_map<std::uint64_t, std::uint32_t> extraKeys_;
    std::vector<RunRecord> runs_;
    std::vector<RunBlock> runBlocks_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors_;
    std::vector<std::uint32_t> path_;
    // The used records in key order: the trigram table as written.
    std::vector<std::uint32_t> trigramOrder_;

    std::vector<std::unique_ptr<Source>> sources_;
    std::vector<std::pair<std::uint64_t, std::uint16_t>> added_;
    std::uint64_t entryTotal_ = 0;
    std::uint32_t anchorTotal_ = 0;
    // Places the walk moved to, and how many the sources can hold.
    std::uint64_t placesWalked_ = 0;
    std::uint64_t placeBudget_ = 0;

    os::OutputStream* out_ = nullptr;
    std::unique_ptr<ScratchStream> spill_;
    std::unique_ptr<os::SwapOutputStream> nodeBuffer_;
    struct Bits;
    std::unique_ptr<Bits> bits_;

    std::uint32_t nodesWritten_ = 0;
    std::uint32_t entriesWritten_ = 0;
    std::uint32_t runsSpilled_ = 0;
    std::uint32_t postingsSinceSpill_ = 0;
    std::uint32_t largestPostingList_ = 0;
    std::uint32_t largestChildOffset_ = 0;
    bool spilled_ = false;

    std::uint32_t charWidth_ = 0;
    std::uint32_t firstEntryWidth_ = 0;
    std::uint32_t entryCountWidth_ = 0;
    std::uint32_t childOffsetWidth_ = 0;
    std::uint32_t idWidth_ = 0;
    std::uint32_t xWidth_ = 0;
    std::uint32_t yWidth_ = 0;
    std::uint32_t groupWidth_ = 0;
    std::uint32_t codeWidth_ = 0;
    std::uint32_t typeIndexWidth_ = 0;
    std::uint32_t classIndexWidth_ = 0;
    std::uint32_t extraWidth_ = 0;
    std::uint32_t entryWidth_ = 0;
    bool positions_ = false;
    bool boxes_ = false;
    bool flagBit_ = false;
};

}  // namespace search
