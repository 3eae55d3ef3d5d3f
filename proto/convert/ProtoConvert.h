// The one place that decides how the program's points, rectangles, times and
// languages travel in the service messages.  The two ArcPoint and the two
// Time messages (the common and the cloud schema's) share a layout, so each
// function serves both of a pair.
#pragma once

#include <concepts>
#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "proto/Common.pb.h"
#include "proto/cloud/Common.pb.h"

namespace proto::ProtoConvert {

template <class M>
concept ArcPointMessage = std::same_as<M, common::ArcPoint> || std::same_as<M, cloud::common::ArcPoint>;
template <class M>
concept TimeMessage = std::same_as<M, common::Time> || std::same_as<M, cloud::common::Time>;

// Clears the message and sets both coordinates, unscaled.
template <ArcPointMessage M>
void pointToProto(const os::Point& point, M& message);
// An absent coordinate reads as 0.
template <ArcPointMessage M>
os::Point pointFromProto(const M& message);

// Sets both corners, (x0, y0) as the minimum and (x1, y1) as the maximum,
// as they stand: an inverted rectangle travels inverted.
void rectToProto(const os::Rect& rect, common::ArcRect& message);
// An absent corner reads as (0, 0).
os::Rect rectFromProto(const common::ArcRect& message);

// Clears the message and sets the low 32 bits of the UTC seconds since 1970
// (a local value is converted to UTC first; milliseconds are dropped).
template <TimeMessage M>
void timeToProto(const os::DateTime& time, M& message);
// A UTC value; an absent count gives 1970-01-01 00:00:00 UTC.
template <TimeMessage M>
os::DateTime timeFromProto(const M& message);

// Clears the message and sets the code of the locale table's row for the
// language id: the exact id, else its primary language, else the first row.
void languageToProto(std::uint16_t langId, common::Language& message);

// Made once, for the four message classes, beside the definitions.
extern template void pointToProto(const os::Point&, common::ArcPoint&);
extern template void pointToProto(const os::Point&, cloud::common::ArcPoint&);
extern template os::Point pointFromProto(const common::ArcPoint&);
extern template os::Point pointFromProto(const cloud::common::ArcPoint&);
extern template void timeToProto(const os::DateTime&, common::Time&);
extern template void timeToProto(const os::DateTime&, cloud::common::Time&);
extern template os::DateTime timeFromProto(const common::Time&);
extern template os::DateTime timeFromProto(const cloud::common::Time&);

}  // namespace proto::ProtoConvert
