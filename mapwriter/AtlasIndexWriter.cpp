#include "mapwriter/AtlasIndexWriter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/Utf8Text.h"

namespace map::writer {
namespace {

constexpr std::size_t kIndexHeaderBytes = 156;
constexpr std::size_t kAppendedDataWord = 152;

void putAppendedPosition(std::vector<std::uint8_t>& index, std::uint32_t position) {
    if (index.size() < kIndexHeaderBytes) throw std::invalid_argument("appended data behind no index header");
    for (std::size_t i = 0; i < 4; ++i)
        index[kAppendedDataWord + i] = static_cast<std::uint8_t>(position >> (8 * i));
}

std::uint32_t at32(const ByteSink& out) { return static_cast<std::uint32_t>(out.size()); }

void align4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

std::uint32_t trailerKey(const IndexSubAtlas& s) {
    if (s.trailerKey) return *s.trailerKey;
    std::u16string upper = s.folder;
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    const std::string bytes = utf8Of(upper);
    std::vector<std::uint8_t> buffer(std::max(2 * upper.size() + 1, bytes.size() + 1), 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return indexCrc32(buffer.data(), buffer.size()) ^ s.stamp;
}

std::int32_t shifted(std::int32_t v, std::uint8_t precision) {
    const int shift = 31 - std::min<int>(precision, 31);
    return v >> shift;
}

struct FittedOutline {
    std::int32_t baseX = 0, baseY = 0;
    std::uint8_t ringWidth = 0, xWidth = 0, yWidth = 0;
};

FittedOutline fit(const IndexOutline& o, std::uint8_t precision) {
    FittedOutline f;
    std::int64_t minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    std::size_t longest = 0;
    for (const auto& ring : o.rings) {
        longest = std::max(longest, ring.size());
        for (const IndexPoint& p : ring) {
            minX = std::min<std::int64_t>(minX, shifted(p.first, precision));
            minY = std::min<std::int64_t>(minY, shifted(p.second, precision));
            maxX = std::max<std::int64_t>(maxX, shifted(p.first, precision));
            maxY = std::max<std::int64_t>(maxY, shifted(p.second, precision));
        }
    }
    if (minX > maxX) minX = maxX = minY = maxY = 0;
    f.baseX = o.baseX.value_or(static_cast<std::int32_t>(minX));
    f.baseY = o.baseY.value_or(static_cast<std::int32_t>(minY));
    f.ringWidth = o.ringWidth.value_or(static_cast<std::uint8_t>(bitWidth(longest)));
    f.xWidth =
        o.xWidth.value_or(static_cast<std::uint8_t>(bitWidth(static_cast<std::uint64_t>(maxX - f.baseX))));
    f.yWidth =
        o.yWidth.value_or(static_cast<std::uint8_t>(bitWidth(static_cast<std::uint64_t>(maxY - f.baseY))));
    return f;
}

std::vector<std::uint8_t> outlineBits(const IndexOutline& o, std::uint8_t precision, const FittedOutline& f) {
    BitSink bits;
    for (const auto& ring : o.rings) {
        bits.put(ring.size(), f.ringWidth);
        for (const IndexPoint& p : ring) {
            bits.put(static_cast<std::uint32_t>(shifted(p.first, precision) - f.baseX), f.xWidth);
            bits.put(static_cast<std::uint32_t>(shifted(p.second, precision) - f.baseY), f.yWidth);
        }
    }
    return bits.bytes();
}

void entryBytes(ByteSink& out, const IndexMapEntry& e, std::uint32_t nameOffset,
                std::uint32_t outlinePosition, const FittedOutline& f, std::size_t entryLength) {
    ByteSink b;
    b.u32(nameOffset);
    b.u32(e.mapOffset);
    b.i32(e.secondNameRow);
    b.i32(e.firstNameRow);
    b.u32(e.stamp);
    b.u16(e.year);
    b.u8(e.month);
    b.u8(e.day);
    b.u8(e.levelA);
    b.u8(e.levelB);
    b.u8(e.precision);
    b.u8(e.entryFlags);
    b.i32(e.x0);
    b.i32(e.y0);
    b.i32(e.x1);
    b.i32(e.y1);
    b.u32(e.indexWord);
    b.u32(outlinePosition);
    b.u32(e.outline ? static_cast<std::uint32_t>(e.outline->rings.size()) : 0);
    b.i32(e.outline ? f.baseX : 0);
    b.i32(e.outline ? f.baseY : 0);
    b.u8(e.outline ? f.ringWidth : 0);
    b.u8(e.outline ? f.xWidth : 0);
    b.u8(e.outline ? f.yWidth : 0);
    b.u8(0);
    b.u32(e.capabilityMask);
    b.u32(e.firstElement);
    b.u32(e.elementCount);
    b.u16(e.kindValue);
    b.u16(e.codeValue);
    b.u32(e.featureBits);
    std::vector<std::uint8_t> bytes = b.data();
    bytes.resize(entryLength, 0);
    out.bytes(bytes);
}

void section(ByteSink& out, const IndexSectionBytes& make, std::uint32_t& position) {
    if (!make) return;
    position = at32(out);
    out.bytes(make(position));
}

}  // namespace

std::uint32_t WrittenAtlasIndex::nameOffsetOf(const std::u16string& name) const {
    for (const auto& [text, offset] : nameOffsets) {
        if (text == name) return offset;
    }
    throw std::invalid_argument("name not in the name store");
}

std::uint32_t indexCrc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc) {
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t indexStampOf(std::uint16_t version, const std::vector<IndexFileRecord>& files) {
    ByteSink b;
    b.u32(version);
    for (const IndexFileRecord& f : files) {
        b.u32(f.checkValue);
        b.u32(static_cast<std::uint32_t>(f.year) << 16 | static_cast<std::uint32_t>(f.month) << 8 | f.day);
    }
    return indexCrc32(b.data().data(), b.size());
}

namespace {

// A packed table: its header, then room for its records (zero bits), as
// long as (header bits + count x record bits) rounded up to bytes.  A
// record holds C and D (once with flag bit 0; flag bit 0 + 2 times with
// flag bit 1), F, G, H, J and L; E and K describe the table.
std::vector<std::uint8_t> packedTableBytes(const PackedTableHeaderFields& f) {
    const WrittenPackedTableHeader head = writePackedTableHeader(f);
    const auto width = [](std::uint32_t stored) { return stored == 0 ? 32u : stored; };
    std::uint64_t pairTimes = 0;
    if ((f.flags & 2u) != 0)
        pairTimes = (f.flags & 1u) + 2;
    else if ((f.flags & 1u) != 0)
        pairTimes = 1;
    const std::uint64_t recordBits = pairTimes * (width(f.widthC) + width(f.widthD)) + f.widthF + f.widthG +
                                     f.widthH + f.widthJ + ((f.flags & 4u) != 0 ? f.widthL : 0);
    const std::uint64_t bits = 8ull * head.numberBytes + head.fieldBits + f.recordCount * recordBits;
    std::vector<std::uint8_t> bytes = head.bytes;
    bytes.resize(static_cast<std::size_t>((bits + 7) / 8), 0);
    return bytes;
}

}  // namespace

WrittenAtlasIndex writeAtlasIndex(const AtlasIndexDescription& d) {
    WrittenAtlasIndex w;
    ByteSink out;
    out.zeros(156);

    if (d.rootFolder) {
        const WrittenNameStore root = writeNameStore({*d.rootFolder});
        w.rootAlphabet = at32(out);
        out.bytes(root.alphabet);
        w.rootTexts = at32(out);
        out.bytes(root.texts);
    }

    std::vector<std::u16string> names = d.extraNames;
    for (const IndexFileRecord& f : d.files) names.push_back(f.name);
    for (const IndexMapEntry& e : d.entries) names.push_back(e.name);
    const WrittenNameStore store = writeNameStore(names);
    w.nameOffsets = store.offsets;
    w.nameAlphabet = at32(out);
    out.bytes(store.alphabet);
    w.nameTexts = at32(out);
    out.bytes(store.texts);

    w.fileTable = at32(out);
    for (const IndexFileRecord& f : d.files) {
        out.u32(w.nameOffsetOf(f.name));
        out.u32(f.mapOffset);
        out.u32(f.fileSize);
        out.u32(f.checkValue);
        out.u32(f.checkKind);
        out.u16(f.year);
        out.u8(f.month);
        out.u8(f.day);
        out.u8(f.hour);
        out.u8(f.minute);
        out.u8(f.second);
    }

    std::vector<FittedOutline> fitted(d.entries.size());
    for (std::size_t m = 0; m < d.entries.size(); ++m) {
        const IndexMapEntry& e = d.entries[m];
        std::uint32_t stampAt = 0, outlineAt = 0;
        if (e.graphStamp) {
            align4(out);
            stampAt = at32(out);
            out.u32(*e.graphStamp);
        }
        if (e.outline) {
            fitted[m] = fit(*e.outline, e.precision);
            outlineAt = at32(out);
            out.bytes(outlineBits(*e.outline, e.precision, fitted[m]));
        }
        w.graphStampPositions.push_back(stampAt);
        w.outlinePositions.push_back(outlineAt);
    }

    align4(out);
    w.tableA = at32(out);
    out.bytes(writeLocalizedTable(d.tableA, w.tableA));

    align4(out);
    w.entryTable = at32(out);
    for (std::size_t m = 0; m < d.entries.size(); ++m) {
        entryBytes(out, d.entries[m], w.nameOffsetOf(d.entries[m].name), w.outlinePositions[m], fitted[m],
                   d.entryLength);
    }

    align4(out);
    w.languageTable = at32(out);
    out.bytes(writeLanguageTable(d.languageTable));

    if (d.subtypeTable) {
        align4(out);
        section(out, d.subtypeTable, w.subtypeTable);
    }

    align4(out);
    w.tableB = at32(out);
    out.bytes(writeLocalizedTable(d.tableB, w.tableB));

    const std::uint32_t reservedPosition = at32(out);
    section(out, d.borderNodeTables, w.borderNodeTables);
    section(out, d.borderNodeValues, w.borderNodeValues);

    if (d.objectTypes) {
        align4(out);
        w.objectTypeSection = at32(out);
        const WrittenObjectTypeTable types = writeObjectTypeTable(*d.objectTypes, w.objectTypeSection);
        out.bytes(types.bytes);
        w.objectTypeTable = types.table;
        w.objectTypeLists = types.listPositions;
    }

    if (d.attributeTable) {
        const IndexAttributeTable& t = *d.attributeTable;
        w.attributeTable = at32(out);
        out.u32(t.head0);
        out.u32(t.head1);
        out.u32(t.head2);
        out.u8(t.countByte.value_or(static_cast<std::uint8_t>(t.records.size())));
        for (const IndexAttributeRecord& r : t.records) {
            out.u32(r.key);
            out.u32(r.value);
            out.u32(r.nameReference);
        }
    } else if (d.searchAttributeTable) {
        const IndexSearchAttributeTable& t = *d.searchAttributeTable;
        w.attributeTable = at32(out);
        out.bytes(packedTableBytes(t.table));
        const bool hasVersionByte = d.version >= 71 && d.version <= 78;
        if (hasVersionByte) out.u8(t.versionByte);
        if ((hasVersionByte ? t.versionByte : 0u) < t.table.recordCount) {
            std::vector<std::uint8_t> number;
            putVarUInt(number, t.number);
            out.bytes(number);
            if (t.word) out.u32(*t.word);
        }
        out.u32(t.dataWord);
        out.u8(static_cast<std::uint32_t>(t.keys.size()));
        for (std::uint16_t key : t.keys) out.u16(key);
        out.u8(static_cast<std::uint32_t>(t.records.size()));
        for (const IndexAttributeRecord& r : t.records) {
            out.u32(r.key);
            out.u32(r.value);
            if (t.nameReferences) out.u32(r.nameReference);
        }
    }

    align4(out);
    w.graphStampTable = at32(out);
    out.u32(d.graphStampTableWord.value_or(w.graphStampTable));
    for (std::size_t m = 0; m < d.entries.size(); ++m) {
        out.u32(w.graphStampPositions[m]);
        out.u32(w.graphStampPositions[m] != 0 ? 4 : 0);
    }

    if (!d.subAtlases.empty()) {
        w.subAtlasTable = at32(out);
        out.u16(static_cast<std::uint32_t>(d.subAtlases.size()));
        for (const IndexSubAtlas& s : d.subAtlases) {
            out.ascii(utf8Of(s.folder));
            out.u8(0);
            out.u32(s.indexOffset);
            out.u16(s.fileRecordCount);
            out.u16(static_cast<std::uint32_t>(s.mapNumbers.size()));
            for (std::uint16_t n : s.mapNumbers) out.u16(n);
            out.u32(s.nameSearchData);
            out.u32(s.nameSearchExtra);
            out.u32(s.attributeTable);
            out.u32(s.attributeWord);
        }
    }

    section(out, d.modelsIndex, w.modelsIndex);

    w.trailer = at32(out);
    for (const IndexSubAtlas& s : d.subAtlases) out.u32(trailerKey(s));
    out.u32(static_cast<std::uint32_t>(d.subAtlases.size()));

    // The header last, as creation rewrites it.
    w.stamp = d.stamp.value_or(indexStampOf(d.version, d.files));
    std::array<std::int32_t, 4> bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    if (d.bounds) {
        for (std::size_t i = 0; i < 4 && i < d.bounds->size(); ++i) bounds[i] = (*d.bounds)[i];
    } else {
        for (const IndexMapEntry& e : d.entries) {
            bounds[0] = std::min(bounds[0], e.x0);
            bounds[1] = std::min(bounds[1], e.y0);
            bounds[2] = std::max(bounds[2], e.x1);
            bounds[3] = std::max(bounds[3], e.y1);
        }
    }
    ByteSink h;
    h.ascii("YIDX");
    h.u16(d.version);
    h.u8(d.headerLength);
    h.u8(d.entryLength);
    h.u32(w.stamp);
    for (std::int32_t b : bounds) h.i32(b);
    h.u32(w.attributeTable);                                                                // 28
    h.u32(d.flags);                                                                         // 32
    h.u32(w.nameAlphabet);                                                                  // 36
    h.u32(w.nameTexts);                                                                     // 40
    h.u32(w.entryTable);                                                                    // 44
    h.u32(d.mapCountOverride.value_or(static_cast<std::uint32_t>(d.entries.size())));       // 48
    h.u32(w.fileTable);                                                                     // 52
    h.u32(d.fileRecordCountOverride.value_or(static_cast<std::uint32_t>(d.files.size())));  // 56
    h.u32(reservedPosition);                                                                // 60
    h.zeros(12);                                                                            // 64..75
    h.u32(d.graphWordTotal);                                                                // 76
    h.u32(0);                                                                               // 80
    h.u32(w.objectTypeTable);                                                               // 84
    h.u32(0);                                                                               // 88
    h.u32(0);                                                                               // 92
    h.u32(w.borderNodeTables);                                                              // 96
    h.u32(w.graphStampTable);                                                               // 100
    h.u32(w.languageTable);                                                                 // 104
    h.u32(w.tableA);                                                                        // 108
    h.u32(d.atlasNameRow);                                                                  // 112
    h.u32(d.minimumLevel);                                                                  // 116
    h.u32(w.subAtlasTable);                                                                 // 120
    h.u32(w.borderNodeValues);                                                              // 124
    h.u32(w.subtypeTable);                                                                  // 128
    h.u32(w.rootAlphabet);                                                                  // 132
    h.u32(w.rootTexts);                                                                     // 136
    h.u32(w.modelsIndex);                                                                   // 140
    h.u32(w.tableB);                                                                        // 144
    h.u32(d.tmcTable);                                                                      // 148
    h.u32(d.appendedData);                                                                  // 152
    std::copy(h.data().begin(), h.data().end(), out.data().begin());

    w.bytes = out.data();
    if (d.truncateTo != 0 && d.truncateTo < w.bytes.size()) w.bytes.resize(d.truncateTo);
    return w;
}

std::uint32_t appendIndexData(std::vector<std::uint8_t>& index, const std::vector<std::uint8_t>& data) {
    if (index.size() < kIndexHeaderBytes) throw std::invalid_argument("appended data behind no index header");
    const std::size_t at = (index.size() + 3) & ~std::size_t{3};
    if (at > 0xFFFFFFFFu || data.size() > 0xFFFFFFFFu - at)
        throw std::invalid_argument("appended data too long");
    index.resize(at, 0);
    index.insert(index.end(), data.begin(), data.end());
    putAppendedPosition(index, static_cast<std::uint32_t>(at));
    return static_cast<std::uint32_t>(at);
}

WrittenIndexContainer writeIndexContainer(const IndexContainer& c) {
    WrittenIndexContainer w;
    std::vector<std::uint8_t> index = c.index;
    if (!c.appendedData.empty()) w.appendedPosition = appendIndexData(index, c.appendedData);
    if (c.appendedPosition) putAppendedPosition(index, *c.appendedPosition);
    ContainerFile file = atlasContainerOf(std::move(index), c.maps, c.version);
    const std::vector<std::uint32_t> words = file.trailerWords;
    if (c.mapWords) file.trailerWords = *c.mapWords;
    w.bytes = writeContainerFile(file);
    w.headerSize = c.version == 0 ? 12 : 24;
    for (std::uint32_t word : words) w.mapOffsets.push_back(w.headerSize + word);
    if (c.contentLength) {
        const std::size_t at = c.version == 0 ? 8 : 12;
        for (int i = 0; i < 4; ++i) w.bytes[at + i] = static_cast<std::uint8_t>(*c.contentLength >> (8 * i));
    }
    return w;
}

}  // namespace map::writer
