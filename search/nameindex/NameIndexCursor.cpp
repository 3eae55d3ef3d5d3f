/*
 * Walks the trie of a name-search section character by character, and steps through its anchors
 * and postings to find places where such a walk can start. An iterator reads its records through
 * the shared index, decodes the trigram and hands node, run position and trigram to
 * createNameIndexCursor. The cursor then moves down with descend, sideways with nextSibling and
 * back with backUp, while entriesHere picks out the names that end at its place. Characters are
 * decoded on demand, with 0 meaning not yet decoded. Cursors and iterators refer to the index
 * without owning it, so it must outlive them and their clones.
 */
#include "search/nameindex/NameIndexCursor.h"

#include <utility>

#include "base/system/Exception.h"

namespace search {

namespace {

// The two cursor kinds share their moves; they differ in what they keep
// behind them.  Window cursors keep the position before the last descend
// (one back-up), path cursors the position of every depth.
class TrieCursor final : public NameIndexCursor {
public:
    TrieCursor(NameSearchIndex& index, bool path, std::uint32_t node, std::uint32_t runPosition,
               const char16_t start[3])
        : index_(&index), path_(path) {
        for (int i = 0; i < 3; ++i) start_[i] = window_[i] = start[i];
        // The start position takes the trigram's third character as its own, so character() has
        // nothing to decode there unless that is 0.
        current_ = place(node, runPosition, start[2]);
        // Element 0 is the start, so a path cursor holds depth_ + 1 positions and the last one
        // equals current_.
        if (path_) path_positions_.push_back(current_);
    }

    std::uint32_t node() const override { return current_.node; }

    std::uint32_t text(char16_t* buffer, std::uint32_t n) const override {
        // With no room for the terminator the buffer is left untouched.
        if (n == 0) return 0;
        const os::String all = pathText();
        std::uint32_t k = 0;
        for (; k + 1 < n && k < all.length(); ++k) buffer[k] = all.c_str()[k];
        buffer[k] = 0;
        return k;
    }

    // A decoded character goes to the position, the window and the path alike, because backUp()
    // rebuilds the window from the path. Only the newest window place is filled in: after
    // descend(false), call this before the next descend, or the 0 moves on into the older places.
    char16_t character() override {
        if (current_.ch == 0) {
            current_.ch = decode(current_);
            window_[2] = current_.ch;
            if (path_) path_positions_.back().ch = current_.ch;
        }
        return current_.ch;
    }

    std::uint32_t depth() const override { return depth_; }
    const char16_t* window() const override { return window_; }

    std::uint32_t entriesHere(std::vector<NameIndexEntry>& out) override {
        NameNode node;
        index_->readNode(current_.node, node);
        if (node.run >= 0) {
            NameRun run;
            index_->readRun(std::uint32_t(node.run), run);
            // A run is a chain of single-child nodes over one range: no name
            // ends before its last character.
            if (current_.runPosition < run.length) return 0;
        }
        // Without children the node's whole entry range ends here. Otherwise the names ending here
        // are the part of the range that the children leave over.
        const std::int64_t first = index_->firstChild(node, current_.node);
        if (first < 0) return index_->readEntries(node.firstEntry, node.entryCount, nullptr, out);
        NameNode child;
        index_->readNode(std::uint32_t(first), child);
        // A child starting before its parent would make the subtraction below wrap around to a
        // huge count.
        if (child.firstEntry < node.firstEntry)
            throw os::FormatException(u"Damaged name-search index section");
        // The names ending here come before the first child's entries. With a node starting at
        // entry 10 and its first child at 12, entries 10 and 11 end here; when both start at 10
        // from version 1 on, none do.
        if (index_->version() >= 1 || child.firstEntry != node.firstEntry) {
            return index_->readEntries(node.firstEntry, child.firstEntry - node.firstEntry, nullptr, out);
        }
        // Version 0 may keep the names that end here behind the children.
        std::uint64_t end = std::uint64_t(child.firstEntry) + child.entryCount;
        // Follows the siblings to the last one, whose end is where the leftover entries begin. For
        // a node with entries 10 to 14 and children covering 10 to 12, end becomes 13 and entries
        // 13 and 14 end here. The wrap test and the sibling limit stop the loop when no node
        // carries the last-sibling mark.
        for (std::uint32_t k = std::uint32_t(first); !child.lastSibling;) {
            if (++k == 0 || k - std::uint32_t(first) >= index_->siblingLimit()) {
                throw os::FormatException(u"Damaged name-search index section");
            }
            index_->readNode(k, child);
            end = std::uint64_t(child.firstEntry) + child.entryCount;
        }
        const std::uint64_t nodeEnd = std::uint64_t(node.firstEntry) + node.entryCount;
        if (end > nodeEnd) throw os::FormatException(u"Damaged name-search index section");
        return index_->readEntries(std::uint32_t(end), std::uint32_t(nodeEnd - end), nullptr, out);
    }

    bool backUp() override {
        // Also keeps the start position in the path, so back() below has an element to return.
        if (depth_ == 0) return false;
        if (!path_) {
            if (!canBackUp_) return false;
            current_ = previous_;
            for (int i = 0; i < 3; ++i) window_[i] = previousWindow_[i];
            canBackUp_ = false;
            --depth_;
            return true;
        }
        path_positions_.pop_back();
        current_ = path_positions_.back();
        --depth_;
        // The window: the characters of the last three positions, the start
        // trigram standing in above the start.
        for (int i = 0; i < 3; ++i) {
            // The number d is the depth a window place belongs to. At depth 1 the three places
            // have d = -1, 0 and 1, giving start_[1], start_[2] and the character of path position
            // 1.
            const std::int64_t d = std::int64_t(depth_) - 2 + i;
            window_[i] = d > 0 ? path_positions_[std::size_t(d)].ch : start_[2 + d];
        }
        return true;
    }

    bool descend(bool decodeIt) override {
        NameNode node;
        index_->readNode(current_.node, node);
        CursorPosition next;
        bool found = false;
        if (node.run >= 0) {
            NameRun run;
            index_->readRun(std::uint32_t(node.run), run);
            // The run's characters come before the children. A run of length 3 is walked through
            // run positions 1, 2 and 3, and the move after that goes to the first child.
            if (current_.runPosition < run.length) {
                next = current_;
                next.runPosition = current_.runPosition + 1;
                next.runByte = run.bytePosition;
                // Run position p stands on chars[p - 1], so the old position is the index of the
                // new character.
                next.ch = decodeIt ? index_->charAt(run.chars[current_.runPosition]) : 0;
                found = true;
            }
        }
        if (!found) {
            const std::int64_t child = index_->firstChild(node, current_.node);
            if (child < 0) return false;
            next = place(std::uint32_t(child), 0, 0);
            if (decodeIt) next.ch = index_->nodeChar(next.node);
        }
        if (path_) {
            path_positions_.push_back(next);
        } else {
            // Saved before the window shifts, since one back-up must restore both position and
            // window.
            previous_ = current_;
            for (int i = 0; i < 3; ++i) previousWindow_[i] = window_[i];
            canBackUp_ = true;
        }
        current_ = next;
        window_[0] = window_[1];
        window_[1] = window_[2];
        window_[2] = next.ch;
        ++depth_;
        return true;
    }

    bool nextSibling(bool decodeIt) override {
        // Characters inside a run have no siblings; the node's own character may have some.
        if (current_.runPosition > 0) return false;
        NameNode node;
        index_->readNode(current_.node, node);
        // Siblings lie next to each other in the node table. The limit ends the walk at the
        // table's last node even if its last-sibling mark is not set.
        if (node.lastSibling || current_.node + 1 >= index_->nodeLimit()) return false;
        CursorPosition next = place(current_.node + 1, 0, 0);
        if (decodeIt) next.ch = index_->nodeChar(next.node);
        // Depth and the saved previous position stay as they are, because siblings share a parent:
        // a window cursor can still back up to it after several sideways moves.
        current_ = next;
        if (path_) path_positions_.back() = next;
        window_[2] = next.ch;
        return true;
    }

    void releaseStreams() override { index_->releaseStreams(); }

    std::unique_ptr<NameIndexCursor> clone() const override { return std::make_unique<TrieCursor>(*this); }

    os::String pathText() const override {
        os::String out;
        for (int i = 0; i < 3; ++i) out.appendChar(start_[i]);
        if (path_) {
            // Starts at 1 because position 0 is the place of the trigram's last character, already
            // written above. Undecoded characters are decoded for the text without being stored.
            for (std::size_t d = 1; d < path_positions_.size(); ++d) {
                const CursorPosition& p = path_positions_[d];
                out.appendChar(p.ch ? p.ch : decode(p));
            }
        }
        return out;
    }

    const CursorPosition& position() const override { return current_; }

    void range(std::uint32_t& first, std::uint32_t& count) override {
        NameNode node;
        index_->readNode(current_.node, node);
        first = node.firstEntry;
        count = node.entryCount;
    }

private:
    // Checks a position before the cursor stands on it. A run of length 3 allows run positions 0
    // to 3, a plain node only 0; decode() relies on this when it reads the run without testing for
    // one.
    CursorPosition place(std::uint32_t node, std::uint32_t runPosition, char16_t ch) const {
        CursorPosition p;
        p.node = node;
        p.runPosition = runPosition;
        p.ch = ch;
        NameNode raw;
        index_->readNode(node, raw);
        if (raw.run >= 0) {
            NameRun run;
            index_->readRun(std::uint32_t(raw.run), run);
            if (runPosition > run.length) throw os::FormatException(u"Damaged name-search index section");
            p.runByte = run.bytePosition;
        } else if (runPosition > 0) {
            throw os::FormatException(u"Damaged name-search index section");
        }
        return p;
    }

    char16_t decode(const CursorPosition& p) const {
        if (p.runPosition == 0) return index_->nodeChar(p.node);
        NameNode node;
        index_->readNode(p.node, node);
        NameRun run;
        index_->readRun(std::uint32_t(node.run), run);
        return index_->charAt(run.chars[p.runPosition - 1]);
    }

    NameSearchIndex* index_;
    bool path_;
    std::uint32_t depth_ = 0;
    char16_t start_[3] = {};
    char16_t window_[3] = {};
    CursorPosition current_;
    // Window cursors.
    CursorPosition previous_;
    char16_t previousWindow_[3] = {};
    bool canBackUp_ = false;
    // Path cursors: the position at each depth, the start first.
    std::vector<CursorPosition> path_positions_;
};

}  // namespace

NameIndexCursor::~NameIndexCursor() = default;

std::unique_ptr<NameIndexCursor> createNameIndexCursor(NameSearchIndex& index, bool path, std::uint32_t node,
                                                       std::uint32_t runPosition,
                                                       const char16_t startTrigram[3]) {
    // Callers have to expect null here as well as a format exception from the constructor, which
    // reads the start node.
    if (index.version() > NameSearchIndex::kNewestVersion) return nullptr;
    return std::make_unique<TrieCursor>(index, path, node, runPosition, startTrigram);
}

// --- Anchors ---------------------------------------------------------------

AnchorIterator::AnchorIterator(NameSearchIndex& index, std::uint32_t start) : index_(index) {
    index_.readAnchors(anchors_);
    // A start at or past the anchor count leaves the total at 0 and the iterator at its end. The
    // total is fixed here and does not shrink as next() moves on.
    for (std::size_t i = start; i < anchors_.size(); ++i) {
        NameNode node;
        index_.readNode(anchors_[i].node, node);
        total_ += node.entryCount;
    }
    current_ = start;
    load();
}

void AnchorIterator::load() {
    // Past the end the trigram of the last loaded anchor stays in place, so atEnd() has to be
    // asked before using it.
    if (atEnd()) return;
    index_.readTrigram(anchors_[current_].trigram, trigram_);
    for (int i = 0; i < 3; ++i) chars_[i] = index_.charAt(trigram_.c[i]);
}

bool AnchorIterator::next() {
    if (atEnd()) return false;
    ++current_;
    load();
    return !atEnd();
}

std::uint32_t AnchorIterator::node() const { return atEnd() ? 0 : anchors_[current_].node; }

std::unique_ptr<NameIndexCursor> AnchorIterator::createCursor(bool path) {
    if (atEnd()) return nullptr;
    return createNameIndexCursor(index_, path, anchors_[current_].node, 0, chars_);
}

void AnchorIterator::releaseStreams() { index_.releaseStreams(); }

// --- Postings --------------------------------------------------------------

PostingIterator::PostingIterator(NameSearchIndex& index, std::uint32_t trigram, std::uint32_t posting)
    : index_(index), trigramIndex_(trigram), posting_(posting) {}

void PostingIterator::loadTrigram() {
    if (trigramLoaded_) return;
    NameTrigram t;
    index_.readTrigram(trigramIndex_, t);
    record_ = TrigramRecord{};
    record_.c1 = index_.charAt(t.c[0]);
    record_.c2 = index_.charAt(t.c[1]);
    record_.c3 = index_.charAt(t.c[2]);
    trigramLoaded_ = true;
}

// The list's place and length are read once per trigram and serve all its postings.
void PostingIterator::loadList() {
    if (listLoaded_) return;
    index_.postingList(trigramIndex_, listByte_, listCount_);
    listLoaded_ = true;
}

void PostingIterator::loadPosting() {
    if (postingLoaded_) return;
    loadList();
    // An empty list fails here too, as posting 0 is not below a count of 0. nextTrigram() does not
    // skip such lists.
    if (posting_ >= listCount_) throw os::FormatException(u"Damaged name-search index section");
    index_.readPosting(listByte_, posting_, node_, runPosition_);
    postingLoaded_ = true;
}

const TrigramRecord& PostingIterator::trigram() {
    loadTrigram();
    return record_;
}

std::uint32_t PostingIterator::node() {
    loadPosting();
    return node_;
}

std::uint32_t PostingIterator::runPosition() {
    loadPosting();
    return runPosition_;
}

bool PostingIterator::nextTrigram() {
    if (isLastTrigram()) return false;
    ++trigramIndex_;
    posting_ = 0;
    // All three caches belong to the old trigram; nextPosting() drops just the posting, since
    // trigram and list still hold.
    trigramLoaded_ = listLoaded_ = postingLoaded_ = false;
    return true;
}

bool PostingIterator::nextPosting() {
    if (isLastPosting()) return false;
    ++posting_;
    postingLoaded_ = false;
    return true;
}

// Adding 1 rather than subtracting it from the count makes an empty table answer true instead of
// wrapping around.
bool PostingIterator::isLastTrigram() const { return trigramIndex_ + 1 >= index_.trigramCount(); }

bool PostingIterator::isLastPosting() {
    loadList();
    return posting_ + 1 >= listCount_;
}

std::unique_ptr<NameIndexCursor> PostingIterator::createCursor() {
    loadTrigram();
    const char16_t start[3] = {record_.c1, record_.c2, record_.c3};
    return createNameIndexCursor(index_, true, node(), runPosition(), start);
}

void PostingIterator::releaseStreams() { index_.releaseStreams(); }

}  // namespace search
