/*
 * Builds a bit-packed quadtree over points and returns its bytes along with the layout figures.
 * writeSpatialIndex files the records into top cells at level 11, lets split divide these into
 * quadrants, then numbers the nodes in file order and works out record ranges, groups and bit
 * widths. The node data is written with zeros for the child positions, which patchBits fills in
 * once the positions are known. Tree indexes (creation order) and file indexes differ below the
 * top cells, and fileIndex translates between them. The width of the positions affects the
 * positions themselves, so it has to be settled before anything is written.
 */
#include "mapwriter/SpatialIndexWriter.h"

#include <algorithm>
#include <bit>
#include <map>
#include <stdexcept>

namespace map::writer {

namespace {

// Cells per band for grid variant 1, fewest in the outer bands and 64 in the two middle ones. No
// entry exceeds 64, so a column number fits the 6 bits it gets in the node data.
constexpr int kBandCells1[32] = {3,  9,  16, 22, 27, 33, 38, 43, 47, 51, 55, 58, 60, 62, 63, 64,
                                 64, 63, 62, 60, 58, 55, 51, 47, 43, 38, 33, 27, 22, 16, 9,  3};

// The children (1 to n among the existing ones, primary first) each
// distribution code names; 0 ends a row.
constexpr int kRows[32][4] = {{1, 0, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}, {1, 2, 3, 0},
                              {1, 3, 0, 0}, {2, 1, 3, 0}, {2, 3, 0, 0}, {3, 0, 0, 0}, {3, 1, 0, 0},
                              {3, 1, 2, 0}, {3, 2, 0, 0}, {1, 2, 3, 4}, {1, 2, 4, 0}, {1, 3, 4, 0},
                              {1, 4, 0, 0}, {2, 1, 3, 4}, {2, 1, 4, 0}, {2, 3, 4, 0}, {2, 4, 0, 0},
                              {3, 1, 2, 4}, {3, 1, 4, 0}, {3, 2, 4, 0}, {3, 4, 0, 0}, {4, 0, 0, 0},
                              {4, 1, 0, 0}, {4, 1, 2, 0}, {4, 1, 2, 3}, {4, 1, 3, 0}, {4, 2, 0, 0},
                              {4, 2, 3, 0}, {4, 3, 0, 0}};
// Bits of a distribution code by number of existing children. One child needs none, as only row 0
// is possible; two use rows 0 to 3, three find theirs among the first 16, and four use all 32.
constexpr int kCodeBits[5] = {0, 0, 2, 4, 5};

// Gives 0 for the value 0, so callers that need a field of at least one bit apply their own
// minimum.
int widthOf(std::uint64_t v) { return static_cast<int>(std::bit_width(v)); }

// Nodes refer to their children by index because the vector reallocates while it grows. The top
// cells are added first and keep the indexes 0 to topCount - 1.
struct Tree {
    struct Node {
        int level;
        std::int64_t x0, y0, x1, y1;
        std::vector<std::size_t> records;  // input indexes, leaves only
        std::array<int, 4> children{-1, -1, -1, -1};
    };
    std::vector<Node> nodes;
};

// Splits a node down to the deepest level; a point on a shared middle line
// goes to the lower quadrant.
void split(Tree& tree, int at, int deepest, const std::vector<SpatialRecord>& records) {
    if (tree.nodes[at].level >= deepest) return;
    // A copy, not a reference: the push_back below and the recursion can reallocate tree.nodes.
    // The copy also keeps the record list available after the original is cleared.
    Tree::Node node = tree.nodes[at];
    const std::int64_t halfW = (node.x1 - node.x0) / 2;
    const std::int64_t halfH = (node.y1 - node.y0) / 2;
    std::array<std::vector<std::size_t>, 4> parts;
    for (std::size_t r : node.records) {
        // The limit is the x1 that the lower child gets below, so a point lies within its child's
        // bounds. With an odd width the children overlap by one unit: 0 to 5 gives half 2 and
        // children 0 to 3 and 2 to 5, and x = 3 goes to the lower one.
        const int col = records[r].x <= node.x1 - halfW ? 0 : 1;
        const int row = records[r].y <= node.y1 - halfH ? 0 : 1;
        parts[row * 2 + col].push_back(r);
    }
    // Records stay only in the leaves. fill and tally add a node's own records to those of its
    // children, so records left here would be counted twice.
    tree.nodes[at].records.clear();
    for (int k = 0; k < 4; ++k) {
        // An empty quadrant gets no node; its child index stays -1 and its mask bit 0.
        if (parts[k].empty()) continue;
        const int c = k % 2, r = k / 2;
        Tree::Node child;
        child.level = node.level + 1;
        child.x0 = node.x0 + c * halfW;
        child.x1 = node.x1 - (1 - c) * halfW;
        child.y0 = node.y0 + r * halfH;
        child.y1 = node.y1 - (1 - r) * halfH;
        child.records = std::move(parts[k]);
        tree.nodes.push_back(std::move(child));
        const int index = static_cast<int>(tree.nodes.size() - 1);
        tree.nodes[at].children[k] = index;
        split(tree, index, deepest, records);
    }
}

// Packs values with the lowest bit first, filling bytes from their lowest bit and running on
// across byte borders. For example, put(1, 1) followed by put(3, 2) gives the byte 0x07. Bits of a
// value above n are dropped.
class Bits {
public:
    void put(std::uint64_t value, int n) {
        for (int i = 0; i < n; ++i) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_[bits_ / 8] |= static_cast<std::uint8_t>(1u << (bits_ % 8));
            ++bits_;
        }
    }
    std::uint64_t size() const { return bits_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

}  // namespace

// The band must be 0 to 31 for variant 1, as the table is indexed unchecked; other variants have
// 64 cells in each band.
int spatialCellsInBand(int variant, int band) { return variant == 1 ? kBandCells1[band] : 64; }

// Overwrites n bits in the order Bits::put uses, clearing as well as setting, so the old content
// does not matter. The bytes must already exist: at() throws std::out_of_range past the end.
void patchBits(std::vector<std::uint8_t>& bytes, std::uint64_t bit, std::uint64_t value, int n) {
    for (int i = 0; i < n; ++i, ++bit) {
        const std::uint8_t m = static_cast<std::uint8_t>(1u << (bit % 8));
        if ((value >> i) & 1)
            bytes.at(bit / 8) |= m;
        else
            bytes.at(bit / 8) &= static_cast<std::uint8_t>(~m);
    }
}

SpatialIndexFile writeSpatialIndex(const std::vector<SpatialRecord>& records,
                                   const SpatialIndexShape& shape) {
    // A missing version byte is treated as version 0; the two then differ only by that byte in the
    // header.
    const int version = shape.versionByte.value_or(0);
    const bool groupFields = version == 1 || version == 2;
    // With a group count of 0 the header still carries the group fields and the type table, but
    // the nodes hold no group data.
    const bool groups = groupFields && shape.groupCount != 0;
    // Top cells are level 11, so depth 1 makes them the leaves and each further step allows one
    // more split.
    const int deepest = shape.depth + 10;

    // Top cells by (band, column).
    std::map<std::pair<int, int>, std::vector<std::size_t>> cells;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A band is 2^25 units high and band 16 starts at y = 0. A point on a band border goes to
        // the upper band, and points outside the grid are clamped into the first or last band.
        const int band =
            std::clamp(static_cast<int>((static_cast<std::int64_t>(records[i].y) + (1 << 29)) >> 25), 0, 31);
        const std::int64_t n = spatialCellsInBand(shape.gridVariant, band);
        int column = 0;
        // Advances while the cell's right edge is left of the point, so a point on an edge stays
        // in the left cell. With 64 cells, x = 0 lands in column 31 and x = 1 in column 32. The
        // last column takes all that lies further right.
        while (column + 1 < n &&
               ((static_cast<std::int64_t>(column) * 2048 + 2048) / n - 1024) * (1 << 20) < records[i].x)
            ++column;
        cells[{band, column}].push_back(i);
    }

    Tree tree;
    std::vector<std::pair<int, int>> cellKeys;
    // The map runs by band, then column, which fixes the order of the top cells. cellKeys stays
    // parallel to the first topCount nodes.
    for (auto& [key, list] : cells) {
        const auto [band, column] = key;
        const std::int64_t n = spatialCellsInBand(shape.gridVariant, band);
        Tree::Node cell;
        cell.level = 11;
        // The division must round as in the column search above, so that neighbours share an edge.
        // With 3 cells, column 1 runs from 682 - 1024 = -342 to 1365 - 1024 = 341, in steps of
        // 2^20.
        cell.x0 = (static_cast<std::int64_t>(column) * 2048 / n - 1024) * (1 << 20);
        cell.x1 = ((static_cast<std::int64_t>(column) * 2048 + 2048) / n - 1024) * (1 << 20);
        cell.y0 = (static_cast<std::int64_t>(band) - 16) * (1 << 25);
        cell.y1 = cell.y0 + (1 << 25);
        cell.records = list;
        tree.nodes.push_back(std::move(cell));
        cellKeys.push_back(key);
    }
    const int topCount = static_cast<int>(tree.nodes.size());
    if (!shape.childlessCells)
        for (int i = 0; i < topCount; ++i) split(tree, i, deepest, records);

    // File order: top cells, then the rest in pre-order.
    std::vector<int> order;
    std::vector<int> fileIndex(tree.nodes.size(), -1);
    for (int i = 0; i < topCount; ++i) order.push_back(i);
    std::vector<int> stack;
    for (int i = 0; i < topCount; ++i) {
        stack.assign(1, i);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            if (at >= topCount) order.push_back(at);
            // Pushed in reverse so that the lowest quadrant is popped first. This matches the
            // order in which fill visits the children.
            for (int k = 3; k >= 0; --k)
                if (tree.nodes[at].children[k] >= 0) stack.push_back(tree.nodes[at].children[k]);
        }
    }
    for (std::size_t i = 0; i < order.size(); ++i) fileIndex[order[i]] = static_cast<int>(i);

    SpatialIndexFile out;
    out.topCellCount = static_cast<std::size_t>(topCount);
    out.nodes.resize(order.size());

    // Records in leaf order; first and count of every node.
    auto groupOf = [&](std::uint16_t code) -> std::uint16_t {
        for (const auto& [c, g] : shape.typeTable)
            if (c == code) return g;
        // Types not in the table share the number groupCount, one past the regular groups; this is
        // why groupCount + 1 presence bits are written.
        return shape.groupCount;
    };
    // Appends the leaves' record ids depth first, so the records of a subtree are contiguous and
    // first with count describes them. The reference to the output node stays valid during the
    // recursion because out.nodes already has its final size.
    auto fill = [&](auto&& self, int at) -> void {
        SpatialIndexFile::Node& node = out.nodes[fileIndex[at]];
        const Tree::Node& t = tree.nodes[at];
        node.level = t.level;
        node.x0 = static_cast<std::int32_t>(t.x0);
        node.x1 = static_cast<std::int32_t>(t.x1);
        node.y0 = static_cast<std::int32_t>(t.y0);
        node.y1 = static_cast<std::int32_t>(t.y1);
        node.first = static_cast<std::uint32_t>(out.recordOrder.size());
        std::map<std::uint16_t, std::uint32_t> held;
        for (std::size_t r : t.records) {
            out.recordOrder.push_back(records[r].id);
            ++held[groupOf(records[r].typeCode)];
        }
        for (int k = 0; k < 4; ++k) {
            if (t.children[k] < 0) continue;
            node.children[k] = fileIndex[t.children[k]];
            self(self, t.children[k]);
            for (std::uint16_t g : out.nodes[node.children[k]].groups) held[g] += 1;
        }
        node.count = static_cast<std::uint32_t>(out.recordOrder.size()) - node.first;
        // The map hands the groups over in ascending order. The codes are later made in this
        // order, the same as that of the presence bits.
        for (const auto& [g, n] : held) node.groups.push_back(g);
    };
    for (int i = 0; i < topCount; ++i) fill(fill, i);

    // Records per group in each subtree, for the primary child.
    std::vector<std::map<std::uint16_t, std::uint32_t>> perGroup(out.nodes.size());
    // Sums from the leaves upwards. The result is indexed by file index, like the children in
    // out.nodes.
    auto tally = [&](auto&& self, int at) -> void {
        const Tree::Node& t = tree.nodes[at];
        auto& mine = perGroup[fileIndex[at]];
        for (std::size_t r : t.records) ++mine[groupOf(records[r].typeCode)];
        for (int k = 0; k < 4; ++k) {
            if (t.children[k] < 0) continue;
            self(self, t.children[k]);
            for (const auto& [g, n] : perGroup[fileIndex[t.children[k]]]) mine[g] += n;
        }
    };
    for (int i = 0; i < topCount; ++i) tally(tally, i);

    if (groups) {
        for (std::size_t i = 0; i < out.nodes.size(); ++i) {
            SpatialIndexFile::Node& node = out.nodes[i];
            if (node.level >= deepest) continue;
            std::vector<int> existing;
            for (int k = 0; k < 4; ++k)
                if (node.children[k] >= 0) existing.push_back(node.children[k]);
            const int n = static_cast<int>(existing.size());
            if (n == 0) continue;
            // Finds one code per group, telling which children hold it and which holds the most
            // records. Children are numbered from 1 among the existing ones, not by quadrant. With
            // counts 2, 5 and 5 the holders are 1, 2, 3 and the primary is 2, as a tie keeps the
            // earlier child; row {2, 1, 3} gives code 6.
            for (std::uint16_t g : node.groups) {
                std::vector<int> holders;
                int primary = 0;
                std::uint32_t most = 0;
                for (int m = 0; m < n; ++m) {
                    const auto& counts = perGroup[existing[m]];
                    auto it = counts.find(g);
                    if (it == counts.end()) continue;
                    holders.push_back(m + 1);
                    if (it->second > most) {
                        most = it->second;
                        primary = m + 1;
                    }
                }
                int code = -1;
                for (int c = 0; c < (1 << kCodeBits[n]) && c < 32 && code < 0; ++c) {
                    if (kRows[c][0] != primary) continue;
                    std::vector<int> row;
                    for (int j = 0; j < 4 && kRows[c][j]; ++j) row.push_back(kRows[c][j]);
                    // Rows naming a child beyond n do not apply; with three children this rules
                    // out codes 12 to 15.
                    if (*std::max_element(row.begin(), row.end()) > n) continue;
                    std::sort(row.begin(), row.end());
                    if (row == holders) code = c;
                }
                if (code < 0) throw std::logic_error("no distribution code");
                node.codes.push_back(static_cast<std::uint8_t>(code));
            }
        }
    }

    // Widths.
    const std::uint32_t count = static_cast<std::uint32_t>(out.recordOrder.size());
    std::uint32_t maxId = 0;
    for (std::uint32_t id : out.recordOrder) maxId = std::max(maxId, id);
    int idW = std::max(1, widthOf(maxId));
    int indexW = std::max(1, widthOf(count));
    // Only version 2 stores separate widths. A highest id of 300 and 20 records need 9 and 5 bits;
    // version 2 keeps both, the others use 9 for either field.
    if (version != 2) idW = indexW = std::max(idW, indexW);
    if (shape.recordIdWidth) idW = *shape.recordIdWidth;
    if (shape.recordIndexWidth) indexW = *shape.recordIndexWidth;
    // Repeated after the overrides: outside version 2 a given index width has no effect, and a
    // given id width applies to both fields.
    if (version != 2) indexW = idW;

    // Node layout: positions depend on the position width; grow it until
    // every position fits.
    auto bodyBits = [&](const SpatialIndexFile::Node& node, int posW) {
        std::uint64_t bits = static_cast<std::uint64_t>(indexW);
        if (node.level >= deepest) return bits;
        int n = 0;
        for (int c : node.children) n += c >= 0;
        bits += 4 + static_cast<std::uint64_t>(n) * posW;
        if (groups) {
            if (node.level == 11) bits += shape.groupCount + 1u;
            bits += node.groups.size() * static_cast<std::uint64_t>(kCodeBits[n]);
        }
        return bits;
    };
    int posW = 1;
    for (;;) {
        std::uint64_t at = 0, maxPos = 0;
        for (std::size_t i = 0; i < out.nodes.size(); ++i) {
            // Skips the 6-bit column and 5-bit band before a top cell, so positions point at the
            // body behind them. Top cells are not anyone's child and do not count towards maxPos.
            if (static_cast<int>(i) < topCount) at += 11;
            out.nodes[i].bodyBit = at;
            if (static_cast<int>(i) >= topCount) maxPos = std::max(maxPos, at);
            at += bodyBits(out.nodes[i], posW);
        }
        if (widthOf(maxPos) <= posW) break;
        // The width strictly grows here, while the positions grow only in proportion to it, so the
        // loop ends. Without child nodes it stays at 1.
        posW = widthOf(maxPos);
    }
    if (shape.childPositionWidth) posW = *shape.childPositionWidth;

    Bits nodeData;
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        SpatialIndexFile::Node& node = out.nodes[i];
        if (static_cast<int>(i) < topCount) {
            nodeData.put(static_cast<std::uint64_t>(cellKeys[i].second), 6);
            nodeData.put(static_cast<std::uint64_t>(cellKeys[i].first), 5);
        }
        // Set again from the real output, since a given childPositionWidth can move the bodies
        // from where the loop above placed them.
        node.bodyBit = nodeData.size();
        nodeData.put(node.first, indexW);
        if (node.level >= deepest) continue;
        std::uint64_t mask = 0;
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (node.children[k] >= 0) {
                mask |= 1u << k;
                ++n;
            }
        nodeData.put(mask, 4);
        for (int k = 0; k < 4; ++k) {
            if (node.children[k] < 0) continue;
            // Children come later in the file than their parent, so their positions are not known
            // yet. Only the place of the field is kept.
            node.childPositionBit[k] = nodeData.size();
            nodeData.put(0, posW);  // patched below
        }
        if (!groups) continue;
        // Presence bits are written at the top level only; deeper nodes carry just their codes.
        if (node.level == 11)
            for (int j = 0; j <= shape.groupCount; ++j)
                nodeData.put(std::find(node.groups.begin(), node.groups.end(), j) != node.groups.end() ? 1
                                                                                                       : 0,
                             1);
        for (std::uint8_t code : node.codes) nodeData.put(code, kCodeBits[n]);
    }
    std::vector<std::uint8_t> data = nodeData.bytes();
    for (const SpatialIndexFile::Node& node : out.nodes)
        for (int k = 0; k < 4; ++k)
            if (node.children[k] >= 0)
                patchBits(data, node.childPositionBit[k], out.nodes[node.children[k]].bodyBit, posW);

    // Header, type table, node data, records.
    std::vector<std::uint8_t>& b = out.bytes;
    auto u8 = [&](std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); };
    auto u16 = [&](std::uint32_t v) {
        u8(v & 0xFF);
        u8(v >> 8 & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The 13 bytes are the cell count (2), two sizes (4 each), the position and id widths and the
    // depth (1 each). The sum must match the writes below, because the section offsets are
    // computed from it.
    const std::size_t headerSize =
        (shape.versionByte ? 1 : 0) + 13 + (version == 2 ? 1 : 0) + (groupFields ? 4 : 0);
    const std::size_t tableSize = groupFields ? 4 * shape.typeTable.size() : 0;
    const std::size_t nodeDataAt = headerSize + tableSize;
    const std::size_t recordsAt = nodeDataAt + data.size();
    if (shape.versionByte) u8(*shape.versionByte);
    u16(static_cast<std::uint32_t>(topCount));
    // Counted from the end of the header, so the type table is included.
    u32(static_cast<std::uint32_t>(recordsAt - headerSize));
    // In bits, without the padding of the last byte: 20 ids of 9 bits give 180, stored in 23
    // bytes.
    u32(shape.recordsSizeBits.value_or(count * static_cast<std::uint32_t>(idW)));
    u8(static_cast<std::uint32_t>(posW));
    u8(static_cast<std::uint32_t>(idW));
    if (version == 2) u8(static_cast<std::uint32_t>(indexW));
    u8(shape.depth);
    if (groupFields) {
        u16(shape.groupCount);
        u16(static_cast<std::uint32_t>(shape.typeTable.size()));
        for (const auto& [code, group] : shape.typeTable) {
            u16(code);
            u16(group);
        }
    }
    b.insert(b.end(), data.begin(), data.end());
    // A fresh packer makes the ids start on a byte border, whatever bit the node data ended on.
    Bits ids;
    for (std::uint32_t id : out.recordOrder) ids.put(id, idW);
    b.insert(b.end(), ids.bytes().begin(), ids.bytes().end());

    out.headerSize = headerSize;
    out.nodeDataAt = nodeDataAt;
    out.recordsAt = recordsAt;
    out.recordIdWidth = static_cast<std::uint8_t>(idW);
    out.recordIndexWidth = static_cast<std::uint8_t>(indexW);
    out.childPositionWidth = static_cast<std::uint8_t>(posW);
    return out;
}

}  // namespace map::writer
