// What the jams client reads of the current map set when it is an atlas:
// its stamp, its maps as the jam data set lists them (by atlas number, the
// routing maps with their code, stamp and bounds) and the jam section
// reader of one of them.  Any other map, or none, has no maps for jams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/files/Path.h"
#include "services/traffic/JamDataSet.h"

namespace map {
class JamsPacketReader;
class Map;
}  // namespace map

namespace services::traffic {

// 0 without a map.
std::uint32_t jamMapStamp(map::Map* current);
std::vector<std::optional<JamMapDescription>> jamMapList(map::Map* current);
// Null without an atlas, for a number past its maps and for a map without
// a jam data section.
std::unique_ptr<map::JamsPacketReader> jamReaderOf(map::Map* current, std::uint32_t mapNumber,
                                                   const os::Path& dataDirectory);

}  // namespace services::traffic
