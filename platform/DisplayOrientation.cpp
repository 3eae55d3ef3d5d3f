/*
 * Answers the rotation query through a replaceable reporter held in an atomic pointer, so it can
 * be exchanged while another thread asks.
 */
#include "platform/DisplayOrientation.h"

#include <atomic>

namespace platform {
namespace {

bool upright(std::uint32_t& orientation) {
    orientation = 0;
    return true;
}

std::atomic<OrientationReporter> g_reporter{&upright};

}  // namespace

std::int32_t changeDisplaySettings(DisplayMode& mode, std::uint32_t flags) {
    if (mode.size != kDisplayModeSize || mode.fields != kDisplayFieldOrientation ||
        !(flags & kDisplayTestOnly))
        return kDisplayChangeBadMode;
    // The reporter fills a local, so a failed query leaves the caller's mode as it was.
    std::uint32_t orientation = 0;
    if (!g_reporter.load()(orientation)) return kDisplayChangeBadMode;
    mode.orientation = orientation;
    return kDisplayChangeSuccessful;
}

void setOrientationReporter(OrientationReporter reporter) {
    // Null is never stored, so the query can call the pointer unchecked.
    g_reporter.store(reporter ? reporter : &upright);
}

}  // namespace platform
