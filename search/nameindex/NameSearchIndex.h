// Reader of a map's name-search section: a bit-packed trie of the map's
// searchable names, a trigram index into the trie and one entry record per
// name.  The section is read in place through bit readers positioned at
// computed offsets; only the character, type and class tables are held.
//
// Everything in a section comes from a file, so every count, width and index
// is checked against what the file can hold before it is used: a damaged
// section throws os::FormatException (or the stream's own exception), never
// reads outside its tables and never loops.  Trie walks are bounded by the
// pattern (one level per typed position) and child scans by the node table.
//
// Not thread-safe: one reader serves one thread at a time.  The process-wide
// posting cache is locked while a query uses it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "search/nameindex/TrigramRecord.h"

namespace os {
class InputStream;
class OutputStream;
class SearchPattern;
class StreamSource;
class BitReader;
}  // namespace os

namespace search {

class NameIndexCursor;
class PostingIterator;
class NodeTypeSummaryReader;

// One accepted entry of a query.
struct NameIndexEntry {
    std::uint32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    // The low 24 bits of the type value.
    std::uint32_t code = 0;
    // The high 8 bits of the type value.
    std::uint32_t group = 0;
    std::uint16_t extra = 0;
    // 0xFFFF when the section has no class table.
    std::uint16_t cls = 0xFFFF;
    std::uint32_t flag = 1;
    // The entry's number; lowered by the entry count for entries reached
    // through an anchored posting in anchor-marking mode.
    std::int32_t index = 0;
};

// Decides which entries a query keeps.
class NameEntryFilter {
public:
    virtual ~NameEntryFilter();
    // Nonzero keeps the entry.
    virtual int accept(std::uint32_t group, std::uint32_t code, std::uint16_t cls, std::uint16_t extra) = 0;
    // The whole entry, once its fields are read: a filter that also judges
    // the object id overrides it.  The node type summary knows types only
    // and asks accept alone.
    virtual int acceptEntry(const NameIndexEntry& entry) {
        return accept(entry.group, entry.code, entry.cls, entry.extra);
    }
};

// Decides which trie nodes a walk may enter: every node, or over a node type
// summary only those whose subtree holds a type the entry filter accepts.
class NameNodeFilter {
public:
    // Lets every node pass.
    NameNodeFilter();
    // Over the summary whose length word lies at summaryPosition in source;
    // types is the section's type table (copied).  A null filter accepts
    // every type.
    NameNodeFilter(os::StreamSource& source, std::uint64_t summaryPosition, std::vector<std::uint32_t> types,
                   NameEntryFilter* filter);
    ~NameNodeFilter();
    NameNodeFilter(const NameNodeFilter&) = delete;
    NameNodeFilter& operator=(const NameNodeFilter&) = delete;

    // Nonzero lets the walk enter the node.
    int accept(std::uint32_t node);

private:
    std::unique_ptr<NodeTypeSummaryReader> summary_;
    std::vector<std::uint32_t> types_;
    NameEntryFilter* filter_ = nullptr;
};

// A trie node as read from the node table.  For a run node (version 1 and
// later, stored entry count 0) first entry and count come from its run.
struct NameNode {
    std::uint32_t charIndex = 0;
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t childOffset = 0;
    bool lastSibling = false;
    // The run record's index, -1 for a plain node.
    std::int32_t run = -1;
};

// A run record: a chain of single-child nodes stored once.
struct NameRun {
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t length = 0;
    // Character indices of the characters after the node's own.
    std::uint16_t chars[15] = {};
    // Byte position of the record in the file.
    std::uint64_t bytePosition = 0;
};

struct NameAnchor {
    std::uint32_t trigram = 0;
    std::uint32_t node = 0;
};

// A trigram as three character indices.
struct NameTrigram {
    std::uint32_t c[3] = {};
};

// A posting cache item: where a trigram ends in the trie.
struct TrigramPosting {
    // failureMark while the item still matches.
    static constexpr std::uint16_t kLive = 0xFFFF;

    std::uint32_t node = 0;
    std::uint16_t runPosition = 0;
    std::uint32_t trigram = 0;
    std::uint8_t anchored = 0;
    // kLive, or the pattern length at which the item stopped matching.
    std::uint16_t failureMark = kLive;
};

// The postings of the last typed text per section, so that each further
// keystroke of a search walks only the postings that still match.
class TrigramPostingCache {
public:
    struct Entry;

    static TrigramPostingCache& instance();
    // Deletes every entry.
    void clearAll();
    // Entries held (one per section at most).
    std::size_t size();
    // The pattern length the entry of a section was built for; 0 without
    // an entry.
    std::uint32_t createdLength(std::uint32_t key);

    ~TrigramPostingCache();

private:
    friend class NameSearchIndex;
    TrigramPostingCache();

    std::mutex lock_;
    // Sorted by key.
    std::vector<std::unique_ptr<Entry>> entries_;
};

class NameSearchIndex {
public:
    static constexpr std::uint32_t kMagic = 0x53495259u;  // "YRIS"
    // The newest format this reader and its cursors serve.
    static constexpr std::uint32_t kNewestVersion = 8;

    NameSearchIndex();
    ~NameSearchIndex();
    NameSearchIndex(const NameSearchIndex&) = delete;
    NameSearchIndex& operator=(const NameSearchIndex&) = delete;

    // Reads the header at sectionPosition and every table header; source is
    // cloned.  extraNumber sizes the extra value from version 4 on (its bit
    // length; 0 gives none).  Throws the stream's exception or
    // os::FormatException; the reader is then clear.
    void open(os::StreamSource& source, std::uint64_t sectionPosition, std::uint32_t extraNumber);
    // Back to the state of a new reader.
    void clear();
    bool isOpen() const { return source_ != nullptr; }

    // Entries whose names match pattern, through filter (null keeps all),
    // appended to result.  next, when given, receives the sorted distinct
    // characters that may follow the pattern (0: a name ends here); queries
    // of one or two positions and the empty pattern leave it untouched.
    // cancel, when given, is polled and ends the query keeping what was
    // found.  anchorMarking 1 lowers the index of entries found through an
    // anchored posting by the entry count.  A non-zero summaryPosition skips
    // the subtrees whose types the filter rejects.
    void find(const os::SearchPattern& pattern, NameEntryFilter* filter, std::vector<NameIndexEntry>& result,
              std::vector<char16_t>* next, const volatile std::uint8_t* cancel, int anchorMarking,
              std::uint64_t summaryPosition);
    // The characters that may follow a pattern of three or more positions,
    // without reading entries; trigrams receives the indices of the
    // trigrams matching its first three positions.  A cancelled call writes
    // no character.
    void findNextChars(std::uint64_t summaryPosition, const os::SearchPattern& pattern,
                       NameEntryFilter* filter, std::vector<char16_t>& next,
                       const volatile std::uint8_t* cancel, std::vector<std::uint32_t>& trigrams);

    // --- Table access for the cursors and the index builder ---------------

    std::uint32_t version() const { return l_.version; }
    std::uint32_t flags() const { return l_.flags; }
    std::uint64_t sectionPosition() const { return l_.position; }
    std::uint32_t headerCrc() const { return l_.crc; }
    std::uint32_t entryCount() const { return l_.entryCount; }
    std::uint32_t trigramCount() const { return l_.trigramCount; }
    std::uint32_t anchorCount() const { return l_.anchorCount; }
    std::uint32_t runCount() const { return l_.runCount; }
    // Node indices below this lie inside the file.
    std::uint32_t nodeLimit() const { return l_.nodeLimit; }
    // Siblings have characters of their own, so no node has more children
    // than the character table has characters; a longer scan is damage.
    std::uint32_t siblingLimit() const { return std::max<std::uint32_t>(std::uint32_t(l_.chars.size()), 1); }
    bool hasRunPositions() const { return l_.version >= 1; }
    // Names ending at a node lie at the start of its range (else behind the
    // last child's range).
    bool endsFirst() const { return l_.version >= 1 || l_.extraWidth > 0; }
    std::uint32_t extraWidth() const { return l_.extraWidth; }
    std::uint16_t defaultExtra() const { return l_.defaultExtra; }
    void setDefaultExtra(std::uint16_t value) { l_.defaultExtra = value; }

    // Node n; a run node gets its run's first entry and count.
    void readNode(std::uint32_t n, NameNode& node);
    void readRun(std::uint32_t runIndex, NameRun& run);
    // The child of node n whose character index is ci, or -1.  With
    // runIndex given, a run node answers -1 and stores its run index there
    // (-1 is stored otherwise).
    std::int32_t findChild(std::uint32_t n, std::uint32_t ci, std::int32_t* runIndex);
    // The index of node n's first child, -1 when it has none.  Version 0
    // reads the child offset through the child-distance table.
    std::int64_t firstChild(const NameNode& node, std::uint32_t n);
    char16_t nodeChar(std::uint32_t n);
    // The character of a character index.
    char16_t charAt(std::uint32_t charIndex) const;
    // Of the entry ranges of nodes a and b: 0 equal nodes or a partial
    // overlap, -1 b's includes a's, 1 a's includes b's, 2 b after a, -2 b
    // before a.
    int compareNodes(std::uint32_t a, std::uint32_t b);
    // Entry index without the shift.
    void readEntry(std::uint32_t index, NameIndexEntry& entry);
    // Entries first .. first + count - 1 through filter (null keeps all);
    // returns the number appended.
    std::uint32_t readEntries(std::uint32_t first, std::uint32_t count, NameEntryFilter* filter,
                              std::vector<NameIndexEntry>& out);
    void readTrigram(std::uint32_t index, NameTrigram& trigram);
    // Appends one record per trigram, characters set.
    void readTrigrams(std::vector<TrigramRecord>& out);
    void readAnchor(std::uint32_t index, NameAnchor& anchor);
    void readAnchors(std::vector<NameAnchor>& out);
    // The anchor index of node n, -1 when n is no anchor.
    std::int32_t findAnchor(std::uint32_t n);
    // The posting list of trigram i: its byte position and count.
    void postingList(std::uint32_t trigram, std::uint64_t& bytePosition, std::uint32_t& count);
    // Posting p of the list at bytePosition.
    void readPosting(std::uint64_t bytePosition, std::uint32_t p, std::uint32_t& node,
                     std::uint32_t& runPosition);
    // Entry d of the child-distance table (version 0).
    std::uint32_t childDistance(std::uint32_t d);

    const std::vector<char16_t>& charTable() const { return l_.chars; }
    void copyTypes(std::vector<std::uint32_t>& out) const { out = l_.types; }
    void copyClasses(std::vector<std::uint16_t>& out) const { out = l_.classes; }
    const std::vector<std::uint32_t>& types() const { return l_.types; }
    // Copies the section, from the character table to the end of the header;
    // returns the header's position in output.
    std::uint64_t copySection(os::OutputStream& output);
    // Deletes the table stream; the next access opens it again.
    void releaseStreams();

    // A path cursor on node n at run position runPosition whose start
    // trigram is startTrigram; null for a version this reader does not walk.
    std::unique_ptr<NameIndexCursor> createCursor(std::uint32_t n, std::uint32_t runPosition,
                                                  const char16_t startTrigram[3]);
    std::unique_ptr<PostingIterator> createPostingIterator(std::uint32_t trigram, std::uint32_t posting);

private:
    struct Query;
    class WorkMeter;

    os::InputStream& stream();
    // A bit reader at bit bitOffset after byte bytePosition; throws when the
    // place lies outside the file.
    os::BitReader readerAt(std::uint64_t bytePosition, std::uint64_t bitOffset);
    void requireBits(std::uint64_t bytePosition, std::uint64_t bitOffset, std::uint64_t bits) const;
    void readHeader();
    void readTableHeaders();
    // One record through the bit reader; readEntries decodes the same
    // fields from memory.
    void readEntryFields(os::BitReader& r, NameIndexEntry& entry);

    // Query steps.
    void scanShortPattern(Query& q);
    bool matchTrigrams(Query& q, std::vector<std::uint32_t>& trigrams);
    void gatherPostings(Query& q, std::vector<TrigramPosting>& items,
                        const std::vector<std::uint32_t>& trigrams);
    void walkPostings(Query& q, std::vector<TrigramPosting>& items);
    bool matchFrom(Query& q, std::uint32_t node, std::uint32_t depth, std::uint32_t runPosition);
    // Node n and, for a run node, its run; true while runPosition lies
    // inside the run.
    bool readNodeInRun(std::uint32_t n, std::uint32_t runPosition, NameNode& node, NameRun& run);
    bool emitSubtree(Query& q, std::uint32_t node, std::uint32_t runPosition);
    bool collectNextChars(Query& q, std::uint32_t node, std::uint32_t runPosition);
    void finishNextChars(Query& q, std::vector<char16_t>& next);
    std::int32_t findTrigram(std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t& low,
                             std::uint32_t& high, int level);

    // Everything open() reads; clear() resets it in one assignment.
    struct Layout {
        std::uint64_t fileSize = 0;
        std::uint64_t position = 0;
        std::uint32_t version = 0;
        std::uint32_t flags = 0;

        // Table positions (bytes) and where their records start (bits after
        // the table position).
        std::uint64_t trigramTable = 0;
        std::uint64_t nodeTable = 0;
        std::uint64_t postingTable = 0;
        std::uint64_t charTable = 0;
        std::uint64_t entryTable = 0;
        std::uint64_t anchorTable = 0;
        std::uint64_t distanceTable = 0;
        std::uint64_t runTable = 0;
        // The eighth offset of version 2 and later; read by nothing.
        std::uint64_t postingStart = 0;
        std::uint64_t headerEnd = 0;

        std::uint32_t trigramCount = 0;
        std::uint32_t trigramWidth = 0;
        std::uint64_t trigramBits = 0;

        std::uint32_t postingNodeWidth = 0;
        std::uint32_t postingCountWidth = 0;
        std::uint32_t postingOffsetWidth = 0;
        std::uint64_t directoryBits = 0;

        std::uint32_t charWidth = 0;
        std::uint32_t firstWidth = 0;
        std::uint32_t countWidth = 0;
        std::uint32_t distanceWidth = 0;
        std::uint32_t childWidth = 0;
        std::uint32_t nodeWidth = 1;
        std::uint64_t nodeBits = 0;
        std::uint32_t nodeLimit = 0;

        std::uint32_t runCount = 0;
        std::uint32_t runOffsetWidth = 0;
        std::uint64_t runBits = 0;

        std::uint32_t distanceCount = 0;
        std::uint64_t distanceBits = 0;

        std::uint32_t entryCount = 0;
        std::uint32_t idWidth = 0;
        std::uint32_t xWidth = 0;
        std::uint32_t yWidth = 0;
        std::uint32_t typeIndexWidth = 0;
        std::uint32_t classIndexWidth = 0;
        std::uint32_t extraWidth = 0;
        std::uint32_t entryWidth = 0;
        // Where the entry records start: a byte and bits after it.
        std::uint64_t entryRecords = 0;
        std::uint64_t entryRecordBits = 0;
        bool hasPosition = false;
        bool hasBox = false;
        bool hasFlag = false;

        std::uint32_t anchorCount = 0;
        std::uint32_t anchorTrigramWidth = 0;
        std::uint32_t anchorNodeWidth = 0;
        std::uint64_t anchorBits = 0;

        std::vector<std::uint32_t> types;
        std::vector<std::uint16_t> classes;
        std::vector<char16_t> chars;
        std::uint32_t crc = 0;
        // Unique per open: the posting cache's entries belong to one opened
        // section, since equal headers do not make equal sections.
        std::uint64_t stamp = 0;
        std::uint32_t extraNumber = 0;
        std::uint16_t defaultExtra = 0;
        std::int64_t entryShift = 0;
    };

    void readNodeRaw(std::uint32_t n, NameNode& node);
    void spend(std::uint64_t units);

    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> stream_;
    Layout l_;
    // The entry records of one slice of readEntries, read in one go: the
    // records of a match lie side by side.
    std::vector<std::uint8_t> entryBytes_;
    // The work a long-pattern query may still do (see WorkMeter).
    std::uint64_t workLeft_ = 0;
    bool metered_ = false;
};

}  // namespace search
