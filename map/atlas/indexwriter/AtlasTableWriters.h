// Two tables of the atlas index written by the creation: the file table,
// which lets the freshness checks tell later whether any file of the atlas
// changed, and the sub-atlas table, which lists the indexes of folders and
// containers whose maps were taken over without opening them again.
#pragma once

#include <cstdint>
#include <vector>

#include "map/atlas/AtlasIndexLayout.h"

namespace os {
class OutputStream;
}

namespace map {

class AtlasMapEntry;
class NameStoreBuilder;
struct MapNameSettings;
struct SubAtlasRecord;

// What the file table writer hands back to the index header.
struct FileTableState {
    // The index version the stamp starts from.
    std::uint32_t version = AtlasIndexHeader::kVersion;
    // Set by the writer: the records written and the index stamp over them.
    std::uint32_t recordCount = 0;
    std::uint32_t stamp = 0;
};

// One 27-byte record per entry, in entry order, at the stream's position.
// Map files, containers and index files are checked by their identity
// word; other files by their word sum.  Maps carry their release date, so
// that a copy of the same map matches; containers and other files their
// last-write time (UTC).  The names must already be in the written name
// store: a name missing there throws CreateAtlasException.
void writeFileTable(os::OutputStream& stream, FileTableState& state, const NameStoreBuilder& names,
                    const MapNameSettings& settings, const std::vector<AtlasMapEntry>& entries);

// The sub-atlas table at the stream's position.  A sub-atlas is named by
// the container that holds its index, or by the folder of an index file of
// its own, relative to the atlas folder unless names are full paths.  A
// count that does not fit its 16 bits throws CreateAtlasException.
void writeSubAtlasTable(os::OutputStream& stream, const MapNameSettings& settings,
                        const std::vector<SubAtlasRecord>& subAtlases);

}  // namespace map
