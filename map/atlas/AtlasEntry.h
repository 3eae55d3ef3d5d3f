// How an atlas describes itself: its name, its version and what it says about
// other atlases (which it replaces, needs and cannot live beside).
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasMapEntry.h"

namespace os {
class InputStream;
}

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

// The description record that a container may carry behind its maps, and
// the maps of that atlas.
struct AtlasEntry {
    os::String name;
    AtlasVersion version;
    std::vector<AtlasRelation> replaces;
    std::vector<AtlasRelation> depends;
    std::vector<AtlasRelation> conflicts;

    std::int32_t id = 0;
    os::LocalizedNames titles;
    os::LocalizedNames descriptions;
    // Set when the whole record was read.
    bool loaded = false;
    // The region text of the atlas.
    os::String text;
    // 1 to 4: how many low bytes of version.first and version.second are
    // significant; the record's texts are scrambled by them.
    std::int32_t keyBytesA = 0;
    std::int32_t keyBytesB = 0;
    // The maps of this atlas.
    std::vector<AtlasMapEntry> entries;

    // Reads the record from the stream's position.  Its head (id and
    // version) is plain; every text behind it is scrambled with a key stream
    // that this program does not have, so the texts, and with them the
    // record, cannot be decoded: the head is kept, loaded stays clear and the
    // answer is false.  Never throws.
    bool read(os::InputStream& stream);

    // The number of significant low bytes of a version word: 1 below 256,
    // 2 below 65536, 3 when the top byte is zero, else 4.
    static std::int32_t significantBytes(std::uint32_t word);
};

// Whether the relation speaks of this entry: equal names (case counts) and
// the version test holds for the entry's version.
bool relationMatches(const AtlasRelation& relation, const AtlasEntry& entry);
// Whether any relation of the list speaks of the entry.
bool listMatches(const std::vector<AtlasRelation>& relations, const AtlasEntry& entry);

}  // namespace map
