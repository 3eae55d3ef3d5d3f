// Maps of an atlas that exclude each other: one area published in two
// languages, or two editions of a region.  Each index entry carries a
// conflict kind and key; among the maps of one kind only those of the
// winning key are used.  The resolver remembers per kind which two keys it
// has met and which one won, so drawing and searches agree on the same maps
// until the language changes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "map/atlas/AtlasIndexLayout.h"

namespace map {

class AtlasGroups;

// Decides which of two keys of a kind wins (the atlas does).
class ConflictArbiter {
public:
    virtual ~ConflictArbiter() = default;
    virtual std::uint16_t resolveConflict(std::uint16_t kind, std::uint16_t a, std::uint16_t b) = 0;
};

class MapConflictResolver {
public:
    static constexpr std::uint16_t kLanguageKind = 1;
    static constexpr std::uint16_t kEditionKind = 2;

    explicit MapConflictResolver(ConflictArbiter& arbiter) : arbiter_(arbiter) {}

    // Forgets the candidates of the last pass; the decisions stay.
    void reset();
    // Whether the map may be used.  A map without a kind is always used; a
    // key of 0 or 0xFFFF never; of a kind's keys only the first two count.
    bool admit(std::uint16_t kind, std::uint16_t key, std::uint32_t map);
    // The admitted maps of this pass whose key lost after they came; false
    // at the end.
    bool nextLost(std::uint32_t& map);
    // Decides every decided kind again (the language changed).
    void decideAgain();

private:
    struct KindRecord {
        std::uint16_t kind = 0;
        std::uint16_t firstKey = 0;
        std::uint16_t secondKey = 0;
        std::uint16_t winner = 0;
    };
    struct Candidate {
        std::uint16_t kind = 0;
        std::uint16_t key = 0;
        std::uint32_t map = 0;
        std::uint32_t record = 0;
    };

    ConflictArbiter& arbiter_;
    std::uint32_t cursor_ = 0;
    std::vector<KindRecord> kinds_;
    std::vector<Candidate> candidates_;
};

// The atlas's rules for the two kinds it knows.  Kind 1 keys are Windows
// language ids and the atlas's language decides; kind 2 keys are editions
// and the newer group file wins.
class AtlasConflictRules : public ConflictArbiter {
public:
    // language gives the atlas's current language id.
    AtlasConflictRules(const std::vector<AtlasIndexEntry>& entries, AtlasGroups& groups,
                       std::function<std::uint16_t()> language);

    std::uint16_t resolveConflict(std::uint16_t kind, std::uint16_t a, std::uint16_t b) override;

    // The file's last-write time in seconds; false when it cannot be read.
    static bool fileWriteTime(const os::String& path, std::int64_t& seconds);

private:
    std::uint16_t resolveLanguage(std::uint16_t a, std::uint16_t b) const;
    std::uint16_t resolveEdition(std::uint16_t a, std::uint16_t b);

    const std::vector<AtlasIndexEntry>& entries_;
    AtlasGroups& groups_;
    std::function<std::uint16_t()> language_;
};

// One pointer per map into entries, null for a map that may not be used.
// With routingOnly the list stops at the first map that is not a routing map
// of precision 24 or more (routing maps come first in an atlas).
void usableMaps(const std::vector<AtlasIndexEntry>& entries, MapConflictResolver& resolver, bool routingOnly,
                std::vector<const AtlasIndexEntry*>& out);

}  // namespace map
