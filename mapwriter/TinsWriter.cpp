/*
 * Turns a TinsContent into the bytes of a TINS drawing and reports in a TinsFile where its parts
 * landed. writeTins lays down the header with zeros for the positions, then appends each part and
 * patches its position in. The field coders are built before that from sample values: the
 * collecting functions walk the trees and gather what NodeWriter will later encode. Collecting and
 * encoding must therefore agree on the word, the value and the component count, or a coder meets a
 * value it was not built over. The stored words follow tinsDescriptorOrder in the header and
 * tinsTableOrder in the code area.
 */
#include "mapwriter/TinsWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapwriter/ByteSink.h"

namespace map::writer {

// Differs from tinsTableOrder only in the place of 52, which comes before 40 and 41 here and after
// them there. As isStored never lets 52 through together with 40 and 41, the stored words come out
// in the same sequence from both lists.
const std::vector<int>& tinsDescriptorOrder() {
    static const std::vector<int> order = {45, 47, 32, 30, 31, 44, 46, 51, 48, 33, 35, 50, 36, 38, 39, 42,
                                           43, 52, 40, 41, 53, 54, 55, 49, 34, 37, 56, 57, 58, 59, 60, 61};
    return order;
}

const std::vector<int>& tinsTableOrder() {
    static const std::vector<int> order = {45, 47, 32, 30, 31, 44, 46, 51, 48, 33, 35, 50, 36, 38, 39, 42,
                                           43, 40, 41, 52, 53, 54, 55, 49, 34, 37, 56, 57, 58, 59, 60, 61};
    return order;
}

// The kind fixes how many components a word's values have, so the value vectors handed to its
// coder must have that length. Triples are the exception: without heights they are cut to two.
CoderKind tinsCoderKind(int word) {
    switch (word) {
    case 30:
    case 31:
        return CoderKind::FixedWidth;
    case 32:
    case 33:
    case 34:
    case 35:
        return CoderKind::Triple;
    case 40:
    case 41:
    case 53:
    case 54:
        return CoderKind::Pair;
    case 42:
        return CoderKind::TripleDictionary;
    case 43:
        return CoderKind::Int32Dictionary;
    case 52:
        return CoderKind::PairDictionary;
    case 44:
    case 55:
        return CoderKind::Int32;
    case 45:
    case 47:
    case 51:
    case 61:
        return CoderKind::Int8;
    default:
        return CoderKind::Int16;
    }
}

namespace {

// Both the descriptors in the header and the coder tables in the code area are filtered through
// this, which keeps the two in step. Word 52 takes the place of 40 and 41 when the dictionary is
// on.
bool isStored(int word, const TinsContent& s) {
    switch (word) {
    case 52:
        return s.dictionary;
    case 40:
    case 41:
        return !s.dictionary;
    case 55:
        return s.extraField;
    case 49:
    case 34:
    case 37:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
        return s.version >= 5;
    case 61:
        return s.version >= 8;
    default:
        return true;
    }
}

std::uint32_t bitLength(std::uint32_t x) { return static_cast<std::uint32_t>(bitWidth(x)); }

bool isLeaf(std::uint8_t kind) { return kind >= 160; }

// The child count the walk reads for the node.
std::uint32_t childCount(const TinsNodeContent& n) {
    // References count as children either way. When they are not stored, children already includes
    // them, so they are taken off the number: 3 references and 5 children give number 2 and count
    // 5. When they are stored, the same lists give number 5 and count 8.
    const std::uint32_t refs = n.kind == 8 ? static_cast<std::uint32_t>(n.references.size()) : 0;
    std::uint32_t stored = static_cast<std::uint32_t>(n.children.size());
    if (n.kind == 8 && !n.referencesStored) stored -= std::min(stored, refs);
    const std::uint32_t number = n.childNumber.value_or(static_cast<std::uint8_t>(stored));
    // The sum wraps like a byte before the cap applies: 250 references and a number of 10 give
    // 260, which becomes 4, not 33.
    std::uint32_t count = (refs + number) & 0xFF;
    count = std::min<std::uint32_t>(count, n.kind == 3 ? 32 : 33);
    return count;
}

// The number that word 47 carries. childCount derives it in the same way and adds the references
// to it, so the two must change together.
std::uint32_t childNumberOf(const TinsNodeContent& n) {
    const std::uint32_t refs = n.kind == 8 ? static_cast<std::uint32_t>(n.references.size()) : 0;
    std::uint32_t stored = static_cast<std::uint32_t>(n.children.size());
    if (n.kind == 8 && !n.referencesStored) stored -= std::min(stored, refs);
    return n.childNumber.value_or(static_cast<std::uint8_t>(stored));
}

// Holds one list per kind of value in a tree, each later becoming the sample values of one word's
// coder.
struct TreeValues {
    std::vector<std::vector<std::int32_t>> kinds, childNumbers, refCounts, styles, boxes;
};

// Mirrors the encode calls of NodeWriter::write. It takes all children and boxes, even those past
// the node's count that the writer leaves out, so the coders cover at least what is written.
void collect(const TinsNodeContent& n, const TinsContent& s, TreeValues& v) {
    if (n.styleIndex) {
        v.kinds.push_back({5});
        (s.version >= 8 ? v.styles : v.kinds).push_back({*n.styleIndex});
    }
    v.kinds.push_back({n.kind});
    if (isLeaf(n.kind)) return;
    if (n.kind == 8) v.refCounts.push_back({static_cast<std::int32_t>(n.references.size())});
    v.childNumbers.push_back({static_cast<std::int32_t>(childNumberOf(n))});
    if (n.kind != 6 && n.kind != 8)
        for (const auto& b : n.shrinks) {
            // Word 32 codes three components at a time, so each box of six goes in as two values.
            v.boxes.push_back({b[0], b[1], b[2]});
            v.boxes.push_back({b[3], b[4], b[5]});
        }
    for (const auto& c : n.children) collect(c, s, v);
}

// Fixed sample tables for a word without collected values, so that it can still have a coder. The
// shape must suit the word's kind, and triples without heights have two components and the extra
// flag, as in tinsCoderOver.
FieldCoderTables smallCoder(int word, bool heights) {
    const CoderKind kind = tinsCoderKind(word);
    switch (kind) {
    case CoderKind::FixedWidth:
        return FieldCoderTables::fixedWidth(5, 0);
    case CoderKind::Int32Dictionary:
        return FieldCoderTables::dictionary(kind, {{7}, {-3}});
    case CoderKind::PairDictionary:
        return FieldCoderTables::dictionary(kind, {{1, 2}, {3, 4}, {5, 6}});
    case CoderKind::TripleDictionary:
        return FieldCoderTables::dictionary(kind, {{1, 2, 3}});
    case CoderKind::Pair:
        return FieldCoderTables::coded(kind, {0, 0}, {{0, 0}, {1, 2}});
    case CoderKind::Triple:
        if (!heights) return FieldCoderTables::coded(kind, {0, 0}, {{0, 0}, {1, 2}}, true);
        return FieldCoderTables::coded(kind, {0, 0, 0}, {{0, 0, 0}, {1, 2, 3}});
    default:
        return FieldCoderTables::coded(kind, {0}, {{0}, {1}, {2}});
    }
}

// Per component the smallest value: the base that keeps every coded value
// small and positive, as encodings 0 and 1 need.
std::vector<std::int32_t> lowest(const std::vector<std::vector<std::int32_t>>& values) {
    // Needs at least one value, else at(0) throws std::out_of_range, and no value may be shorter
    // than the first. The values {3, -2} and {1, 4} give {1, -2}, which need not be one of the
    // inputs.
    std::vector<std::int32_t> bases = values.at(0);
    for (const auto& v : values)
        for (std::size_t i = 0; i < bases.size(); ++i) bases[i] = std::min(bases[i], v[i]);
    return bases;
}

}  // namespace

FieldCoderTables tinsCoderOver(int word, std::vector<std::vector<std::int32_t>> values, bool heights) {
    if (values.empty()) return smallCoder(word, heights);
    const CoderKind kind = tinsCoderKind(word);
    if (kind == CoderKind::Triple && !heights) {
        // The third component goes before the bases are taken, so tables and bases both have two
        // components, matching what NodeWriter::encode passes in.
        for (auto& v : values) v.resize(2);
        return FieldCoderTables::coded(kind, lowest(values), values, true);
    }
    return FieldCoderTables::coded(kind, lowest(values), values);
}

namespace {

FieldCoderTables codedOver(int word, std::vector<std::vector<std::int32_t>> values, bool heights) {
    return tinsCoderOver(word, std::move(values), heights);
}

// Writes one tree recursively with the coders of a single level. It keeps references to the
// content and the level, so both must outlive it.
class NodeWriter {
public:
    NodeWriter(const TinsContent& content, const TinsLevelContent& level)
        : content_(content), level_(level) {}

    // The node and its stored subtree; offsets gets the position of every
    // node of it, pre-order, relative to its start.
    std::vector<std::uint8_t> write(const TinsNodeContent& n, bool second,
                                    std::vector<std::size_t>& offsets) {
        // The node's own entry goes in before those of its children, which makes offsets
        // pre-order.
        const std::size_t self = offsets.size();
        offsets.push_back(0);
        BitSink b;
        if (n.styleIndex) {
            encode(b, 45, {5});
            encode(b, content_.version >= 8 ? 61 : 45, {*n.styleIndex});
        }
        encode(b, 45, {n.kind});
        if (isLeaf(n.kind)) {
            // The payload follows the kind's code directly, without alignment, so its bytes may
            // straddle byte borders; only the end is padded.
            for (std::uint8_t byte : n.payload) b.put(byte, 8);
            b.alignToByte();
            return b.bytes();
        }
        const std::uint32_t refs = n.kind == 8 ? static_cast<std::uint32_t>(n.references.size()) : 0;
        if (n.kind == 8) encode(b, 57, {static_cast<std::int32_t>(refs)});
        encode(b, 47, {static_cast<std::int32_t>(childNumberOf(n))});
        const std::uint32_t count = childCount(n);
        if (n.kind == 8 && n.referencesStored)
            for (std::uint32_t r : n.references) b.put(r, 27);
        if (n.kind == 2 || n.kind == 4) b.put(n.value, 16);
        if (n.kind == 3)
            for (std::uint32_t i = 0; i < count; ++i) {
                // A node with fewer levels than its count makes at() throw std::out_of_range; the
                // boxes below behave the same way.
                const auto& l = n.levels.at(i);
                if (content_.version >= 5) b.put(l[0], 5);
                b.put(l[1], 5);
                b.put(l[2], 5);
            }
        if (n.kind != 6 && n.kind != 8)
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto& s = n.shrinks.at(i);
                encode(b, 32, {s[0], s[1], s[2]});
                encode(b, 32, {s[3], s[4], s[5]});
            }
        // Stored references fill the first places of the count and have no subtree here. With 3
        // references and 5 children, the count is 8 and 5 subtrees are stored. When the count is
        // capped, children past it are left out.
        const std::uint32_t first = n.kind == 8 && n.referencesStored ? refs : 0;
        const std::uint32_t stored = count > first ? count - first : 0;
        if (n.children.size() < stored) throw std::invalid_argument("fewer children than the count");
        std::vector<std::vector<std::uint8_t>> kids;
        std::vector<std::vector<std::size_t>> kidOffsets(stored);
        // Children are serialised before the node is finished, because their byte sizes are
        // written ahead of them.
        for (std::uint32_t i = 0; i < stored; ++i)
            kids.push_back(write(n.children[i], second, kidOffsets[i]));
        // The last child's size is not written, so a single child needs no size table at all. For
        // sizes 10, 300 and 7 the widest that counts is 300, giving 9 bits each for 10 and 300.
        if (stored > 1) {
            std::size_t widest = 0;
            for (std::uint32_t i = 0; i + 1 < stored; ++i) widest = std::max(widest, kids[i].size());
            const int w = bitWidth(widest);
            encode(b, second ? 31 : 30, {w});
            for (std::uint32_t i = 0; i + 1 < stored; ++i) b.put(kids[i].size(), w);
        }
        // Child offsets and sizes are in whole bytes, so the first child has to start on a byte
        // border.
        b.alignToByte();
        std::vector<std::uint8_t> out = b.bytes();
        for (std::uint32_t i = 0; i < stored; ++i) {
            // The offsets are relative to the child's start, which is the size of out before the
            // child is appended. Doing this after the insert would shift them by the child's
            // length.
            for (std::size_t o : kidOffsets[i]) offsets.push_back(out.size() + o);
            out.insert(out.end(), kids[i].begin(), kids[i].end());
        }
        offsets[self] = 0;
        return out;
    }

private:
    void encode(BitSink& b, int word, std::vector<std::int32_t> values) {
        auto it = level_.coders.find(word);
        if (it == level_.coders.end())
            throw std::invalid_argument("the tree's level has no coder for a word it uses");
        // Without heights the coders of triples are built over two components, so the third is
        // dropped here too.
        if (tinsCoderKind(word) == CoderKind::Triple && !content_.heights) values.resize(2);
        it->second.encode(b, values);
    }

    const TinsContent& content_;
    const TinsLevelContent& level_;
};

// Record layout of an address table: the table index and the extra bits of
// each level, and which table holds the parent.
struct AddressLevel {
    int table;
    int extra;
};
// Indexed by level: level 3, for example, fills table 2 and puts 5 extra bits in each record.
// Level 8 is not listed; writeTins maps it to table 3.
const AddressLevel kAddressLevels[] = {{0, 12}, {1, 0}, {6, 0}, {2, 5}, {7, 5}, {4, 0}, {5, 0}};

// Levels 3 and 5 hang from the optional tables 6 and 7 when those have records, and otherwise from
// the table above them. Levels without a parent give -1.
int parentTable(const TinsContent& s, int level) {
    switch (level) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return s.address[6].empty() ? 1 : 6;
    case 4:
        return 2;
    case 5:
        return s.address[7].empty() ? 2 : 7;
    default:
        return -1;
    }
}

std::vector<std::uint8_t> addressTable(const TinsContent& s, int level,
                                       const std::vector<TinsAddressRecord>& records) {
    const int parent = parentTable(s, level);
    // Wide enough for the parent's largest index: 5 parent records have indices up to 4 and take 3
    // bits.
    const std::uint32_t p =
        parent < 0 ? 0 : bitLength(static_cast<std::uint32_t>(s.address[parent].size()) - 1);
    const int extra = level <= 6 ? kAddressLevels[level].extra : 0;
    BitSink b;
    for (const TinsAddressRecord& r : records) {
        b.put(0, extra);
        if (level >= 1 && level <= 5) b.put(r.parent, static_cast<int>(p));
        // A negative text means none. Both forms take textWidth bits, a presence bit and textWidth
        // - 1 more, so the records of a table all have the same length.
        if (r.text < 0) {
            b.put(0, static_cast<int>(s.textWidth));
        } else {
            b.putBit(true);
            b.put(static_cast<std::uint32_t>(r.text), static_cast<int>(s.textWidth) - 1);
        }
    }
    b.alignToByte();
    return b.bytes();
}

// Goes over the models twice, first to collect the values the four coders are built from, then to
// encode those same values. A change to how points are turned into steps or counts has to be made
// in both passes. The caller makes sure that models is set.
void writeModels(ByteSink& out, const TinsContent& s, TinsFile& file) {
    std::vector<std::vector<std::int32_t>> firsts, nexts, footprintCounts, pointCounts;
    for (const TinsModelContent& m : *s.models) {
        footprintCounts.push_back({static_cast<std::int32_t>(m.footprints.size())});
        for (const auto& f : m.footprints) {
            if (f.empty()) throw std::invalid_argument("a footprint has at least one point");
            // Stores the count less one, as the first point is written apart from the steps. The
            // points (10, 10) and (14, 7) give count 1, first (10, 10) and step (4, -3).
            pointCounts.push_back({static_cast<std::int32_t>(f.size() - 1)});
            firsts.push_back({f[0][0], f[0][1]});
            for (std::size_t i = 1; i < f.size(); ++i)
                nexts.push_back({f[i][0] - f[i - 1][0], f[i][1] - f[i - 1][1]});
        }
    }
    auto coder = [](CoderKind kind, std::vector<std::vector<std::int32_t>> values) {
        // Happens, for example, when no footprint has a second point and so there are no steps. A
        // single zero value gives lowest() something to start from.
        if (values.empty())
            values.push_back(std::vector<std::int32_t>(static_cast<std::size_t>(componentCount(kind)), 0));
        return FieldCoderTables::coded(kind, lowest(values), values);
    };
    const FieldCoderTables first = coder(CoderKind::Pair, firsts), next = coder(CoderKind::Pair, nexts),
                           footprints = coder(CoderKind::Int32, footprintCounts),
                           points = coder(CoderKind::Int32, pointCounts);
    BitSink b;
    int item = 0;
    for (const FieldCoderTables* t : {&first, &next, &footprints, &points}) {
        // The sink is byte-aligned at this point and is later appended at out.size(), so the sum
        // is the table's final position.
        file.modelCodersAt[item++] = out.size() + b.bitCount() / 8;
        t->write(b, s.encoding);
        b.alignToByte();
    }
    file.modelCountAt = out.size() + b.bitCount() / 8;
    b.put(s.models->size(), 32);
    for (const TinsModelContent& m : *s.models) {
        b.put(static_cast<std::uint32_t>(m.id), 32);
        b.put(m.levels.size(), 8);
        for (const auto& l : m.levels) {
            b.put(l.level, 8);
            b.put(l.ids.size(), 16);
            for (std::int32_t id : l.ids) b.put(static_cast<std::uint32_t>(id), 32);
        }
        footprints.encode(b, {static_cast<std::int32_t>(m.footprints.size())});
        for (const auto& f : m.footprints) {
            points.encode(b, {static_cast<std::int32_t>(f.size() - 1)});
            first.encode(b, {f[0][0], f[0][1]});
            for (std::size_t i = 1; i < f.size(); ++i)
                next.encode(b, {f[i][0] - f[i - 1][0], f[i][1] - f[i - 1][1]});
        }
        // Each model starts on a byte border.
        b.alignToByte();
    }
    out.bytes(b.bytes());
}

// Pads with zeros until the size is a multiple of 4; data of 23 bytes grows to 24.
void align4(ByteSink& out) {
    while (out.size() % 4) out.u8(0);
}

}  // namespace

// Words 30 and 31 are not collected, since they carry the bit widths of child sizes, which are
// known only once the nodes are written. A level built from these values needs those coders from
// elsewhere as soon as a node stores more than one child.
void collectTreeValues(const TinsContent& content, LevelValues& values) {
    TreeValues v;
    if (content.treeA) collect(*content.treeA, content, v);
    if (content.treeB) collect(*content.treeB, content, v);
    auto add = [&](int word, const std::vector<std::vector<std::int32_t>>& from) {
        for (const auto& x : from) values.add(word, x);
    };
    add(45, v.kinds);
    add(47, v.childNumbers);
    add(32, v.boxes);
    if (content.version >= 5) add(57, v.refCounts);
    if (content.version >= 8) add(61, v.styles);
}

void addLevelCoders(TinsLevelContent& level, const LevelValues& values, bool heights) {
    // Replaces a coder that the level already has for the word, unlike the emplace calls in
    // tinsTreeLevel, which keep the first.
    for (const auto& [word, v] : values.words)
        level.coders.insert_or_assign(word, tinsCoderOver(word, v, heights));
}

void addSharedTables(TinsContent& content, const LevelValues& values) {
    // Table 0 is left alone, and so is the item of a table without values.
    for (std::size_t i = 1; i < values.tables.size(); ++i) {
        if (values.tables[i].empty()) continue;
        std::map<std::uint32_t, std::uint64_t> frequencies;
        for (std::uint32_t v : values.tables[i]) frequencies[v]++;
        content.tables[i].code = PrefixCode::fromFrequencies(frequencies, 24);
        // writeTins prefers a fixed count to a code where the item allows one, so a count left set
        // would hide the new code.
        content.tables[i].fixedCount.reset();
    }
}

// Builds a level with the coders NodeWriter needs for the trees in content. Words that no node
// uses still get a coder, from the sample tables.
TinsLevelContent tinsTreeLevel(const TinsContent& content, const std::vector<int>& extraWords) {
    TreeValues v;
    if (content.treeA) collect(*content.treeA, content, v);
    if (content.treeB) collect(*content.treeB, content, v);
    TinsLevelContent level;
    level.coders.emplace(45, codedOver(45, v.kinds, content.heights));
    level.coders.emplace(47, codedOver(47, v.childNumbers, content.heights));
    level.coders.emplace(32, codedOver(32, v.boxes, content.heights));
    level.coders.emplace(30, smallCoder(30, content.heights));
    level.coders.emplace(31, smallCoder(31, content.heights));
    if (content.version >= 5) level.coders.emplace(57, codedOver(57, v.refCounts, content.heights));
    if (content.version >= 8) level.coders.emplace(61, codedOver(61, v.styles, content.heights));
    // emplace leaves existing entries alone, so an extra word that is already present keeps the
    // coder built from the tree.
    for (int word : extraWords) level.coders.emplace(word, smallCoder(word, content.heights));
    return level;
}

// The header is 23 bytes long, with the root position in its last four.
std::vector<std::uint8_t> writeTinsVersion0(std::uint32_t rootA) {
    ByteSink out;
    out.ascii("TINS");
    out.u32(0);
    out.u32(0);
    out.u16(0);
    out.zeros(5);
    out.u32(rootA);
    return out.data();
}

// Positions in the header count from the start of the data. Each is written as 0 and stays 0 when
// its part is absent.
TinsFile writeTins(const TinsContent& s) {
    TinsFile f;
    ByteSink out;
    out.ascii("TINS");
    out.u32(s.version);
    out.u32(0);
    out.u16(0);
    out.zeros(5);
    const std::size_t rootAAt = out.size();
    out.u32(0);
    // These versions end after the first root position, at 23 bytes; the trees, levels and tables
    // of the content are not written.
    if (s.version == 0 || s.version > 8) {
        f.bytes = out.data();
        return f;
    }
    const std::size_t rootBAt = out.size();
    out.u32(0);
    out.u8(s.encoding);
    out.u8(s.heights ? 1 : 0);
    out.u8(s.extraField ? 1 : 0);
    out.i32(s.box[0]);
    out.i32(s.box[1]);
    if (s.heights) out.i32(s.box[2]);
    out.i32(s.box[3]);
    out.i32(s.box[4]);
    if (s.heights) out.i32(s.box[5]);
    out.u8(s.dictionary ? 1 : 0);
    out.i32(s.pointCapacity);
    f.levelCountAt = out.size();
    // A given levelCount changes only this byte: the descriptors and coder tables still follow the
    // real levels.
    out.u8(s.levelCount.value_or(static_cast<std::uint8_t>(s.levels.size())));
    for (const TinsLevelContent& l : s.levels)
        for (int word : tinsDescriptorOrder())
            if (isStored(word, s)) out.i32(l.coders.count(word) ? word : -1);
    // The first element goes last.
    out.i32(s.w1[1]);
    out.i32(s.w1[2]);
    out.i32(s.w1[3]);
    out.i32(s.w1[0]);
    for (std::uint32_t v :
         {std::uint32_t(s.precision), std::uint32_t(s.c1), std::uint32_t(s.c2), std::uint32_t(s.c3)})
        out.u32(v);
    for (std::uint32_t b : s.bounds) out.u32(b);
    for (int i = 0; i < 6; ++i) out.u32(0);
    const std::size_t extraAt = out.size();
    out.u32(0);
    std::size_t directoryAt = 0;
    if (s.extraRecord) {
        directoryAt = out.size();
        out.u32(0);
        out.u32(0);
    }
    const std::size_t textureAt = out.size();
    out.u32(0);
    // The low half of the 64-bit flags comes first.
    out.u32(static_cast<std::uint32_t>(s.flags));
    out.u32(static_cast<std::uint32_t>(s.flags >> 32));
    const std::size_t codeTableAt = out.size();
    out.u32(0);
    out.i32(s.w2[0]);
    out.i32(s.w2[1]);
    std::size_t modelsAt = 0;
    if (s.version >= 3) {
        modelsAt = out.size();
        out.u32(0);
        // This word is there only when there are models, so the fields after it move by four
        // bytes.
        if (s.models) out.u32(s.modelPrecision);
        for (const auto& e : s.levelEntries) {
            out.u8(e[0]);
            out.u8(e[1]);
        }
    }
    if (s.version >= 4) {
        out.u16(s.u1);
        out.u16(s.u2);
    }
    if (s.version >= 6) out.i32(s.w3);

    if (s.extraRecord) {
        align4(out);
        f.extraAt = out.size();
        out.patchU32(extraAt, static_cast<std::uint32_t>(f.extraAt));
        for (std::uint8_t b : *s.extraRecord) out.u8(b);
        out.bytes(s.extraBody);
        // The tables are written in level order, which gives 0, 1, 6, 2, 7, 4, 5 and then 3, while
        // the directory below lists them by table number.
        for (int level : {0, 1, 2, 3, 4, 5, 6, 8}) {
            const int table = level == 8 ? 3 : kAddressLevels[level].table;
            if (s.address[table].empty()) continue;
            align4(out);
            f.addressAt[table] = out.size();
            out.bytes(addressTable(s, level, s.address[table]));
        }
        align4(out);
        f.directoryAt = out.size();
        out.patchU32(directoryAt, static_cast<std::uint32_t>(f.directoryAt));
        for (int t = 0; t < 8; ++t) {
            // The tables stand before the directory, so it stores the distance back: a directory
            // at 400 and a table at 352 give 48. An empty table gets distance 0 and size 0.
            out.u32(f.addressAt[t] ? static_cast<std::uint32_t>(f.directoryAt - f.addressAt[t]) : 0);
            out.u32(static_cast<std::uint32_t>(s.address[t].size()));
        }
        for (int i = 0; i < 4; ++i) {
            if (s.textLists[i].empty()) continue;
            // Starting at 1 keeps the count field at least one bit wide, as the closing zero count
            // needs a bit to be seen.
            std::size_t widest = 1;
            for (const auto& group : s.textLists[i]) widest = std::max(widest, group.second.size());
            const int countWidth = bitWidth(widest);
            // Keys and values have the width of an address record's text without its presence bit.
            const int w = static_cast<int>(s.textWidth) - 1;
            BitSink b;
            b.put(static_cast<std::uint32_t>(countWidth), 6);
            for (const auto& [key, values] : s.textLists[i]) {
                b.put(values.size(), countWidth);
                b.put(static_cast<std::uint32_t>(key), w);
                for (std::int32_t v : values) b.put(static_cast<std::uint32_t>(v), w);
            }
            // A count of 0 ends the list. If the largest group has 5 values, counts take 3 bits
            // and the end is 000.
            b.put(0, countWidth);
            align4(out);
            // Returned to the caller only; no position in the header is patched for it.
            f.textListAt[i] = out.size();
            out.bytes(b.bytes());
        }
    } else {
        // The address directory exists only with the extra record, so records without it would be
        // lost silently.
        for (const auto& t : s.address)
            if (!t.empty()) throw std::invalid_argument("address tables need the extra record");
    }

    align4(out);
    f.textureDirectoryAt = out.size();
    out.patchU32(textureAt, static_cast<std::uint32_t>(f.textureDirectoryAt));
    out.u32(static_cast<std::uint32_t>(s.textures.size()));
    std::vector<std::size_t> positionAt;
    for (const TinsTextureContent& t : s.textures) {
        // The entries come before all the pixels, so each position is patched in the second loop.
        // An entry takes 10 bytes.
        positionAt.push_back(out.size());
        out.u32(0);
        out.u16(t.width);
        out.u16(t.height);
        out.u8(t.spare);
        out.u8(t.pixelFormat);
    }
    for (std::size_t i = 0; i < s.textures.size(); ++i) {
        f.texturePixelsAt.push_back(out.size());
        out.patchU32(positionAt[i], static_cast<std::uint32_t>(out.size()));
        out.bytes(s.textures[i].pixels);
    }

    align4(out);
    f.codeTableAt = out.size();
    out.patchU32(codeTableAt, static_cast<std::uint32_t>(f.codeTableAt));
    BitSink area;
    for (int i = 0; i < 7; ++i) {
        const TinsTableItem& item = s.tables[i];
        // Items 0 and 5 have no fixed form: a fixedCount set on them is ignored, and their code is
        // written without the zero marker that the others get.
        const bool fixedForm = i >= 1 && i <= 4 ? true : i == 6;
        if (item.fixedCount && fixedForm) {
            PrefixCode::writeFixed(area, s.encoding, *item.fixedCount);
        } else {
            if (fixedForm) area.put(0, s.encoding == 0 ? 8 : 1);
            if (item.code)
                writeCodeTable(area, *item.code, s.encoding);
            else if (s.encoding == 2)
                PrefixCode::writeEmpty(area);
            else
                writeCodeTable(area, PrefixCode::fromLengths({{0, 0}}), s.encoding);
        }
        area.alignToByte();
    }
    for (const TinsLevelContent& l : s.levels)
        for (int word : tinsTableOrder()) {
            // A coder for a word this content does not store is skipped, because the header has no
            // descriptor for it either.
            if (!isStored(word, s)) continue;
            auto it = l.coders.find(word);
            if (it == l.coders.end()) continue;
            it->second.write(area, s.encoding);
            area.alignToByte();
        }
    out.bytes(area.bytes());

    // The header has a position for the models only from version 3 on. Without that check modelsAt
    // would be 0, and the patch would overwrite the tag.
    if (s.models && s.version >= 3) {
        align4(out);
        f.modelsAt = out.size();
        out.patchU32(modelsAt, static_cast<std::uint32_t>(f.modelsAt));
        writeModels(out, s, f);
    }

    // An index past the levels gives null, which matters only once a tree is to be written.
    const TinsLevelContent* treeLevel = s.treeLevel < s.levels.size() ? &s.levels[s.treeLevel] : nullptr;
    for (int t = 0; t < 2; ++t) {
        const std::optional<TinsNodeContent>& tree = t == 0 ? s.treeA : s.treeB;
        if (!tree) continue;
        if (!treeLevel) throw std::invalid_argument("a tree needs its level");
        align4(out);
        const std::size_t at = out.size();
        (t == 0 ? f.rootA : f.rootB) = at;
        out.patchU32(t == 0 ? rootAAt : rootBAt, static_cast<std::uint32_t>(at));
        std::vector<std::size_t> offsets;
        NodeWriter writer(s, *treeLevel);
        // The second tree codes its child-size widths with word 31, the first with word 30.
        out.bytes(writer.write(*tree, t == 1, offsets));
        // Makes the offsets absolute. Nodes of the first tree come before those of the second,
        // each tree in pre-order.
        for (std::size_t o : offsets) f.nodeAt.push_back(at + o);
    }
    align4(out);
    f.bytes = out.data();
    return f;
}

}  // namespace map::writer
