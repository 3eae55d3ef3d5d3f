// Walkers over a name-search section for the index builder: trie cursors
// that move one character at a time (through the characters of run nodes
// too), the anchor iterator and the posting iterator.
//
// A cursor stands on one character of the trie: a node's own character or
// one of its run's characters.  It starts where its start trigram ends; its
// depth counts the characters moved down since.  Window cursors keep only
// the position before the last move (one back-up); path cursors keep the
// whole path.  Node indices are checked by the reader, so a damaged section
// throws instead of walking outside the node table; every move goes to a
// strictly later node (or an earlier one from version 5), so no walk loops.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "search/nameindex/NameSearchIndex.h"

namespace search {

// One place of a cursor.
struct CursorPosition {
    std::uint32_t node = 0;
    // Run characters passed; 0 on the node's own character.
    std::uint32_t runPosition = 0;
    // Byte position of the node's run record; 0 for a plain node.
    std::uint64_t runByte = 0;
    // The character, 0 until decoded.
    char16_t ch = 0;
};

class NameIndexCursor {
public:
    virtual ~NameIndexCursor();

    virtual std::uint32_t node() const = 0;
    // Writes at most n - 1 characters and a terminating 0: the start
    // trigram, then (path cursors) the characters of the path.  Returns the
    // characters written.
    virtual std::uint32_t text(char16_t* buffer, std::uint32_t n) const = 0;
    // The character of the current position, decoded now when needed.
    virtual char16_t character() = 0;
    virtual std::uint32_t depth() const = 0;
    // The last three characters (the oldest first).
    virtual const char16_t* window() const = 0;
    // Appends the entries whose names end exactly here; returns how many.
    virtual std::uint32_t entriesHere(std::vector<NameIndexEntry>& out) = 0;
    // Back to the previous position and its window.  False at depth 0, and
    // for a window cursor when it already backed up since its last move.
    virtual bool backUp() = 0;
    // To the next position below; false when nothing is below.  With
    // decode the new character is read from the character table, otherwise
    // 0 enters the window.
    virtual bool descend(bool decode) = 0;
    // To the next child of the same parent; false after the last, and
    // inside a run.
    virtual bool nextSibling(bool decode) = 0;
    virtual void releaseStreams() = 0;
    virtual std::unique_ptr<NameIndexCursor> clone() const = 0;
    // The path as text (the start trigram first).
    virtual os::String pathText() const = 0;
    virtual const CursorPosition& position() const = 0;
    // The entry range of the current node (through its run record).
    virtual void range(std::uint32_t& first, std::uint32_t& count) = 0;

    bool descend() { return descend(false); }
    bool nextSibling() { return nextSibling(false); }
};

// A cursor of the section's version: window or path; null for a version
// the cursors do not serve.
std::unique_ptr<NameIndexCursor> createNameIndexCursor(NameSearchIndex& index, bool path, std::uint32_t node,
                                                       std::uint32_t runPosition,
                                                       const char16_t startTrigram[3]);

class AnchorIterator {
public:
    // Reads every anchor and adds up the entry counts of the anchor nodes
    // from start on.
    AnchorIterator(NameSearchIndex& index, std::uint32_t start);

    // To the next anchor; false past the last.
    bool next();
    bool atEnd() const { return current_ >= anchors_.size(); }
    std::uint32_t node() const;
    // The current anchor's trigram as characters.
    const char16_t* trigram() const { return chars_; }
    // ... and as character indices.
    const NameTrigram& trigramIndices() const { return trigram_; }
    std::uint64_t total() const { return total_; }
    std::uint32_t count() const { return static_cast<std::uint32_t>(anchors_.size()); }
    std::uint32_t index() const { return current_; }
    // A window cursor (or with path a path cursor) on the current anchor.
    std::unique_ptr<NameIndexCursor> createCursor(bool path);
    void releaseStreams();

private:
    void load();

    NameSearchIndex& index_;
    std::vector<NameAnchor> anchors_;
    std::uint32_t current_ = 0;
    NameTrigram trigram_;
    char16_t chars_[3] = {};
    std::uint64_t total_ = 0;
};

class PostingIterator {
public:
    PostingIterator(NameSearchIndex& index, std::uint32_t trigram, std::uint32_t posting);

    // The current trigram as characters.
    const TrigramRecord& trigram();
    std::uint32_t node();
    std::uint32_t runPosition();
    // To posting 0 of the next trigram; false past the last trigram.
    bool nextTrigram();
    // To the next posting of the list; false past the last.
    bool nextPosting();
    bool isLastTrigram() const;
    bool isLastPosting();
    std::uint32_t postingIndex() const { return posting_; }
    std::uint32_t trigramIndex() const { return trigramIndex_; }
    // A path cursor on the current posting, starting with the trigram.
    std::unique_ptr<NameIndexCursor> createCursor();
    void releaseStreams();

private:
    void loadTrigram();
    void loadList();
    void loadPosting();

    NameSearchIndex& index_;
    std::uint32_t trigramIndex_;
    std::uint32_t posting_;
    TrigramRecord record_;
    std::uint32_t node_ = 0;
    std::uint32_t runPosition_ = 0;
    std::uint32_t listCount_ = 0;
    std::uint64_t listByte_ = 0;
    bool trigramLoaded_ = false;
    bool listLoaded_ = false;
    bool postingLoaded_ = false;
};

}  // namespace search
