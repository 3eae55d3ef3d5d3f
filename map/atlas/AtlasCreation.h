// Building the index of an atlas: every map of the content is opened once
// and what the atlas needs before it opens any map (names, bounds,
// languages, outlines, border nodes, object types) goes into one index file,
// written in one pass.  Folders and containers inside the atlas that carry
// an up-to-date index of their own are taken over from that index instead
// of opening their maps again.  The header is written a second time with the
// completion flag only when everything else is on disk, so an interrupted
// run leaves an index every reader takes as out of date.
#pragma once

#include <cstdint>
#include <functional>

namespace os {
class OutputStream;
class ProgressBase;
}  // namespace os

namespace map {

class AtlasContent;

// Writes the models index section at the stream's position and returns that
// position.
using ModelsIndexSection = std::function<std::uint32_t(os::OutputStream&)>;

// The models index of an atlas without model associations: the signature,
// version 0 and no map record (12 bytes).
std::uint32_t writeEmptyModelsIndex(os::OutputStream& stream);

// Writes the index of the content to its location's index path, or, when
// that is a ".ym3"/".ym7" atlas file, to "Index.078.yti" beside it.
// Returns the number of maps written, or the number of merged sub-atlases
// when the first one lies inside a container; 0 when nothing was written
// (no maps) or the progress reports cancellation.  progress must be able to
// give sub-ranges' cancellation through isCancelled.
//
// Throws TooManyRoutingMapsException (before anything is written) when the
// 160th map is a routing map with a data offset, CreateAtlasException when
// a table cannot be built, os::Exception "Write string storage failed."
// when a name table cannot be written, and the stream exceptions of the
// output.  A map that no format takes or that cannot be opened is left out.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress);
// The same with the models index written by modelsIndex.
std::int32_t CreateAtlas(const AtlasContent& content, os::ProgressBase& progress,
                         const ModelsIndexSection& modelsIndex);

}  // namespace map
