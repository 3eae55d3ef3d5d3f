#include "search/textindex/ShortTextQuery.h"

#include <algorithm>

#include "base/text/SearchPattern.h"
#include "search/nameindex/NameIndexCursor.h"

namespace search {

namespace {

void sortUnique(std::vector<char16_t>& chars) {
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
}

// Where a character lies in the section's sorted character table, or -1.
std::int32_t charIndexOf(const std::vector<char16_t>& table, char16_t c) {
    const auto at = std::lower_bound(table.begin(), table.end(), c);
    return at != table.end() && *at == c ? static_cast<std::int32_t>(at - table.begin()) : -1;
}

}  // namespace

// --- ShortTextQuery --------------------------------------------------------------------

ShortTextQuery::ShortTextQuery(os::StreamSource& source, std::uint64_t sectionPosition,
                               const os::SearchPattern& pattern, NameEntryFilter* filter,
                               std::vector<char16_t>& nextChars)
    : filter_(filter) {
    index_.open(source, sectionPosition, 0);
    // A node stands for its own character and at most 15 of its run.
    positionsLeft_ = std::uint64_t(index_.nodeLimit()) * 16;
    entriesLeft_ = index_.entryCount();
    positions_ = std::min<std::uint32_t>(pattern.cellCount(), 2);
    charCount_ = static_cast<std::uint32_t>(index_.charTable().size());
    if (positions_ == 0) {
        firstCharacters(nextChars);
        return;
    }
    flagCharacters(pattern);
    scanTrigrams(nextChars);
}

ShortTextQuery::~ShortTextQuery() = default;

bool ShortTextQuery::flagged(std::uint32_t c) const { return c < charSet_.size() && charSet_[c] != 0; }

bool ShortTextQuery::pairFlagged(std::uint32_t a, std::uint32_t b) const {
    if (a >= charCount_ || b >= charCount_) return false;
    // Pairs are kept as a sorted list rather than a charCount x charCount
    // matrix: a damaged table of 65535 characters would ask for 4 GB.
    const std::uint32_t key = a * charCount_ + b;
    return std::binary_search(pairs_.begin(), pairs_.end(), key);
}

void ShortTextQuery::flagCharacters(const os::SearchPattern& pattern) {
    const std::vector<char16_t>& table = index_.charTable();
    std::vector<std::int32_t> first, second;
    const auto indicesOf = [&table](const os::String& cell, std::vector<std::int32_t>& out) {
        const os::String lower = cell.lowerCopy();
        for (std::uint32_t i = 0; i < lower.length(); ++i) {
            const std::int32_t index = charIndexOf(table, *lower.charAt(i));
            if (index >= 0) out.push_back(index);
        }
    };
    indicesOf(pattern.cells[0], first);
    if (positions_ == 1) {
        charSet_.assign(charCount_, 0);
        for (std::int32_t a : first) charSet_[a] = 1;
        return;
    }
    indicesOf(pattern.cells[1], second);
    for (std::int32_t a : first)
        for (std::int32_t b : second) pairs_.push_back(std::uint32_t(a) * charCount_ + std::uint32_t(b));
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
}

void ShortTextQuery::scanTrigrams(std::vector<char16_t>& nextChars) {
    const bool olderThan8 = index_.version() < 8;
    const std::uint32_t count = index_.trigramCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        NameTrigram t;
        index_.readTrigram(i, t);
        std::int32_t offset = -1;
        if (positions_ == 1) {
            if (flagged(t.c[0]))
                offset = 0;
            else if (olderThan8 && flagged(t.c[1]))
                offset = 1;
            else if (olderThan8 && flagged(t.c[2]))
                offset = 2;
        } else {
            if (pairFlagged(t.c[0], t.c[1]))
                offset = 0;
            else if (olderThan8 && pairFlagged(t.c[1], t.c[2]))
                offset = 1;
        }
        if (offset < 0) continue;

        std::uint64_t listByte = 0;
        std::uint32_t listCount = 0;
        index_.postingList(i, listByte, listCount);
        // A trigram that only names an anchor has an empty list.
        if (listCount > 0) postings_.push_back(index_.createPostingIterator(i, 0));

        const char16_t chars[3] = {index_.charAt(t.c[0]), index_.charAt(t.c[1]), index_.charAt(t.c[2])};
        const bool blank = chars[0] == u' ' && chars[1] == u' ' && chars[2] == u' ';
        const std::uint32_t follower = std::uint32_t(offset) + positions_;
        if (follower <= 2 && !blank) {
            nextChars.push_back(chars[follower]);
            if (positions_ == 1 && offset == 0 && flagged(t.c[1])) nextChars.push_back(chars[2]);
            if (nextChars.size() > kCompactAt) sortUnique(nextChars);
        }
    }
    sortUnique(nextChars);
}

void ShortTextQuery::firstCharacters(std::vector<char16_t>& nextChars) {
    const std::uint32_t count = index_.trigramCount();
    const auto isBlank = [](const char16_t c[3]) { return c[0] == u' ' && c[1] == u' ' && c[2] == u' '; };
    if (index_.version() >= 8) {
        for (std::uint32_t i = 0; i < count; ++i) {
            NameTrigram t;
            index_.readTrigram(i, t);
            const char16_t chars[3] = {index_.charAt(t.c[0]), index_.charAt(t.c[1]), index_.charAt(t.c[2])};
            if (!isBlank(chars)) nextChars.push_back(chars[0]);
        }
        return;
    }
    const std::vector<char16_t>& table = index_.charTable();
    const bool hadSpace = std::find(nextChars.begin(), nextChars.end(), u' ') != nextChars.end();
    nextChars.insert(nextChars.end(), table.begin(), table.end());
    if (hadSpace || charIndexOf(table, u' ') < 0) return;
    // The table's space is offered only when a name holds one.
    for (std::uint32_t i = 0; i < count; ++i) {
        NameTrigram t;
        index_.readTrigram(i, t);
        const char16_t chars[3] = {index_.charAt(t.c[0]), index_.charAt(t.c[1]), index_.charAt(t.c[2])};
        if (!isBlank(chars) && (chars[0] == u' ' || chars[1] == u' ' || chars[2] == u' ')) return;
    }
    const auto appended = std::find(nextChars.end() - std::ptrdiff_t(table.size()), nextChars.end(), u' ');
    nextChars.erase(appended);
}

void ShortTextQuery::prepareCandidates() {
    if (candidatesPrepared_) return;
    candidatesPrepared_ = true;
    if (positions_ > 0) {
        std::vector<NameAnchor> anchors;
        index_.readAnchors(anchors);
        for (const NameAnchor& anchor : anchors) {
            NameTrigram t;
            index_.readTrigram(anchor.trigram, t);
            const bool keep = positions_ == 1 ? flagged(t.c[0]) : pairFlagged(t.c[0], t.c[1]);
            if (!keep) continue;
            Candidate candidate;
            for (int k = 0; k < 3; ++k) candidate.chars[k] = index_.charAt(t.c[k]);
            candidate.node = anchor.node;
            candidates_.push_back(candidate);
        }
    }
    charSet_.clear();
    charSet_.shrink_to_fit();
    pairs_.clear();
    pairs_.shrink_to_fit();
}

void ShortTextQuery::sortPostings() {
    if (postingsSorted_) return;
    postingsSorted_ = true;
    std::vector<std::unique_ptr<PostingIterator>> unsorted;
    unsorted.swap(postings_);
    for (auto& iterator : unsorted) insertPosting(std::move(iterator));
}

void ShortTextQuery::insertPosting(std::unique_ptr<PostingIterator> iterator) {
    // A node comes after the nodes whose range lies before its own or holds
    // it.  Damaged sections can make this order inconsistent, so the
    // iterators are placed one by one by binary search, which stays within
    // the vector whatever the comparisons answer.
    const std::uint32_t node = iterator->node();
    std::size_t low = 0, high = postings_.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (index_.compareNodes(node, postings_[mid]->node()) > 0)
            high = mid;
        else
            low = mid + 1;
    }
    postings_.insert(postings_.begin() + std::ptrdiff_t(low), std::move(iterator));
}

void ShortTextQuery::advanceFront() {
    std::unique_ptr<PostingIterator> front = std::move(postings_.front());
    postings_.erase(postings_.begin());
    if (front->nextPosting()) insertPosting(std::move(front));
}

bool ShortTextQuery::accepts(const NameIndexEntry& entry) const {
    return filter_ == nullptr || filter_->accept(entry.group, entry.code, entry.cls, entry.extra) != 0;
}

std::unique_ptr<CursorChain> ShortTextQuery::makeCursor(std::unique_ptr<ShortTextQuery> query) {
    ShortTextQuery& q = *query;
    auto anchors = std::make_unique<AnchorMatchCursor>(q);
    auto postings = std::make_unique<PostingMatchCursor>(q);
    return std::make_unique<CursorChain>(std::move(query), std::move(anchors), std::move(postings));
}

// --- SubtreeEntryCursor ----------------------------------------------------------------

SubtreeEntryCursor::~SubtreeEntryCursor() = default;

bool SubtreeEntryCursor::current(NameIndexEntry& out) {
    if (query_.positions() == 0) return fetch(out);
    if (!start()) return false;
    out = records_[position_];
    return true;
}

bool SubtreeEntryCursor::next(NameIndexEntry& out) {
    if (query_.positions() == 0) {
        if (counter_ < query_.index().entryCount()) ++counter_;
        return fetch(out);
    }
    if (!start()) return false;
    if (++position_ >= records_.size() && !refill()) return false;
    out = records_[position_];
    return true;
}

bool SubtreeEntryCursor::start() {
    if (started_) return position_ < records_.size();
    started_ = true;
    return refill();
}

bool SubtreeEntryCursor::refill() {
    records_.clear();
    position_ = 0;
    for (;;) {
        if (query_.spent()) {
            cursor_.reset();
            return false;
        }
        if (cursor_ == nullptr) {
            cursor_ = produce();
            if (cursor_ == nullptr) return false;
        }
        --query_.positionsLeft_;
        here_.clear();
        cursor_->entriesHere(here_);
        for (const NameIndexEntry& entry : here_) {
            if (query_.entriesLeft_ == 0) break;
            --query_.entriesLeft_;
            if (query_.accepts(entry)) records_.push_back(entry);
        }
        advance();
        if (!records_.empty()) return true;
    }
}

void SubtreeEntryCursor::advance() {
    if (cursor_->depth() < ShortTextQuery::kMaxDepth && cursor_->descend()) return;
    // Siblings are looked for only below the start: the start's own siblings
    // lie outside the subtree.
    while (cursor_->depth() > 0) {
        if (cursor_->nextSibling()) return;
        if (!cursor_->backUp()) break;
    }
    cursor_.reset();
}

// --- AnchorMatchCursor -----------------------------------------------------------------

std::unique_ptr<NameIndexCursor> AnchorMatchCursor::produce() {
    ShortTextQuery& q = query_;
    q.prepareCandidates();
    while (q.candidatePosition_ < q.candidates_.size()) {
        const ShortTextQuery::Candidate& candidate = q.candidates_[q.candidatePosition_++];
        if (!candidate.pending) continue;
        std::unique_ptr<NameIndexCursor> cursor = q.index_.createCursor(candidate.node, 0, candidate.chars);
        if (cursor != nullptr) return cursor;
    }
    q.candidatesExhausted_ = true;
    return nullptr;
}

bool AnchorMatchCursor::fetch(NameIndexEntry& out) {
    NameSearchIndex& index = query_.index();
    const std::uint32_t count = index.entryCount();
    std::vector<NameIndexEntry> one;
    for (; counter_ < count; ++counter_) {
        one.clear();
        if (index.readEntries(counter_, 1, query_.filter_, one) == 1) {
            out = one.front();
            return true;
        }
    }
    return false;
}

// --- PostingMatchCursor ----------------------------------------------------------------

void PostingMatchCursor::skipCoveredPostings() {
    ShortTextQuery& q = query_;
    // Children lie before their parent from version 5 on, after it before.
    const bool childrenBefore = q.index_.version() >= 5;
    bool removed = true;
    while (removed && !q.candidates_.empty() && !q.postings_.empty()) {
        removed = false;
        const std::uint32_t front = q.postings_.front()->node();
        for (const ShortTextQuery::Candidate& candidate : q.candidates_) {
            if (!candidate.whole) continue;
            const bool side = childrenBefore ? candidate.node >= front : front >= candidate.node;
            if (!side) continue;
            const int order = q.index_.compareNodes(candidate.node, front);
            if (order == 0 || order == 1) {
                q.advanceFront();
                removed = true;
                break;
            }
        }
    }
}

std::unique_ptr<NameIndexCursor> PostingMatchCursor::produce() {
    ShortTextQuery& q = query_;
    q.prepareCandidates();
    q.sortPostings();
    skipCoveredPostings();
    if (q.postings_.empty()) return nullptr;

    std::unique_ptr<PostingIterator> taken = std::move(q.postings_.front());
    q.postings_.erase(q.postings_.begin());
    const std::uint32_t emitted = taken->node();
    // Other postings inside the subtree given now would repeat its entries.
    while (!q.postings_.empty()) {
        const int order = q.index_.compareNodes(emitted, q.postings_.front()->node());
        if (order != 0 && order != 1) break;
        q.advanceFront();
    }
    std::unique_ptr<NameIndexCursor> cursor = taken->createCursor();
    while (taken->nextPosting()) {
        if (q.index_.compareNodes(emitted, taken->node()) == 2) {
            q.insertPosting(std::move(taken));
            break;
        }
    }
    return cursor;
}

// --- CursorChain -----------------------------------------------------------------------

CursorChain::CursorChain(std::unique_ptr<ShortTextQuery> query, std::unique_ptr<SubtreeEntryCursor> first,
                         std::unique_ptr<SubtreeEntryCursor> second)
    : query_(std::move(query)), next_(std::move(second)), current_(std::move(first)) {
    NameIndexEntry entry;
    settle(entry);
}

CursorChain::~CursorChain() = default;

bool CursorChain::settle(NameIndexEntry& out) {
    while (current_ != nullptr) {
        if (current_->current(out)) return true;
        current_ = std::move(next_);
    }
    return false;
}

bool CursorChain::current(NameIndexEntry& out) { return settle(out); }

bool CursorChain::next(NameIndexEntry& out) {
    if (current_ == nullptr) return false;
    if (current_->next(out)) return true;
    current_ = std::move(next_);
    return settle(out);
}

}  // namespace search
