// Vector map files come from outside: whatever a header, its extension and
// the sections it points to hold, opening and loading a map and reading its
// texts must end in a map, a refusal, the map format error or the bit
// decoders' IO error, never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/VectorMapBase.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/TestVectorMap.h"

namespace {

using namespace map;

// The tests' least concrete vector map.
class FuzzVectorMap : public map::testing::TestVectorMap {
public:
    using map::testing::TestVectorMap::TestVectorMap;

    // Name references read at any bit of the file.
    void readReferencesAt(std::uint32_t byteOffset, std::uint32_t bitOffset) {
        os::BitReader skipping = os::BitReader::BitReaderAt(*mapStream(), byteOffset, bitOffset);
        for (int i = 0; i < 4; ++i) skipNameRef(skipping);
        os::BitReader reading = os::BitReader::BitReaderAt(*mapStream(), byteOffset, bitOffset);
        std::uint64_t more = 0;
        readNameRefs(reading, true, &more);
        readNameRefs(reading, false, nullptr);
        readNameRefs(reading, true, nullptr);
        std::vector<os::LocalizedNames> further;
        readObjectCodesAt(more, further);
    }
};

void exercise(FuzzVectorMap& map, const std::uint8_t* data, std::size_t size) {
    if (!map.open(0)) return;
    map.load(0x04);
    map.load(0x2C);
    os::LocalizedNames names, descriptions, extra;
    map.getTitles(names, descriptions, extra);
    std::vector<std::uint16_t> languages;
    map.getLanguages(languages);
    for (std::uint16_t language : {std::uint16_t{1033}, std::uint16_t{1036}}) {
        map.setLanguage(language);
        for (std::int32_t ref = 0; ref < 4; ++ref) {
            os::String text;
            map.nameText(ref, text, nullptr);
        }
    }
    map.getAdditionalInfoHeader();
    // The type records hold no name references, but any bits must do.
    std::vector<os::LocalizedNames> further;
    map.readObjectCodesAt(std::uint64_t{map.headerWord(216)} * 8 + 3, further);
    std::unique_ptr<map::MapInfoReader> reader(map.createInfoReader());
    map::MapInfo info;
    reader->fill(0, info, 0x7F);
    // The file's last bytes choose where name references are read.
    if (size >= 5) {
        const std::uint32_t tail =
            static_cast<std::uint32_t>(data[size - 4]) | (std::uint32_t{data[size - 3]} << 8) |
            (std::uint32_t{data[size - 2]} << 16) | (std::uint32_t{data[size - 1]} << 24);
        map.readReferencesAt(static_cast<std::uint32_t>(tail % size), data[size - 5] & 7u);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    map::MapFileLocation location;
    location.streamSource = new map::testing::BorrowedSource(data, size);
    try {
        FuzzVectorMap map(location);
        map.setLanguage(1031);
        exercise(map, data, size);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
