/*
 * Copies points, rectangles, times and language codes between the program's types and the service
 * messages. The rectangle functions work corner by corner through the point templates, so both
 * follow the same rules for presence and absence. Nothing is kept between calls. The template
 * bodies are visible only here, so other sources link against the instantiations at the end.
 */
#include "proto/convert/ProtoConvert.h"

#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"

namespace proto::ProtoConvert {

template <ArcPointMessage M>
void pointToProto(const os::Point& point, M& message) {
    message.Clear();
    message.set_x(point.x);
    message.set_y(point.y);
}

template <ArcPointMessage M>
os::Point pointFromProto(const M& message) {
    return os::Point{message.x(), message.y()};
}

void rectToProto(const os::Rect& rect, common::ArcRect& message) {
    // Only the corners are cleared, inside pointToProto, not the rectangle message;
    // mutable_min_point also marks a corner at (0, 0) as present.
    pointToProto(os::Point{rect.x0, rect.y0}, *message.mutable_min_point());
    pointToProto(os::Point{rect.x1, rect.y1}, *message.mutable_max_point());
}

os::Rect rectFromProto(const common::ArcRect& message) {
    const os::Point min = pointFromProto(message.min_point());
    const os::Point max = pointFromProto(message.max_point());
    return os::Rect(min.x, min.y, max.x, max.y);
}

template <TimeMessage M>
void timeToProto(const os::DateTime& time, M& message) {
    message.Clear();
    message.set_seconds(time.toUnixTime());
}

template <TimeMessage M>
os::DateTime timeFromProto(const M& message) {
    return os::DateTime::fromUnixTime(message.seconds());
}

void languageToProto(std::uint16_t langId, common::Language& message) {
    message.Clear();
    message.set_code(os::Locale::findByLangId(langId).code);
}

// These must match the header's extern declarations: a class added to a concept but not here
// compiles elsewhere and then fails to link.
template void pointToProto(const os::Point&, common::ArcPoint&);
template void pointToProto(const os::Point&, cloud::common::ArcPoint&);
template os::Point pointFromProto(const common::ArcPoint&);
template os::Point pointFromProto(const cloud::common::ArcPoint&);
template void timeToProto(const os::DateTime&, common::Time&);
template void timeToProto(const os::DateTime&, cloud::common::Time&);
template os::DateTime timeFromProto(const common::Time&);
template os::DateTime timeFromProto(const cloud::common::Time&);

}  // namespace proto::ProtoConvert
