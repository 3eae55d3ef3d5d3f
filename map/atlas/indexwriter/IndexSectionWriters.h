// The sections of the atlas index that atlas creation writes itself: the
// header, the entry table, the outline blocks, the graph stamp table and the
// trailer.  Their layout is AtlasIndexFile's, which reads them back.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"

namespace os {
class OutputStream;
}

namespace map {

class GraphTableReader;

// Each returns the position at which its section starts; the ones the
// layout aligns pad the stream to a multiple of 4 first.

// The header at the stream's position (the start: creation writes it first
// with every position 0, the completion flag clear).
void writeIndexHeader(os::OutputStream& stream, const AtlasIndexHeader& header);
// The last step of creation: sets the completion flag in header, rewrites
// the header at position 0 and returns the stream to where it stood.
void finishIndexHeader(os::OutputStream& stream, AtlasIndexHeader& header);

std::uint32_t writeEntryTable(os::OutputStream& stream, const std::vector<AtlasIndexEntry>& entries);

// The outline block of a map, from the map's outline reader (positioned on
// its first ring), with the entry's coordinate precision; fills the entry's
// outline position, ring count, base and widths.  Throws
// MapFormatException for a point outside what the widths can hold.
std::uint32_t writeOutlineBlock(os::OutputStream& stream, GraphTableReader& outline, AtlasIndexEntry& entry);

// Its own position, then a slot per map.
std::uint32_t writeGraphStampTable(os::OutputStream& stream, const std::vector<AtlasGraphStampSlot>& slots);

// A merged sub-atlas as the trailer keys it.
struct SubAtlasStamp {
    os::String relativePath;  // its folder or file, relative to the atlas folder
    std::uint32_t stamp = 0;  // its index stamp
};

// A key per sub-atlas in merge order (subAtlasTrailerKey), then their
// count; a single 0 without sub-atlases.
std::uint32_t writeTrailer(os::OutputStream& stream, const std::vector<SubAtlasStamp>& subAtlases);

}  // namespace map
