#include "map/atlas/AtlasEntry.h"

#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace map {

std::int32_t AtlasEntry::significantBytes(std::uint32_t word) {
    if (word < 0x100u) return 1;
    if (word < 0x10000u) return 2;
    if ((word >> 24) == 0) return 3;
    return 4;
}

bool AtlasEntry::read(os::InputStream& stream) {
    loaded = false;
    try {
        const std::uint64_t position = static_cast<std::uint64_t>(stream.tell());
        const std::uint64_t size = stream.size();
        if (position > size || size - position < 12) return false;
        os::DataReader reader(stream);
        id = static_cast<std::int32_t>(reader.readU32());
        version.first = reader.readU32();
        version.second = reader.readU32();
        keyBytesA = significantBytes(version.first);
        keyBytesB = significantBytes(version.second);
    } catch (const os::Exception&) {
        return false;
    }
    // Every text from the name on is scrambled with a key stream derived
    // from the version words that no description of the format gives; a
    // record whose names cannot be known cannot take part in resolving
    // atlases by name.
    return false;
}

}  // namespace map
