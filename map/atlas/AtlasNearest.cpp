// The smallest distance from a query rectangle to an object a search
// request accepts, over every usable map of the atlas.  Maps apart from the
// query count with the distance to their bounds and stay closed; the others
// are narrowed with their group's indexes once per request (the request's
// candidate store keeps the result), and only maps with candidates are
// asked.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/text/PatternMatcher.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasSearchHost.h"
#include "map/formats/SearchRequest.h"

namespace map {
namespace {

constexpr std::uint64_t kNothingFound = ~std::uint64_t{0};

// Entry bounds as stored (twice the map's resolution) against the request
// rectangle doubled, edges touching.
bool overlapsDoubled(const AtlasIndexEntry& e, const os::Rect& area) {
    const std::int64_t x0 = std::int64_t{area.x0} * 2, y0 = std::int64_t{area.y0} * 2;
    const std::int64_t x1 = std::int64_t{area.x1} * 2, y1 = std::int64_t{area.y1} * 2;
    return e.x0 <= x1 && x0 <= e.x1 && e.y0 <= y1 && y0 <= e.y1;
}

}  // namespace

std::int64_t Atlas::searchObjectsWithCallback(const os::Rect& rect, const SearchRequest& request,
                                              SearchCallback& callback) {
    SearchRequest asked(request);
    // A caller without a list of its own gets one for this query only.
    std::vector<std::uint32_t> ownList;
    std::vector<std::uint32_t>& maps = asked.mapNumbers != nullptr ? *asked.mapNumbers : ownList;
    SearchObjectProvider* store = asked.provider;

    if (maps.empty()) {
        std::vector<const AtlasIndexEntry*> usable;
        usableMaps(entries_, conflicts(), false, usable);
        for (std::uint32_t m = 0; m < usable.size(); ++m) {
            const AtlasIndexEntry* e = usable[m];
            if (e == nullptr || e->elementCount == 0 || (e->entryFlags & 0x09) != 0) continue;
            if (asked.area != nullptr && !overlapsDoubled(*e, *asked.area)) continue;
            maps.push_back(m);
        }
    }

    std::uint64_t nearest = kNothingFound;
    std::vector<std::uint32_t> noted;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::uint32_t m = maps[i];
        const AtlasIndexEntry* e = mapEntry(m);
        if (e == nullptr) continue;
        const os::Rect bounds(e->x0 >> 1, e->y0 >> 1, e->x1 >> 1, e->y1 >> 1);
        const std::uint64_t apart = static_cast<std::uint64_t>(os::geom::rectSquaredDistance(rect, bounds));
        if (apart != 0) {
            nearest = std::min(nearest, apart);
            continue;
        }
        if (store == nullptr) continue;
        // Narrowed a moment ago in this query, and left without candidates.
        if (std::find(noted.begin(), noted.end(), m) != noted.end()) continue;
        SearchObjectProvider::Entry kept;
        if (!store->entryFor(static_cast<std::int32_t>(m), kept)) {
            // Narrow the whole group of m at once: its other maps find
            // their sets in the store when their turn comes.
            std::vector<AtlasGroup>& groups = this->groups().groups();
            const std::uint8_t g = this->groups().groupOf(m);
            if (g >= groups.size()) continue;
            GroupSearchState<MapFilterRecord> state(searchHost(), groups[g]);
            GroupSearchQuery query;
            query.words = queryWords(asked.matcher);
            query.selection = asked.types;
            state.prepare(query);
            for (MapFilterRecord& r : state.records()) {
                if (r.candidates.hasSet && r.candidates.set.count() == 0) {
                    try {
                        noted.push_back(r.map);
                    } catch (const std::bad_alloc&) {
                        // Only this note is lost: the map is asked again.
                    }
                    continue;
                }
                os::BitSet set = r.candidates.hasSet ? std::move(r.candidates.set) : os::BitSet();
                store->put(static_cast<std::int32_t>(r.map), std::move(set), 0);
            }
        }
        if (!store->entryFor(static_cast<std::int32_t>(m), kept)) continue;
        Map* map = getMap(m, AtlasMapTable::kUse, kAnyMap, kAllSections);
        if (map == nullptr) continue;
        struct GiveBack {
            Atlas& atlas;
            std::uint32_t m;
            ~GiveBack() { atlas.releaseMap(m, AtlasMapTable::kUse); }
        } giveBack{*this, m};
        SearchRequest forMap(asked);
        forMap.id = static_cast<std::int32_t>(m);
        nearest =
            std::min(nearest,
                     static_cast<std::uint64_t>(map->searchObjectsWithCallback(rect, forMap, callback)));
    }

    for (std::uint32_t m : noted) {
        const auto at = std::lower_bound(maps.begin(), maps.end(), m);
        if (at != maps.end() && *at == m) {
            maps.erase(at);
        } else {
            const auto any = std::find(maps.begin(), maps.end(), m);
            if (any != maps.end()) maps.erase(any);
        }
    }
    return static_cast<std::int64_t>(nearest);
}

}  // namespace map
