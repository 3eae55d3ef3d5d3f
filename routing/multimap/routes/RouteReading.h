// The atlas reads a route over several maps back from a stream: the number
// of parts (4 bytes little-endian), then per part its map number (4 bytes
// little-endian) and the data that map's own route reading takes.  A stream
// comes from a file the program or a card wrote; whatever it holds, it gives
// a route or no route, never a crash or a read beyond its end.
#pragma once

#include <memory>

namespace map {
class Map;
}  // namespace map

namespace os {
class InputStream;
}  // namespace os

namespace routing::multimap {

class AtlasRoutingSource;
class MultiMapRoute;

// Null for a stream that is short, names a map the atlas does not have or
// cannot open, counts more parts than the stream can hold, or whose part
// data its map rejects.  Each map is opened for records (open flag 1) with
// the routing load mode.
std::unique_ptr<MultiMapRoute> readAtlasRoute(AtlasRoutingSource& atlas, os::InputStream& in);

// The same over the program's atlas through its routing source; null for a
// map that is no atlas.
std::unique_ptr<MultiMapRoute> readAtlasRoute(map::Map& atlas, os::InputStream& in);

}  // namespace routing::multimap
