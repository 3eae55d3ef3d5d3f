// Bytes of speed-camera database files for the reader's tests, written by
// hand: protobuf wire bytes field by field, the bit-packed index bit by bit
// and the file's areas one after another.  It shares nothing with the
// reader, so a mistake in one shows against the other.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace warnings::testing {

using Bytes = std::vector<std::uint8_t>;

// One message's fields in wire form.
class Wire {
public:
    Wire& varint(std::uint32_t field, std::uint64_t value) {
        put(std::uint64_t{field} << 3);
        put(value);
        return *this;
    }
    Wire& fixed32(std::uint32_t field, std::uint32_t value) {
        put(std::uint64_t{field} << 3 | 5);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Wire& message(std::uint32_t field, const Wire& inner) { return lengthDelimited(field, inner.bytes_); }
    Wire& lengthDelimited(std::uint32_t field, const Bytes& inner) {
        put(std::uint64_t{field} << 3 | 2);
        put(inner.size());
        bytes_.insert(bytes_.end(), inner.begin(), inner.end());
        return *this;
    }
    Wire& packed(std::uint32_t field, const std::vector<std::uint32_t>& values) {
        Wire inner;
        for (std::uint32_t v : values) inner.put(v);
        return lengthDelimited(field, inner.bytes_);
    }
    const Bytes& bytes() const { return bytes_; }

private:
    void put(std::uint64_t value) {
        while (value >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(value));
    }

    Bytes bytes_;
};

inline Wire arcPoint(std::int32_t x, std::int32_t y) {
    return Wire().fixed32(1, static_cast<std::uint32_t>(x)).fixed32(2, static_cast<std::uint32_t>(y));
}

// Bits least significant first, as the index stores them.
class Bits {
public:
    void put(std::uint64_t value, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i) {
            if (size_ % 8 == 0) bytes_.push_back(0);
            if (i < 64 && ((value >> i) & 1)) bytes_.back() |= static_cast<std::uint8_t>(1u << (size_ % 8));
            ++size_;
        }
    }
    // Overwrites width bits at a position already written.
    void patch(std::uint64_t at, std::uint64_t value, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i, ++at) {
            const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
            if ((value >> i) & 1)
                bytes_[at / 8] |= mask;
            else
                bytes_[at / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
    std::uint64_t size() const { return size_; }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::uint64_t size_ = 0;
};

// One entry of an index node, in map units.  A leaf holds ids; any other
// entry holds a child node with the widths given, whose origin is the
// entry's minimum.
struct IndexEntry {
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y0 = 0;
    std::int32_t y1 = 0;
    bool leaf = true;
    std::vector<std::uint32_t> ids;
    std::uint32_t childWidthX = 31;
    std::uint32_t childWidthY = 31;
    std::vector<IndexEntry> children;
};

inline IndexEntry leafEntry(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                            std::vector<std::uint32_t> ids) {
    IndexEntry e;
    e.x0 = x0;
    e.x1 = x1;
    e.y0 = y0;
    e.y1 = y1;
    e.ids = std::move(ids);
    return e;
}

inline IndexEntry childEntry(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                             std::uint32_t widthX, std::uint32_t widthY, std::vector<IndexEntry> children) {
    IndexEntry e = leafEntry(x0, x1, y0, y1, {});
    e.leaf = false;
    e.childWidthX = widthX;
    e.childWidthY = widthY;
    e.children = std::move(children);
    return e;
}

inline constexpr std::int32_t kIndexRootX = -1073741824;
inline constexpr std::int32_t kIndexRootY = -536870912;

inline std::uint32_t bitLength(std::uint32_t n) {
    std::uint32_t width = 0;
    while (n >> width) ++width;
    return width;
}

class IndexWriter {
public:
    // countWidth is C; the id width follows from the largest id.
    IndexWriter(std::uint32_t largestId, std::uint32_t countWidth)
        : idWidth_(bitLength(largestId)), countWidth_(countWidth) {
        bits_.put(largestId, 32);
        bits_.put(countWidth, 3);
    }

    // Writes the root node and every node below it, children after their
    // parent's entries.
    Bytes write(const std::vector<IndexEntry>& root) {
        node(root, 32, 32, kIndexRootX, kIndexRootY);
        return bits_.bytes();
    }

private:
    static std::uint32_t offset(std::int32_t value, std::int32_t origin, std::uint32_t width) {
        const std::uint32_t v = static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(origin);
        if (width < 32 && (v >> width) != 0) throw std::logic_error("index offset wider than its node");
        return v;
    }

    void node(const std::vector<IndexEntry>& entries, std::uint32_t wx, std::uint32_t wy, std::int32_t ox,
              std::int32_t oy) {
        std::vector<std::uint64_t> distanceAt(entries.size(), 0);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const IndexEntry& e = entries[i];
            bits_.put(offset(e.x0, ox, wx), wx);
            bits_.put(offset(e.x1, ox, wx), wx);
            bits_.put(offset(e.y0, oy, wy), wy);
            bits_.put(offset(e.y1, oy, wy), wy);
            bits_.put(e.leaf ? 1 : 0, 1);
            bits_.put(i + 1 == entries.size() ? 1 : 0, 1);
            if (e.leaf) {
                bits_.put(e.ids.size(), countWidth_);
                for (std::uint32_t id : e.ids) bits_.put(id, idWidth_);
            } else {
                bits_.put(e.childWidthX, 5);
                bits_.put(e.childWidthY, 5);
                distanceAt[i] = bits_.size();
                bits_.put(0, 24);
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const IndexEntry& e = entries[i];
            if (e.leaf) continue;
            bits_.patch(distanceAt[i], bits_.size() - (distanceAt[i] + 24), 24);
            node(e.children, e.childWidthX, e.childWidthY, e.x0, e.y0);
        }
    }

    Bits bits_;
    std::uint32_t idWidth_;
    std::uint32_t countWidth_;
};

// The length prefix and the record: one byte below 0x80, else two.
inline Bytes prefixed(const Bytes& record) {
    Bytes out;
    if (record.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(record.size()));
    } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | (record.size() >> 8)));
        out.push_back(static_cast<std::uint8_t>(record.size() & 0xFF));
    }
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// A whole file.  The header gets index_offset and, with a second area,
// second_part_offset; headerFields are appended to it as they stand.
struct SpeedcamFile {
    std::uint32_t magic = 0x66637302u;
    Bytes objects;  // the object area, prefixes included
    Bytes second;
    Bytes index;
    Wire headerFields;
    bool writeIndexOffset = true;

    // Appends a record to the object area; its offset there.
    std::uint32_t add(const Bytes& record) {
        const auto at = static_cast<std::uint32_t>(objects.size());
        const Bytes p = prefixed(record);
        objects.insert(objects.end(), p.begin(), p.end());
        return at;
    }

    Bytes build() const {
        const auto secondOffset = static_cast<std::uint32_t>(8 + objects.size());
        const auto indexOffset = static_cast<std::uint32_t>(secondOffset + second.size());
        const auto headerOffset = static_cast<std::uint32_t>(indexOffset + index.size());
        Wire header;
        if (writeIndexOffset) header.varint(6, indexOffset);
        if (!second.empty()) header.varint(7, secondOffset);
        Bytes out;
        for (std::uint32_t word : {magic, headerOffset})
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        for (const Bytes* part : {&objects, &second, &index, &header.bytes(), &headerFields.bytes()})
            out.insert(out.end(), part->begin(), part->end());
        return out;
    }
};

inline std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace warnings::testing
