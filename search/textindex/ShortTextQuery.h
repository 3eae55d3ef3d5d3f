// Queries of fewer than three typed characters over a name-search section,
// where the trigram walk of the reader has no whole trigram to start from.
// Every trigram whose start fits the typed characters matches; the results
// are first the whole subtrees of the matching anchors (names that begin
// with the text), then the subtrees of the other matching postings (words
// inside names), skipping postings inside a subtree already given.  With
// nothing typed every entry comes, in entry order.
//
// Results are delivered lazily, a trie node at a time, through a chain of
// two cursors: anchors first, then postings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/nameindex/NameIndexCursor.h"
#include "search/nameindex/NameSearchIndex.h"

namespace os {
class SearchPattern;
class StreamSource;
}  // namespace os

namespace search {

class CursorChain;

class ShortTextQuery {
public:
    // A walk below its start never goes deeper than this.
    static constexpr std::uint32_t kMaxDepth = 63;
    // The next-character list is sorted and stripped of duplicates whenever
    // it grows past this.
    static constexpr std::uint32_t kCompactAt = 512;

    // Opens the section at sectionPosition of source, prepares the matching
    // trigrams and fills nextChars with the characters that can follow the
    // pattern (0, 1 or 2 positions; further positions are not looked at).
    // filter, when given, must outlive the query; null keeps every entry.
    // Stream failures of the section propagate.
    ShortTextQuery(os::StreamSource& source, std::uint64_t sectionPosition, const os::SearchPattern& pattern,
                   NameEntryFilter* filter, std::vector<char16_t>& nextChars);
    ~ShortTextQuery();
    ShortTextQuery(const ShortTextQuery&) = delete;
    ShortTextQuery& operator=(const ShortTextQuery&) = delete;

    // The anchors' cursor followed by the postings' cursor, which takes the
    // query over.  The chain already stands on its first result.
    static std::unique_ptr<CursorChain> makeCursor(std::unique_ptr<ShortTextQuery> query);

    NameSearchIndex& index() { return index_; }
    std::uint32_t positions() const { return positions_; }
    // Trigrams whose postings are walked.
    std::uint32_t matchingTrigrams() const { return static_cast<std::uint32_t>(postings_.size()); }

private:
    friend class AnchorMatchCursor;
    friend class PostingMatchCursor;
    friend class SubtreeEntryCursor;

    struct Candidate {
        char16_t chars[3] = {};
        std::uint32_t node = 0;
        bool pending = true;
        bool whole = true;
    };

    bool flagged(std::uint32_t c) const;
    bool pairFlagged(std::uint32_t a, std::uint32_t b) const;
    void flagCharacters(const os::SearchPattern& pattern);
    void scanTrigrams(std::vector<char16_t>& nextChars);
    void firstCharacters(std::vector<char16_t>& nextChars);
    void prepareCandidates();
    void sortPostings();
    // Puts an iterator back into the node order.
    void insertPosting(std::unique_ptr<PostingIterator> iterator);
    // Moves the front iterator to its next posting and back into the order.
    void advanceFront();
    bool accepts(const NameIndexEntry& entry) const;
    // The walks of one query visit each trie position and read each entry
    // at most once in a sound section; a damaged one whose child offsets
    // make nodes shared by many parents would be walked exponentially often,
    // so the walks end when they have done that much.
    bool spent() const { return positionsLeft_ == 0 || entriesLeft_ == 0; }

    NameSearchIndex index_;
    NameEntryFilter* filter_;
    std::uint32_t positions_ = 0;
    std::uint32_t charCount_ = 0;
    // One flag per character index (one position) ...
    std::vector<std::uint8_t> charSet_;
    // ... or the flagged pairs a x charCount + b, sorted (two positions).
    std::vector<std::uint32_t> pairs_;
    // Sorted by node once the postings' cursor starts.
    std::vector<std::unique_ptr<PostingIterator>> postings_;
    std::vector<Candidate> candidates_;
    std::uint32_t candidatePosition_ = 0;
    bool candidatesPrepared_ = false;
    bool postingsSorted_ = false;
    bool candidatesExhausted_ = false;
    std::uint64_t positionsLeft_ = 0;
    std::uint64_t entriesLeft_ = 0;
};

// What the two result cursors share: a subtree walk from each trie cursor
// their producer gives, keeping the entries the filter accepts.
class SubtreeEntryCursor {
public:
    explicit SubtreeEntryCursor(ShortTextQuery& query) : query_(query) {}
    virtual ~SubtreeEntryCursor();
    SubtreeEntryCursor(const SubtreeEntryCursor&) = delete;
    SubtreeEntryCursor& operator=(const SubtreeEntryCursor&) = delete;

    // The current result; false at the end.
    bool current(NameIndexEntry& out);
    // Moves on; false at the end.
    bool next(NameIndexEntry& out);

protected:
    // The next trie cursor to walk, or null when there is none.
    virtual std::unique_ptr<NameIndexCursor> produce() = 0;
    // With nothing typed: the first accepted entry from the counter on.
    virtual bool fetch(NameIndexEntry& out) = 0;

    ShortTextQuery& query_;
    std::uint32_t counter_ = 0;

private:
    bool start();
    bool refill();
    // One step of the depth-first walk; drops the cursor when it is done.
    void advance();

    std::unique_ptr<NameIndexCursor> cursor_;
    std::vector<NameIndexEntry> records_;
    std::vector<NameIndexEntry> here_;
    std::uint32_t position_ = 0;
    bool started_ = false;
};

class AnchorMatchCursor final : public SubtreeEntryCursor {
public:
    using SubtreeEntryCursor::SubtreeEntryCursor;

protected:
    std::unique_ptr<NameIndexCursor> produce() override;
    bool fetch(NameIndexEntry& out) override;
};

class PostingMatchCursor final : public SubtreeEntryCursor {
public:
    using SubtreeEntryCursor::SubtreeEntryCursor;

protected:
    std::unique_ptr<NameIndexCursor> produce() override;
    bool fetch(NameIndexEntry&) override { return false; }

private:
    // Drops front postings that lie inside an anchor's subtree.
    void skipCoveredPostings();
};

// Asks the current cursor; when it runs out, the next one takes over.  It
// holds the query, which its cursors read.
class CursorChain {
public:
    CursorChain(std::unique_ptr<ShortTextQuery> query, std::unique_ptr<SubtreeEntryCursor> first,
                std::unique_ptr<SubtreeEntryCursor> second);
    ~CursorChain();
    CursorChain(const CursorChain&) = delete;
    CursorChain& operator=(const CursorChain&) = delete;

    bool current(NameIndexEntry& out);
    bool next(NameIndexEntry& out);

private:
    // Drops used-up cursors until one has a result or none is left.
    bool settle(NameIndexEntry& out);

    // Declared first, so the cursors go before the query they read.
    std::unique_ptr<ShortTextQuery> query_;
    std::unique_ptr<SubtreeEntryCursor> next_;
    std::unique_ptr<SubtreeEntryCursor> current_;
};

}  // namespace search
