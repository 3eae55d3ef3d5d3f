/*
 * Writes the subtype section and the object type table, and can join both with a localized table
 * behind one index header. Each writer appends its parts in order and fills in positions once they
 * are known, either by patching reserved words or by writing the lists before the table that
 * refers to them. The subtype section counts offsets from its own start and can be placed
 * anywhere, while the object type table stores positions that include its base, so its place must
 * be fixed before it is written.
 */
#include "mapwriter/TypeIndexWriter.h"

#include <algorithm>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {
namespace {

void align4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

}  // namespace

std::vector<std::uint8_t> writeSubtypeSection(const SubtypeSectionDescription& d) {
    ByteSink out;
    out.ascii("1TBI");
    // Room for three words, patched at the end: text position, table position and count.
    out.zeros(12);

    // The key name store: code units in order of first appearance, each
    // text followed by 0.
    std::vector<std::uint32_t> alphabet;
    // Keeps the first appearance of each value. The terminating 0 is added after a key's
    // characters, so the key "A" gives {A, 0} and its terminator has index 1.
    const auto addValue = [&](std::uint32_t v) {
        if (std::find(alphabet.begin(), alphabet.end(), v) == alphabet.end()) alphabet.push_back(v);
    };
    for (const std::u16string& key : d.keys) {
        for (char16_t c : key) addValue(c);
        addValue(0);
    }
    // Bits for the largest index: two values take 1 bit, five take 3. An alphabet of one value
    // needs none, and the test also keeps size() - 1 from wrapping when there are no keys.
    const int width = alphabet.size() <= 1 ? 0 : bitWidth(alphabet.size() - 1);
    BitSink alphabetBits;
    alphabetBits.put(alphabet.size(), 16);
    for (std::uint32_t v : alphabet) alphabetBits.put(v, 32);
    out.bytes(alphabetBits.bytes());

    const std::uint32_t texts = static_cast<std::uint32_t>(out.size());
    BitSink textBits;
    std::vector<std::uint32_t> offsets;
    std::uint32_t o = 0;
    for (const std::u16string& key : d.keys) {
        // Offsets count codes, terminators included, not bytes: "A" and "BC" start at 0 and 2.
        offsets.push_back(o);
        for (char16_t c : key) {
            textBits.put(static_cast<std::uint64_t>(std::find(alphabet.begin(), alphabet.end(), c) -
                                                    alphabet.begin()),
                         width);
        }
        textBits.put(static_cast<std::uint64_t>(std::find(alphabet.begin(), alphabet.end(), 0u) -
                                                alphabet.begin()),
                     width);
        o += static_cast<std::uint32_t>(key.size() + 1);
    }
    out.bytes(textBits.bytes());

    const std::uint32_t table = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < d.keys.size(); ++i) {
        out.u32(offsets[i]);
        // A key without a row of its own gets row 0.
        out.u32(i < d.rows.size() ? d.rows[i] : 0);
    }
    if (!d.keys.empty()) {
        for (const std::vector<std::uint16_t>& ordinals : d.maps) {
            out.u16(static_cast<std::uint32_t>(ordinals.size()));
            for (std::uint16_t ordinal : ordinals) out.u16(ordinal);
        }
    }
    out.patchU32(4, texts);
    out.patchU32(8, table);
    out.patchU32(12, d.storedCount.value_or(static_cast<std::uint32_t>(d.keys.size())));
    return out.data();
}

// The lists go first because the width of the position field depends on where the furthest one
// lies.
WrittenObjectTypeTable writeObjectTypeTable(const ObjectTypeTableDescription& d, std::uint32_t base) {
    WrittenObjectTypeTable w;
    ByteSink out;
    std::uint32_t largest = 0;
    for (const ObjectTypeRecord& e : d.entries) {
        const std::uint32_t at = base + static_cast<std::uint32_t>(out.size());
        // A position set by the caller also counts towards the largest, so the field is wide
        // enough for it.
        w.listPositions.push_back(e.listPosition.value_or(at));
        largest = std::max(largest, w.listPositions.back());
        // A separate sink for each list starts it on a whole byte, as a byte position requires.
        // The count shares the width of the map numbers, so mapWidth must suit both.
        BitSink list;
        list.put(e.maps.size(), static_cast<int>(d.mapWidth));
        for (std::uint16_t m : e.maps) list.put(m, static_cast<int>(d.mapWidth));
        out.bytes(list.bytes());
    }
    w.table = base + static_cast<std::uint32_t>(out.size());
    out.u32(d.storedCount.value_or(static_cast<std::uint32_t>(d.entries.size())));
    // When the largest position is 0 the width is 0, and the records spend no bits on positions.
    const int pw = bitWidth(largest);
    // One sink for the widths and all records, which therefore follow one another without
    // alignment.
    BitSink bits;
    bits.put(d.kindWidth, 5);
    bits.put(d.codeWidth, 5);
    if (d.subtypeWidth) bits.put(*d.subtypeWidth, 5);
    bits.put(static_cast<std::uint64_t>(pw), 5);
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
        const ObjectTypeRecord& e = d.entries[i];
        bits.put(e.kind, static_cast<int>(d.kindWidth));
        bits.put(e.code, static_cast<int>(d.codeWidth));
        if (d.subtypeWidth) bits.put(e.subtype, static_cast<int>(*d.subtypeWidth));
        bits.put(w.listPositions[i], pw);
    }
    out.bytes(bits.bytes());
    w.bytes = out.data();
    return w;
}

WrittenTypeIndex writeTypeIndex(const TypeIndexDescription& d) {
    WrittenTypeIndex w;
    ByteSink out;
    out.ascii("YIDX");
    out.u16(d.version);
    out.u8(156);
    out.u8(88);
    // Eight bytes are out already, so these complete the 156-byte header. A part that is left out
    // keeps its word at 0.
    out.zeros(148);
    out.patchU32(48, d.mapCount);
    out.patchU32(56, d.fileRecordCount);

    if (!d.tableA.languages.empty() || !d.tableA.rows.empty()) {
        w.tableA = static_cast<std::uint32_t>(out.size());
        out.bytes(writeLocalizedTable(d.tableA, w.tableA));
        out.patchU32(108, w.tableA);
    }
    if (d.subtypes) {
        align4(out);
        w.subtypes = static_cast<std::uint32_t>(out.size());
        out.bytes(writeSubtypeSection(*d.subtypes));
        out.patchU32(128, w.subtypes);
    }
    if (d.objectTypes) {
        align4(out);
        // The base is read after aligning, so the stored positions hold in the finished file. The
        // header word gets the table's position, which lies behind the lists.
        const WrittenObjectTypeTable table =
            writeObjectTypeTable(*d.objectTypes, static_cast<std::uint32_t>(out.size()));
        out.bytes(table.bytes);
        w.objectTypes = table.table;
        w.listPositions = table.listPositions;
        out.patchU32(84, w.objectTypes);
    }
    w.bytes = out.data();
    return w;
}

}  // namespace map::writer
