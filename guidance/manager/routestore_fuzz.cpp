// A stored route's payload comes from a file that outlived the program that
// wrote it: any bytes must end in a result or os::IOException, never in a
// crash, an allocation beyond the payload's size or an endless read.  What is
// read must come back unchanged when written again as start and targets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "guidance/manager/RouteStore.h"
#include "guidance/route/RoutePoint.h"

namespace {

// The time the seeds were written at; older seeds read as expired.
constexpr std::uint64_t kFuzzNow = 1798459200;

bool samePlanPoint(const app::RoutePlanPoint& a, const app::RoutePlanPoint& b, bool withShape) {
    if (a.x != b.x || a.y != b.y || !(a.name == b.name) || a.type != b.type || a.tag != b.tag) return false;
    if (!withShape) return b.candidates.isEmpty();
    if (a.candidates.size() != b.candidates.size()) return false;
    for (std::uint32_t i = 0; i < a.candidates.size(); ++i) {
        if (!(a.candidates[i] == b.candidates[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    app::RouteDescription read;
    guidance::StoredRoute kind;
    try {
        os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
        kind = guidance::readRouteStorePayload(in, kFuzzNow, true, read);
    } catch (const os::IOException&) {
        return 0;
    }
    if (kind != guidance::StoredRoute::kPoints || read.points.isEmpty()) return 0;

    std::vector<std::unique_ptr<guidance::PlanRoutePoint>> owned;
    std::vector<const guidance::RoutePoint*> targets;
    for (std::uint32_t i = 1; i < read.points.size(); ++i) {
        owned.push_back(std::make_unique<guidance::PlanRoutePoint>(read.points[i]));
        targets.push_back(owned.back().get());
    }
    os::CBufferOutputStream out(64);
    guidance::writeRouteStorePayload(out, kFuzzNow, &read.points[0], targets);

    app::RouteDescription again;
    os::CMemoryInputStream back(out.bytes().data(), out.bytes().size());
    if (guidance::readRouteStorePayload(back, kFuzzNow, true, again) != guidance::StoredRoute::kPoints ||
        again.points.size() != read.points.size())
        std::abort();
    // The start goes out without its shape.
    for (std::uint32_t i = 0; i < read.points.size(); ++i) {
        if (!samePlanPoint(read.points[i], again.points[i], i > 0)) std::abort();
    }
    return 0;
}
