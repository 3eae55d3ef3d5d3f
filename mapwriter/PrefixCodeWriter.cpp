#include "mapwriter/PrefixCodeWriter.h"

#include <algorithm>
#include <array>
#include <queue>
#include <stdexcept>
#include <utility>

namespace map::writer {

namespace {

std::uint32_t reversed(std::uint32_t code, std::uint32_t length) {
    std::uint32_t r = 0;
    for (std::uint32_t i = 0; i < length; ++i) r |= ((code >> (length - 1 - i)) & 1u) << i;
    return r;
}

void putFlag(BitSink& out, int encoding, std::uint32_t flag) { out.put(flag, encoding == 0 ? 8 : 1); }

// Huffman code lengths by merging the two lightest groups; ties go to the
// group made first so the result does not depend on the heap's order.
std::vector<std::uint32_t> huffmanLengths(const std::vector<std::uint64_t>& weights) {
    const std::size_t n = weights.size();
    std::vector<std::size_t> parent(2 * n, 0);
    using Item = std::pair<std::uint64_t, std::size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (std::size_t i = 0; i < n; ++i) heap.emplace(weights[i], i);
    std::size_t next = n;
    while (heap.size() > 1) {
        const Item a = heap.top();
        heap.pop();
        const Item b = heap.top();
        heap.pop();
        parent[a.second] = next;
        parent[b.second] = next;
        heap.emplace(a.first + b.first, next);
        ++next;
    }
    std::vector<std::uint32_t> depth(next, 0);
    for (std::size_t i = next - 1; i-- > 0;) depth[i] = depth[parent[i]] + 1;
    return std::vector<std::uint32_t>(depth.begin(), depth.begin() + std::ptrdiff_t(n));
}

}  // namespace

PrefixCode PrefixCode::fromLengths(std::vector<CodeLength> lengths) {
    PrefixCode code;
    // Kraft's sum in units of 2^-32; a length-0 entry takes the whole space.
    std::uint64_t space = 0;
    std::array<std::uint64_t, 33> count{};
    std::uint32_t longest = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const CodeLength& e = lengths[i];
        if (e.length > 32) throw std::invalid_argument("PrefixCode: code longer than 32 bits");
        if (i > 0 && e.value <= lengths[i - 1].value)
            throw std::invalid_argument("PrefixCode: values must strictly ascend");
        space += std::uint64_t(1) << (32 - e.length);
        if (space > (std::uint64_t(1) << 32))
            throw std::invalid_argument("PrefixCode: lengths break Kraft's inequality");
        ++count[e.length];
        longest = std::max(longest, e.length);
    }
    // Canonical numbering: each length starts where the shorter ones ended,
    // doubled; the length-0 bucket counts like the others.
    std::array<std::uint64_t, 33> next{};
    for (std::uint32_t l = 1; l <= longest; ++l) next[l] = (next[l - 1] + count[l - 1]) << 1;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        code.codes_.push_back(std::uint32_t(next[lengths[i].length]++));
        code.index_[lengths[i].value] = i;
    }
    code.lengths_ = std::move(lengths);
    return code;
}

PrefixCode PrefixCode::fromFrequencies(const std::map<std::uint32_t, std::uint64_t>& frequencies,
                                       std::uint32_t maxLength, bool minLengthOne) {
    if (maxLength > 32) throw std::invalid_argument("PrefixCode: maxLength above 32");
    std::vector<CodeLength> lengths;
    if (frequencies.size() == 1) {
        lengths.push_back(CodeLength{frequencies.begin()->first, minLengthOne ? 1u : 0u});
        return fromLengths(std::move(lengths));
    }
    if (frequencies.empty()) return fromLengths({});
    if (maxLength == 0 || (maxLength < 64 && frequencies.size() > (std::uint64_t(1) << maxLength)))
        throw std::invalid_argument("PrefixCode: too many values for maxLength");
    std::vector<std::uint64_t> weights;
    for (const auto& [value, frequency] : frequencies)
        weights.push_back(std::max<std::uint64_t>(frequency, 1));
    // Flattening the weights until the tree fits keeps the lengths a Huffman
    // tree's, so Kraft's sum stays exactly 1.
    for (;;) {
        const std::vector<std::uint32_t> depth = huffmanLengths(weights);
        if (*std::max_element(depth.begin(), depth.end()) <= maxLength) {
            std::size_t i = 0;
            for (const auto& [value, frequency] : frequencies)
                lengths.push_back(CodeLength{value, depth[i++]});
            return fromLengths(std::move(lengths));
        }
        // Weights end at 1 and 2, whose trees are never deeper than the
        // balanced one, so this stops once the limit allows any tree.
        for (std::uint64_t& w : weights) w = w / 2 + 1;
    }
}

void PrefixCode::writeCanonical(BitSink& out) const {
    if (lengths_.empty()) {
        writeEmpty(out);
        return;
    }
    std::uint32_t shortest = 32;
    std::uint32_t longest = 0;
    std::uint32_t largestDelta = 0;
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        shortest = std::min(shortest, lengths_[i].length);
        longest = std::max(longest, lengths_[i].length);
        if (i > 0) largestDelta = std::max(largestDelta, lengths_[i].value - lengths_[i - 1].value);
    }
    const int firstWidth = bitWidth(lengths_[0].value);
    const int deltaWidth = bitWidth(largestDelta);
    const int lengthWidth = bitWidth(longest - shortest);
    out.put(1, 1);
    out.put(std::uint64_t(firstWidth), 6);
    out.put(std::uint64_t(deltaWidth), 6);
    out.put(shortest, 6);
    out.put(std::uint64_t(lengthWidth), 6);
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        if (i == 0)
            out.put(lengths_[0].value, firstWidth);
        else
            out.put(lengths_[i].value - lengths_[i - 1].value, deltaWidth);
        out.put(lengths_[i].length - shortest, lengthWidth);
    }
    // The list ends with a zero delta; with one entry the delta width is 0
    // and that zero takes no bits.
    out.put(0, deltaWidth);
    out.alignToByte();
}

void PrefixCode::writeEntries(BitSink& out) const {
    if (lengths_.size() > 0xFFFF)
        throw std::invalid_argument("PrefixCode: too many entries for a 16-bit count");
    out.put(lengths_.size(), 16);
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        if (lengths_[i].value > 0xFFFF) throw std::invalid_argument("PrefixCode: value wider than 16 bits");
        out.put(lengths_[i].value, 16);
        out.put(lengths_[i].length, 8);
        out.put(reversed(codes_[i], lengths_[i].length), int((lengths_[i].length + 7) / 8 * 8));
    }
}

void PrefixCode::writeWidthPrefixed(BitSink& out) const {
    if (lengths_.size() > 0xFFFF)
        throw std::invalid_argument("PrefixCode: too many entries for a 16-bit count");
    std::uint32_t largest = 0;
    std::uint32_t longest = 0;
    for (const CodeLength& e : lengths_) {
        largest = std::max(largest, e.value);
        longest = std::max(longest, e.length);
    }
    // Readers keep only the low 16 bits of each value, so a wider one would
    // come back as another value.
    if (largest > 0xFFFF) throw std::invalid_argument("PrefixCode: value wider than 16 bits");
    const int valueWidth = bitWidth(largest);
    const int lengthWidth = bitWidth(longest);
    out.put(std::uint64_t(valueWidth), 5);
    out.put(std::uint64_t(lengthWidth), 6);
    out.put(lengths_.size(), 16);
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        out.put(lengths_[i].length, lengthWidth);
        out.put(lengths_[i].value, valueWidth);
        out.put(reversed(codes_[i], lengths_[i].length), int(lengths_[i].length));
    }
}

void PrefixCode::writeCodedWithFlag(BitSink& out, int encoding) const {
    putFlag(out, encoding, 0);
    writeEncoded(out, encoding);
}

void PrefixCode::writeEncoded(BitSink& out, int encoding) const {
    switch (encoding) {
    case 0:
        writeEntries(out);
        break;
    case 1:
        writeWidthPrefixed(out);
        break;
    case 2:
        writeCanonical(out);
        break;
    default:
        throw std::invalid_argument("PrefixCode: no encoding of that number");
    }
}

void PrefixCode::writeEmpty(BitSink& out) {
    out.put(0, 1);
    out.alignToByte();
}

void PrefixCode::writeFixed(BitSink& out, int encoding, std::uint32_t n) {
    putFlag(out, encoding, 1);
    out.put(n, 32);
}

void PrefixCode::encodeFixed(BitSink& out, std::uint32_t n, std::uint32_t value) {
    // The width is that of the count itself, one more than needed when n is
    // a power of two.
    out.put(value, bitWidth(n));
}

void PrefixCode::encode(BitSink& out, std::uint32_t value) const {
    const auto it = index_.find(value);
    if (it == index_.end()) throw std::out_of_range("PrefixCode: value without a code");
    const std::uint32_t length = lengths_[it->second].length;
    out.put(reversed(codes_[it->second], length), int(length));
}

}  // namespace map::writer
