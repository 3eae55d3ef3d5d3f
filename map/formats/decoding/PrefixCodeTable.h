// One prefix code (a Huffman code) of the map data: read once from a bit
// stream in one of three encodings or as plain fixed-width numbers, kept as
// a binary decoding tree in the most compact of four node forms that fits,
// then asked for one value at a time.  Decoding changes nothing in the
// table; all reading state lives in the caller's bit reader.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/streams/BitReader.h"

namespace map {

class PrefixCodeTable {
public:
    enum Form : std::int32_t { Pairs16 = 0, Pairs32 = 1, Relative8 = 2, Relative32 = 3 };

    PrefixCodeTable() = default;

    // Reads a code in encoding 0, 1 or 2 and marks the table loaded; any
    // other encoding returns false and consumes nothing.  Damaged data
    // (a length over 32, a count or field running past the stream's end, a
    // code set that is not prefix-free or breaks Kraft's inequality, more
    // than maxPrefixCodeEntries canonical entries, an incomplete code whose
    // tree does not fit the form chosen for it) throws os::IOException
    // ("IO Exception", -1) and leaves the table empty.  Incomplete codes are
    // sound; bits no code covers fail only when decoded.
    bool read(os::BitReader& bits, int encoding);
    // A form flag (8 bits for encoding 0, 1 bit otherwise), then a coded
    // table (flag 0) or, for any other flag, the fixed-width form: a 32-bit
    // count N, values of N's own bit length.  Damage, the flag or count
    // included, throws and leaves the table empty as in read.
    bool readOrFixed(os::BitReader& bits, int encoding);
    // Pass over a table exactly as read/readOrFixed would consume it; every
    // form flag but 0 is the fixed form for both.  Lengths over 32 and
    // fields past the stream's end throw as in read, and so do canonical
    // entry lists that break Kraft's inequality or the entry cap.
    static void skip(os::BitReader& bits, int encoding);
    static void skipOrFixed(os::BitReader& bits, int encoding);

    // The next value.  A bit sequence that no code covers, and an empty or
    // unread table, throw os::IOException ("IO Exception", -1).
    std::uint32_t decode(os::BitReader& bits) const;

    // Calls visit(value, length) once for every code of a coded table, with
    // the code's length in bits, in no particular order; an empty or
    // fixed-width table has no codes.
    template <class Visit>
    void forEachCode(Visit&& visit) const;

    // Empties the table for a later read; the loaded flag stays as it is.
    void clear();

    bool isLoaded() const { return loaded_; }
    std::uint32_t largestValue() const { return largestValue_; }
    Form form() const { return form_; }
    bool isFixedWidth() const { return fixedWidthFlag_; }
    std::uint32_t fixedWidth() const { return fixedWidth_; }
    // Nodes in the current form's array (0 for an empty or fixed table).
    std::uint32_t nodeCount() const;

    // The low length bits of code in reverse order: the stream delivers the
    // first code bit as the lowest bit.  Lengths past 32 count as 32.
    static std::uint32_t reverseBits(std::uint32_t code, std::uint32_t length);

private:
    struct Entry {
        std::uint32_t value;
        std::uint32_t code;
        std::uint32_t length;
    };

    void readEntries(os::BitReader& bits);
    void readWidthPrefixed(os::BitReader& bits);
    void readCanonical(os::BitReader& bits);
    static void assignCanonicalCodes(std::vector<Entry>& entries);
    void insert(std::uint32_t value, std::uint32_t code, std::uint32_t length);
    void reserveNodes(std::uint64_t entries, std::uint64_t mostNodes);
    std::uint32_t appendNode();
    std::uint32_t child(std::uint32_t node, std::uint32_t bit) const;
    void link(std::uint32_t node, std::uint32_t bit, std::uint32_t target);
    bool isLeaf(std::uint32_t node) const;
    std::uint32_t leafValue(std::uint32_t node) const;
    void buildLookup();
    std::uint32_t walk(os::BitReader& bits, std::uint32_t node) const;

    Form form_ = Pairs32;
    std::vector<std::uint32_t> relative32_;
    std::vector<std::uint8_t> relative8_;  // two bytes per node
    std::vector<std::int32_t> pairs32_;    // two halves per node
    std::vector<std::uint16_t> pairs16_;   // two halves per node
    std::uint32_t largestValue_ = 0;
    std::uint32_t fixedWidth_ = 0;
    bool fixedWidthFlag_ = false;
    bool loaded_ = false;
    // Decoding the next lookupBits_ bits at once: entry i is what the walk
    // makes of the bits i (first bit lowest).  Low 4 bits: the code length
    // when a leaf is reached within them, lookupContinue when it is not (the
    // walk goes on from the node above them), 0 when the entry cannot say
    // (bits no code covers, a value or node of more than 28 bits): the walk
    // then starts at the root, so errors stay exactly where they were.
    std::vector<std::uint32_t> lookup_;
    std::uint32_t lookupBits_ = 0;
    std::uint32_t longestCode_ = 0;
    // While building: what each node has become, and the most nodes the
    // entries read so far can make (the root plus one per code bit).
    std::vector<std::uint8_t> states_;
    std::uint64_t nodeLimit_ = 1;
};

template <class Visit>
void PrefixCodeTable::forEachCode(Visit&& visit) const {
    if (fixedWidthFlag_ || nodeCount() == 0) return;
    // The tree was built by insert, so every child index is a node of its
    // own and the walk ends; a depth-first stack stays within the code
    // lengths' sum.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (isLeaf(node)) {
            visit(leafValue(node), depth);
            continue;
        }
        for (std::uint32_t bit = 0; bit < 2; ++bit)
            if (const std::uint32_t next = child(node, bit); next != 0) stack.emplace_back(next, depth + 1);
    }
}

}  // namespace map
