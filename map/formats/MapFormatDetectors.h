// The detectors of the map format registry: each looks at the first bytes of
// a stream and says whether the file is its kind of map.  Every field is
// checked against the stream's size before it is read; a short or foreign
// stream is refused, never read past its end.  These functions may leave the
// stream anywhere; the registry's entries put it back at position 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/files/FileFormat.h"
#include "map/formats/MapFileHeaders.h"

namespace os {
class InputStream;
class String;
}  // namespace os

namespace map {

class AtlasContent;
class AtlasIndexFile;
class AtlasLocation;
class AtlasMapEntry;
struct AtlasIndexHeader;

// The 208-byte header at the start of every map file but the atlas files.
inline constexpr std::uint32_t kMapHeaderSize = MapFileHeader::kSize;
// A vector map carries a 288-byte header extension behind it.
inline constexpr std::uint32_t kVectorMapMinimumSize = MapFileHeader::kVectorMapMinimumSize;

class VectorMapFormat {
public:
    // The classic layout: magic "GYRM" with the version, at least 496 bytes
    // (low 32 bits of the size), the size word not above the stream size, the
    // minimum y not above the maximum y, the word at 92 zero and bit 27 of
    // the flags word set.
    static bool detectV20(os::InputStream* stream);
    static bool detectV21(os::InputStream* stream);
    static bool detectV22(os::InputStream* stream);
    static bool detectV23(os::InputStream* stream);
    // The routing layout: magic "GYRM" with the version, at least 496 bytes,
    // minimum y not above maximum y and the word at 92 not zero.
    static bool detectVersion(os::InputStream* stream, std::uint32_t version);

private:
    static bool detectClassic(os::InputStream* stream, std::uint32_t version);
};

class RasterTextureFormat {
public:
    // Magic "GYRx", version 1.
    static bool detect(os::InputStream* stream);
};

class ModelMapFormat {
public:
    // Magic "GY3d" with a version in [minimum, maximum].
    static bool detect(os::InputStream* stream, std::uint32_t minimum, std::uint32_t maximum);
};

class AtlasIndex {
public:
    static constexpr std::uint32_t kHeaderSize = 156;
    // "YIDX" and a 16-bit version of 68 to 78.
    static bool detect(const std::uint8_t* header);
    // Reads the 156-byte header that starts at base; false when the stream
    // is null or holds fewer than 156 bytes from base on.
    static bool readHeader(os::InputStream* stream, std::uint64_t base, std::uint8_t* header);
    static bool isIndexStream(os::InputStream* stream);

    // Whether the index of an atlas must be built again (defined with the
    // atlas, map/atlas/AtlasIndexFreshness.cpp).  Every mapCount is the map
    // count the index reports, 0 when it was not read; every out argument
    // may be null.
    //
    // The quick check, and only when it says out of date the full check.
    static bool isOutOfDate(const AtlasLocation& location, std::int32_t* mapCount = nullptr);
    // Collects the location's content and asks needsRebuild; any
    // os::Exception on the way means out of date.
    static bool fullCheck(const AtlasLocation& location, std::int32_t* mapCount = nullptr);
    // Compares every map file of the content with the index's file table.
    // indexPath receives the index file, entries a copy of the content's
    // entries when the index is up to date.
    static bool needsRebuild(const AtlasContent& content, std::int32_t* mapCount = nullptr,
                             os::String* indexPath = nullptr, std::vector<AtlasMapEntry>* entries = nullptr);
    // For atlases of containers that carry their own indexes: compares the
    // containers with the index's sub-atlas table and trailer without
    // reading a map header; defers to the full check when it cannot tell.
    static bool quickCheck(const AtlasLocation& location, std::int32_t* mapCount = nullptr);
    // The index's file table against the content's maps and nested indexes.
    static bool filesDiffer(AtlasIndexFile& index, const AtlasContent& content);
    // The files the atlas is made of, for the updater: a single-file
    // atlas's container, else the containers of its sub-atlases.
    static void atlasFiles(const AtlasLocation& location, std::vector<os::String>& files);
};

class AtlasFormat {
public:
    // A bare atlas index whose minimum map level (offset 116) is at most 23.
    static bool detectIndex(os::InputStream* stream);
    // A stream of more than 11 bytes that starts with a valid "GYM3"
    // container header (version 0 to 4).
    static bool isContainer(os::InputStream* stream);
    // A container whose content, right behind its header, is an atlas index.
    static bool detectContainer(os::InputStream* stream);

private:
    static bool detectIndexAt(os::InputStream* stream, std::uint64_t base);
    // The container header of a stream of more than 11 bytes; false when
    // there is none or it is not valid.
    static bool readContainer(os::InputStream* stream, MapContainerHeader& header);
};

// The detector objects of the two atlas entries.  The bare-index detector is
// the index detector with the minimum map level test on top, so the atlas's
// own header check and the registry's share one test.
class AtlasIndexDetector : public os::FormatDetector {
protected:
    // AtlasIndex::isIndexStream.
    bool recognise(os::InputStream& stream) override;
};

class AtlasBareIndexDetector : public AtlasIndexDetector {
protected:
    // AtlasFormat::detectIndex.
    bool recognise(os::InputStream& stream) override;
};

class AtlasContainerDetector : public os::FormatDetector {
protected:
    // AtlasFormat::detectContainer.
    bool recognise(os::InputStream& stream) override;
};

}  // namespace map
