// The fix processor's news for the dashboard's gauge groups: GPS tells its
// fix followers, which sit above the screens, and this follower hands the
// published fix and the loss of the position on to the gauge groups.
#pragma once

#include "gps/pipeline/FixFollowers.h"

namespace screens {
class GaugeGroups;
}

namespace program {

class GaugeGroupsFollower final : public gps::FixFollower {
public:
    // Installs itself among the fix followers until it goes.
    explicit GaugeGroupsFollower(screens::GaugeGroups& groups);
    ~GaugeGroupsFollower() override;
    GaugeGroupsFollower(const GaugeGroupsFollower&) = delete;
    GaugeGroupsFollower& operator=(const GaugeGroupsFollower&) = delete;

    void onPublishedFix(const app::GpsFix& fix) override;
    void onPositionLost() override;

private:
    screens::GaugeGroups& groups_;
};

}  // namespace program
