// Small pieces that atlas creation and the index readers share: the plan of
// the creation's progress stages, the per-map information the creation
// collects, the state every map opened for an atlas receives, the key
// search over the content's sorted keys and the naming of the objects of
// merged sub-atlases.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapEntry.h"

namespace map {

class LocalizedNameTableBuilder;
class Map;
class NameStoreBuilder;
struct MapFileLocation;
struct SubAtlasRecord;

// --- progress ----------------------------------------------------------------

// A long job's stages as cumulative end positions on one scale.  Stages up
// to the fixed one are done; the rest may still be resized.
struct ProgressSteps {
    static constexpr std::uint32_t kMaxSteps = 9;

    std::array<std::int32_t, kMaxSteps> ends;
    std::array<std::int32_t, kMaxSteps> weights{};
    std::uint32_t count = 0;
    std::int32_t total = 0;
    // The last stage done; -1 while none is.
    std::int32_t fixed = -1;

    ProgressSteps() { ends.fill(-1); }
    // count stages of total / count units each; the last one ends at total.
    ProgressSteps(std::uint32_t stepCount, std::int32_t total);

    // Where stage i starts and how wide it is.
    std::int32_t start(std::uint32_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::int32_t width(std::uint32_t i) const { return ends[i] - start(i); }
};

// Gives stage k the width a, taking the room from (or giving it to) the
// stages after the fixed one in proportion to their widths, to the nearest
// unit, halves up; stages of at most one unit keep theirs.  The last stage
// is never scaled itself: it ends at the total, which stays.  Stages that
// are done do not change, nor does anything when k is done already or has
// width a.
void rescaleProgressSteps(ProgressSteps& steps, std::uint32_t k, std::int32_t a);

// --- per-map information of the creation ------------------------------------

// What the creation keeps for each map it numbers until the entry table is
// written.
struct AtlasMapInfo {
    AtlasIndexEntry entry;
    AtlasMapEntry mapEntry;
    // The map's first and second name lists.
    os::LocalizedNames firstNames;
    os::LocalizedNames secondNames;
    // The first language the map reports; 0xFFFF for none.
    std::uint32_t defaultLanguage = 0xFFFF;
    // Where the map's graph stamp word was written, and its length (0 when
    // the map wrote none).
    std::uint32_t graphStampPosition = 0;
    std::uint32_t graphStampLength = 0;
    // The map's position in the content.
    std::uint32_t contentPosition = 0;
};

void copyMapInfo(AtlasMapInfo& destination, const AtlasMapInfo& source);

// --- state handed to the maps of an atlas -----------------------------------

struct MapStateSlot {
    std::int32_t key = -1;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<std::uint8_t, 33> bytes{};
};

struct MapSubState {
    os::RefPtr<os::RefObject> first;
    os::RefPtr<os::RefObject> second;
    std::int32_t value = 0;
    os::String text;
    std::int32_t index = -1;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::array<std::uint8_t, 33> bytes{};
    std::int32_t c = 0;
    std::int32_t d = 0;
    std::int32_t e = 0;
    std::int32_t f = 0;
};

// The user data that the creation makes for itself and that the atlas makes
// for its own use; every map opened for either receives it.
struct SharedMapState {
    std::array<MapStateSlot, 32> slots;
    std::int32_t wordA = 0;
    std::int32_t wordB = 0;
    std::int32_t wordC = 1;
    std::vector<std::int32_t> values;
    os::String text;
    MapSubState sub;
};

// Three arrays an index reader fills and frees together.
struct AtlasTableArrays {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    std::vector<std::uint32_t> third;
};

using NameStoreHolder = std::unique_ptr<NameStoreBuilder>;

// --- key search -------------------------------------------------------------

// Compares probes with one key in the key order, for searches over keys
// sorted by it.
class AtlasMapKeyFinder {
public:
    explicit AtlasMapKeyFinder(const AtlasMapKey& target) : target_(target) {}

    // -1 when the probe goes before the target, 0 when it matches, else 1.
    int operator()(const AtlasMapKey& probe) const { return AtlasMapKey::compare(probe, target_); }
    // The position of a matching key in sorted (sorted by the key order),
    // -1 when none matches.
    std::int32_t findIn(const std::vector<AtlasMapKey>& sorted) const;

private:
    AtlasMapKey target_;
};

// --- object names of merged sub-atlases -------------------------------------

// Opens a map for resolveObjectNames: null when it cannot be opened.
using ObjectNameMapOpener = std::function<std::unique_ptr<Map>(const MapFileLocation&)>;

// The program's way: the registry opens the map with load flags 28 and US
// English; a map no format takes, a damaged one or a file that cannot be
// read counts as one that cannot be opened.
std::unique_ptr<Map> openMapForObjectNames(const MapFileLocation& location, SharedMapState* state);

// For every object attribute record of every sub-atlas: opens the map that
// the key's upper 16 bits number in the sub-atlas (one of its matched maps),
// lets it fill the details of the object numbered by the key's low 16 bits,
// adds the object's names as a row of the table and stores row + 1 as the
// record's name reference.  Records whose map is not in the content or
// cannot be opened stay as they are.
void resolveObjectNames(std::vector<SubAtlasRecord>& subAtlases, LocalizedNameTableBuilder& table,
                        const ObjectNameMapOpener& open);

}  // namespace map
