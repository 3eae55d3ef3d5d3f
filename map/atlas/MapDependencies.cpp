/*
 * Resolves a set of atlases by turning their relation lists into matrices and walking the
 * candidates in preference order. The constructors sort the candidates and fix their indices;
 * resolve() then builds the exclusions, settles versions of one name, checks the selection,
 * spreads exclusions along dependencies and lets earlier entries shadow later ones. The steps
 * share the matrices and bit vectors, so their order matters. Afterwards the candidates are
 * dropped, while the index map and the result bits stay to answer queries.
 */
#include "map/atlas/MapDependencies.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "map/MapExceptions.h"

namespace map {

bool relationMatches(const AtlasRelation& relation, const AtlasEntry& entry) {
    // Names compare with case here, unlike the overview names below. The result reads from the
    // entry's side: kind 1 with version 3.5 accepts an entry 4.0 because c is positive.
    if (!relation.name.equals(entry.name)) return false;
    const int c = AtlasVersion::compare(entry.version, relation.version);
    switch (relation.relation) {
    case 0:
        return true;
    case 1:
        return c >= 0;
    case 2:
        return c > 0;
    case 3:
        return c <= 0;
    case 4:
        return c < 0;
    case 5:
        return c != 0;
    case 6:
        return c == 0;
    default:
        return false;
    }
}

bool listMatches(const std::vector<AtlasRelation>& relations, const AtlasEntry& entry) {
    for (const AtlasRelation& r : relations)
        if (relationMatches(r, entry)) return true;
    return false;
}

bool MapDependencies::isOverviewMap(const AtlasEntry& entry) {
    static const char16_t* const kOverviews[] = {u"orvalis.europe.overview", u"orvalis.rus.overview",
                                                 u"orvalis.earth"};
    for (const char16_t* name : kOverviews)
        if (entry.name.compareRangeNoCase(os::String(name)) == 0) return true;
    return false;
}

int MapDependencies::compareEntries(const AtlasEntry& a, const AtlasEntry& b) {
    const bool overviewA = isOverviewMap(a);
    const bool overviewB = isOverviewMap(b);
    if (overviewA != overviewB) return overviewA ? 1 : -1;
    const int v = AtlasVersion::compare(a.version, b.version);
    // The sign is turned so that the higher version sorts first. Names take no part, so a final 0
    // does not mean the same atlas.
    if (v != 0) return -v;
    const std::size_t ca = a.conflicts.size();
    const std::size_t cb = b.conflicts.size();
    if ((ca == 0) != (cb == 0)) return ca != 0 ? -1 : 1;
    if (ca != cb) return ca > cb ? -1 : 1;
    return 0;
}

MapDependencies::MapDependencies(const std::vector<const AtlasEntry*>& available,
                                 const std::vector<const AtlasEntry*>& installed,
                                 const std::vector<const AtlasEntry*>& selection)
    : fullMode_(true) {
    // Installed entries go in first because the stable sort keeps that order on ties.
    entries_ = installed;
    entries_.insert(entries_.end(), available.begin(), available.end());
    index();
    for (const AtlasEntry* e : installed) installed_[position_.at(e)] = true;
    select(selection);
}

MapDependencies::MapDependencies(const std::vector<const AtlasEntry*>& entries) : entries_(entries) {
    index();
}

void MapDependencies::index() {
    // Sorting must precede the recording of positions, since the bits and matrices use the sorted
    // index. The marks are cleared here too, so entries can be marked only afterwards.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const AtlasEntry* a, const AtlasEntry* b) { return compareEntries(*a, *b) < 0; });
    const std::size_t n = entries_.size();
    position_.reserve(std::max<std::size_t>(16, n));
    for (std::size_t i = 0; i < n; ++i) position_.emplace(entries_[i], i);
    for (Bits* bits : {&selected_, &installed_, &excluded_, &shadowed_, &kept_, &toInstall_, &conflicted_,
                       &dependsOnInstalled_})
        bits->assign(n, false);
}

void MapDependencies::select(const std::vector<const AtlasEntry*>& entries) {
    for (const AtlasEntry* e : entries) {
        const auto it = position_.find(e);
        if (it != position_.end()) selected_[it->second] = true;
    }
}

bool MapDependencies::test(const Bits& bits, const AtlasEntry* entry) const {
    const auto it = position_.find(entry);
    return it != position_.end() && bits[it->second];
}

bool MapDependencies::resolve() {
    if (entries_.empty()) return false;
    buildMatrices();
    resolveDuplicates(0);
    if (fullMode_) {
        expandSelection();
        resolveDuplicates(1);
    }
    checkSelection();

    const std::size_t n = entries_.size();
    Bits visited(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (!installed_[i]) collect(i, visited, 0, nullptr);
    // An entry can come to exclude itself: if x needs y, y needs z, and z and x exclude each
    // other, y inherits the exclusion of x and hands it back to x.
    for (std::size_t i = 0; i < n; ++i)
        if (!installed_[i] && exclusion_[i][i]) excluded_[i] = true;

    // A greedy pass in sort order: an entry still unshadowed is used and shadows whatever it
    // excludes. With city 2, city 1 and town 1, city 2 shadows city 1 and leaves town 1 alone.
    shadowed_ = excluded_;
    for (std::size_t i = 0; i < n; ++i)
        if (!shadowed_[i])
            for (std::size_t k = 0; k < n; ++k)
                if (exclusion_[i][k]) shadowed_[k] = true;

    computeResults();
    entries_.clear();
    return true;
}

void MapDependencies::buildMatrices() {
    const std::size_t n = entries_.size();
    excluded_.assign(n, false);
    exclusion_.assign(n, Bits(n, false));
    conflict_.assign(n, Bits(n, false));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || excluded_[j]) continue;
            // An entry matched by both lists counts as a conflict. Exclusion is mutual, whereas
            // conflict_ keeps the direction and later tells a conflicted loser from a replaced
            // one.
            if (listMatches(entries_[i]->conflicts, *entries_[j])) {
                conflict_[i][j] = true;
                exclusion_[i][j] = exclusion_[j][i] = true;
            } else if (listMatches(entries_[i]->replaces, *entries_[j])) {
                exclusion_[i][j] = exclusion_[j][i] = true;
            }
        }
    }
}

bool MapDependencies::excludedBySelected(std::size_t x) const {
    // Another version of the same name is no reason here, because the caller is choosing between
    // those versions.
    for (std::size_t s = 0; s < entries_.size(); ++s)
        if (selected_[s] && !entries_[s]->name.equals(entries_[x]->name) && exclusion_[s][x]) return true;
    return false;
}

void MapDependencies::resolveDuplicates(int pass) {
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (excluded_[i]) continue;
        const bool keptAside = installed_[i] && !selected_[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            if (excluded_[j]) continue;
            if (keptAside && installed_[j]) continue;
            const int c = compareEntries(*entries_[i], *entries_[j]);
            if (!entries_[i]->name.equals(entries_[j]->name)) continue;
            // The version ruled out by the rest of the selection gives way. If neither is, the
            // later one goes: for a 2 and a 1, c is negative and a 1 is deselected.
            if (selected_[i] && selected_[j]) {
                const bool d = excludedBySelected(i);
                const bool e = excludedBySelected(j);
                if (d && e) throw CannotResolveException(os::String(u"Conflict between required maps"));
                if (!d && !e)
                    (c >= 0 ? selected_[i] : selected_[j]) = false;
                else
                    (d ? selected_[i] : selected_[j]) = false;
            } else if (pass == 1) {
                // An unselected candidate that is not installed takes over from a selected one
                // that sorts no better. With base 2 selected and base 4 available, base 2 is
                // deselected and excluded. On a tie the earlier entry yields, so a selected
                // installed copy gives way to an equal available one.
                if (selected_[i] && !installed_[j] && c >= 0) {
                    selected_[i] = false;
                    excluded_[i] = true;
                } else if (selected_[j] && !installed_[i] && c <= 0) {
                    selected_[j] = false;
                    excluded_[j] = true;
                }
            }
            exclusion_[i][j] = exclusion_[j][i] = true;
        }
    }
}

void MapDependencies::expandSelection() {
    const std::size_t n = entries_.size();
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < n; ++i)
        if (selected_[i]) work.push_back(i);
    bool selectedNew = true;
    while (selectedNew) {
        selectedNew = false;
        // The walk goes by index because push_back may reallocate work. A record that no candidate
        // fits is passed over.
        for (std::size_t w = 0; w < work.size(); ++w) {
            const std::size_t x = work[w];
            for (const AtlasRelation& record : entries_[x]->depends) {
                // From the end of the order: the lowest matching version.
                for (std::size_t l = n; l-- > 0;) {
                    if (excluded_[l] || !relationMatches(record, *entries_[l]) || exclusion_[x][l]) continue;
                    if (!selected_[l]) {
                        selected_[l] = true;
                        work.push_back(l);
                        selectedNew = true;
                    }
                    break;
                }
            }
        }
    }
    // This must wait for the expansion to finish, or installed dependencies would be excluded
    // before they could be selected.
    for (std::size_t i = 0; i < n; ++i)
        if (installed_[i] && !selected_[i]) excluded_[i] = true;
}

void MapDependencies::checkSelection() {
    const std::size_t n = entries_.size();
    // Unselected versions are marked too, so in plain mode a selected city 1 wins over a newer,
    // unselected city 2.
    for (std::size_t s = 0; s < n; ++s)
        if (selected_[s])
            for (std::size_t k = 0; k < n; ++k)
                if (exclusion_[s][k]) excluded_[k] = true;
    for (std::size_t s = 0; s < n; ++s)
        if (selected_[s] && excluded_[s])
            throw CannotResolveException(os::tr(u"Conflict between required maps"));
}

void MapDependencies::collect(std::size_t i, Bits& visited, std::size_t depth, Bits* output) {
    if (visited[i]) return;
    const std::size_t n = entries_.size();
    // An entry is marked visited only when finished, so a loop shows up as growing depth. With a
    // and b needing each other, n is 2 and depth 3 throws.
    if (depth > n) throw CannotResolveException(os::String(u"The maps dependencies contain a loops."));
    for (const AtlasRelation& record : entries_[i]->depends) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const bool fresh = !installed_[j] || selected_[j];
                if (fresh != (pass == 0)) continue;
                if (!relationMatches(record, *entries_[j]) || exclusion_[i][j]) continue;
                collect(j, visited, depth + 1, output);
                // The dependency's exclusions become this entry's own, written both ways to keep
                // the matrix symmetric. The recursion must come first, so that row j already holds
                // what its own dependencies exclude.
                for (std::size_t k = 0; k < n; ++k) {
                    if (!exclusion_[j][k]) continue;
                    exclusion_[i][k] = true;
                    exclusion_[k][i] = true;
                }
                if (output) (*output)[j] = true;
                break;
            }
        }
    }
    visited[i] = true;
}

void MapDependencies::computeResults() {
    const std::size_t n = entries_.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (installed_[j] || !shadowed_[j]) continue;
        // Losers form the outer loop, which keeps the pairs of one loser together. Inherited
        // exclusions yield pairs as well, but only a winner's own conflicts list marks the loser
        // as conflicted.
        for (std::size_t k = 0; k < n; ++k) {
            if (shadowed_[k] || !exclusion_[k][j]) continue;
            conflictPairs_.emplace_back(entries_[k], entries_[j]);
            if (conflict_[k][j]) conflicted_[j] = true;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (shadowed_[i]) continue;
        if (installed_[i]) {
            kept_[i] = true;
            continue;
        }
        toInstall_[i] = true;
        // Each entry needs a fresh visited vector: a reused one would return early at shared
        // dependencies and leave what lies below them out of output.
        Bits visited(n, false);
        Bits output(n, false);
        collect(i, visited, 0, &output);
        for (std::size_t k = 0; k < n; ++k)
            if (output[k] && installed_[k]) dependsOnInstalled_[i] = true;
    }
}

}  // namespace map
