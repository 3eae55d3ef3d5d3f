#include "map/formats/decoding/PrefixCodeTable.h"

#include <algorithm>
#include <array>

#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

[[noreturn]] void throwBadCode() { throw os::IOException(u"IO Exception", -1); }

// The bit reader reads zeros past the end of its stream, so a damaged table
// would otherwise go on producing entries from nothing.
void need(const os::BitReader& bits, std::uint64_t n) {
    if (bitsLeft(bits) < n) throwBadCode();
}

std::uint32_t take(os::BitReader& bits, std::uint32_t n) {
    need(bits, n);
    return bits.read(n);
}

// Fields of up to 63 bits (the 6-bit widths allow them); the first bit read
// is bit 0 of the result.
std::uint64_t takeWide(os::BitReader& bits, std::uint32_t n) {
    if (n <= 32) return take(bits, n);
    need(bits, n);
    const std::uint64_t low = bits.read(32);
    return low | std::uint64_t(bits.read(n - 32)) << 32;
}

void pass(os::BitReader& bits, std::uint64_t n) {
    need(bits, n);
    while (n > 0) {
        const std::uint32_t step = n > 0x40000000u ? 0x40000000u : std::uint32_t(n);
        bits.skip(step);
        n -= step;
    }
}

void byteAlign(os::BitReader& bits) {
    const std::uint32_t rest = bits.bitPosition % 8;
    // Within the current word: never past the byte the last field ended in.
    if (rest != 0) bits.skip(8 - rest);
}

// Codes are read with one read of at most 32 bits and counted in 33 length
// buckets; anything longer cannot come from a sound table.
std::uint32_t checkedLength(std::uint64_t length) {
    if (length > 32) throwBadCode();
    return std::uint32_t(length);
}

std::uint32_t roundedToBytes(std::uint32_t length) { return (length + 7) & ~7u; }

std::uint32_t formFlag(os::BitReader& bits, int encoding) { return take(bits, encoding == 0 ? 8 : 1); }

inline std::uint32_t nextBit(os::BitReader& bits) {
    const std::uint32_t bit = (bits.word >> bits.bitPosition) & 1;
    if (++bits.bitPosition == 32) bits.fetchWord();
    return bit;
}

// Bounds a canonical entry list while it is read, so that damage stops at
// the entry that causes it: the lengths must keep Kraft's inequality (a
// fuller set could not get prefix-free codes) and the count must stay under
// the entry cap.  Read and skip both use it, so they reject the same tables.
class CanonicalBudget {
public:
    void add(std::uint32_t length) {
        if (++entries_ > maxPrefixCodeEntries) throwBadCode();
        kraft_ += std::uint64_t(1) << (32 - length);
        if (kraft_ > (std::uint64_t(1) << 32)) throwBadCode();
    }

private:
    std::uint64_t entries_ = 0;
    std::uint64_t kraft_ = 0;  // in units of 2^-32
};

// What insertion has made of each node: a zeroed pair node looks like a leaf
// of value 0, so the pair forms cannot tell on their own.
enum NodeState : std::uint8_t { Fresh = 0, Inner = 1, Leaf = 2 };

// Lookup entries keep a length or marker in their low 4 bits and a value or
// node in the 28 above.
constexpr std::uint32_t lookupContinue = 15;
constexpr std::uint32_t lookupPayloadLimit = 1u << 28;
constexpr std::uint32_t mostLookupBits = 8;

}  // namespace

std::uint32_t PrefixCodeTable::reverseBits(std::uint32_t code, std::uint32_t length) {
    // No code is longer than a word; a longer length must not shift past it.
    length = std::min<std::uint32_t>(length, 32);
    std::uint32_t reversed = 0;
    for (std::uint32_t i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    return reversed;
}

void PrefixCodeTable::clear() {
    relative32_.clear();
    relative8_.clear();
    pairs32_.clear();
    pairs16_.clear();
    states_.clear();
    lookup_.clear();
    lookupBits_ = 0;
    longestCode_ = 0;
    form_ = Pairs32;
    largestValue_ = 0;
    fixedWidth_ = 0;
    fixedWidthFlag_ = false;
    nodeLimit_ = 1;  // the root
}

std::uint32_t PrefixCodeTable::nodeCount() const {
    if (fixedWidthFlag_) return 0;
    switch (form_) {
    case Pairs16:
        return std::uint32_t(pairs16_.size() / 2);
    case Pairs32:
        return std::uint32_t(pairs32_.size() / 2);
    case Relative8:
        return std::uint32_t(relative8_.size() / 2);
    case Relative32:
        return std::uint32_t(relative32_.size());
    }
    return 0;
}

bool PrefixCodeTable::read(os::BitReader& bits, int encoding) {
    if (encoding < 0 || encoding > 2) return false;
    // Whatever an earlier read left would merge into the new tree.
    clear();
    try {
        if (encoding == 0)
            readEntries(bits);
        else if (encoding == 1)
            readWidthPrefixed(bits);
        else
            readCanonical(bits);
        buildLookup();
    } catch (...) {
        clear();
        throw;
    }
    states_.clear();
    states_.shrink_to_fit();
    loaded_ = true;
    return true;
}

bool PrefixCodeTable::readOrFixed(os::BitReader& bits, int encoding) {
    std::uint32_t n = 0;
    try {
        if (formFlag(bits, encoding) == 0) return read(bits, encoding);
        n = take(bits, 32);
    } catch (...) {
        // Damage leaves no earlier table behind, as in read.
        clear();
        throw;
    }
    clear();
    largestValue_ = n - 1;
    fixedWidth_ = os::bitLength(n);
    fixedWidthFlag_ = true;
    loaded_ = true;
    return true;
}

void PrefixCodeTable::skip(os::BitReader& bits, int encoding) {
    if (encoding == 0) {
        const std::uint32_t n = take(bits, 16);
        need(bits, std::uint64_t(n) * 24);
        for (std::uint32_t i = 0; i < n; ++i) {
            pass(bits, 16);
            const std::uint32_t length = checkedLength(take(bits, 8));
            pass(bits, roundedToBytes(length));
        }
    } else if (encoding == 1) {
        const std::uint32_t valueWidth = take(bits, 5);
        const std::uint32_t lengthWidth = take(bits, 6);
        const std::uint32_t n = take(bits, 16);
        need(bits, std::uint64_t(n) * (valueWidth + lengthWidth));
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t length = checkedLength(takeWide(bits, lengthWidth) & 0xFF);
            pass(bits, valueWidth);
            pass(bits, length);
        }
    } else if (encoding == 2) {
        if (take(bits, 1) != 0) {
            const std::uint32_t firstWidth = take(bits, 6);
            const std::uint32_t deltaWidth = take(bits, 6);
            const std::uint32_t baseLength = take(bits, 6);
            const std::uint32_t lengthWidth = take(bits, 6);
            std::uint64_t value = takeWide(bits, firstWidth);
            CanonicalBudget budget;
            budget.add(checkedLength(baseLength + takeWide(bits, lengthWidth)));
            for (;;) {
                const std::uint64_t delta = takeWide(bits, deltaWidth);
                if (delta == 0) break;
                value += delta;
                if (value > 0xFFFFFFFFu) throwBadCode();
                budget.add(checkedLength(baseLength + takeWide(bits, lengthWidth)));
            }
        }
        byteAlign(bits);
    }
}

void PrefixCodeTable::skipOrFixed(os::BitReader& bits, int encoding) {
    // Every flag but 0 is the fixed form, as readOrFixed takes it, so that
    // both leave the reader at the same place.
    if (formFlag(bits, encoding) == 0)
        skip(bits, encoding);
    else
        pass(bits, 32);
}

void PrefixCodeTable::reserveNodes(std::uint64_t entries, std::uint64_t mostNodes) {
    // A complete code of n entries needs 2n - 1 nodes; an incomplete one may
    // need more, and the array then grows, bounded by nodeLimit_.
    const std::uint64_t reserve = std::min(std::max<std::uint64_t>(2 * entries, 1), mostNodes);
    switch (form_) {
    case Pairs16:
        pairs16_.reserve(2 * reserve);
        break;
    case Pairs32:
        pairs32_.reserve(2 * reserve);
        break;
    case Relative8:
        relative8_.reserve(2 * reserve);
        break;
    case Relative32:
        relative32_.reserve(reserve);
        break;
    }
    states_.reserve(reserve);
}

void PrefixCodeTable::readEntries(os::BitReader& bits) {
    largestValue_ = 0;
    const std::uint32_t n = take(bits, 16);
    need(bits, std::uint64_t(n) * 24);
    reserveNodes(n, 2 * std::uint64_t(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t value = take(bits, 16);
        const std::uint32_t length = checkedLength(take(bits, 8));
        const std::uint32_t code = take(bits, roundedToBytes(length));
        nodeLimit_ += length;
        insert(value, code, length);
        largestValue_ = std::max(largestValue_, value);
    }
}

void PrefixCodeTable::readWidthPrefixed(os::BitReader& bits) {
    largestValue_ = 0;
    const std::uint32_t valueWidth = take(bits, 5);
    const std::uint32_t lengthWidth = take(bits, 6);
    const std::uint32_t n = take(bits, 16);
    need(bits, std::uint64_t(n) * (valueWidth + lengthWidth));
    // Entries of zero-width fields cost no bits; every node but the root
    // costs a code bit, so the stream bounds the tree.
    reserveNodes(n, bitsLeft(bits) + 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t length = checkedLength(takeWide(bits, lengthWidth) & 0xFF);
        const std::uint32_t value = take(bits, valueWidth) & 0xFFFF;
        const std::uint32_t code = take(bits, length);
        nodeLimit_ += length;
        insert(value, code, length);
        largestValue_ = std::max(largestValue_, value);
    }
}

void PrefixCodeTable::readCanonical(os::BitReader& bits) {
    largestValue_ = 0;
    if (take(bits, 1) == 0) {
        byteAlign(bits);
        return;
    }
    const std::uint32_t firstWidth = take(bits, 6);
    const std::uint32_t deltaWidth = take(bits, 6);
    const std::uint32_t baseLength = take(bits, 6);
    const std::uint32_t lengthWidth = take(bits, 6);

    std::vector<Entry> entries;
    std::uint64_t value = 0;
    CanonicalBudget budget;
    for (;;) {
        const std::uint64_t delta = takeWide(bits, entries.empty() ? firstWidth : deltaWidth);
        if (delta == 0 && !entries.empty()) break;
        value += delta;
        // Values strictly increase, so one past 32 bits is damage, not a wrap.
        if (value > 0xFFFFFFFFu) throwBadCode();
        const std::uint32_t length = checkedLength(baseLength + takeWide(bits, lengthWidth));
        budget.add(length);
        entries.push_back(Entry{std::uint32_t(value), 0, length});
        nodeLimit_ += length;
        largestValue_ = std::max(largestValue_, std::uint32_t(value));
    }
    assignCanonicalCodes(entries);

    const std::uint64_t twice = 2 * std::uint64_t(entries.size());
    if (largestValue_ <= 0x7FFF && twice < 128)
        form_ = Relative8;
    else if (largestValue_ <= 0xFFFF && twice <= 0xFFFF)
        form_ = Pairs16;
    else if (largestValue_ >= 0x80000000u || twice > 0x7FFF)
        form_ = Pairs32;
    else
        form_ = Relative32;
    reserveNodes(entries.size(), 2 * std::uint64_t(entries.size()));
    for (const Entry& e : entries) insert(e.value, e.code, e.length);
    byteAlign(bits);
}

void PrefixCodeTable::assignCanonicalCodes(std::vector<Entry>& entries) {
    std::array<std::uint64_t, 33> count{};
    std::uint32_t longest = 0;
    for (const Entry& e : entries) {
        ++count[e.length];
        longest = std::max(longest, e.length);
    }
    std::array<std::uint64_t, 33> next{};
    for (std::uint32_t l = 1; l <= longest; ++l) next[l] = (next[l - 1] + count[l - 1]) << 1;
    for (Entry& e : entries) {
        const std::uint64_t code = next[e.length]++;
        // Past 2^length the lengths break Kraft's inequality: the code would
        // lose its top bits and collide with another.
        if (code >> e.length != 0) throwBadCode();
        e.code = reverseBits(std::uint32_t(code), e.length);
    }
}

std::uint32_t PrefixCodeTable::appendNode() {
    const std::uint64_t index = states_.size();
    // Each code adds at most one node per bit, so a tree past the root plus
    // the lengths read so far is not one the entries could have made.
    if (index >= nodeLimit_) throwBadCode();
    switch (form_) {
    case Pairs16:
        pairs16_.insert(pairs16_.end(), 2, 0);
        break;
    case Pairs32:
        pairs32_.insert(pairs32_.end(), 2, 0);
        break;
    case Relative8:
        relative8_.insert(relative8_.end(), 2, 0);
        break;
    case Relative32:
        relative32_.push_back(0);
        break;
    }
    states_.push_back(Fresh);
    return std::uint32_t(index);
}

std::uint32_t PrefixCodeTable::child(std::uint32_t node, std::uint32_t bit) const {
    switch (form_) {
    case Pairs16:
        return pairs16_[2 * node + bit];
    case Pairs32:
        return std::uint32_t(pairs32_[2 * node + bit]);
    case Relative8: {
        const std::uint32_t d = bit ? relative8_[2 * node + 1] & 0x7Fu : relative8_[2 * node];
        return d == 0 ? 0 : node + d;
    }
    case Relative32: {
        const std::uint32_t w = relative32_[node];
        const std::uint32_t d = bit ? (w >> 16) & 0x7FFFu : w & 0xFFFFu;
        return d == 0 ? 0 : node + d;
    }
    }
    return 0;
}

void PrefixCodeTable::link(std::uint32_t node, std::uint32_t bit, std::uint32_t target) {
    const std::uint32_t d = target - node;
    // The form was chosen from the entry count; an incomplete code can need
    // more nodes than that, and a link its form cannot hold would send
    // decoding to the wrong node.
    switch (form_) {
    case Pairs16:
        if (target > 0xFFFFu) throwBadCode();
        break;
    case Pairs32:
        if (target > 0x7FFFFFFFu) throwBadCode();
        break;
    case Relative8:
        if (d > (bit ? 0x7Fu : 0xFFu)) throwBadCode();
        break;
    case Relative32:
        if (d > (bit ? 0x7FFFu : 0xFFFFu)) throwBadCode();
        break;
    }
    switch (form_) {
    case Pairs16:
        pairs16_[2 * node + bit] = std::uint16_t(target);
        break;
    case Pairs32:
        pairs32_[2 * node + bit] = std::int32_t(target);
        break;
    case Relative8: {
        std::uint8_t& b = relative8_[2 * node + bit];
        b = std::uint8_t(bit ? (b & 0x80u) | d : d);
        break;
    }
    case Relative32: {
        std::uint32_t& w = relative32_[node];
        w = bit ? (w & 0x8000FFFFu) | d << 16 : (w & 0xFFFF0000u) | d;
        break;
    }
    }
}

void PrefixCodeTable::insert(std::uint32_t value, std::uint32_t code, std::uint32_t length) {
    if (states_.empty()) appendNode();
    longestCode_ = std::max(longestCode_, length);
    std::uint32_t node = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Walking through a leaf would take its value for a child index.
        if (states_[node] == Leaf) throwBadCode();
        states_[node] = Inner;
        const std::uint32_t bit = (code >> i) & 1;
        std::uint32_t next = child(node, bit);
        if (next == 0) {
            next = appendNode();
            link(node, bit, next);
        }
        node = next;
    }
    // Ending on a node already used leaves one of the two codes undecodable.
    if (states_[node] != Fresh) throwBadCode();
    states_[node] = Leaf;
    switch (form_) {
    case Pairs16:
        pairs16_[2 * node] = pairs16_[2 * node + 1] = std::uint16_t(value);
        break;
    case Pairs32:
        pairs32_[2 * node] = pairs32_[2 * node + 1] = std::int32_t(value);
        break;
    case Relative8:
        relative8_[2 * node] = std::uint8_t(value & 0xFF);
        relative8_[2 * node + 1] = std::uint8_t(((value >> 8) & 0x7F) | 0x80);
        break;
    case Relative32:
        relative32_[node] = (value & 0x7FFFFFFFu) | 0x80000000u;
        break;
    }
}

bool PrefixCodeTable::isLeaf(std::uint32_t node) const {
    switch (form_) {
    case Pairs16:
        return pairs16_[2 * node] == pairs16_[2 * node + 1];
    case Pairs32:
        return pairs32_[2 * node] == pairs32_[2 * node + 1];
    case Relative8:
        return (relative8_[2 * node + 1] & 0x80u) != 0;
    case Relative32:
        return (relative32_[node] & 0x80000000u) != 0;
    }
    return false;
}

std::uint32_t PrefixCodeTable::leafValue(std::uint32_t node) const {
    switch (form_) {
    case Pairs16:
        return pairs16_[2 * node];
    case Pairs32:
        return std::uint32_t(pairs32_[2 * node]);
    case Relative8:
        return (relative8_[2 * node] | std::uint32_t(relative8_[2 * node + 1]) << 8) & 0x7FFFu;
    case Relative32:
        return relative32_[node] & 0x7FFFFFFFu;
    }
    return 0;
}

void PrefixCodeTable::buildLookup() {
    // Tables of short codes need few entries; the longest codes still end
    // in the walk, so the table stays at 256 entries whatever the code.
    const std::uint32_t k = std::min(mostLookupBits, longestCode_);
    if (k == 0 || nodeCount() == 0) return;
    lookup_.assign(std::size_t(1) << k, 0);
    for (std::uint32_t i = 0; i < lookup_.size(); ++i) {
        std::uint32_t node = 0;
        std::uint32_t used = 0;
        bool covered = true;
        while (used < k && !isLeaf(node)) {
            node = child(node, (i >> used) & 1);
            ++used;
            if (node == 0) {
                covered = false;
                break;
            }
        }
        if (!covered) continue;
        if (isLeaf(node)) {
            const std::uint32_t value = leafValue(node);
            if (value < lookupPayloadLimit) lookup_[i] = value << 4 | used;
        } else if (node < lookupPayloadLimit) {
            lookup_[i] = node << 4 | lookupContinue;
        }
    }
    lookupBits_ = k;
}

std::uint32_t PrefixCodeTable::decode(os::BitReader& bits) const {
    if (fixedWidthFlag_) return bits.read(fixedWidth_);
    std::uint32_t node = 0;
    // Only within the current word: the next one is not loaded before the
    // walk would load it, so positions and stream reads stay as the walk's.
    if (lookupBits_ != 0 && bits.bitPosition <= 32 - lookupBits_) {
        const std::uint32_t entry = lookup_[(bits.word >> bits.bitPosition) & ((1u << lookupBits_) - 1)];
        const std::uint32_t tag = entry & 0xFu;
        if (tag != 0) {
            bits.bitPosition += tag == lookupContinue ? lookupBits_ : tag;
            if (bits.bitPosition == 32) bits.fetchWord();
            if (tag != lookupContinue) return entry >> 4;
            node = entry >> 4;
        }
    }
    return walk(bits, node);
}

std::uint32_t PrefixCodeTable::walk(os::BitReader& bits, std::uint32_t node) const {
    // A child index or distance of 0 means no code covers the bits read so
    // far: taking it would restart at the root or stay put for ever.
    switch (form_) {
    case Pairs16: {
        if (pairs16_.empty()) throwBadCode();
        const std::uint16_t* nodes = pairs16_.data();
        while (nodes[2 * node] != nodes[2 * node + 1]) {
            node = nodes[2 * node + nextBit(bits)];
            if (node == 0) throwBadCode();
        }
        return nodes[2 * node];
    }
    case Pairs32: {
        if (pairs32_.empty()) throwBadCode();
        const std::int32_t* nodes = pairs32_.data();
        while (nodes[2 * node] != nodes[2 * node + 1]) {
            node = std::uint32_t(nodes[2 * node + nextBit(bits)]);
            if (node == 0) throwBadCode();
        }
        return std::uint32_t(nodes[2 * node]);
    }
    case Relative8: {
        if (relative8_.empty()) throwBadCode();
        const std::uint8_t* nodes = relative8_.data();
        for (;;) {
            const std::uint32_t b0 = nodes[2 * node];
            const std::uint32_t b1 = nodes[2 * node + 1];
            if (b1 & 0x80u) return (b0 | b1 << 8) & 0x7FFFu;
            const std::uint32_t d = nextBit(bits) ? b1 & 0x7Fu : b0;
            if (d == 0) throwBadCode();
            node += d;
        }
    }
    case Relative32: {
        if (relative32_.empty()) throwBadCode();
        const std::uint32_t* nodes = relative32_.data();
        for (;;) {
            const std::uint32_t w = nodes[node];
            if (w & 0x80000000u) return w & 0x7FFFFFFFu;
            const std::uint32_t d = nextBit(bits) ? (w >> 16) & 0x7FFFu : w & 0xFFFFu;
            if (d == 0) throwBadCode();
            node += d;
        }
    }
    }
    throwBadCode();
}

}  // namespace map
