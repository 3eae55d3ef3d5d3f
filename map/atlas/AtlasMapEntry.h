// One map found in the atlas folders: which file, where inside it, and its
// header; with the order in which the atlas content lists maps, the keys
// that match maps with an index's file records, and the helpers that relate
// files on disk to those records.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/MapFileHeaders.h"

namespace os {
class StreamSource;
}

namespace map {

struct AtlasFileRecord;

// A file found for an atlas: the folder it was found in (or the base folder
// of a map list) and its full path.
struct MapFileRef {
    os::String folder;
    os::String file;
};

class AtlasMapEntry {
public:
    AtlasMapEntry() = default;
    // The header stays empty until readHeader.
    AtlasMapEntry(const MapFileRef& ref, std::uint32_t offset) : ref_(ref), offset_(offset) {}
    // With a header read elsewhere (an index file listed by its stamp).
    AtlasMapEntry(const MapFileRef& ref, std::uint32_t offset, const MapFileHeader& header)
        : ref_(ref), offset_(offset), header_(header) {}

    const MapFileRef& ref() const { return ref_; }
    const os::String& folder() const { return ref_.folder; }
    const os::String& file() const { return ref_.file; }
    // 0 for a plain map file; inside a container, where the map's header is.
    std::uint32_t offset() const { return offset_; }
    const MapFileHeader& header() const { return header_; }

    // Reads the 208 header bytes at the entry's offset of the source; the
    // header's own verdict.
    bool readHeader(os::StreamSource& source);

    // Same file path and same folder, case counting.
    static bool sameFile(const AtlasMapEntry& a, const AtlasMapEntry& b);
    // The atlas map order: routing maps first; among maps of one magic, the
    // second routing layout before the first, the higher lower view level
    // first, then the larger map, else by file, folder and offset; among
    // magics, raster textures, then vector maps, then the rest.
    static bool less(const AtlasMapEntry& a, const AtlasMapEntry& b);

private:
    MapFileRef ref_;
    std::uint32_t offset_ = 0;
    MapFileHeader header_;
};

// Matches a map of the content with a file record of an index: by stamp and
// release date when both keys have a stamp, else by path.
struct AtlasMapKey {
    os::String path;
    std::uint32_t stamp = 0;
    std::uint32_t date = 0;  // (year << 16) | (month << 8) | day
    std::int32_t index = -1;

    // The stamp is the record's check value.
    static AtlasMapKey fromRecord(const os::String& name, const AtlasFileRecord& record, std::int32_t index);
    // The stamp is the record's check kind word.
    static AtlasMapKey fromRecordStamp(const os::String& name, const AtlasFileRecord& record,
                                       std::int32_t index);
    // The stamp is the header's identity word, the date its release date.
    static AtlasMapKey fromEntry(const os::String& name, const AtlasMapEntry& entry, std::int32_t index);

    static bool less(const AtlasMapKey& a, const AtlasMapKey& b);
    static bool equal(const AtlasMapKey& a, const AtlasMapKey& b);
    // -1 when a is less, 0 when equal, else 1.
    static int compare(const AtlasMapKey& a, const AtlasMapKey& b);
};

void sortKeys(std::vector<AtlasMapKey>& keys);

// 0 minus the sum of the file's little-endian 32-bit words, modulo 2^32; a
// last partial word is padded with zero bytes.
std::uint32_t fileWordSum(const os::String& path);

// How an atlas stores the names of its maps: as full paths, or relative to
// its folder.
struct MapNameSettings {
    bool fullPaths = false;
    os::String atlasFolder;
};

// "/" as "\\": stored names may come with either separator.
os::String withBackslashes(const os::String& text);

os::String storedMapName(const MapNameSettings& settings, const os::String& fullPath);
os::String resolveMapName(const MapNameSettings& settings, const os::String& storedName);

// Whether the extension names a map format, ignoring case: "ym2", "ytx" and
// "y3d".
bool isMapFormatExtension(const os::String& extension);
// Whether the extension, ignoring case, is the vector maps' ("ym2"): their
// header's identity word and release date say which release a file holds.
bool isVectorMapExtension(const os::String& extension);
// Whether the atlas index knows the file by its header's identity word (a
// vector map, a container or an index file): every other file it knows by
// its path, its last-write time and the word sum of its bytes.
bool isKnownByIdentity(const os::String& path);
// "ym7" or "ym3", ignoring case: the two names of a container file.
bool isContainerExtension(const os::String& extension);
// Whether the file exists, a registered format accepts its data and that
// format's extension is the file's, ignoring case.  The container entry
// speaks for both container extensions.
bool isRecognisedMapFile(const os::String& path);

double rectArea(const os::Rect& rect);

}  // namespace map
