/*
 * Builds a dictionary of prefix-coded tables in two passes. The first collects the values of all
 * tables to make the codes they share; the second encodes the tables into a separate stream,
 * because the header in front of it needs their offsets. Header, codes and stream are then joined,
 * and encodeSlot uses the slot code kept in the result.
 */
#include "mapwriter/AttributeDictionaryWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace map::writer {
namespace {

PrefixCode codeOf(const std::vector<std::uint32_t>& values) {
    std::map<std::uint32_t, std::uint64_t> frequencies;
    for (std::uint32_t v : values) ++frequencies[v];
    return PrefixCode::fromFrequencies(frequencies);
}

// Every table of the area ends on a byte.
void writeTable(BitSink& out, const PrefixCode& code, std::uint32_t encoding) {
    code.writeEncoded(out, static_cast<int>(encoding));
    out.alignToByte();
}

}  // namespace

WrittenAttributeDictionary writeAttributeDictionary(const AttributeDictionaryDescription& d) {
    if (d.magic.size() != 4)
        throw std::invalid_argument("writeAttributeDictionary: the magic has four characters");
    const bool extras = d.version >= 2;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> cells;
    std::vector<std::uint32_t> extraValues;
    for (const TurnTableContent& t : d.tables) {
        if (t.codes.size() != std::size_t{t.rows} * t.columns)
            throw std::invalid_argument("writeAttributeDictionary: a table needs rows x columns codes");
        // Rows and columns go into one list, so both dimensions share a single code.
        sizes.push_back(t.rows);
        sizes.push_back(t.columns);
        cells.insert(cells.end(), t.codes.begin(), t.codes.end());
        // Missing extras count as 0 here just as the second pass encodes them; otherwise the code
        // could lack that symbol.
        for (std::size_t i = 0; extras && i < t.codes.size(); ++i)
            extraValues.push_back(i < t.extras.size() ? t.extras[i] : 0);
    }
    const PrefixCode sizeCode = codeOf(sizes);
    const PrefixCode cellCode = codeOf(cells);
    const PrefixCode extraCode = codeOf(extraValues);

    WrittenAttributeDictionary result;
    result.slotCode = codeOf(d.slotValues);

    // The turn tables, each from a byte of its own.
    BitSink data;
    for (const TurnTableContent& t : d.tables) {
        // Counted from the start of the table data: a first table of 13 bits is padded to 16, so
        // the second starts at offset 2.
        result.offsets.push_back(static_cast<std::uint32_t>(data.bitCount() / 8));
        sizeCode.encode(data, t.rows);
        sizeCode.encode(data, t.columns);
        for (std::size_t i = 0; i < t.codes.size(); ++i) {
            cellCode.encode(data, t.codes[i]);
            if (extras) extraCode.encode(data, i < t.extras.size() ? t.extras[i] : 0);
        }
        data.alignToByte();
    }
    // Replaces only the listed offsets; the tables stay where they were encoded.
    if (d.offsets) result.offsets = *d.offsets;

    std::uint32_t largest = 0;
    for (std::uint32_t o : result.offsets) largest = std::max(largest, o);
    const std::uint32_t count = d.entryCount.value_or(static_cast<std::uint32_t>(result.offsets.size()));
    const int offsetWidth =
        static_cast<int>(d.offsetWidth.value_or(static_cast<std::uint32_t>(bitWidth(largest))));
    // Follows the count as written, given or real. The count itself must fit too: 3 entries need 2
    // bits, 4 need 3.
    result.codeWidth = bitWidth(count);

    BitSink out;
    for (char c : d.magic) out.put(static_cast<std::uint8_t>(c), 8);
    out.put(d.version, 8);
    out.put(d.tableEncoding, 8);
    out.put(count, 32);
    out.put(static_cast<std::uint64_t>(offsetWidth), 5);
    for (std::uint32_t o : result.offsets) out.put(o, offsetWidth);
    out.alignToByte();
    writeTable(out, sizeCode, d.tableEncoding);
    writeTable(out, cellCode, d.tableEncoding);
    writeTable(out, result.slotCode, d.tableEncoding);
    if (extras) writeTable(out, extraCode, d.tableEncoding);

    // The stream ends on a byte here, so table offsets add directly to this size.
    result.dataBase = out.bytes().size();
    result.bytes = out.bytes();
    result.bytes.insert(result.bytes.end(), data.bytes().begin(), data.bytes().end());
    return result;
}

// Writes no bits when the slot code is empty, as with a dictionary described without slot values.
void encodeSlot(BitSink& out, const WrittenAttributeDictionary& dictionary, std::uint32_t value) {
    if (!dictionary.slotCode.lengths().empty()) dictionary.slotCode.encode(out, value);
}

}  // namespace map::writer
