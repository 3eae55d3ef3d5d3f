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
#include "map/atlas/NameSearchIndexBuilder.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSteps.h"

namespace {

// Cafes and a kind 2 range, as a search would ask.
class TwoRanges final : public map::ObjectTypeSet {
public:
    bool isAll() const override { return false; }
    bool hasKind(std::int32_t kind) const override { return kind == 0 || kind == 2; }
    bool firstCodeRange(CodeRange& out) override {
        at_ = 0;
        return nextCodeRange(out);
    }
    bool nextCodeRange(CodeRange& out) override {
        static const CodeRange ranges[] = {{0, 0x2A00, 0x2B00}, {2, 0x0000, 0x1000}};
        if (at_ >= 2) return false;
        out = ranges[at_++];
        return true;
    }
    bool firstRange(map::ObjectKey& low, map::ObjectKey& high) override {
        at_ = 0;
        return nextRange(low, high);
    }
    bool nextRange(map::ObjectKey& low, map::ObjectKey& high) override {
        CodeRange r;
        if (!nextCodeRange(r)) return false;
        low = {r.kind, static_cast<std::uint16_t>(r.low), 0};
        high = {r.kind, static_cast<std::uint16_t>(r.high), 0};
        return true;
    }

private:
    std::size_t at_ = 0;
};

class All final : public map::ObjectSelection {
public:
    bool isAll() const override { return true; }
    bool firstRange(map::ObjectKey&, map::ObjectKey&) override { return false; }
    bool nextRange(map::ObjectKey&, map::ObjectKey&) override { return false; }
};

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
        TwoRanges ranges;
        All all;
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
