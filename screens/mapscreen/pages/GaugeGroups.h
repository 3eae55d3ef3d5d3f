// The dashboard's gauge groups, which follow the published fix: each is
// told of every fix the fix processor publishes and of the loss of the
// position, in the order the groups were added.  The program hands the
// fix processor's news on to the groups of its run.
#pragma once

#include <cstddef>
#include <vector>

#include "app/fixdispatch/GpsFix.h"

namespace screens {

class GaugeGroup {
public:
    virtual ~GaugeGroup() = default;
    virtual void onFix(const app::GpsFix& fix) = 0;
    virtual void onPositionLost() = 0;
};

// Application thread only.
class GaugeGroups {
public:
    static constexpr std::size_t kMaxGroups = 14;

    // The groups of the running program; null before and after.
    static GaugeGroups* current();
    static void setCurrent(GaugeGroups* groups);

    // False when the group is in already or the groups are full.  A group
    // is removed before it goes.
    bool add(GaugeGroup* group);
    void remove(GaugeGroup* group);
    std::size_t count() const { return groups_.size(); }

    // A group may remove itself while it is told.
    void tellFix(const app::GpsFix& fix);
    void tellPositionLost();

private:
    std::vector<GaugeGroup*> groups_;
};

}  // namespace screens
