/*
 * Keeps a list of gauge groups it does not own and passes each fix or loss of position on to them
 * in the order they were added.
 */
#include "screens/mapscreen/pages/GaugeGroups.h"

#include <algorithm>

namespace screens {

namespace {

GaugeGroups* gCurrent = nullptr;

// Walks a copy, since a callback may change the list and invalidate its iterators. The search in
// the live list skips a group removed earlier in the round without touching its pointer; one added
// meanwhile waits for the next round.
template <typename Tell>
void tellEach(const std::vector<GaugeGroup*>& groups, Tell tell) {
    const std::vector<GaugeGroup*> now = groups;
    for (GaugeGroup* group : now)
        if (std::find(groups.begin(), groups.end(), group) != groups.end()) tell(*group);
}

}  // namespace

GaugeGroups* GaugeGroups::current() { return gCurrent; }

void GaugeGroups::setCurrent(GaugeGroups* groups) { gCurrent = groups; }

bool GaugeGroups::add(GaugeGroup* group) {
    if (group == nullptr || groups_.size() >= kMaxGroups ||
        std::find(groups_.begin(), groups_.end(), group) != groups_.end())
        return false;
    groups_.push_back(group);
    return true;
}

void GaugeGroups::remove(GaugeGroup* group) {
    groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
}

void GaugeGroups::tellFix(const app::GpsFix& fix) {
    tellEach(groups_, [&fix](GaugeGroup& group) { group.onFix(fix); });
}

void GaugeGroups::tellPositionLost() {
    tellEach(groups_, [](GaugeGroup& group) { group.onPositionLost(); });
}

}  // namespace screens
