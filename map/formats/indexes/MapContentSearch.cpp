// The search of the name prefix index: best first by error count, depth
// first in character order within one count, continuing from the nodes the
// previous query reached when a longer query only adds characters.
#include <algorithm>

#include "base/collections/BitSet.h"
#include "base/text/CharClass.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/MapContentReader.h"

namespace map {

// Turns each query cell, a set of characters, into a set of alphabet indices, because the trie
// paths are compared by index. With the alphabet " ABEHILMNORSTZ", the query MQ becomes the cells
// {7} and {}.
void MapContentReader::translateQuery(const os::SearchPattern& from, os::SearchPattern& to) const {
    to.clearCells();
    to.caseSensitive = true;  // the caller's cells already hold every case it wants
    for (const os::String& cell : from.cells) {
        std::vector<char16_t> indices;
        for (std::uint32_t i = 0; i < cell.length(); ++i) {
            const std::int32_t at = alphabetIndex(*cell.charAt(i));
            if (at >= 0) indices.push_back(static_cast<char16_t>(at));
        }
        // Sorted, duplicate-free cells let seek compare old and new cells with equals, and give
        // searchStep the child characters in alphabet order.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        os::String translated;
        if (!indices.empty()) translated.assign(indices.data(), std::uint32_t(indices.size()));
        // A cell without any known character is still pushed, empty, so cell positions and the
        // query length stay those of the typed text.
        to.cells.pushBack(static_cast<os::String&&>(translated));
    }
    to.copySettings(from, 0);
}

// The allowance at the full typed length. With one error from two characters and two from five,
// MAN gives 1 and a five-character query gives 2.
std::uint32_t MapContentReader::maxErrors() const { return query_.errorsFor(query_.cellCount()); }

// Decides both whether seek may continue into a longer query and whether searchStep may drop
// children early, so a change here affects both.
bool MapContentReader::extensibleQuery(const os::SearchPattern& q) const {
    return q.errorsFor(q.cellCount()) == 0 || (!q.strictLastCell && q.transposeCost == -1);
}

void MapContentReader::spendNodeVisit() {
    // A null budget means that no limit is in force and nothing is counted.
    if (readBudget_ == nullptr) return;
    if (*readBudget_ == 0) throwDamaged(u"name index: children shared or cyclic");
    --*readBudget_;
}

// Scales with the allowance: the factor is 2 without errors and 4 with two. The product is formed
// in 64 bits.
std::uint64_t MapContentReader::searchReadBudget() const {
    return nodeReadBudget_ * kReadsPerNode * (std::uint64_t(maxErrors()) + 2);
}

void MapContentReader::seek(const os::SearchPattern& query, bool collectNext) {
    // The old length must be taken before query_ is replaced below. With error steps at two and
    // five characters, ABC to ABCD may continue in a plain search (allowance 1 for both), but not
    // with hints, where the next character's allowance rises from 1 to 2.
    const std::uint32_t oldLength = query_.cellCount();
    const std::uint32_t newLength = query.cellCount();
    // Nodes the last query dropped at its allowance may match at a larger
    // one, and only a fresh walk meets them again.  Hints look one
    // character ahead, so for them the next character's allowance counts too.
    bool continuing = collectNext == collectNext_ && !wholeWords_ && !query.endAtWord &&
                      ((newLength > oldLength && extensibleQuery(query)) || newLength == oldLength) &&
                      os::SearchPattern::sameSettings(query, query_) &&
                      query.errorsFor(newLength) == query_.errorsFor(oldLength) &&
                      (!collectNext || query.errorsFor(newLength + 1) == query_.errorsFor(oldLength + 1));
    os::SearchPattern translated(false);
    translateQuery(query, translated);
    // A continuing query is at least as long as the old one, so oldLength is a valid bound for
    // both cell lists. One changed cell makes the nodes already reached useless.
    if (continuing) {
        for (std::uint32_t i = 0; i < oldLength; ++i) {
            if (!translated.cells[i].equals(query_.cells[i])) {
                continuing = false;
                break;
            }
        }
    }
    // This has to precede restart and resetToRoot, since both size their cost lists and read
    // budget from query_.
    query_ = translated;
    if (continuing)
        restart();
    else
        resetToRoot();
    matchState_.prepareAlphabet(alphabetSize_, query_);
    // Stored last, because the test for continuing above needs the previous query's modes.
    collectNext_ = collectNext;
    wholeWords_ = query.endAtWord;
}

void MapContentReader::resetToRoot() {
    candidates_.clear();
    results_.clear();
    pending_.clear();
    candidatesByCost_.clear();
    // List i holds the candidates of cost i + 1, while cost 0 stays in candidates_. An allowance
    // of 2 makes two lists and an allowance of 0 makes none, hence the checks for an empty array
    // elsewhere.
    candidatesByCost_.resize(maxErrors());
    position_ = end_ = 0;
    found_ = 0;
    nodeReadsLeft_ = searchReadBudget();
    const ReadBudgetScope budget(*this, &nodeReadsLeft_);
    ContentNode root;
    makeRoot(root);
    candidates_.pushBack(root);
    matchState_.reset();
    forgetCachedChar();
    freeWalk();
}

// Makes the nodes where the last search stopped the starting candidates of the new query: reported
// results go back in front of the candidates that were still waiting.
void MapContentReader::restart() {
    const std::uint32_t errors = maxErrors();
    if (candidatesByCost_.size() != errors) {
        for (ContentNodeList& list : candidatesByCost_) {
            for (const ContentNode& node : list.nodes()) results_.pushBack(node);
            list.clear();
        }
        candidatesByCost_.clear();
        candidatesByCost_.resize(errors);
    }
    // A node goes back to its own cost's list; a cost beyond the lists (the
    // allowance shrank) goes to the last one.
    auto listFor = [this](std::uint32_t cost) -> ContentNodeList& {
        if (cost == 0 || candidatesByCost_.empty()) return candidates_;
        return candidatesByCost_[std::min<std::size_t>(cost, candidatesByCost_.size()) - 1];
    };
    if (!candidates_.empty()) {
        // searchStep skips matching for accepted nodes with children, so a flag left set would
        // carry the old query's match into the new one.
        for (ContentNode& node : candidates_.nodes()) node.accepted = false;
        // The front node speaks for the whole list, since enqueue files a child of another nonzero
        // cost separately. A nonzero cost here means refill had swapped the list in, and it now
        // returns to its slot.
        const std::uint32_t cost = candidates_.front().cost;
        if (cost != 0 && !candidatesByCost_.empty()) candidates_.swap(listFor(cost));
    }
    // Walking backwards while pushing to the front keeps the order: results A, B are pushed as B,
    // then A, and come out as A, B.
    for (auto it = results_.nodes().rbegin(); it != results_.nodes().rend(); ++it) {
        it->accepted = false;
        listFor(it->cost).pushFront(*it);
    }
    results_.clear();
    position_ = end_ = 0;
    found_ = 0;
    forgetCachedChar();
    matchState_.reset();
    freeWalk();
    nodeReadsLeft_ = searchReadBudget();
}

// A child at its parent's cost goes to the front, which makes the walk depth first. A costlier one
// waits in its own list until the cheaper candidates run out.
void MapContentReader::enqueue(const ContentNode& node, const ContentNode& parent) {
    if (node.cost == parent.cost || node.cost == 0 || candidatesByCost_.empty()) {
        candidates_.pushFront(node);
        return;
    }
    // A cost beyond the lists (never made by the search) goes to the last.
    const std::size_t list = std::min<std::size_t>(node.cost, candidatesByCost_.size()) - 1;
    candidatesByCost_[list].pushBack(node);
}

// Moves on to the cheapest waiting list once the current one is used up, which is what makes
// results come out by rising cost. The loop ends after one swap because candidates_ is then no
// longer empty.
void MapContentReader::refill() {
    for (std::size_t c = 0; candidates_.empty() && c < candidatesByCost_.size(); ++c) {
        if (candidatesByCost_[c].empty()) continue;
        candidates_.swap(candidatesByCost_[c]);
        // Nodes were appended as they were discovered, from different branches, so path order has
        // to be restored before walking them.
        candidates_.sortByPath();
    }
}

// Matches the node's path against the query and stores the outcome in the node. The error count
// stays in matchState_, so a caller that needs it must read it before the next match.
bool MapContentReader::matchNode(ContentNode& node, bool partial, std::int32_t maxErrors, bool collect) {
    const bool accepted =
        matchState_.matchAt(query_, node.path, 0, node.path.length(), partial, false, maxErrors, collect);
    node.matchedQueryChars =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(matchState_.bestCells(), 0xFFFF));
    node.extendable = node.childCount > 0 && matchState_.more();
    // A negative maxErrors stands for the query's own allowance.
    const std::uint32_t limit = maxErrors < 0 ? this->maxErrors() : std::uint32_t(maxErrors);
    node.wholeMatch = matchState_.finalCost() <= limit;
    node.nextChars.assign(matchState_.collected().begin(), matchState_.collected().end());
    std::sort(node.nextChars.begin(), node.nextChars.end());
    node.nextChars.erase(std::unique(node.nextChars.begin(), node.nextChars.end()), node.nextChars.end());
    return accepted;
}

void MapContentReader::setResult(ContentNode& node, std::uint32_t first, std::uint32_t count) {
    position_ = first;
    // Widened before adding, so a range reaching the top of the 32-bit numbers does not wrap.
    end_ = std::uint64_t(first) + count;
    // The list is more than a record: restart and nextCharacters both start from these nodes.
    results_.pushBack(node);
}

void MapContentReader::step() {
    freeWalk();
    searchStep();
    found_ += std::uint32_t(end_ - position_);
}

// Runs the remaining search only for its counts and node lists. The last range is closed as well,
// so no entries are left to read from it.
bool MapContentReader::skipToEnd() {
    freeWalk();
    while (searchStep()) found_ += std::uint32_t(end_ - position_);
    position_ = end_;
    return !results_.empty();
}

// Takes candidates until one yields a result range, then returns true; false means the search is
// exhausted. Each candidate is reported, refiled under a higher cost, dropped, or replaced by its
// children.
bool MapContentReader::searchStep() {
    const ReadBudgetScope budget(*this, &nodeReadsLeft_);
    const std::uint32_t errors = maxErrors();
    const std::uint32_t length = query_.cellCount();
    for (;;) {
        refill();
        if (candidates_.empty()) return false;
        // Counting each visit ends the loop with a format error when damaged child offsets form a
        // cycle.
        spendNodeVisit();
        ContentNode node = candidates_.front();
        candidates_.popFront();

        bool descend = false;
        // An accepted node with children was already matched, either in expandChildren or before
        // it was refiled by cost. A refiled leaf is matched again, finds the same cost and passes
        // the test below.
        if (!(node.childCount > 0 && node.accepted)) {
            const bool accepted = matchNode(node, node.childCount > 0, std::int32_t(errors), collectNext_);
            node.accepted = accepted;
            if (accepted) {
                const std::uint32_t cost = matchState_.bestErrors();
                // A match costlier than its list has to wait, or it would be reported ahead of
                // cheaper results still in candidates_.
                if (cost > node.cost && !candidatesByCost_.empty()) {
                    node.cost = static_cast<std::uint16_t>(std::min<std::uint32_t>(cost, errors));
                    candidatesByCost_[node.cost - 1].pushBack(node);
                    continue;
                }
            } else if (!node.extendable) {
                // The node can neither match nor grow into a match, but characters that may follow
                // it still count as keyboard hints.
                if (!node.nextChars.empty()) pending_.pushBack(node);
                continue;
            } else {
                ContentNode part;
                // For the query AA with DD and DDCB in the trie, DD's own entry becomes the
                // pending part, while the walk goes on with DDCB alone.
                if (!node.nextChars.empty() && splitOwnEntries(node, part)) pending_.pushBack(part);
                descend = true;
            }
        }

        if (!descend) {
            // With every query cell used up, the whole subtree matches and is reported as one
            // range, without walking it.
            if (node.matchedQueryChars == length) {
                resultCost_ = node.cost;
                if (!wholeWords_) {
                    setResult(node, node.firstEntry, node.entryCount);
                    return true;
                }
                // Matched again with collecting switched on, because the word test needs the
                // following characters even when the query asked for no hints.
                matchNode(node, node.childCount > 0, std::int32_t(errors), true);
                bool separator = false;
                for (std::uint16_t c : node.nextChars) {
                    if (c < alphabetSize_ && os::isSeparatorChar(alphabet_[c])) separator = true;
                }
                // No name ends here and no separator follows, as for MAI above MAIN and MAINZ.
                // Longer paths may still fit, so the children are tried.
                if (!node.wholeMatch && !separator) {
                    if (node.extendable) expandChildren(node, false);
                    continue;
                }
                if (!node.extendable) {
                    setResult(node, node.firstEntry, node.entryCount);
                    return true;
                }
                const std::uint32_t childrenFrom = expandChildren(node, false);
                // Entries before the first child's belong to names ending at this node. With MAIN,
                // MAIN STREET and MAINZ, MAIN has one own entry; without the name MAIN it has none
                // and its children decide.
                const std::uint32_t own = childrenFrom - node.firstEntry;
                if (own == 0) continue;
                node.entryCount = own;
                setResult(node, node.firstEntry, own);
                return true;
            }
        }

        // Descend.
        const std::uint32_t pathLength = node.path.length();
        const std::uint32_t exactPrefix = query_.exactPrefixLength();
        // Where no error is possible yet, just the typed characters need following. Hints look one
        // further: for ABC with an exact prefix of three, the paths of length 0 and 1 are followed
        // exactly, and from length 2 on all children are expanded.
        const bool exact = collectNext_ ? (query_.errorsFor(length + 1) == 0 || pathLength + 1 < exactPrefix)
                                        : (errors == 0 || pathLength < exactPrefix);
        if (exact) {
            if (pathLength < length) {
                const os::String& cell = query_.cells[pathLength];
                // Taken from last to first because enqueue pushes to the front, so the lowest
                // index is visited first. An empty cell yields no child, so an unknown character
                // ends the walk here.
                for (std::uint32_t k = cell.length(); k-- > 0;) {
                    ContentNode child;
                    if (findChild(node, *cell.charAt(k), child)) enqueue(child, node);
                }
            }
        } else {
            // Once the allowance is spent, children that need another error can be dropped before
            // they are queued. Hint searches are left out because this early match collects no
            // following characters.
            const bool matching = !collectNext_ && extensibleQuery(query_) && node.cost == errors;
            expandChildren(node, matching);
        }
    }
}

// Queues the children and returns the first entry of the first one kept, or the end of the node's
// range if none is. With MAIN, MAIN STREET, MAINTAL and MAINZ at entries 3 to 6, Z gets 6, T gets
// 5 and the blank 4; 4 is returned.
std::uint32_t MapContentReader::expandChildren(const ContentNode& node, bool matching) {
    std::vector<ChildRecord> records;
    readChildTable(node, records);
    const std::uint32_t end = node.firstEntry + node.entryCount;
    std::uint32_t firstKept = end;
    std::uint32_t nextFirst = end;  // the first entry of the child after the current one
    // Backwards, because a child's range ends where the next child's begins, and so that pushing
    // to the front leaves the children in character order.
    for (std::size_t i = records.size(); i-- > 0;) {
        ContentNode child;
        childOf(node, records[i].character, child, 0);
        if (matching) {
            const bool accepted =
                matchState_.matchAt(query_, child.path, 0, child.path.length(), true, false, -1, false);
            if (!accepted) {
                // Even a dropped child's first entry is needed, as it bounds the range of the
                // sibling before it.
                const std::uint32_t first = readFirstEntry(records[i].offset);
                if (first < node.firstEntry || first > nextFirst)
                    throwDamaged(u"name index: entry range outside its parent's");
                nextFirst = first;
                continue;
            }
            const std::uint32_t cost = matchState_.bestErrors();
            const std::uint32_t queryChars = matchState_.bestCells();
            const bool more = matchState_.more();
            const bool whole = matchState_.finalCost() <= maxErrors();
            readNode(records[i].offset, child);
            child.cost = static_cast<std::uint16_t>(std::min<std::uint32_t>(cost, 0xFFFF));
            child.accepted = true;
            child.matchedQueryChars = static_cast<std::uint16_t>(std::min<std::uint32_t>(queryChars, 0xFFFF));
            // Has to follow readNode, which supplies the child count.
            child.extendable = child.childCount > 0 && more;
            child.wholeMatch = whole;
        } else {
            readNode(records[i].offset, child);
            // A provisional cost: searchStep matches the child later and refiles it if it turns
            // out costlier.
            child.cost = node.cost;
        }
        setRange(child, node.firstEntry, nextFirst);
        nextFirst = child.firstEntry;
        firstKept = child.firstEntry;
        enqueue(child, node);
    }
    return firstKept;
}

// Separates the names ending at the node from those below it. For DD and DDCB at entries 1 and 2,
// part gets entry 1 and node keeps entry 2. Returns false, changing nothing, when either side
// would be empty.
bool MapContentReader::splitOwnEntries(ContentNode& node, ContentNode& part) {
    if (node.childCount == 0) return false;
    const std::uint32_t childrenFrom = firstChildEntry(node);
    const std::uint32_t own = childrenFrom - node.firstEntry;
    if (own == 0 || own == node.entryCount) return false;
    part = node;
    part.entryCount = own;
    part.childCount = 0;
    part.extendable = false;
    node.firstEntry = childrenFrom;
    node.entryCount -= own;
    node.wholeMatch = false;
    // The collected characters now belong to part; left here, they would be offered for objects
    // that lie only below the node.
    node.nextChars.clear();
    return true;
}

// Expects a finished search, since it starts from the result and pending lists. completeOut may be
// null; otherwise it ends up true only if an accepted object's name ends at a whole match.
void MapContentReader::nextCharacters(NextCharSet& out, const os::BitSet* bits, bool* completeOut) {
    if (completeOut && *completeOut) *completeOut = false;
    // Marking by alphabet index removes duplicates and gives the output in alphabet order. The
    // markers 30 and 31 have separate indices, so both may appear, each as a blank.
    std::vector<std::uint8_t> marked(alphabetSize_, 0);
    for (char16_t c : alphabet_) out.all.push_back(c == 30 || c == 31 ? 32 : c);
    const BitSetEntryFilter filter(bits);
    const std::uint32_t errors = maxErrors();
    // The walks below stay inside the result and pending subtrees, which a
    // sound trie does not share: one search's worth of reads covers them.
    std::uint64_t reads = searchReadBudget();
    const ReadBudgetScope budget(*this, &reads);

    for (const ContentNodeList* list : {&results_, &pending_}) {
        for (const ContentNode& start : list->nodes()) {
            std::list<ContentNode> work;
            work.push_back(start);
            while (!work.empty()) {
                spendNodeVisit();
                ContentNode node = std::move(work.front());
                work.pop_front();
                // A subtree without any object from the caller's set must not contribute
                // characters.
                if (!rangeHasAccepted(node.firstEntry, node.entryCount, filter)) continue;
                for (std::uint16_t c : node.nextChars) {
                    if (c < alphabetSize_) marked[c] = 1;
                }
                const bool check = node.accepted && node.wholeMatch && completeOut && !*completeOut;
                std::uint32_t ownEnd;
                if (node.extendable) {
                    std::vector<ChildRecord> records;
                    readChildTable(node, records);
                    std::uint32_t nextKept = node.firstEntry + node.entryCount;
                    for (std::size_t i = records.size(); i-- > 0;) {
                        ContentNode child;
                        childOf(node, records[i].character, child, 0);
                        readNode(records[i].offset, child);
                        matchNode(child, child.childCount > 0, std::int32_t(errors), true);
                        if (!child.extendable && child.nextChars.empty()) continue;
                        setRange(child, node.firstEntry, nextKept);
                        // Inherited so that names ending further down in a result's subtree can
                        // still count as complete.
                        child.accepted = node.accepted;
                        nextKept = child.firstEntry;
                        work.push_back(std::move(child));
                    }
                    ownEnd = nextKept;
                } else {
                    ownEnd = firstChildEntry(node);
                }
                // Tests the node's own entries, not the longer names below. With MANNHEIM alone in
                // the set, MAN offers N but is not complete.
                if (check) *completeOut = rangeHasAccepted(node.firstEntry, ownEnd - node.firstEntry, filter);
            }
        }
    }
    for (std::uint32_t i = 0; i < alphabetSize_; ++i) {
        if (!marked[i]) continue;
        const char16_t c = alphabet_[i];
        out.available.push_back(c == 30 || c == 31 ? 32 : c);
    }
    out.flags = 0;
}

// Adds the separators not yet offered, in the fixed order below, behind the existing characters: a
// list of blank and T keeps its one blank and gains the rest after T.
void MapContentReader::appendWordSeparators(std::vector<std::uint16_t>& available) {
    static constexpr char16_t kSeparators[] = u" ,:-&.\\/;\"'()";
    // The bound i + 1 leaves out the literal's terminating zero.
    for (std::size_t i = 0; i + 1 < sizeof(kSeparators) / sizeof(kSeparators[0]); ++i) {
        if (std::find(available.begin(), available.end(), kSeparators[i]) == available.end())
            available.push_back(kSeparators[i]);
    }
}

}  // namespace map
