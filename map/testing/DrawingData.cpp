/*
 * Builds drawing trees whose leaves are real object records, and writes them out. Every leaf
 * record goes into one shared bit stream: leaf() notes where the record starts and gives the node
 * a numbered placeholder, and the caller or a record helper then writes the fields. Writing works
 * on a copy of the content: fillRecords() cuts the stream at the marks and swaps the placeholders
 * for record bytes, then the level coders and tables are added. One leaf's record must therefore
 * be complete before the next leaf is begun. sampleDrawing() uses all this for a fixed tree.
 */
#include "map/testing/DrawingData.h"

#include <stdexcept>
#include <utility>

#include "map/testing/TestMap.h"
#include "mapwriter/ModelMapWriter.h"

namespace map::testing {

namespace w = writer;

namespace {

// The upper 16 bits tell a placeholder from other payloads and the lower 16 hold the record
// number, so numbers must stay below 65536.
constexpr std::uint32_t kRecordTag = 0xD7A0'0000u;

// Leaves carry their record number (tagged) until write() replaces it.
std::vector<std::uint8_t> tagged(std::size_t record) {
    // Low byte first: record 3 becomes 0xD7A00003, stored as 03 00 A0 D7.
    const std::uint32_t v = kRecordTag | static_cast<std::uint32_t>(record);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Inverse of tagged(). A leaf node put together by hand fails here instead of silently receiving
// some other leaf's record.
std::size_t recordOf(const std::vector<std::uint8_t>& payload) {
    if (payload.size() != 4) throw std::logic_error("a leaf that DrawingData did not make");
    // The top byte is widened before its shift because 0xD7 << 24 does not fit in a signed int.
    const std::uint32_t v = payload[0] | payload[1] << 8 | payload[2] << 16 | std::uint32_t{payload[3]} << 24;
    if ((v & 0xFFFF'0000u) != kRecordTag) throw std::logic_error("a leaf that DrawingData did not make");
    return v & 0xFFFFu;
}

}  // namespace

DrawingData::DrawingData(std::uint32_t version, std::uint32_t nameWidth)
    : nameWidth_(nameWidth), records_(nameWidth) {
    content_.version = version;
    content_.box = kBox;
    content_.precision = 31;
    content_.bounds = {0, 0, static_cast<std::uint32_t>(kBox[3]), static_cast<std::uint32_t>(kBox[4])};
    content_.textWidth = nameWidth;
    for (std::uint32_t i = 1; i < kLevels; ++i)
        content_.levelEntries.push_back({static_cast<std::uint8_t>(i), 29});
}

// The record runs from the mark taken here to the mark of the next leaf, or to the end of the
// stream for the last one.
w::TinsNodeContent DrawingData::leaf(std::uint8_t kind) {
    w::TinsNodeContent node;
    node.kind = kind;
    // Taken before the push, so the number in the placeholder is the index of this leaf's own
    // mark.
    node.payload = tagged(marks_.size());
    marks_.push_back(records_.mark());
    return node;
}

w::TinsNodeContent DrawingData::polyline(std::uint16_t code, std::uint8_t objectClass, bool oneWay,
                                         const std::vector<std::array<std::int32_t, 2>>& points,
                                         std::array<std::int32_t, 2> origin, std::uint32_t shift,
                                         std::optional<std::uint32_t> nameId,
                                         std::optional<std::array<std::uint32_t, 4>> attributes) {
    w::TinsNodeContent node = leaf(162);
    // The type takes the low 12 bits and the class the 4 above: type 20 with class 1 gives 20 +
    // 4096 = 4116.
    records_.field(w::leaf_word::kTypeCode, {(code & 0xFFF) | (objectClass & 0xF) << 12});
    records_.bits(oneWay ? 1 : 0, 1);
    records_.field(w::leaf_word::kVertexCount, {static_cast<std::int32_t>(points.size())});
    // The bit is there only when the content asks for it, so content().extraField must be set
    // before the first polyline is made.
    if (content_.extraField) records_.bits(0, 1);
    records_.points2D(points, origin, shift);
    w::NameRecordContent name;
    name.nameId = nameId;
    name.attributes = attributes;
    records_.nameRecord(name);
    return node;
}

w::TinsNodeContent DrawingData::pointGroup(const std::vector<GroupPoint>& points,
                                           std::array<std::int32_t, 2> origin, std::uint32_t shift) {
    w::TinsNodeContent node = leaf(161);
    records_.field(w::leaf_word::kPointCount, {static_cast<std::int32_t>(points.size())});
    std::array<std::int32_t, 2> previous = origin;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GroupPoint& p = points[i];
        records_.field(w::leaf_word::kTypeCode, {p.code});
        w::NameRecordContent name;
        name.nameId = p.nameId;
        const std::int64_t unit = std::int64_t{1} << shift;
        // Offsets are divided, not shifted, because they may be negative. Division drops any
        // remainder, so steps between points should be multiples of 2^shift. With shift 0 and
        // origin (0, 0), the points (10, 20) and (30, 40) give the anchors (10, 20) and (20, 20).
        name.anchor =
            std::array<std::int32_t, 3>{static_cast<std::int32_t>((p.point[0] - previous[0]) / unit),
                                        static_cast<std::int32_t>((p.point[1] - previous[1]) / unit), 0};
        name.anchorFirst = i == 0;
        name.subEntries = p.subEntries;
        records_.nameRecord(name);
        previous = p.point;
    }
    // Sub-entries follow the name records of the whole group, not their own point: counts of 2 and
    // 1 put three entries after both points.
    for (const GroupPoint& p : points)
        for (std::uint32_t s = 0; s < p.subEntries; ++s) {
            records_.bits(0, 1);
            records_.field(w::leaf_word::kNextPoint3, {0, 0, 0});
        }
    return node;
}

w::TinsNodeContent DrawingData::plainPolygon(const std::vector<std::array<std::int32_t, 2>>& points,
                                             std::array<std::int32_t, 3> origin, std::uint32_t shift) {
    w::TinsNodeContent node = leaf(163);
    records_.field(w::leaf_word::kVertexCount, {static_cast<std::int32_t>(points.size())});
    std::vector<std::array<std::int32_t, 3>> flat;
    // Each vertex takes the origin's z, so the polygon lies flat at that height.
    for (const auto& p : points) flat.push_back({p[0], p[1], origin[2]});
    records_.points3D(flat, origin, shift);
    return node;
}

w::TinsNodeContent DrawingData::area(std::uint8_t kind, std::uint16_t code,
                                     const std::vector<std::array<std::int32_t, 2>>& points,
                                     std::array<std::int32_t, 3> origin, std::uint32_t shift,
                                     std::optional<std::uint32_t> nameId, std::uint8_t height) {
    w::TinsNodeContent node = leaf(kind);
    records_.field(w::leaf_word::kTypeCode, {code});
    records_.field(w::leaf_word::kObjectFlags, {0});
    // Class 0: the height bit, then the height.
    records_.bits(height != 0 ? 1 : 0, 1);
    if (height != 0) records_.field(w::leaf_word::kHeight, {height});
    const auto n = static_cast<std::uint16_t>(points.size());
    records_.field(w::leaf_word::kVertexCount, {n});
    std::vector<std::array<std::int32_t, 3>> flat;
    for (const auto& p : points) flat.push_back({p[0], p[1], origin[2]});
    records_.points3D(flat, origin, shift);
    // A fan over n vertices has n - 2 triangles, so 4 vertices give 2. Fewer than three give 0
    // rather than a wrapped count.
    const std::uint16_t triangles = n >= 3 ? static_cast<std::uint16_t>(n - 2) : 0;
    records_.field(w::leaf_word::kIndexCount, {triangles});
    if (kind == 164) {
        records_.fanRuns({n, 0});
    } else {
        // One run lists every triangle in full, and its length counts indices, not triangles: 4
        // vertices give length 6 and the indices 0, 1, 2, 0, 2, 3. The 16-bit length has room for
        // 21845 triangles.
        w::StripRun all;
        all.length = static_cast<std::uint16_t>(3 * triangles);
        for (std::uint16_t k = 2; k < n; ++k)
            all.indices.insert(all.indices.end(), {0, static_cast<std::uint16_t>(k - 1), k});
        records_.absoluteStrips({all}, 0);
    }
    w::NameRecordContent name;
    name.nameId = nameId;
    if (nameId) {
        name.anchor = std::array<std::int32_t, 3>{0, 0, 0};
        name.anchorFirst = false;
    }
    name.subEntries = 0;
    records_.nameRecord(name);
    return node;
}

w::GroupTinsFile DrawingData::writeWithGroups(const w::GroupSections& groups) const {
    w::TinsContent s = content_;
    fillRecords(s);
    w::TinsLevelContent leaves = w::tinsTreeLevel(s);
    records_.addCoders(leaves, s.heights);
    records_.addTables(s);
    w::LevelValues values;
    groups.collect(values);
    // The shared tables in s already hold the codes of the leaves' name records, so groups that
    // bring table values of their own are refused.
    for (const auto& table : values.tables)
        if (!table.empty()) throw std::invalid_argument("group trailers beside leaf name records");
    s.levels = {leaves, w::sharedLevel(s, values)};
    // Two levels are written here instead of kLevels, so the entries for the further ones are
    // dropped.
    s.levelEntries.resize(1);
    s.treeLevel = 0;
    return w::writeGroupTins(s, groups);
}

void DrawingData::fillRecords(w::TinsContent& s) const {
    std::vector<std::vector<std::uint8_t>> bytes;
    // A record has no stored length; the next mark ends it, and the stream's present end closes
    // the last one.
    for (std::size_t i = 0; i < marks_.size(); ++i)
        bytes.push_back(
            records_.bytes(marks_[i], i + 1 < marks_.size() ? marks_[i + 1] : records_.mark(), s.heights));
    // The lambda is handed to itself as self because it cannot call itself by name.
    const auto fill = [&](auto& self, w::TinsNodeContent& node) -> void {
        if (node.kind >= 160 && node.kind <= 164) {
            // Throws for a number this object never gave out. The placeholder does not say which
            // DrawingData made it, so leaves must not be moved between two of them.
            node.payload = bytes.at(recordOf(node.payload));
            return;
        }
        for (w::TinsNodeContent& child : node.children) self(self, child);
    };
    if (s.treeA) fill(fill, *s.treeA);
    if (s.treeB) fill(fill, *s.treeB);
}

// The members stay as they are, placeholders included, so more leaves may be added and write()
// called again.
w::TinsFile DrawingData::write() const {
    w::TinsContent s = content_;
    fillRecords(s);
    w::TinsLevelContent level = w::tinsTreeLevel(s);
    records_.addCoders(level, s.heights);
    records_.addTables(s);
    s.levels.assign(kLevels, level);
    s.treeLevel = 0;
    return w::writeTins(s);
}

std::unique_ptr<TinsDataBlock> DrawingData::open() const {
    return openDrawingData(write().bytes, nameWidth_);
}

// nameWidth must be the width the records were written with, or the name ids are read at the wrong
// length.
std::unique_ptr<TinsDataBlock> openDrawingData(std::vector<std::uint8_t> tins, std::uint32_t nameWidth) {
    auto block = std::make_unique<TinsDataBlock>(new MemorySource(std::move(tins)),
                                                 os::String(u"drawing.y3d"), 0, nullptr);
    TinsHeaderBlock header;
    // The header is read first, and the tables are not tried when it fails.
    if (!block->readHeader(&header, nullptr) || !block->loadTables(false))
        throw std::runtime_error("drawing data that does not open");
    block->setTextSource(nullptr, nameWidth);
    return block;
}

std::vector<std::uint8_t> DrawingData::modelMapFile(std::uint32_t mapVersion) const {
    return w::writeModelMap(w::modelMapHeader(mapVersion), write().bytes);
}

SampleDrawing sampleDrawing(std::uint32_t version, std::uint32_t nameWidth) {
    DrawingData d(version, nameWidth);
    constexpr std::int32_t half = DrawingData::kBox[3] / 2;
    // Left half: the levels.
    w::TinsNodeContent levels;
    levels.kind = 3;
    const std::array<std::uint8_t, 3> detail = {20, 12, 4};
    const std::array<std::uint8_t, 3> shiftByte = {30, 28, 26};
    for (std::size_t i = 0; i < 3; ++i) {
        levels.levels.push_back({shiftByte[i], detail[i], shiftByte[i]});
        levels.shrinks.push_back({0, 0, 0, 0, 0, 0});
        // Gives shifts 2, 4 and 6. The line's coordinates are multiples of 64, so they are exact
        // at all three: 1024 becomes 256, 64 and 16 units.
        const std::uint32_t shift = 32u - shiftByte[i];
        w::TinsNodeContent holder;
        holder.kind = i < 2 ? 4 : 1;
        holder.value = 7;
        holder.shrinks = {{0, 0, 0, 0, 0, 0}};
        // Types 10 to 12 and name ids 40 to 42 differ by level, so a reader's result shows which
        // level it took.
        holder.children = {d.polyline(static_cast<std::uint16_t>(10 + i), 0, false, {{64, 64}, {1024, 2048}},
                                      {0, 0}, shift, 40 + static_cast<std::uint32_t>(i))};
        levels.children.push_back(holder);
    }
    // Right half: the choice.
    const std::array<std::int32_t, 3> right = {half, 0, 0};
    w::TinsNodeContent split;
    split.kind = 6;
    split.children = {
        d.polyline(20, 1, true, {{half + 100, 100}, {half + 300, 500}, {half + 900, 700}}, {half, 0}, 0, 9),
        d.pointGroup(
            {{100, {half + 10, 20}, 5, 0}, {101, {half + 30, 40}, 6, 0}, {102, {half + 50, 60}, {}, 0}},
            {half, 0}, 0),
        d.area(160, 30, {{half + 1000, 1000}, {half + 2000, 1000}, {half + 2000, 2000}, {half + 1000, 2000}},
               right, 0, 11),
        d.plainPolygon({{half + 3000, 3000}, {half + 4000, 3000}, {half + 3500, 4000}}, right, 0),
    };
    w::TinsNodeContent cachedHolder;
    cachedHolder.kind = 1;
    cachedHolder.shrinks = {{0, 0, 0, 0, 0, 0}};
    cachedHolder.children = {
        d.area(164, 40, {{half + 5000, 5000}, {half + 6000, 5000}, {half + 6000, 6000}}, right, 0, {})};
    w::TinsNodeContent choice;
    choice.kind = 2;
    choice.value = 3;
    choice.shrinks = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    choice.children = {split, cachedHolder};
    w::TinsNodeContent root;
    root.kind = 1;
    // The first child gives up the upper half of the x range and the second the lower half, so
    // their boxes meet at half, 524288.
    root.shrinks = {{0, 0, 0, half, 0, 0}, {half, 0, 0, 0, 0, 0}};
    root.children = {levels, choice};
    d.content().treeA = root;

    // nodeAt is indexed by a node's place in the tree, so a node added or moved above changes the
    // numbers below. Their order must also stay that of SampleDrawing::Leaf.
    const w::TinsFile file = d.write();
    SampleDrawing out;
    out.tins = file.bytes;
    // Pre-order: root 0, levels 1, holder 2, line 3, holder 4, line 5,
    // holder 6, line 7, choice 8, split 9, its leaves 10 to 13, holder 14,
    // cached 15.
    for (std::size_t i : {3u, 5u, 7u, 10u, 11u, 12u, 13u, 15u})
        out.leaves.push_back(static_cast<std::uint32_t>(file.nodeAt.at(i)));
    return out;
}

}  // namespace map::testing
