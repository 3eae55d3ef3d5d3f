// The demo town's speed cameras and road hazards, placed on the road links of
// its routing map.
//
// A link is one way along one edge of the town's road graph: its id is the
// edge's number times 2, plus 1 against the edge's stored direction, without
// the map bits; that is the local id the route's elements carry.  A
// position's offset on a link is the metres from where a vehicle enters
// the link, so a position on a two-way road is listed on both links, with
// offsets that add up to the edge's length.
//
// Three stand on the car's fastest route from driveFrom to driveTo (the
// route of the end-to-end drive, found as its script finds it: cheapest
// over the car's turn graph, leaving the start node along any edge): a
// fixed speed camera (limit 30), an average-speed zone (limit 40) over two
// of its links with its end as the second position, and a red-light camera
// before a junction.  Away from that route, on the longest roads of the
// kinds each suits: a fixed speed camera with a truck limit, a mobile
// camera on working days from 07:00 to 19:00, a pedestrian crossing, a
// speed bump and a no-overtaking stretch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"
#include "tools/speedcamdb/SpeedcamWriter.h"

namespace warnings::speedcamdb {

struct DemoCamera {
    Camera camera;
    // What it is, for the tool's report.
    std::string what;
    // On the drive's route.
    bool onRoute = false;
};

// Link ids of the directed edge edge of a town's graph.
constexpr std::uint32_t linkOf(std::uint32_t edge, bool backward) { return edge * 2 + (backward ? 1u : 0u); }

// The cameras of the model's first town.  Throws std::runtime_error when
// driveFrom or driveTo is no road node of the town, no car route joins them,
// or the route is too short for the three cameras on it.
std::vector<DemoCamera> demoTownCameras(const map::demo::Model& model, const map::demo::RoadGraph& graph,
                                        MapPoint driveFrom, MapPoint driveTo);

// The header of the demo town's database: made on 2026-01-01 00:00 UTC,
// bounded and covered by the town's box.
DatabaseHeader demoTownHeader(const map::demo::Model& model);

}  // namespace warnings::speedcamdb
