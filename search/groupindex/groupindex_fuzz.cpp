// A group's name and category indexes come from the atlas index file: any
// bytes must give results or an os::Exception, never a hang, a read outside
// the file, a global id outside the maps' ranges or an unbounded
// allocation.
//
// Input: the name index position (u32), the category index position (u32),
// the map count (u8; its top bit gives the group a map list of its own),
// the typed word's length n (u8) and n UTF-16 code units, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/testing/BorrowedSource.h"
#include "search/groupindex/GroupIndexReaders.h"
#include "search/nameindex/NameSearchIndex.h"

namespace {

constexpr std::uint32_t kIdsPerMap = 64;

std::uint32_t takeU32(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    if (size >= 4) {
        std::memcpy(&v, data, 4);
        data += 4;
        size -= 4;
    }
    return v;
}

std::uint8_t takeU8(const std::uint8_t*& data, std::size_t& size) {
    if (size == 0) return 0;
    const std::uint8_t v = data[0];
    ++data;
    --size;
    return v;
}

// Every id reported must belong to a map of the group.
class CheckedSink final : public map::GlobalIdSink {
public:
    explicit CheckedSink(std::uint32_t maps) : end_(maps * kIdsPerMap) {}
    void mark(std::uint32_t first, std::uint32_t count) override {
        if (count == 0 || first >= end_ || count > end_ - first) std::abort();
    }

private:
    std::uint32_t end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t names = takeU32(data, size);
    const std::uint32_t categories = takeU32(data, size);
    const std::uint8_t mapByte = takeU8(data, size);
    os::String typed;
    for (std::uint32_t n = takeU8(data, size); n > 0 && size >= 2; --n, data += 2, size -= 2)
        typed.appendChar(char16_t(data[0] | data[1] << 8));
    map::testing::BorrowedSource source(data, size);

    const std::uint32_t maps = 1 + (mapByte & 7);
    std::vector<map::AtlasIndexEntry> entries(maps);
    for (std::uint32_t m = 0; m < maps; ++m) {
        entries[m].firstElement = m * kIdsPerMap;
        entries[m].elementCount = kIdsPerMap;
    }
    map::AtlasGroup group;
    group.nameSearchWord = names;
    group.value92 = categories;
    if ((mapByte & 0x80) != 0) {
        group.hasMapList = true;
        for (std::uint32_t m = maps; m > 0; --m) group.maps.push_back(static_cast<std::uint16_t>(m - 1));
    }
    // Records of the odd maps, with every other id a candidate.
    std::vector<map::MapFilterRecord> records;
    for (std::uint32_t m = 1; m < maps; m += 2) {
        map::MapFilterRecord r;
        r.entry = &entries[m];
        r.map = m;
        r.candidates.hasSet = true;
        r.candidates.set.resize(kIdsPerMap);
        for (std::uint32_t i = 0; i < kIdsPerMap; i += 2) r.candidates.set.set(i, true);
        records.push_back(std::move(r));
    }
    std::vector<map::MapFilterRecord*> pointers;
    for (map::MapFilterRecord& r : records) pointers.push_back(&r);

    search::GroupIndexReaderFactory& factory = search::GroupIndexReaderFactory::instance();
    CheckedSink sink(maps);
    try {
        auto reader = factory.makeNameIndexReader(entries, group);
        reader->open(source, names, false);
        reader->positionOnWord(typed);
        reader->report(sink);
        os::String shorter;
        for (std::uint32_t i = 0; i + 1 < typed.length(); ++i) shorter.appendChar(*typed.charAt(i));
        reader->nextWord(shorter);
        reader->stepOverRest();
        reader->report(sink);
        os::String next;
        reader->collectNextCharacters(map::GlobalIdMarker(pointers, 0), next);
        reader->collectNextCharacters(map::GlobalIdMarker(pointers, 2), next);
        for (std::uint32_t m = 0; m < maps; ++m) reader->covers(m);
    } catch (const os::Exception&) {
    }
    search::TrigramPostingCache::instance().clearAll();

    try {
        auto reader = factory.makeCategoryIndexReader(entries, group);
        reader->open(source, categories, names);
        map::ObjectTypeSet selection;
        for (std::uint32_t i = 0; i < typed.length() && i < 4; ++i) selection.add(0, *typed.charAt(i), 0);
        reader->filter(&selection);
        reader->report(sink);
        reader->filter(nullptr);
        reader->report(sink);
        reader->covers(0);
    } catch (const os::Exception&) {
    }
    return 0;
}
