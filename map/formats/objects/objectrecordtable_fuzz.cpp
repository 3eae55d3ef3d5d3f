// Object record tables come from atlas indexes, their layout as much as
// their records: whatever the layout and the bytes, building a table must
// end in a table or the map format error, and reading records and hit codes
// must never read outside the stream.
//
// Input: a 32-byte layout, then the stream.
//   0 present flags; 1 x width; 2 y width; 3 kind width; 4 map index width;
//   5 object id width; 6 data reference width; 7 detail width; 8 detail
//   base; 9 language bits; 10 record index bits; 11 first bit; 12-13 record
//   bits; 14-15 record count; 16-19 base x; 20-23 base y; 24-25 kind base;
//   26-27 data reference base; 28-29 first byte; 30 language count (of
//   1033, 1031, 1036, 1049); 31 unused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/objects/ObjectRecordTable.h"

namespace {

constexpr std::size_t kHeader = 32;
constexpr std::uint16_t kLanguages[] = {1033, 1031, 1036, 1049};

std::uint32_t le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader || size > 0xFFFFFFFFu) return 0;
    const std::uint8_t* h = data;
    map::ObjectRecordTable::Layout l;
    l.present = h[0];
    l.xWidth = h[1];
    l.yWidth = h[2];
    l.kindWidth = h[3];
    l.mapIndexWidth = h[4];
    l.objectIdWidth = h[5];
    l.dataReferenceWidth = h[6];
    l.detailWidth = h[7];
    l.detailBase = h[8];
    l.languageBits = h[9];
    l.recordIndexBits = h[10];
    l.firstBit = h[11];
    l.recordBits = le(h + 12, 2);
    l.recordCount = le(h + 14, 2);
    l.baseX = static_cast<std::int32_t>(le(h + 16, 4));
    l.baseY = static_cast<std::int32_t>(le(h + 20, 4));
    l.kindBase = static_cast<std::int16_t>(le(h + 24, 2));
    l.dataReferenceBase = static_cast<std::int16_t>(le(h + 26, 2));
    l.firstByte = le(h + 28, 2);
    l.languages.assign(kLanguages, kLanguages + h[30] % 5);

    // An exact copy, so that a read one byte too far is seen.
    const std::vector<std::uint8_t> bytes(data + kHeader, data + size);
    os::RefPtr<map::ObjectRecordTable> table;
    try {
        table = os::RefPtr<map::ObjectRecordTable>::adopt(new map::ObjectRecordTable(
            std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
            l));
    } catch (const map::MapFormatException&) {
        return 0;
    }
    map::ObjectRecord record;
    const std::uint32_t records = l.recordCount < 64 ? l.recordCount + 1 : 64;
    for (std::uint32_t i = 0; i < records; ++i) table->readRecord(i, record);
    // Hit codes from the data itself, and the first few plain ones.
    std::vector<std::uint32_t> codes;
    for (std::size_t at = 0; at + 4 <= bytes.size() && codes.size() < 48; at += 4)
        codes.push_back(le(bytes.data() + at, 4));
    for (std::uint32_t c = 0; c < 16; ++c) codes.push_back(c);
    for (std::uint32_t code : codes) {
        table->readEntry(code, record);
        for (std::uint16_t language : {std::uint16_t(1033), std::uint16_t(1049), std::uint16_t(7)}) {
            std::uint32_t changed = code;
            if (table->setCodeLanguage(language, changed)) table->readEntry(changed, record);
        }
    }
    return 0;
}
