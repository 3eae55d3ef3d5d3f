/*
 * Turns the added names into the bytes of a prefix index. Names are sorted and recast as indices
 * into an ascending alphabet, and a recursive builder splits them into nodes held in pre-order in
 * one vector. write() goes over that vector three times: to count symbols for the prefix codes, to
 * size the nodes until the offset width settles, and to emit them. The last two passes must agree
 * on fields and widths, because child offsets computed in one are stored by the other. The body is
 * finished before the header, which carries the entry table's position in it.
 */
#include "mapwriter/TrieWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

namespace {

std::uint32_t bitLength(std::uint64_t n) { return static_cast<std::uint32_t>(bitWidth(n)); }

// Seven bits a byte, lowest first, with the high bit set while more follow: 200 becomes 0xC8,
// 0x01, and 28 stays one byte.
void putVarUInt(ByteSink& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.u8((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out.u8(v);
}

struct Node {
    std::vector<std::uint32_t> label;  // alphabet indices
    // Index of the first sorted entry in this subtree. The node's own names come first, so they
    // end where the first child's entries begin.
    std::uint32_t firstEntry = 0;
    // Children are named by index, not by pointer, since the node vector moves as it grows.
    std::vector<std::pair<std::uint32_t, std::size_t>> children;  // first character, node
    std::uint64_t offset = 0;                                     // bits from the node base
};

// Builds the compressed trie over sorted names (as alphabet indices).
class Builder {
public:
    explicit Builder(const std::vector<std::vector<std::uint32_t>>& names) : names_(names) {}

    // Builds the subtree for the names in [lo, hi), which must be sorted and agree in their first
    // depth characters, and returns its index. For MAIN, MAIN, MAINZ, MAN the root has one child M
    // with label "A"; it splits at I (label "N", two names of its own, child Z) and at N. Each
    // level down uses up at least one character, so the name length limit also bounds the
    // recursion.
    std::size_t build(std::size_t lo, std::size_t hi, std::size_t depth) {
        const std::size_t at = nodes.size();
        nodes.emplace_back();
        std::size_t common = 0;
        // The root keeps an empty label even when every name shares a first
        // character: readers find a first character among the root's children.
        if (lo < hi && at > 0) {
            const auto& a = names_[lo];
            const auto& b = names_[hi - 1];
            // Sorted names share with each other what the first and the
            // last share.
            while (depth + common < a.size() && depth + common < b.size() &&
                   a[depth + common] == b[depth + common])
                ++common;
            // The character that led here stands in the parent's child list, so the label starts
            // after it and may be empty, as for Z in MAINZ beneath MAIN.
            nodes[at].label.assign(a.begin() + std::ptrdiff_t(depth),
                                   a.begin() + std::ptrdiff_t(depth + common));
        }
        nodes[at].firstEntry = std::uint32_t(lo);
        const std::size_t end = depth + common;
        // A name that ends here sorts before the longer ones sharing its characters. Once these
        // are skipped, each remaining name has a character at end, which the indexing below
        // depends on.
        std::size_t i = lo;
        while (i < hi && names_[i].size() == end) ++i;  // the node's own names
        while (i < hi) {
            const std::uint32_t c = names_[i][end];
            std::size_t j = i;
            while (j < hi && names_[j][end] == c) ++j;
            // The recursion may reallocate nodes, so the child's index is fetched first and
            // nodes[at] is looked up afresh afterwards.
            const std::size_t child = build(i, j, end + 1);
            nodes[at].children.emplace_back(c, child);
            i = j;
        }
        return at;
    }

    std::vector<Node> nodes;

private:
    // Held by reference: the names must outlive the builder.
    const std::vector<std::vector<std::uint32_t>>& names_;
};

}  // namespace

void TrieWriter::add(const std::u16string& name, std::uint32_t object) {
    // The limit counts UTF-16 code units, and a refused name leaves the stored ones unchanged.
    if (name.size() > kMaxNameLength) throw std::invalid_argument("TrieWriter: name too long");
    names_.emplace_back(name, object);
}

std::vector<std::pair<std::u16string, std::uint32_t>> TrieWriter::entries() const {
    auto sorted = names_;
    // Compares names alone, by code unit; stability keeps equal names in the order added. The
    // builder needs this order, as it takes names with the same next character to be neighbours.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return sorted;
}

std::vector<std::uint8_t> TrieWriter::write(HeaderForm form, Layout* layout) const {
    const auto sorted = entries();

    // Every code unit that occurs, in order: marked in a table of all of
    // them rather than sorting every character of every name, which took a
    // fifth of the time of writing a hundred thousand names.
    std::vector<std::uint8_t> occurs(0x10000, 0);
    for (const auto& e : sorted)
        for (char16_t c : e.first) occurs[c] = 1;
    std::vector<char16_t> alphabet;
    // The counter is wider than a code unit because it has to reach 0x10000 to end the loop.
    for (std::uint32_t c = 0; c < occurs.size(); ++c)
        if (occurs[c]) alphabet.push_back(char16_t(c));

    std::vector<std::vector<std::uint32_t>> names;
    names.reserve(sorted.size());
    for (const auto& e : sorted) {
        // Each character was marked above, so the search finds it exactly. The alphabet ascends,
        // so the index lists sort just as the names do.
        std::vector<std::uint32_t> indices;
        indices.reserve(e.first.size());
        for (char16_t c : e.first)
            indices.push_back(
                std::uint32_t(std::lower_bound(alphabet.begin(), alphabet.end(), c) - alphabet.begin()));
        names.push_back(std::move(indices));
    }

    Builder builder(names);
    builder.build(0, names.size(), 0);
    std::vector<Node>& nodes = builder.nodes;

    // Only label characters are counted: the characters that lead to children are stored at a
    // fixed width and need no code.
    std::map<std::uint32_t, std::uint64_t> characterFrequency, labelLengthFrequency, childCountFrequency;
    for (const Node& n : nodes) {
        ++labelLengthFrequency[std::uint32_t(n.label.size())];
        ++childCountFrequency[std::uint32_t(n.children.size())];
        for (std::uint32_t c : n.label) ++characterFrequency[c];
    }
    const PrefixCode characterCodes = PrefixCode::fromFrequencies(characterFrequency);
    const PrefixCode labelLengthCodes = PrefixCode::fromFrequencies(labelLengthFrequency);
    const PrefixCode childCountCodes = PrefixCode::fromFrequencies(childCountFrequency);

    // Code lengths by value, so that the layout pass can size a node without encoding it.
    std::map<std::uint32_t, std::uint32_t> characterLength, labelLengthLength, childCountLength;
    for (const CodeLength& c : characterCodes.lengths()) characterLength[c.value] = c.length;
    for (const CodeLength& c : labelLengthCodes.lengths()) labelLengthLength[c.value] = c.length;
    for (const CodeLength& c : childCountCodes.lengths()) childCountLength[c.value] = c.length;

    const std::uint32_t entryCount = std::uint32_t(sorted.size());
    // This width and the next follow from counts in the header, which has no width bytes for them:
    // 200 entries give 8 bits, 28 characters give 5.
    const std::uint32_t entryIndexWidth = bitLength(entryCount);
    const std::uint32_t characterWidth = bitLength(alphabet.size());

    // The child offsets' width depends on the offsets, which depend on the
    // width: grow it until the layout fits.
    std::uint32_t offsetWidth = 1;
    std::uint64_t totalBits = 0;
    // Widening can only push offsets up, so the width never shrinks. If width 1 puts the last node
    // at bit 300, the next round uses 9 bits; should that move it to 600, another round uses 10.
    // The round that ends the loop has set each offset with the final width.
    for (;;) {
        std::uint64_t at = 0;
        for (Node& n : nodes) {  // pre-order: the order build() created them
            n.offset = at;
            at += labelLengthLength[std::uint32_t(n.label.size())];
            for (std::uint32_t c : n.label) at += characterLength[c];
            at += entryIndexWidth;
            at += childCountLength[std::uint32_t(n.children.size())];
            at += n.children.size() * (characterWidth + offsetWidth);
        }
        totalBits = at;
        std::uint64_t largest = 0;
        for (const Node& n : nodes) largest = std::max(largest, n.offset);
        if (bitLength(largest) <= offsetWidth) break;
        offsetWidth = bitLength(largest);
    }
    if (offsetWidth > 32) throw std::length_error("TrieWriter: node area too large");

    std::uint32_t largestObject = 0;
    for (const auto& e : sorted) largestObject = std::max(largestObject, e.second);
    // At least one bit, even when every object number is 0.
    const std::uint32_t entryWidth = std::max<std::uint32_t>(1, bitLength(largestObject));

    // The header gives no positions for the three codes, so their order and the padding to a byte
    // after each are part of the format.
    BitSink tables;
    characterCodes.writeCanonical(tables);
    tables.alignToByte();
    labelLengthCodes.writeCanonical(tables);
    tables.alignToByte();
    childCountCodes.writeCanonical(tables);
    tables.alignToByte();

    BitSink nodeBits;
    for (const Node& n : nodes) {
        labelLengthCodes.encode(nodeBits, std::uint32_t(n.label.size()));
        for (std::uint32_t c : n.label) characterCodes.encode(nodeBits, c);
        nodeBits.put(n.firstEntry, int(entryIndexWidth));
        childCountCodes.encode(nodeBits, std::uint32_t(n.children.size()));
        for (const auto& [c, child] : n.children) {
            nodeBits.put(c, int(characterWidth));
            // The child comes later in the stream, but the layout pass has already settled its
            // offset.
            nodeBits.put(nodes[child].offset, int(offsetWidth));
        }
    }
    // Tested before the padding, which totalBits does not include.
    if (nodeBits.bitCount() != totalBits) throw std::logic_error("TrieWriter: node layout mismatch");
    nodeBits.alignToByte();

    BitSink entryBits;
    // Same order as the sorted names, so a node's firstEntry indexes this table directly.
    for (const auto& e : sorted) entryBits.put(e.second, int(entryWidth));
    entryBits.alignToByte();

    ByteSink body;  // everything after the header
    for (char16_t c : alphabet) body.u16(c);
    const std::size_t tablesAt = body.size();
    body.bytes(tables.bytes());
    const std::size_t nodesAt = body.size();
    body.bytes(nodeBits.bytes());
    const std::size_t entriesAt = body.size();
    body.bytes(entryBits.bytes());

    ByteSink out;
    // Both forms carry the same three numbers, with the entries position counted from the end of
    // the header. That keeps the body independent of the header's length, which varies in the
    // compact form.
    if (form == HeaderForm::Fixed) {
        out.u32(std::uint32_t(alphabet.size()));
        out.zeros(16);
        out.u32(std::uint32_t(entriesAt));
        out.u32(entryCount);
    } else {
        putVarUInt(out, std::uint32_t(alphabet.size()));
        putVarUInt(out, std::uint32_t(entriesAt));
        putVarUInt(out, entryCount);
    }
    out.u8(entryWidth);
    out.u8(offsetWidth);
    const std::size_t headerSize = out.size();
    out.bytes(body.data());

    if (layout) {
        layout->headerSize = headerSize;
        layout->alphabetAt = headerSize;
        layout->tablesAt = headerSize + tablesAt;
        layout->nodesAt = headerSize + nodesAt;
        layout->entriesAt = headerSize + entriesAt;
        layout->entryWidth = entryWidth;
        layout->childOffsetWidth = offsetWidth;
        layout->nodeCount = std::uint32_t(nodes.size());
    }
    return out.data();
}

}  // namespace map::writer
