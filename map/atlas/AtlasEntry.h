// How an atlas describes itself: its name, its version and what it says about
// other atlases (which it replaces, needs and cannot live beside).
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"

namespace map {

struct AtlasVersion {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    // -1, 0 or 1: by the first number, then by the second.
    static int compare(const AtlasVersion& a, const AtlasVersion& b) {
        if (a.first != b.first) return a.first < b.first ? -1 : 1;
        if (a.second != b.second) return a.second < b.second ? -1 : 1;
        return 0;
    }
};

// One relation to another atlas.  relation is the version test: 0 always,
// 1 at least, 2 above, 3 at most, 4 below, 5 other than, 6 exactly the
// version given; any other value never holds.
struct AtlasRelation {
    os::String name;
    std::uint32_t relation = 0;
    AtlasVersion version;
};

struct AtlasEntry {
    os::String name;
    AtlasVersion version;
    std::vector<AtlasRelation> replaces;
    std::vector<AtlasRelation> depends;
    std::vector<AtlasRelation> conflicts;
};

// Whether the relation speaks of this entry: equal names (case counts) and
// the version test holds for the entry's version.
bool relationMatches(const AtlasRelation& relation, const AtlasEntry& entry);
// Whether any relation of the list speaks of the entry.
bool listMatches(const std::vector<AtlasRelation>& relations, const AtlasEntry& entry);

}  // namespace map
