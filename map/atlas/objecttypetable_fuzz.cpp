// The object type table of an atlas index comes from outside: whatever the
// header words at 4, 48, 84 and 128 say, finding types in it, walking it,
// asking it per map and merging it as a sub-atlas's table must end in an
// answer, the format's refusal or the stream's IO error, never a crash, a
// hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/atlas/SubtypeTable.h"
#include "map/atlas/indexwriter/NameSearchIndexBuilder.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSteps.h"
#include "map/testing/TypeCodeRanges.h"

namespace {

// Cafes and a kind 2 range, as a search would ask.
map::ObjectTypeSet& twoRanges() {
    static map::ObjectTypeSet set = map::testing::typeCodes({{0, 0x2A00, 0x2B00}, {2, 0x0000, 0x1000}});
    return set;
}

using map::testing::guarded;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 156 || size > 0xFFFFFFFFu) return 0;
    volatile std::uint64_t sink = 0;
    map::testing::BorrowedSource source(data, size);
    const map::AtlasIndexHeader header = map::AtlasIndexHeader::decode(data, size);
    const bool storesSubtypes = header.version > 60 && header.subtypeTable != 0;

    map::SubtypeTable subtypes;
    std::unique_ptr<map::SubtypeTranslator> translator;
    if (storesSubtypes)
        guarded([&] {
            subtypes.read(header.mapCount, source, header.subtypeTable, nullptr);
            translator = subtypes.storedNumbers();
        });

    guarded([&] {
        map::ObjectTypeTableReader reader(source, header.objectTypeTable, header.mapCount, storesSubtypes,
                                          translator.get());
        sink = sink + reader.isEmpty();
        for (const map::ObjectKey& key : {map::ObjectKey{0, 0x2A00, 0}, map::ObjectKey{0, 0x2A00, 2},
                                          map::ObjectKey{2, 0x0010, 0xFFFF}, map::ObjectKey{1, 0, 0}})
            sink = sink + reader.find(key);
        if (std::unique_ptr<map::ObjectTypeTableIterator> it = reader.iterator())
            for (const map::ObjectKey* k = it->next(); k; k = it->next())
                sink = sink + k->typeCode + k->subtype;
        map::ObjectTypeSet& ranges = twoRanges();
        map::ObjectTypeSet all = map::testing::allTypes();
        for (std::uint16_t map : {0, 1, 5, 0xFFFF}) {
            sink = sink + reader.forMap(map, ranges);
            sink = sink + reader.forMap(map, all);
        }
    });
    // As a sub-atlas of an atlas of 16 maps, its maps at 8 and up.
    guarded([&] {
        map::NameSearchIndexBuilder builder(os::Path(u"\\"), 16, false);
        std::vector<std::uint16_t> translation;
        for (std::uint16_t m = 0; m < 8; ++m) translation.push_back(static_cast<std::uint16_t>(8 + m));
        builder.mergeSubAtlas(source, header, translation);
        for (const map::ObjectTypeEntry& e : builder.entries()) sink = sink + e.maps.size();
    });
    return 0;
}
