// Decides which of a set of atlases are used: the best version of each name,
// nothing that a used atlas replaces or conflicts with, and everything the
// chosen ones need.  Contradictions throw CannotResolveException.
//
// The resolver holds pointers to the caller's entries; they must outlive it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "map/atlas/AtlasEntry.h"

namespace map {

class MapDependencies {
public:
    // Full mode: the installed entries followed by the available ones are
    // the candidates; the selection is what the user asked for.
    MapDependencies(const std::vector<const AtlasEntry*>& available,
                    const std::vector<const AtlasEntry*>& installed,
                    const std::vector<const AtlasEntry*>& selection);
    // Plain mode: nothing is installed or selected.
    explicit MapDependencies(const std::vector<const AtlasEntry*>& entries);

    // Selects the listed entries; entries that are not candidates are ignored.
    void select(const std::vector<const AtlasEntry*>& entries);
    // False without doing anything when there are no candidates (a second
    // call finds none).
    bool resolve();

    bool isKept(const AtlasEntry* entry) const { return test(kept_, entry); }
    bool isToInstall(const AtlasEntry* entry) const { return test(toInstall_, entry); }
    bool isConflicted(const AtlasEntry* entry) const { return test(conflicted_, entry); }
    bool dependsOnInstalled(const AtlasEntry* entry) const { return test(dependsOnInstalled_, entry); }

    // {winner, loser}: an entry set aside and one used entry that excludes it.
    const std::vector<std::pair<const AtlasEntry*, const AtlasEntry*>>& conflictPairs() const {
        return conflictPairs_;
    }

    static bool isOverviewMap(const AtlasEntry& entry);
    // Negative when a sorts first: overview atlases last, then the higher
    // version, then the entry with the longer (non-empty) conflicts list.
    static int compareEntries(const AtlasEntry& a, const AtlasEntry& b);

private:
    using Bits = std::vector<bool>;

    void index();
    bool test(const Bits& bits, const AtlasEntry* entry) const;
    void buildMatrices();
    void resolveDuplicates(int pass);
    bool excludedBySelected(std::size_t x) const;
    void expandSelection();
    void checkSelection();
    void collect(std::size_t i, Bits& visited, std::size_t depth, Bits* output);
    void computeResults();

    bool fullMode_ = false;
    std::vector<const AtlasEntry*> entries_;
    std::unordered_map<const AtlasEntry*, std::size_t> position_;
    std::vector<Bits> exclusion_;
    std::vector<Bits> conflict_;
    Bits selected_, installed_, excluded_, shadowed_;
    std::vector<std::pair<const AtlasEntry*, const AtlasEntry*>> conflictPairs_;
    Bits kept_, toInstall_, conflicted_, dependsOnInstalled_;
};

}  // namespace map
