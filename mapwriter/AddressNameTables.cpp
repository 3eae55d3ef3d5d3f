#include "mapwriter/AddressNameTables.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/GroupNameTableWriter.h"
#include "mapwriter/ObjectRecordTableWriter.h"
#include "mapwriter/TrieWriter.h"

namespace map::writer {

namespace {

constexpr std::int32_t kKindCount = 24;
constexpr char16_t kWordSeparator = 0x1E;

void alignTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

int widthFor(std::uint64_t largest) { return std::max(1, bitWidth(largest)); }

// Appends what make writes for its position, at a multiple of 4; returns
// that position.
template <class Make>
std::uint32_t appendAt(std::vector<std::uint8_t>& out, std::uint32_t base, Make&& make) {
    alignTo4(out);
    const std::uint64_t at = std::uint64_t{base} + out.size();
    if (at > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("address tables beyond 32-bit positions");
    const std::vector<std::uint8_t> bytes = make(static_cast<std::uint32_t>(at));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return static_cast<std::uint32_t>(at);
}

// The table of the objects listed (in that order), one name index per kind:
// every name under its hit code, and every later word of it behind the
// word separator.
GroupNameTable tableOf(const AddressTables& tables, const std::vector<std::uint32_t>& listed,
                       const std::vector<std::uint32_t>& references) {
    GroupNameTable t;
    ObjectRecordLayout& l = t.layout;
    bool geometry = true;
    std::uint32_t largestMap = 0, largestId = 0, largestReference = 0;
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (std::uint32_t i : listed) {
        const AddressTableObject& o = tables.objects[i];
        largestMap = std::max(largestMap, o.mapIndex);
        largestId = std::max(largestId, o.objectId);
        largestReference = std::max(largestReference, references[i]);
        if (!o.bounds) {
            geometry = false;
            continue;
        }
        const std::array<std::int32_t, 4>& b = *o.bounds;
        if (first) {
            minX = maxX = b[0];
            minY = maxY = b[1];
            first = false;
        }
        minX = std::min<std::int64_t>({minX, b[0], b[2]});
        maxX = std::max<std::int64_t>({maxX, b[0], b[2]});
        minY = std::min<std::int64_t>({minY, b[1], b[3]});
        maxY = std::max<std::int64_t>({maxY, b[1], b[3]});
    }
    if (geometry && !listed.empty()) {
        if (maxX - minX >= (std::int64_t{1} << 31) || maxY - minY >= (std::int64_t{1} << 31))
            throw std::invalid_argument("address table bounds wider than 31 bits");
        l.present = ObjectRecordLayout::kPosition | ObjectRecordLayout::kBounds;
        l.baseX = static_cast<std::int32_t>(minX);
        l.baseY = static_cast<std::int32_t>(minY);
        l.xWidth = widthFor(static_cast<std::uint64_t>(maxX - minX));
        l.yWidth = widthFor(static_cast<std::uint64_t>(maxY - minY));
    }
    l.kindWidth = widthFor(kKindCount - 1);
    l.mapIndexWidth = widthFor(largestMap);
    l.objectIdWidth = widthFor(largestId);
    l.dataReferenceWidth = widthFor(largestReference);

    const int languageBits = bitWidth(tables.languages.size() - 1);
    const int recordBits = widthFor(listed.size());
    std::map<std::int32_t, TrieWriter> byKind;
    for (std::size_t r = 0; r < listed.size(); ++r) {
        const AddressTableObject& o = tables.objects[listed[r]];
        ObjectRecordRow row;
        if (o.bounds && geometry) {
            const std::array<std::int32_t, 4>& b = *o.bounds;
            // The record writer stores them less the bases.
            row.x0 = b[0];
            row.y0 = b[1];
            row.x1 = b[2];
            row.y1 = b[3];
            row.x = static_cast<std::int32_t>((std::int64_t{b[0]} + b[2]) / 2);
            row.y = static_cast<std::int32_t>((std::int64_t{b[1]} + b[3]) / 2);
        }
        row.kind = o.kind;
        row.mapIndex = o.mapIndex;
        row.objectId = o.objectId;
        row.dataReference = references[listed[r]];
        t.rows.push_back(row);
        TrieWriter& names = byKind[o.kind];
        for (const auto& [language, name] : o.names) {
            const auto at = std::find(tables.languages.begin(), tables.languages.end(), language);
            if (at == tables.languages.end() || name.empty()) continue;
            const auto index = static_cast<std::uint32_t>(at - tables.languages.begin());
            const std::uint32_t code =
                hitCode(index, static_cast<std::uint32_t>(r), 0, languageBits, recordBits);
            names.add(name, code);
            for (std::size_t p = 0; p + 1 < name.size(); ++p) {
                if (name[p] == u' ' && name[p + 1] != u' ')
                    names.add(std::u16string(1, kWordSeparator) + name.substr(p + 1), code);
            }
        }
    }
    std::vector<NameTableKind> kinds;
    for (auto& [kind, names] : byKind)
        kinds.push_back({static_cast<std::uint32_t>(kind), names.write(TrieWriter::HeaderForm::Fixed)});
    t.kinds = std::move(kinds);
    return t;
}

}  // namespace

WrittenAddressTables writeAddressTables(const AddressTables& tables, std::uint32_t position) {
    if (tables.languages.empty()) throw std::invalid_argument("address tables without a language");
    if (position % 4 != 0) throw std::invalid_argument("address tables must start at a multiple of 4");
    const std::vector<AddressTableObject>& objects = tables.objects;
    const std::size_t n = objects.size();

    for (const AddressTableObject& o : objects) {
        if (o.kind < 0 || o.kind >= kKindCount) throw std::invalid_argument("address object of no kind");
        if (o.parent && *o.parent >= n)
            throw std::invalid_argument("address object with a parent outside the list");
        for (std::uint32_t p : o.furtherParents) {
            if (p >= n) throw std::invalid_argument("address object with a parent outside the list");
        }
    }
    // Depths, so that every child table is written before its parents'.
    std::vector<std::uint32_t> depth(n, 0);
    std::vector<std::vector<std::uint32_t>> children(n);
    std::vector<std::uint32_t> top;
    std::optional<std::int32_t> topKind;
    for (std::uint32_t i = 0; i < n; ++i) {
        const AddressTableObject& o = objects[i];
        if (!o.parent) {
            if (topKind && *topKind != o.kind)
                throw std::invalid_argument("top-level address objects of several kinds");
            topKind = o.kind;
            top.push_back(i);
            continue;
        }
        children[*o.parent].push_back(i);
        std::uint32_t steps = 0;
        for (std::optional<std::uint32_t> p = o.parent; p; p = objects[*p].parent) {
            if (++steps > n) throw std::invalid_argument("address objects in a cycle");
        }
        depth[i] = steps;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t p : objects[i].furtherParents) {
            if (depth[p] >= depth[i])
                throw std::invalid_argument("address object listed by a parent that is not above it");
            children[p].push_back(i);
        }
    }

    WrittenAddressTables written;
    written.childTables.assign(n, 0);
    std::vector<std::uint8_t>& out = written.bytes;

    // The data table: a word per map, the table's own position for the maps
    // whose streets have data in the map.
    std::vector<bool> withStreets(tables.mapCount, false);
    for (const AddressTableObject& o : objects) {
        if (o.streetData != 0 && o.mapIndex < tables.mapCount) withStreets[o.mapIndex] = true;
    }
    const std::uint32_t dataTable = appendAt(out, position, [&](std::uint32_t at) {
        std::vector<std::uint8_t> words;
        for (std::uint32_t m = 0; m < tables.mapCount; ++m) putWord(words, withStreets[m] ? at : 0);
        if (words.empty()) putWord(words, 0);
        return words;
    });

    // A street's maps: its own map only.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (objects[i].streetData == 0 || !children[i].empty()) continue;
        written.childTables[i] = appendAt(out, position, [&](std::uint32_t) {
            return writeChildTable({{static_cast<std::uint16_t>(objects[i].mapIndex), objects[i].objectId,
                                     objects[i].streetData}});
        });
    }

    std::vector<std::uint32_t> parents;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!children[i].empty()) parents.push_back(i);
    }
    std::stable_sort(parents.begin(), parents.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });
    for (std::uint32_t p : parents) {
        const GroupNameTable t = tableOf(tables, children[p], written.childTables);
        written.childTables[p] =
            appendAt(out, position, [&](std::uint32_t at) { return writeGroupNameTable(t, at); });
    }

    GroupNameTable own = tableOf(tables, top, written.childTables);
    // A version byte of 0: every table of the group is read through its
    // name indexes.
    own.versionByte = 0;
    if (!own.kinds || own.kinds->empty()) own.kinds = std::vector<NameTableKind>{{0, {}}};
    own.tail = OwnTableTail{};
    own.tail->dataTable = dataTable;
    own.tail->keys = tables.languages;
    own.tail->withNames = true;
    written.ownTable =
        appendAt(out, position, [&](std::uint32_t at) { return writeGroupNameTable(own, at); });
    return written;
}

}  // namespace map::writer
