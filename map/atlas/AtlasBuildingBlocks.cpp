/*
 * Divides a job's progress into stages, searches sorted map keys and names the objects of merged
 * sub-atlases. An evenly divided ProgressSteps is adjusted by rescaleProgressSteps, which leaves
 * the stages up to fixed alone; the caller moves fixed on. resolveObjectNames gets its maps
 * through the opener it is given, and openMapForObjectNames turns two kinds of load failure into
 * the null that such an opener returns.
 */
#include "map/atlas/AtlasBuildingBlocks.h"

#include <algorithm>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

// Division rounded to the nearest whole number, halves up, for a positive
// divisor and a numerator of either sign.
std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t divisor) {
    const std::int64_t n = 2 * numerator + divisor;
    const std::int64_t d = 2 * divisor;
    // Integer division cuts toward zero, so a negative n is rounded away from zero by hand to get
    // the floor. For -5 / 2, n is -8 and d is 4, giving -(11 / 4) = -2.
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

}  // namespace

ProgressSteps::ProgressSteps(std::uint32_t stepCount, std::int32_t totalUnits) : ProgressSteps() {
    count = std::min(stepCount, kMaxSteps);
    total = totalUnits;
    if (count == 0) return;
    const std::int32_t each = total / static_cast<std::int32_t>(count);
    // The remainder goes to the last stage: 30 units in 7 stages give widths of 4 and a last one
    // of 6.
    for (std::uint32_t i = 0; i + 1 < count; ++i) ends[i] = each * static_cast<std::int32_t>(i + 1);
    ends[count - 1] = total;
}

void rescaleProgressSteps(ProgressSteps& steps, std::uint32_t k, std::int32_t a) {
    if (k >= steps.count || static_cast<std::int32_t>(k) <= steps.fixed) return;
    const std::int32_t old = steps.width(k);
    if (old == a) return;
    const std::uint32_t first = static_cast<std::uint32_t>(steps.fixed + 1);
    const std::uint32_t last = steps.count - 1;
    const std::int64_t base = steps.fixed < 0 ? 0 : steps.ends[static_cast<std::uint32_t>(steps.fixed)];
    const std::int64_t rest = steps.total - base;
    // The room the other stages shared before, and the room they share now.
    const std::int64_t before = rest - old;
    // Six stages of 5 with stage 3 set to 1 give before 25 and after 29, so the others become 5 *
    // 29 / 25 = 5.8, rounded to 6.
    const std::int64_t after = rest - a;

    std::array<std::int64_t, ProgressSteps::kMaxSteps> widths{};
    for (std::uint32_t i = first; i < last; ++i) {
        const std::int64_t w = steps.width(i);
        if (i == k)
            widths[i] = a;
        else if (w <= 1 || before <= 0)
            widths[i] = w;
        else
            widths[i] = roundedQuotient(w * after, before);
    }
    std::int64_t end = base;
    for (std::uint32_t i = first; i < last; ++i) {
        end += widths[i];
        steps.ends[i] = static_cast<std::int32_t>(end);
    }
    // The last stage takes up what rounding leaves over.
    steps.ends[last] = steps.total;
}

void copyMapInfo(AtlasMapInfo& destination, const AtlasMapInfo& source) { destination = source; }

std::int32_t AtlasMapKeyFinder::findIn(const std::vector<AtlasMapKey>& sorted) const {
    std::size_t low = 0;
    std::size_t high = sorted.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int c = (*this)(sorted[middle]);
        if (c == 0) return static_cast<std::int32_t>(middle);
        if (c < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return -1;
}

std::unique_ptr<Map> openMapForObjectNames(const MapFileLocation& location, SharedMapState* state) {
    try {
        // Other exception types pass through to the caller.
        return std::unique_ptr<Map>(Map::open(location, 28, 1033, state));
    } catch (const MapFormatException&) {
        return nullptr;
    } catch (const os::IOException&) {
        return nullptr;
    }
}

void resolveObjectNames(std::vector<SubAtlasRecord>& subAtlases, LocalizedNameTableBuilder& table,
                        const ObjectNameMapOpener& open) {
    for (SubAtlasRecord& sub : subAtlases) {
        for (SubAtlasAttributeRecord& record : sub.attributeRecords) {
            // Unsigned, so that the shift below brings in zeros for a negative key.
            const std::uint32_t key = static_cast<std::uint32_t>(record.key);
            const std::uint32_t mapNumber = key >> 16;
            const auto match =
                std::find_if(sub.maps.begin(), sub.maps.end(),
                             [&](const SubAtlasMapRecord& m) { return m.number == mapNumber; });
            if (match == sub.maps.end()) continue;
            MapFileLocation location;
            location.path = match->mapEntry.file();
            location.offset = static_cast<std::int32_t>(match->mapEntry.offset());
            const std::unique_ptr<Map> map = open(location);
            if (!map) continue;

            MapObject object;
            object.mapNumber = static_cast<std::uint16_t>(mapNumber);
            object.objectId = key & 0xFFFF;
            map->loadObjectDetails(object);
            const os::LocalizedNames names = object.details ? object.details->names : os::LocalizedNames();
            // An object without details still adds a row, with empty names.
            record.nameReference = static_cast<std::int32_t>(table.addRow(names) + 1);
        }
    }
}

}  // namespace map
