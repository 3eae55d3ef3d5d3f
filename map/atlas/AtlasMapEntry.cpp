/*
 * Orders the maps found on disk, matches them with an index's file records, and tells from names
 * and contents which files are maps. An entry needs its header, from its constructor or from
 * readHeader, before the map order or a key can make use of it. Records and entries are reduced to
 * one key type with the date packed alike, so a single comparison serves both sides. Where a file
 * itself must be checked, compareWithFile looks at its size and time, and fileWordSum at its
 * bytes. The format tests draw on the shared registry, while the container extensions and "yti"
 * are spelled out here.
 */
#include "map/atlas/AtlasMapEntry.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/formats/MapFormatRegistry.h"

namespace map {

namespace {

// The year sits highest, so comparing two packed values as plain numbers compares the dates, as
// long as month and day each fit in eight bits. 2024, 5, 9 gives 0x07E80509.
std::uint32_t packDate(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
    return (year << 16) | (month << 8) | day;
}

// Raster textures, then vector maps, then the rest.
int magicRank(const MapFileHeader& header) {
    if (header.isRasterTexture()) return 0;
    if (header.isVectorMap()) return 1;
    return 2;
}

// Sorts by folder, then file, then offset. The offset matters for maps that share one container
// file: those at 24 and 500 are listed in that order.
bool fileOrderLess(const AtlasMapEntry& a, const AtlasMapEntry& b) {
    if (AtlasMapEntry::sameFile(a, b)) return a.offset() < b.offset();
    if (a.folder().equals(b.folder())) return a.file().less(b.file());
    return a.folder().less(b.folder());
}

}  // namespace

os::String withBackslashes(const os::String& text) {
    std::u16string s(text.c_str(), text.length());
    std::replace(s.begin(), s.end(), u'/', u'\\');
    return os::String(s.c_str(), static_cast<std::uint32_t>(s.size()));
}

bool AtlasMapEntry::readHeader(os::StreamSource& source) {
    std::unique_ptr<os::InputStream> stream(source.openStream(offset_, MapFileHeader::kSize));
    // Without a stream the header keeps what it held before, so a caller must heed the result and
    // not look at the header alone.
    if (!stream) return false;
    return header_.read(*stream);
}

bool AtlasMapEntry::sameFile(const AtlasMapEntry& a, const AtlasMapEntry& b) {
    return a.file().equals(b.file()) && a.folder().equals(b.folder());
}

bool AtlasMapEntry::less(const AtlasMapEntry& a, const AtlasMapEntry& b) {
    const MapFileHeader& ha = a.header();
    const MapFileHeader& hb = b.header();
    const bool routingA = ha.isRoutingMap();
    const bool routingB = hb.isRoutingMap();
    if (routingA != routingB) return routingA;
    // Different magics are settled here for good. Two magics of equal rank come out as neither
    // first, and their paths are not consulted. Past this line both maps have the same magic and
    // the same routing state.
    if (ha.word(0) != hb.word(0)) return magicRank(ha) < magicRank(hb);
    if (routingA) {
        const bool firstLayoutA = ha.isRoutingMapWithoutDataOffset();
        const bool firstLayoutB = hb.isRoutingMapWithoutDataOffset();
        if (firstLayoutA != firstLayoutB) return !firstLayoutA;
        if (ha.levelValueB() != hb.levelValueB()) return ha.levelValueB() > hb.levelValueB();
        // Maps of the second layout end here, so two of equal size stay unordered whatever their
        // paths. Size plays no part for the first layout: a map of 5000 in folder \B still follows
        // one of 100 in \A.
        if (!firstLayoutA) return ha.size() > hb.size();
    }
    return fileOrderLess(a, b);
}

AtlasMapKey AtlasMapKey::fromRecord(const os::String& name, const AtlasFileRecord& record,
                                    std::int32_t index) {
    return AtlasMapKey{name, record.checkValue, record.packedDate(), index};
}

AtlasMapKey AtlasMapKey::fromRecordStamp(const os::String& name, const AtlasFileRecord& record,
                                         std::int32_t index) {
    return AtlasMapKey{name, record.checkKind, record.packedDate(), index};
}

AtlasMapKey AtlasMapKey::fromEntry(const os::String& name, const AtlasMapEntry& entry, std::int32_t index) {
    const MapFileHeader& h = entry.header();
    // The date must be packed just as the record's packedDate does it, or equal stamps would no
    // longer match.
    return AtlasMapKey{name, h.identity(), packDate(h.releaseYear(), h.releaseMonth(), h.releaseDay()),
                       index};
}

// With two non-zero stamps the path is ignored, so a renamed file still finds its record. One zero
// stamp is enough to make the path decide and to leave both dates out.
bool AtlasMapKey::less(const AtlasMapKey& a, const AtlasMapKey& b) {
    if (a.stamp != 0 && b.stamp != 0) {
        if (a.stamp != b.stamp) return a.stamp < b.stamp;
        return a.date < b.date;
    }
    return a.path.less(b.path);
}

bool AtlasMapKey::equal(const AtlasMapKey& a, const AtlasMapKey& b) {
    if (a.stamp != 0 && b.stamp != 0) return a.stamp == b.stamp && a.date == b.date;
    return a.path.equals(b.path);
}

int AtlasMapKey::compare(const AtlasMapKey& a, const AtlasMapKey& b) {
    // Both helpers choose between stamp and path by the same condition, so their answers agree and
    // 1 is left for the greater key.
    if (less(a, b)) return -1;
    return equal(a, b) ? 0 : 1;
}

void sortKeys(std::vector<AtlasMapKey>& keys) {
    // The key order is not transitive once stamp 0 meets non-zero stamps,
    // which std::sort may answer by running off the list; a merge sort
    // only ever compares inside it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const AtlasMapKey& a, const AtlasMapKey& b) { return AtlasMapKey::less(a, b); });
}

// Gives -1 when size or offset differs, 0 when just the time is off, and 1 for a match. The times
// may lie up to two seconds apart either way: recorded 12:00:00 matches written 12:00:02 but not
// 12:00:03.
int AtlasFileRecord::compareWithFile(const AtlasFileRecord& record, const os::String& path,
                                     std::uint32_t offset) {
    const std::uint64_t size = os::File::size(os::Path(path));
    if (size != record.fileSize || offset != record.mapOffset) return -1;
    const std::int64_t recorded = os::DateTime::fromFields(record.year, record.month, record.day, record.hour,
                                                           record.minute, record.second, 0, true)
                                      .toUnixTime();
    const std::int64_t written = os::File::modificationTime(os::Path(path)).toUnixTime();
    const std::int64_t difference = recorded > written ? recorded - written : written - recorded;
    return difference < 3 ? 1 : 0;
}

std::uint32_t fileWordSum(const os::String& path) {
    os::FileInputStream stream(path);
    // Read in whole words; only the last read can end inside a word, and its
    // missing bytes stay zero.
    std::vector<std::uint8_t> buffer(1u << 16);
    std::uint32_t sum = 0;
    for (;;) {
        const std::uint32_t n = stream.read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        if (n == 0) break;
        // Clears what an earlier read left behind the new bytes. The buffer length is a multiple
        // of four, so rounding n up cannot pass its end; n of 5 clears bytes 5 to 7.
        std::fill(buffer.begin() + n, buffer.begin() + ((n + 3) & ~3u), 0);
        for (std::uint32_t i = 0; i < n; i += 4)
            sum += std::uint32_t{buffer[i]} | (std::uint32_t{buffer[i + 1]} << 8) |
                   (std::uint32_t{buffer[i + 2]} << 16) | (std::uint32_t{buffer[i + 3]} << 24);
        if (n % 4 != 0) break;
    }
    // Adding this result to the word sum gives 0 modulo 2^32. Bytes 01 00 00 00 05 form the words
    // 1 and 5, so the result is 0xFFFFFFFA.
    return 0u - sum;
}

os::String storedMapName(const MapNameSettings& settings, const os::String& fullPath) {
    if (settings.fullPaths) return fullPath;
    return os::Path(fullPath).makeRelative(settings.atlasFolder).text();
}

os::String resolveMapName(const MapNameSettings& settings, const os::String& storedName) {
    if (settings.fullPaths) return withBackslashes(storedName);
    // A stored name that begins with a backslash already starts at the root, so it must not be
    // joined to the atlas folder even when names are relative.
    if (storedName.length() > 0 && *storedName.c_str() == u'\\') return withBackslashes(storedName);
    return os::Path(settings.atlasFolder).join(storedName).text();
}

bool isMapFormatExtension(const os::String& extension) {
    const MapFormatRegistry& registry = MapFormatRegistry::instance();
    for (std::uint32_t i = 0; i < registry.count(); ++i) {
        const os::String& own = registry.at(i)->extension();
        // The registry also lists formats that are no plain map files, such as the container, and
        // the first test keeps their extensions out.
        if (registry.isMapFileExtension(own) && own.compareRangeNoCase(extension) == 0) return true;
    }
    return false;
}

bool isVectorMapExtension(const os::String& extension) {
    const MapFormatRegistry& registry = MapFormatRegistry::instance();
    for (std::uint32_t i = 0; i < registry.count(); ++i) {
        const MapFileFormat* format = registry.at(i);
        switch (format->mapClass()) {
        case MapClass::ClassicVectorMap:
        case MapClass::ClassicVectorMapTmc:
        case MapClass::ClassicVectorMapV23:
        case MapClass::RoutingVectorMap:
        case MapClass::RoutingVectorMapTmc:
            if (format->extension().compareRangeNoCase(extension) == 0) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool isKnownByIdentity(const os::String& path) {
    const os::String extension = os::Path(path).extension();
    return isVectorMapExtension(extension) || isContainerExtension(extension) ||
           extension.compareRangeNoCase(os::String(u"yti")) == 0;
}

bool isContainerExtension(const os::String& extension) {
    return extension.compareRangeNoCase(os::String(u"ym7")) == 0 ||
           extension.compareRangeNoCase(os::String(u"ym3")) == 0;
}

bool isRecognisedMapFile(const os::String& path) {
    if (path.isEmpty() || !os::File::isFile(os::Path(path))) return false;
    const MapFormatRegistry& registry = MapFormatRegistry::instance();
    if (registry.count() == 0) return false;
    const MapFileFormat* format = nullptr;
    try {
        os::FileInputStream stream(path);
        format = registry.findFormat(&stream);
    } catch (const os::Exception&) {
        // A file that cannot be opened or read to the end of its header is
        // no map of ours.
        return false;
    }
    if (format == nullptr) return false;
    const os::String extension = os::Path(path).extension();
    // A format without an extension must not match a file without one, hence the test for empty
    // before the comparison.
    if (!format->extension().isEmpty() && format->extension().compareRangeNoCase(extension) == 0) return true;
    // The registry has one entry for containers, named by "ym7"; a "ym3"
    // file holds the same container and would otherwise never be taken.
    return isContainerExtension(format->extension()) && isContainerExtension(extension);
}

double rectArea(const os::Rect& rect) {
    // Each side is widened before subtracting, so neither the difference nor the product is formed
    // in integers. A rectangle with one side reversed has a negative area.
    return (static_cast<double>(rect.x1) - rect.x0) * (static_cast<double>(rect.y1) - rect.y0);
}

}  // namespace map
