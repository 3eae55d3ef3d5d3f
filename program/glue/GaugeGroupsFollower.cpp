/*
 * Passes GPS news straight to the gauge groups, held by reference, so they must outlive this
 * object, which stays registered for its whole lifetime.
 */
#include "program/glue/GaugeGroupsFollower.h"

#include "screens/mapscreen/pages/GaugeGroups.h"

namespace program {

GaugeGroupsFollower::GaugeGroupsFollower(screens::GaugeGroups& groups) : groups_(groups) {
    gps::addFixFollower(this);
}

GaugeGroupsFollower::~GaugeGroupsFollower() { gps::removeFixFollower(this); }

void GaugeGroupsFollower::onPublishedFix(const app::GpsFix& fix) { groups_.tellFix(fix); }

void GaugeGroupsFollower::onPositionLost() { groups_.tellPositionLost(); }

}  // namespace program
