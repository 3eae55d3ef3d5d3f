/*
 * Keeps two process-wide slots, one for the category table and one for the group index readers,
 * which install fills and each lookup reads afresh. Without a table, callers get an empty one;
 * without readers, they get null and must check for it. The counting of named types works through
 * whichever table it is called on.
 */
#include "map/atlas/SearchServices.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "base/system/Geo.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map {
namespace {

// The table until the search code installs its own.
class NoCategories final : public PoiCategories {
public:
    std::uint32_t count() const override { return 0; }
    std::int32_t categoryOf(std::int32_t, std::uint16_t) const override { return -1; }
    bool fillTypeSet(std::uint32_t, ObjectTypeSet&) const override { return false; }
    bool generalTypeSetEmpty(ObjectTypeSet&) const override { return true; }
};

// The atomics protect only the pointers. An installed object must outlive every caller still
// holding what instance() or installed() returned.
std::atomic<PoiCategories*> g_categories{nullptr};
std::atomic<GroupIndexReaders*> g_readers{nullptr};

}  // namespace

PoiCategories& PoiCategories::instance() {
    static NoCategories none;
    PoiCategories* installed = g_categories.load();
    return installed != nullptr ? *installed : none;
}

void PoiCategories::install(PoiCategories* categories) { g_categories.store(categories); }

std::uint32_t PoiCategories::namedCategories(ObjectTypeSet& selection) const {
    if (count() == 0) return 0;
    // A set, so that a type met in more than one run counts once.
    std::set<std::pair<std::int32_t, std::uint32_t>> named;
    ObjectKey low, high;
    for (bool more = selection.firstRun(low, high); more; more = selection.nextRun(low, high)) {
        // Clamps the run to kinds 0 to 2: one from kind -1 to 5 is looked up for 0, 1 and 2.
        for (std::int32_t kind = std::max(low.kind, 0); kind <= std::min(high.kind, 2); ++kind) {
            std::uint32_t first = 0, end = 0;
            if (!codesOfKind(low, high, kind, first, end)) continue;
            // The end is exclusive and code 0xFFFF is left out, so the cast to 16 bits loses
            // nothing.
            for (std::uint32_t code = first; code < end && code < 0xFFFF; ++code) {
                if (categoryOf(kind, static_cast<std::uint16_t>(code)) >= 0) named.insert({kind, code});
            }
        }
    }
    return static_cast<std::uint32_t>(named.size());
}

GroupIndexReaders* GroupIndexReaders::installed() { return g_readers.load(); }
void GroupIndexReaders::install(GroupIndexReaders* readers) { g_readers.store(readers); }

float searchScoreEstimate(const os::Point& reference, const os::Rect& bounds) {
    return os::geo::distance(reference, bounds);
}

}  // namespace map
