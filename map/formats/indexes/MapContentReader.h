// The reader of a map's name prefix index: a character trie over the names
// of objects, bit-packed in one section.  Every name is a path from the
// root; every node owns a contiguous range of entries and every entry is an
// object number.  The reader searches it best match first (exactly or within
// the query's error allowance), tells which characters may follow the typed
// text, and gives the name under which an entry or an object is filed.
//
// It keeps its header, code tables, node cache and search state between
// uses and gives its stream back after each use (detach), so that a map can
// keep many readers without keeping files open.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/text/FuzzyMatchState.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/KeyedLruCache.h"
#include "map/formats/decoding/PrefixCodeTable.h"

namespace os {
class BitReader;
class BitSet;
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

// A node as the reader works with it.  Paths hold alphabet indices.
struct ContentNode {
    std::uint16_t parentPathLength = 0;
    std::uint32_t childCount = 0;
    std::uint32_t entryCount = 0;
    std::uint64_t childTableOffset = 0;  // bits from the node base; 0 until read
    std::uint32_t firstEntry = 0;
    os::String path;
    std::vector<std::uint16_t> nextChars;  // ascending, each once
    std::uint16_t cost = 0;
    std::uint16_t matchedQueryChars = 0;
    bool accepted = false;
    bool wholeMatch = false;
    bool extendable = false;
};

// Nodes in a list; removed list nodes are kept for reuse.
class ContentNodeList {
public:
    bool empty() const { return nodes_.empty(); }
    std::size_t size() const { return nodes_.size(); }
    ContentNode& front() { return nodes_.front(); }
    ContentNode& back() { return nodes_.back(); }
    void pushFront(const ContentNode& node);
    void pushBack(const ContentNode& node);
    void popFront();
    void clear();
    void swap(ContentNodeList& other) { nodes_.swap(other.nodes_); }
    // Ascending paths, a path before its extensions; equal paths keep their order.
    void sortByPath();
    std::list<ContentNode>& nodes() { return nodes_; }
    const std::list<ContentNode>& nodes() const { return nodes_; }

private:
    std::list<ContentNode> nodes_;
    std::list<ContentNode> spare_;
};

// Object number -> position in one node's entry range.
class EntryPositionMap {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Every slot empty; the 16-bit form when entryWidth <= 16 and the range
    // holds at most 65534 entries.
    void reset(std::uint32_t entryCount, std::uint32_t entryWidth);
    void set(std::uint32_t object, std::uint32_t position);
    // Ends a fill (get answers only after it): the 16-bit form is cut to the
    // largest object stored; the wide form becomes sorted pairs or, where
    // the numbers lie close enough that they cost no more, pages.
    void finish();
    std::uint32_t get(std::uint32_t object) const;
    // Frees both forms; returns the bytes they held.
    std::uint32_t release();
    bool isShort() const { return short_; }

private:
    static constexpr std::uint32_t kPage = 1024;

    void putInPage(std::uint32_t object, std::uint32_t position);
    static constexpr std::uint64_t kPageBytes = kPage * sizeof(std::uint32_t);
    static constexpr std::uint64_t kPairBytes = 2 * sizeof(std::uint32_t);

    std::vector<std::uint16_t> slots16_;
    // The wide form: (object, position) ascending by object when sparse,
    // pages of kPage slots when dense.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
    std::unordered_map<std::uint32_t, std::unique_ptr<std::uint32_t[]>> pages_;
    std::uint32_t entryWidth_ = 0;
    bool short_ = true;
    std::uint32_t largest_ = 0;
    bool any_ = false;
};

// Which object numbers count for keyboard hints.
class EntryFilter {
public:
    virtual ~EntryFilter() = default;
    virtual bool accepts(std::uint32_t object) const = 0;
    virtual bool acceptsAll() const = 0;
};

// With a bit set: the numbers whose bit is set; without: everything.
class BitSetEntryFilter : public EntryFilter {
public:
    explicit BitSetEntryFilter(const os::BitSet* bits) : bits_(bits) {}
    bool accepts(std::uint32_t object) const override;
    bool acceptsAll() const override { return bits_ == nullptr; }

private:
    const os::BitSet* bits_;
};

// The characters that may follow the typed text (for the search keyboard).
struct NextCharSet {
    std::vector<std::uint16_t> available;
    std::vector<std::uint16_t> all;
    std::uint8_t flags = 0;
};

class MapContentReader {
public:
    // Header forms.
    static constexpr int kFixedHeader = 0;
    static constexpr int kCompactHeader = 1;
    // No path is longer: a node that would make one is damage (a cycle in
    // the child offsets, for one), so every walk down the trie ends.
    static constexpr std::uint32_t kMaxPathLength = 1024;

    MapContentReader();
    MapContentReader(os::StreamSource* source, std::uint64_t offset, std::uint32_t size, bool collectNext,
                     int selector);
    ~MapContentReader();
    MapContentReader(const MapContentReader&) = delete;
    MapContentReader& operator=(const MapContentReader&) = delete;

    // Attaches, reads the header, alphabet and code tables, and resets the
    // search to the root for query.  Damage throws MapFormatException (the
    // structure) or os::IOException (the codes).
    void open(os::StreamSource* source, std::uint64_t offset, std::uint32_t size,
              const os::SearchPattern& query, bool collectNext, int selector);
    // The same over a stream the caller owns and keeps alive until detach.
    void open(os::InputStream& stream, const os::SearchPattern& query, bool collectNext, int selector);
    void attach(os::StreamSource* source, std::uint64_t offset, std::uint32_t size);
    void attach(os::InputStream& stream);
    void detach();
    bool isLoaded() const { return attached() || entryIndexWidth_ != 0; }

    std::uint32_t entryCount() const { return entryCount_; }
    std::uint32_t alphabetSize() const { return alphabetSize_; }
    const std::vector<char16_t>& alphabet() const { return alphabet_; }
    std::uint32_t characterIndexWidth() const { return characterIndexWidth_; }
    std::uint32_t entryIndexWidth() const { return entryIndexWidth_; }

    // --- Results ---------------------------------------------------------
    bool nextEntry(std::uint32_t& object);
    bool collectEntries(os::BitSet& bits);
    void currentMatchText(os::String& out);
    void entryText(os::String& out, std::uint32_t entry, const ContentNode& node);
    std::int32_t objectPosition(std::uint32_t object, char16_t first);
    void textOfObject(os::String& out, std::uint32_t object, char16_t first);
    bool holdsObject(std::uint32_t object, char16_t first);
    bool resultHolds(std::uint32_t object);
    bool rangeHasAccepted(std::uint32_t first, std::uint32_t count, const EntryFilter& filter);
    std::uint32_t releaseMemory(std::uint32_t requested);

    // The range [position, end) of entries still to report, and its cost.
    std::uint64_t position() const { return position_; }
    std::uint64_t end() const { return end_; }
    std::uint32_t resultCost() const { return resultCost_; }
    std::uint32_t found() const { return found_; }

    // --- Search ----------------------------------------------------------
    void seek(const os::SearchPattern& query, bool collectNext);
    void step();
    bool skipToEnd();
    void nextCharacters(NextCharSet& out, const os::BitSet* bits, bool* completeOut);
    // What a caller adds to the available characters when the typed text is
    // a complete name: the 13 word separators, in their order (blank, comma,
    // colon, hyphen, ampersand, full stop, backslash, slash, semicolon,
    // double quote, apostrophe, opening and closing parenthesis), each one
    // not offered yet.
    static void appendWordSeparators(std::vector<std::uint16_t>& available);

    // --- Exact lookup ----------------------------------------------------
    // The entries filed under exactly this name: true with [first, first +
    // count) when the name is in the index.  Walks the child tables by
    // binary search and leaves the search state alone.
    bool findExact(const os::String& name, std::uint32_t& first, std::uint32_t& count);
    // The object number of entry i (i < entryCount()).
    std::uint32_t objectAt(std::uint32_t entry);

    // The object number of every entry of the current result list, for tests.
    const ContentNodeList& results() const { return results_; }

private:
    struct WalkFrame;

    bool attached() const { return stream_ != nullptr; }
    os::InputStream& stream();
    void readHeader(int selector);
    // What both open forms do once attached.
    void openAttached(const os::SearchPattern& query, bool collectNext, int selector);
    void translateQuery(const os::SearchPattern& from, os::SearchPattern& to) const;
    std::int32_t alphabetIndex(char16_t c) const;

    // Node reading.
    os::BitReader nodeReader(std::uint64_t bitOffset);
    void readNode(std::uint64_t offset, ContentNode& node);
    void childOf(const ContentNode& parent, std::uint32_t character, ContentNode& node,
                 std::uint32_t entryCount);
    struct ChildRecord {
        std::uint32_t character;
        std::uint64_t offset;
    };
    void readChildTable(const ContentNode& node, std::vector<ChildRecord>& out);
    ChildRecord childRecord(const ContentNode& node, std::uint32_t index);
    // Reads the record at r and checks its character and offset.
    ChildRecord readChildRecord(os::BitReader& r) const;
    std::uint32_t readFirstEntry(std::uint64_t offset);
    // Sets child's entry count up to end, checking that its first entry
    // lies within [parentFirst, end].
    static void setRange(ContentNode& child, std::uint32_t parentFirst, std::uint32_t end);
    // The same, and end must not pass the parent's end: a sibling's first
    // entry gives it, and a damaged one may lie beyond.
    static void setRange(ContentNode& child, const ContentNode& parent, std::uint32_t end);
    void pushFrame(const ContentNode& node);
    void loadCurrent(WalkFrame& frame);
    void forgetCachedChar();
    std::vector<ContentNode>& cachedChildren(const ContentNode& node);
    bool findChild(const ContentNode& node, std::uint32_t character, ContentNode& child);
    std::uint32_t firstChildEntry(const ContentNode& node);
    std::uint32_t readEntry(std::uint64_t index);
    // One more node record read (or queued node taken) under the budget in
    // force; throws when it is spent.  Outside a budget nothing is counted.
    void spendNodeVisit();
    // Puts a budget in force for one public call and restores the one
    // before it on exit, so that nested calls do not spend their caller's.
    class ReadBudgetScope {
    public:
        ReadBudgetScope(MapContentReader& reader, std::uint64_t* budget)
            : reader_(reader), saved_(reader.readBudget_) {
            reader.readBudget_ = budget;
        }
        ~ReadBudgetScope() { reader_.readBudget_ = saved_; }
        ReadBudgetScope(const ReadBudgetScope&) = delete;
        ReadBudgetScope& operator=(const ReadBudgetScope&) = delete;

    private:
        MapContentReader& reader_;
        std::uint64_t* saved_;
    };
    // The reads one call may make per node of the node area and per step of
    // the error allowance; a sound trie never needs as many.
    static constexpr std::uint64_t kReadsPerNode = 8;
    std::uint64_t searchReadBudget() const;

    // Search.
    void resetToRoot();
    void restart();
    void enqueue(const ContentNode& node, const ContentNode& parent);
    void refill();
    // False when the search is exhausted.
    bool searchStep();
    void setResult(ContentNode& node, std::uint32_t first, std::uint32_t count);
    bool matchNode(ContentNode& node, bool partial, std::int32_t maxErrors, bool collect);
    std::uint32_t expandChildren(const ContentNode& node, bool matching);
    bool splitOwnEntries(ContentNode& node, ContentNode& part);
    std::uint32_t maxErrors() const;
    bool extensibleQuery(const os::SearchPattern& q) const;
    void freeWalk();
    void makeRoot(ContentNode& root);

    // The stream: owned when opened from a source, borrowed otherwise.
    os::StreamSource* source_ = nullptr;
    os::InputStream* stream_ = nullptr;
    bool ownsStream_ = false;
    std::uint64_t sectionSize_ = 0;

    os::SearchPattern query_{false};
    bool wholeWords_ = false;
    bool collectNext_ = false;

    std::uint32_t alphabetSize_ = 0;
    std::uint32_t nodeBase_ = 0;
    std::uint32_t entriesOffset_ = 0;
    std::uint32_t entryCount_ = 0;
    std::uint8_t entryWidth_ = 0;
    std::uint8_t childOffsetWidth_ = 0;
    std::vector<char16_t> alphabet_;
    // Alphabet indexes of the characters below kDirectChars (0xFFFF: not in
    // it), so that the common characters need no search.
    static constexpr char16_t kDirectChars = 0x800;
    std::vector<std::uint16_t> directIndex_ = std::vector<std::uint16_t>(kDirectChars, 0xFFFF);
    PrefixCodeTable characterCodes_;
    PrefixCodeTable labelLengthCodes_;
    PrefixCodeTable childCountCodes_;

    ContentNodeList candidates_;
    ContentNodeList results_;
    ContentNodeList pending_;
    std::vector<ContentNodeList> candidatesByCost_;

    std::uint8_t entryIndexWidth_ = 0;
    std::uint8_t characterIndexWidth_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    std::uint32_t resultCost_ = 0;
    os::FuzzyMatchState matchState_;
    std::uint32_t found_ = 0;
    WalkFrame* walk_ = nullptr;
    os::String currentText_;
    std::int32_t cachedChar_ = -1;
    ContentNode subtree_;
    EntryPositionMap objectPositions_;
    os::MemoryPressure::Handle pressure_ = nullptr;
    ContentChildCache<ContentNode> childCache_;
    std::vector<ContentNode> uncachedChildren_;

    // The most nodes the node area can hold: a tree has one child record
    // per node but the root, so reading many more means shared or cyclic
    // children.
    std::uint64_t nodeReadBudget_ = 0;
    // Node reads the current search may still make; spent across its steps.
    std::uint64_t nodeReadsLeft_ = 0;
    // The budget that node reads are charged to now (nullptr: none).
    std::uint64_t* readBudget_ = nullptr;
};

}  // namespace map
