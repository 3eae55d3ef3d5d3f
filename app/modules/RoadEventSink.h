// The sink that takes one event description per map position, under the
// name the road event screens use: the traffic sources' event sink, which
// the road events service fills with the users' events and a traffic source
// of messages (TrafficSource::enumerateEvents) with its own read-only items.
#pragma once

#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"

namespace app {

using RoadEventSink = TrafficEventSink;

}  // namespace app
