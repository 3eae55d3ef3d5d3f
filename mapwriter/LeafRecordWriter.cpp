#include "mapwriter/LeafRecordWriter.h"

#include <algorithm>
#include <stdexcept>

namespace map::writer {

namespace {

std::int32_t inUnits(std::int64_t difference, std::uint32_t shift) {
    if (shift >= 32) throw std::invalid_argument("shift");
    const std::int64_t unit = std::int64_t{1} << shift;
    if (difference % unit != 0) throw std::invalid_argument("a difference that the shift does not divide");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(difference / unit));
}

PrefixCode codeOf(const std::map<std::uint32_t, std::uint64_t>& frequencies) {
    if (frequencies.empty()) return PrefixCode::fromLengths({{0, 0}});
    return PrefixCode::fromFrequencies(frequencies, 24);
}

}  // namespace

void LeafRecordWriter::field(int word, std::vector<std::int32_t> values) {
    items_.push_back({word, std::move(values), 0, 0});
}

void LeafRecordWriter::bits(std::uint64_t value, int n) { items_.push_back({0, {}, value, n}); }

void LeafRecordWriter::table(int index, std::uint32_t value) {
    items_.push_back({-index, {static_cast<std::int32_t>(value)}, 0, 0});
}

void LeafRecordWriter::setDictionary(int word, std::vector<std::vector<std::int32_t>> entries) {
    dictionaries_[word] = std::move(entries);
}

void LeafRecordWriter::points2D(const std::vector<std::array<std::int32_t, 2>>& points,
                                std::array<std::int32_t, 2> origin, std::uint32_t shift) {
    auto previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        field(i == 0 ? leaf_word::kFirstPoint2 : leaf_word::kNextPoint2,
              {inUnits(std::int64_t{points[i][0]} - previous[0], shift),
               inUnits(std::int64_t{points[i][1]} - previous[1], shift)});
        previous = points[i];
    }
}

void LeafRecordWriter::points3D(const std::vector<std::array<std::int32_t, 3>>& points,
                                std::array<std::int32_t, 3> origin, std::uint32_t shift) {
    auto previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::vector<std::int32_t> d;
        for (int c = 0; c < 3; ++c) d.push_back(inUnits(std::int64_t{points[i][c]} - previous[c], shift));
        field(i == 0 ? leaf_word::kFirstPoint3 : leaf_word::kNextPoint3, std::move(d));
        previous = points[i];
    }
}

void LeafRecordWriter::relativeStrips(const std::vector<StripRun>& runs, std::uint16_t base) {
    std::uint16_t previous = base;
    for (const StripRun& run : runs) {
        field(leaf_word::kRunLength, {run.length});
        for (std::uint16_t index : run.indices) {
            field(leaf_word::kIndexDelta, {static_cast<std::uint16_t>(index - previous)});
            previous = index;
        }
    }
}

void LeafRecordWriter::absoluteStrips(const std::vector<StripRun>& runs, std::uint16_t base) {
    for (const StripRun& run : runs) {
        field(leaf_word::kRunLength, {run.length});
        for (std::size_t i = 0; i < run.indices.size(); ++i) {
            if (i == 0)
                field(leaf_word::kRunStart, {static_cast<std::uint16_t>(run.indices[0] - base)});
            else
                field(leaf_word::kIndexDelta,
                      {static_cast<std::uint16_t>(run.indices[i] - run.indices[i - 1])});
        }
    }
}

void LeafRecordWriter::fanRuns(const std::vector<std::uint16_t>& lengths) {
    for (std::uint16_t r : lengths) field(leaf_word::kRunLength, {r});
}

void LeafRecordWriter::fanRings(const std::vector<std::uint16_t>& rings, const std::vector<StripRun>& runs,
                                std::uint16_t base) {
    field(leaf_word::kRunLength, {0});
    for (std::uint16_t r : rings) field(leaf_word::kRunStart, {r});
    field(leaf_word::kRunStart, {0});
    relativeStrips(runs, base);
}

void LeafRecordWriter::normals(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kNormalTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::texCoordIndices(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kTexCoordTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::texCoords(const std::vector<std::array<std::int32_t, 2>>& coords) {
    for (std::size_t i = 0; i < coords.size(); ++i) {
        if (i == 0) {
            field(leaf_word::kFirstTexCoord, {coords[0][0], coords[0][1]});
        } else {
            const auto dx =
                static_cast<std::uint32_t>(coords[i][0]) - static_cast<std::uint32_t>(coords[i - 1][0]);
            const auto dy =
                static_cast<std::uint32_t>(coords[i][1]) - static_cast<std::uint32_t>(coords[i - 1][1]);
            field(leaf_word::kNextTexCoord, {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)});
        }
    }
}

void LeafRecordWriter::colours(const std::vector<std::uint32_t>& indices) {
    for (std::uint32_t i : indices) field(leaf_word::kColourTable, {static_cast<std::int32_t>(i)});
}

void LeafRecordWriter::nameReference(const std::optional<std::uint32_t>& nameId,
                                     const std::optional<std::vector<std::uint32_t>>& alternatives) {
    const int idBits = static_cast<int>(nameWidth_) - 1;
    bits(nameId ? 1 : 0, 1);
    if (nameId) {
        bits(*nameId, idBits);
        if (alternatives) {
            bits(1, 1);
            const auto& ids = *alternatives;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                bits(ids[i], idBits);
                bits(i + 1 < ids.size() ? 1 : 0, 1);
            }
        }
    }
}

void LeafRecordWriter::nameRecord(const NameRecordContent& record) {
    nameReference(record.nameId, record.alternatives);
    if (record.anchor) {
        const auto& a = *record.anchor;
        field(record.anchorFirst ? leaf_word::kFirstPoint3 : leaf_word::kNextPoint3, {a[0], a[1], a[2]});
    }
    bits(record.attributes ? 1 : 0, 1);
    if (record.attributes)
        for (int i = 0; i < 4; ++i) table(i + 1, (*record.attributes)[i]);
    table(5, static_cast<std::uint32_t>(record.attached.size()));
    for (bool b : record.attached) bits(b ? 1 : 0, 1);
    if (record.subEntries) table(6, *record.subEntries);
}

void LeafRecordWriter::pointGroup(const std::vector<GroupPoint>& points, std::array<std::int32_t, 3> origin,
                                  std::uint32_t shift, bool hiddenBitmap,
                                  std::optional<std::uint32_t> storedCount) {
    field(leaf_word::kPointCount,
          {static_cast<std::int32_t>(storedCount.value_or(static_cast<std::uint32_t>(points.size())))});
    auto previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GroupPoint& p = points[i];
        field(leaf_word::kTypeCode, {p.code});
        NameRecordContent name = p.name;
        name.anchor = std::array<std::int32_t, 3>{};
        for (int c = 0; c < 3; ++c)
            (*name.anchor)[c] = inUnits(std::int64_t{p.point[c]} - previous[c], shift);
        name.anchorFirst = i == 0;
        name.subEntries = static_cast<std::uint32_t>(p.subEntries.size());
        nameRecord(name);
        previous = p.point;
    }
    for (const GroupPoint& p : points) {
        for (const GroupPoint::SubEntry& e : p.subEntries) {
            nameReference(e.nameId, e.alternatives);
            field(leaf_word::kNextPoint3, {e.offset[0], e.offset[1], e.offset[2]});
        }
    }
    if (hiddenBitmap)
        for (const GroupPoint& p : points) bits(p.hidden ? 1 : 0, 1);
}

void LeafRecordWriter::polyline(const PolylineRecord& line, std::array<std::int32_t, 2> origin,
                                std::uint32_t shift, bool extraValues) {
    field(leaf_word::kTypeCode, {(line.code & 0xFFF) | (line.lineClass & 0xF) << 12});
    bits(line.oneWay ? 1 : 0, 1);
    field(leaf_word::kVertexCount, {static_cast<std::int32_t>(line.points.size())});
    if (extraValues) {
        bits(line.extra ? 1 : 0, 1);
        if (line.extra) {
            field(leaf_word::kExtraValue, {(*line.extra)[0]});
            field(leaf_word::kExtraValue, {(*line.extra)[1]});
        }
    }
    points2D(line.points, origin, shift);
    NameRecordContent name = line.name;
    name.anchor.reset();
    name.subEntries.reset();
    nameRecord(name);
}

void LeafRecordWriter::area(const AreaRecord& record, std::array<std::int32_t, 3> origin,
                            std::uint32_t shift) {
    field(leaf_word::kTypeCode, {static_cast<std::int32_t>(record.typeWord())});
    field(leaf_word::kObjectFlags, {record.flags});
    if (record.areaClass == 0) {
        bits(record.height ? 1 : 0, 1);
        if (record.height) field(leaf_word::kHeight, {*record.height});
    }
    field(leaf_word::kVertexCount, {static_cast<std::int32_t>(record.vertices.size())});
    points3D(record.vertices, origin, shift);
    if (record.triangles != AreaRecord::Triangles::kNone) {
        field(leaf_word::kIndexCount, {record.triangleCount});
        switch (record.triangles) {
        case AreaRecord::Triangles::kAbsoluteStrips:
            absoluteStrips(record.strips, 0);
            break;
        case AreaRecord::Triangles::kFans:
            fanRuns(record.fans);
            break;
        case AreaRecord::Triangles::kFanRings:
            fanRings(record.fans, record.strips);
            break;
        case AreaRecord::Triangles::kNone:
            break;
        }
    }
    normals(record.normals);
    texCoordIndices(record.texCoordIndices);
    texCoords(record.texCoords);
    colours(record.colours);
    nameRecord(record.name);
}

void LeafRecordWriter::plainPolygon(const std::vector<std::array<std::int32_t, 3>>& points,
                                    std::array<std::int32_t, 3> origin, std::uint32_t shift) {
    field(leaf_word::kVertexCount, {static_cast<std::int32_t>(points.size())});
    points3D(points, origin, shift);
}

FieldCoderTables LeafRecordWriter::coderOf(int word, bool heights) const {
    const CoderKind kind = tinsCoderKind(word);
    if (isDictionary(kind)) {
        const auto found = dictionaries_.find(word);
        if (found == dictionaries_.end()) throw std::invalid_argument("a dictionary word without entries");
        return FieldCoderTables::dictionary(kind, found->second);
    }
    std::vector<std::vector<std::int32_t>> values;
    for (const Item& item : items_)
        if (item.word == word) values.push_back(item.values);
    const bool two = kind == CoderKind::Triple && !heights;
    const int n = two ? 2 : componentCount(kind);
    if (values.empty())
        values.push_back(std::vector<std::int32_t>(static_cast<std::size_t>(componentCount(kind)), 0));
    return FieldCoderTables::coded(kind, std::vector<std::int32_t>(static_cast<std::size_t>(n), 0), values,
                                   two);
}

PrefixCode LeafRecordWriter::tableCode(int index) const {
    std::map<std::uint32_t, std::uint64_t> frequencies;
    for (const Item& item : items_)
        if (item.word == -index) frequencies[static_cast<std::uint32_t>(item.values[0])]++;
    return codeOf(frequencies);
}

void LeafRecordWriter::addCoders(TinsLevelContent& level, bool heights,
                                 const std::vector<int>& alsoWords) const {
    std::vector<int> words = alsoWords;
    for (const Item& item : items_)
        if (item.word > 0) words.push_back(item.word);
    for (const auto& d : dictionaries_) words.push_back(d.first);
    // Each word's coder once: a map's records name a word many times.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (int word : words) level.coders.insert_or_assign(word, coderOf(word, heights));
}

void LeafRecordWriter::addTables(TinsContent& content) const {
    for (int i = 1; i <= 6; ++i) content.tables[static_cast<std::size_t>(i)].code = tableCode(i);
}

void LeafRecordWriter::write(BitSink& out, bool heights) const { writeItems(out, 0, items_.size(), heights); }

std::vector<std::uint8_t> LeafRecordWriter::bytes(std::size_t from, std::size_t to, bool heights) const {
    BitSink out;
    writeItems(out, from, to < items_.size() ? to : items_.size(), heights);
    out.alignToByte();
    return out.bytes();
}

std::vector<std::vector<std::uint8_t>> LeafRecordWriter::recordBytes(const std::vector<std::size_t>& marks,
                                                                     bool heights) const {
    Codes codes;
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        BitSink record;
        const std::size_t to = k + 1 < marks.size() ? marks[k + 1] : items_.size();
        writeItems(record, marks[k], std::min(to, items_.size()), heights, codes);
        record.alignToByte();
        out.push_back(record.bytes());
    }
    return out;
}

void LeafRecordWriter::collect(LevelValues& values) const {
    for (const Item& item : items_) {
        if (item.word > 0 && !isDictionary(tinsCoderKind(item.word)))
            values.add(item.word, item.values);
        else if (item.word < 0)
            values.addTable(-item.word, static_cast<std::uint32_t>(item.values[0]));
    }
}

std::vector<std::vector<std::uint8_t>> LeafRecordWriter::recordBytes(const std::vector<std::size_t>& marks,
                                                                     const TinsContent& content,
                                                                     std::uint32_t level) const {
    Codes codes;
    codes.coders = content.levels.at(level).coders;
    for (int i = 1; i <= 6; ++i)
        if (const auto& code = content.tables[static_cast<std::size_t>(i)].code)
            codes.tables.emplace(i, *code);
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        BitSink record;
        const std::size_t to = k + 1 < marks.size() ? marks[k + 1] : items_.size();
        writeItems(record, marks[k], std::min(to, items_.size()), content.heights, codes);
        record.alignToByte();
        out.push_back(record.bytes());
    }
    return out;
}

void LeafRecordWriter::writeItems(BitSink& out, std::size_t from, std::size_t to, bool heights) const {
    Codes codes;
    writeItems(out, from, to, heights, codes);
}

void LeafRecordWriter::writeItems(BitSink& out, std::size_t from, std::size_t to, bool heights,
                                  Codes& codes) const {
    std::map<int, FieldCoderTables>& coders = codes.coders;
    std::map<int, PrefixCode>& tables = codes.tables;
    for (std::size_t i = from; i < to; ++i) {
        const Item& item = items_[i];
        if (item.word == 0) {
            out.put(item.raw, item.n);
        } else if (item.word < 0) {
            auto found = tables.find(-item.word);
            if (found == tables.end()) found = tables.emplace(-item.word, tableCode(-item.word)).first;
            found->second.encode(out, static_cast<std::uint32_t>(item.values[0]));
        } else {
            auto found = coders.find(item.word);
            if (found == coders.end()) found = coders.emplace(item.word, coderOf(item.word, heights)).first;
            found->second.encode(out, item.values);
        }
    }
}

std::vector<std::uint8_t> LeafRecordWriter::bytes(bool heights) const {
    BitSink out;
    write(out, heights);
    // Whole words, so that a reader's last word is the record's own.
    while (out.bitCount() % 32 != 0) out.put(0, 1);
    return out.bytes();
}

}  // namespace map::writer
