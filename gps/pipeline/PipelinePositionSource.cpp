/*
 * Each public query looks its pipeline member up again through a private lookup, reads it, and
 * gives a fixed default when the application or the member is absent. Only the application pointer
 * is kept between calls. The lookups cast from the application's access interfaces to the concrete
 * gps types, so an implementation of another type counts as absent too.
 */
#include "gps/pipeline/PipelinePositionSource.h"

#include "app/core/Application.h"
#include "base/system/Exception.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/GpsFixProcessor.h"
#include "gps/pipeline/LastPositionStore.h"

namespace gps {

app::Application* PipelinePositionSource::application() const {
    // The application given at construction wins over the global one. The lookups test the result
    // for null before using it.
    return application_ != nullptr ? application_ : app::Application::instance();
}

FixHistory* PipelinePositionSource::history() const {
    app::Application* a = application();
    return a != nullptr ? dynamic_cast<FixHistory*>(a->fixHistoryAccess()) : nullptr;
}

LastPositionStore* PipelinePositionSource::store() const {
    app::Application* a = application();
    return a != nullptr ? dynamic_cast<LastPositionStore*>(a->lastPositionAccess()) : nullptr;
}

GpsFixProcessor* PipelinePositionSource::processor() const {
    app::Application* a = application();
    return a != nullptr ? dynamic_cast<GpsFixProcessor*>(a->fixProcessorAccess()) : nullptr;
}

render::MatchedFix PipelinePositionSource::latestMatchedFix() const {
    render::MatchedFix out;
    FixHistory* fixes = history();
    if (fixes == nullptr) return out;
    MatchedPosition record;
    try {
        record = fixes->getMatchedPosition(MatchedPosition::kAll);
    } catch (const os::Exception&) {
        // No matched position this time: the marker falls back.
        return out;
    }
    out.x = record.position.x;
    out.y = record.position.y;
    // The marker's valid and heading bits are the record's position and
    // heading-along-the-route bits.
    out.flags = record.flags;
    // With the route bit set and headings 250 along the route and 240 from the fix, 250 is given;
    // with it clear, 240. The flags are copied unchanged, so in the second case the heading comes
    // without its bit.
    out.heading = (record.flags & MatchedPosition::kRouteHeading) != 0 ? record.routeHeading : record.heading;
    return out;
}

os::Point PipelinePositionSource::lastKnownPosition() const {
    LastPositionStore* last = store();
    return last != nullptr ? last->getLastKnownPosition() : os::Point{0, 0};
}

std::int32_t PipelinePositionSource::fixProcessorMode() const {
    GpsFixProcessor* fixes = processor();
    return fixes != nullptr ? fixes->positionState() : GpsFixProcessor::kLost;
}

std::uint32_t PipelinePositionSource::currentFixFlags() const {
    GpsFixProcessor* fixes = processor();
    // Without a processor no bit is set, so a caller's test for any flag fails.
    return fixes != nullptr ? fixes->publishedFix().flags : 0u;
}

}  // namespace gps
