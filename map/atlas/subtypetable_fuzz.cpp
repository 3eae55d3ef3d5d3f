// The subtype section of an atlas index comes from outside: whatever the
// header words at 48 (map count), 108 (localized table A) and 128 (the
// section) say, reading it, translating through it, reading it as a group's
// section and merging it into an atlas's numbering must end in a table, the
// format's refusal or the stream's IO error, never a crash, a hang or an
// unbounded allocation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/indexes/AtlasTypeTable.h"
#include "map/testing/BorrowedSource.h"

namespace {

std::uint32_t wordAt(const std::uint8_t* data, std::size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 156 || size > 0xFFFFFFFFu) return 0;
    volatile std::uint64_t sink = 0;
    map::testing::BorrowedSource source(data, size);
    const std::uint32_t mapCount = wordAt(data, 48);
    try {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        map::LocalizedNameTableReader names;
        const std::uint32_t tableA = wordAt(data, 108);
        if (tableA != 0) {
            stream.seek(tableA, os::kSeekBegin);
            names.load(stream);
        }
        map::SubtypeTable table;
        table.read(mapCount, source, wordAt(data, 128), tableA != 0 ? &names : nullptr);
        sink = sink + table.count();
        for (std::uint32_t m = 0; m < std::min<std::uint32_t>(mapCount, 16); ++m) {
            std::unique_ptr<map::SubtypeTranslator> t = table.translatorFor(m);
            if (!t) continue;
            for (std::uint32_t local = 0; local <= std::min<std::uint32_t>(t->maxNumber(), 64); ++local) {
                const std::uint16_t ordinal = t->translate(static_cast<std::uint16_t>(local));
                if (const map::TypeTableEntry* e = t->entryOf(ordinal)) sink = sink + t->find(e->name);
            }
        }
        // The same bytes as a group's section, over the group's first maps.
        const std::vector<std::uint16_t> groupMaps = {0, 1, 2};
        if (std::unique_ptr<map::SubtypeTranslator> g =
                table.translatorForGroup({1, &source, wordAt(data, 128), &groupMaps}))
            for (std::uint16_t n = 0; n < 8; ++n) sink = sink + g->translate(n);
        // Merged into an atlas's numbering, as the sub-atlas merge does.
        const std::uint32_t atlasMaps = std::min<std::uint32_t>(mapCount, 64);
        map::AtlasTypeTable atlas(atlasMaps);
        std::unique_ptr<map::OwnedTypeNumbers> numbers = atlas.addStoredTable(atlasMaps, {}, table);
        atlas.renumber();
        if (numbers)
            for (std::uint16_t n = 0; n < 8; ++n) sink = sink + numbers->translate(n);
    } catch (const os::Exception&) {
    }
    return 0;
}
