/*
 * Encodes cameras into a database file and lists such files in a file index. writeDatabase lays
 * down a magic word and a reserved word, the length-prefixed records, an optional second part, the
 * spatial index and last the header, whose offset then goes into the reserved word. Messages are
 * built from the inside out with Wire, as a nested body must be complete before its length can be
 * written. The index is a tree of boxes that IndexEncoder groups from the leaves up and writes
 * from the root down as a bit stream. Record offsets count from byte 8, the other offsets from the
 * file's start.
 */
#include "tools/speedcamdb/SpeedcamWriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>

namespace warnings::speedcamdb {

namespace {

// Protobuf wire format, written by hand: fields in number order, as protoc's
// classes write them.
class Wire {
public:
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // Zero still takes one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    // Field 5 with wire type 2 gives 5 * 8 + 2 = 42, the byte 2A.
    void tag(std::uint32_t field, std::uint32_t wireType) { varint(std::uint64_t{field} << 3 | wireType); }
    void uint(std::uint32_t field, std::uint64_t v) {
        tag(field, 0);
        varint(v);
    }
    // int32 goes as its sign extension to 64 bits, as protobuf writes it.
    void int32(std::uint32_t field, std::int32_t v) {
        // Widening through int64 keeps the sign, so -1 takes ten bytes; casting straight from
        // uint32 would write another number.
        uint(field, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    void fixed32(std::uint32_t field, std::uint32_t v) {
        tag(field, 5);
        // Shifted out lowest byte first, so the result does not depend on the byte order of the
        // host.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void bytes(std::uint32_t field, const std::vector<std::uint8_t>& body) {
        tag(field, 2);
        varint(body.size());
        bytes_.insert(bytes_.end(), body.begin(), body.end());
    }
    void text(std::uint32_t field, const std::string& body) {
        bytes(field, std::vector<std::uint8_t>(body.begin(), body.end()));
    }
    void optionalUint(std::uint32_t field, const std::optional<std::uint32_t>& v) {
        // An absent value writes nothing while a present 0 is written, so a reader can tell the
        // two apart.
        if (v) uint(field, *v);
    }

    // Moves the bytes out, so it is the last call on a Wire.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> arcPoint(const MapPoint& p) {
    Wire w;
    w.fixed32(1, static_cast<std::uint32_t>(p.x));
    w.fixed32(2, static_cast<std::uint32_t>(p.y));
    return w.take();
}

// Field 1 the minimum, field 2 the maximum.
std::vector<std::uint8_t> arcRect(const Bounds& b) {
    Wire w;
    w.bytes(1, arcPoint(b.min));
    w.bytes(2, arcPoint(b.max));
    return w.take();
}

std::vector<std::uint8_t> ring(const Ring& points) {
    Wire w;
    for (const MapPoint& p : points) w.bytes(1, arcPoint(p));
    return w.take();
}

std::vector<std::uint8_t> polygon(const Area& area) {
    Wire w;
    for (const Ring& r : area.outlines) w.bytes(1, ring(r));
    for (const Ring& r : area.holes) w.bytes(2, ring(r));
    return w.take();
}

std::vector<std::uint8_t> time(std::uint32_t seconds) {
    Wire w;
    w.fixed32(1, seconds);
    return w.take();
}

std::vector<std::uint8_t> position(const Position& p) {
    Wire w;
    if (p.point) w.bytes(1, arcPoint(*p.point));
    for (const LinkPosition& link : p.links) {
        Wire l;
        l.uint(1, link.linkId);
        l.optionalUint(2, link.offset);
        w.bytes(2, l.take());
    }
    return w.take();
}

std::vector<std::uint8_t> timeOfDay(const TimeOfDay& t) {
    Wire w;
    w.optionalUint(1, t.minute);
    w.optionalUint(2, t.hour);
    return w.take();
}

std::vector<std::uint8_t> controller(const Controller& c) {
    Wire w;
    if (c.heading) w.int32(1, *c.heading);
    w.optionalUint(2, c.directions);
    // Packed, the codes 1 and 300 become 1A 03 01 AC 02, one field with a length; unpacked, they
    // become 18 01 18 AC 02, with a tag before each. An empty list writes nothing in either form.
    if (c.packedTypes && !c.types.empty()) {
        Wire packed;
        for (std::uint32_t code : c.types) packed.varint(code);
        w.bytes(3, packed.take());
    } else {
        for (std::uint32_t code : c.types) w.uint(3, code);
    }
    w.optionalUint(4, c.speedLimit);
    for (const VehicleLimit& limit : c.vehicleLimits) {
        Wire l;
        l.optionalUint(1, limit.vehicle);
        l.optionalUint(2, limit.speedLimit);
        w.bytes(5, l.take());
    }
    for (const ScopeLink& s : c.scope) {
        Wire l;
        l.optionalUint(1, s.linkId);
        l.optionalUint(2, s.from);
        l.optionalUint(3, s.to);
        w.bytes(6, l.take());
    }
    // Begin, end and week days are each optional, so a period may carry the days alone.
    if (c.period) {
        Wire p;
        if (c.period->begin) p.bytes(1, timeOfDay(*c.period->begin));
        if (c.period->end) p.bytes(2, timeOfDay(*c.period->end));
        p.optionalUint(3, c.period->weekDays);
        w.bytes(7, p.take());
    }
    return w.take();
}

// --- The spatial index ---------------------------------------------------------------------

class IndexBits {
public:
    std::uint64_t position() const { return bits_; }

    // Bits fill each byte from its lowest bit, the value's lowest bit first: put(5, 3) into an
    // empty stream gives the byte 05. A width of 0 writes nothing, and value bits above the width
    // are dropped.
    void put(std::uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i, ++bits_) {
            if (bits_ / 8 >= bytes_.size()) bytes_.push_back(0);
            if ((value >> i & 1) != 0) bytes_[bits_ / 8] |= static_cast<std::uint8_t>(1u << (bits_ % 8));
        }
    }
    // Overwrites bits that were already put, clearing as well as setting them; it neither grows
    // the stream nor moves the write position.
    void patch(std::uint64_t at, std::uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i, ++at) {
            const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
            if ((value >> i & 1) != 0) {
                bytes_[at / 8] |= mask;
            } else {
                bytes_[at / 8] &= static_cast<std::uint8_t>(~mask);
            }
        }
    }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

// The root has no parent entry to give its corner and widths, so they are fixed here, and a reader
// has to start from the same values.
constexpr unsigned kRootWidth = 32;
constexpr std::int32_t kRootX = -1073741824;
constexpr std::int32_t kRootY = -536870912;
// The largest width that the 5 bits kept for it in an entry can hold.
constexpr unsigned kMaxChildWidth = 31;
constexpr unsigned kDistanceBits = 24;

struct Box {
    MapPoint min;
    MapPoint max;

    void cover(const Box& other) {
        min.x = std::min(min.x, other.min.x);
        min.y = std::min(min.y, other.min.y);
        max.x = std::max(max.x, other.max.x);
        max.y = std::max(max.y, other.max.y);
    }
};

struct Node;

struct Entry {
    Box box;
    std::vector<std::uint32_t> ids;  // a leaf entry
    // An index into IndexEncoder's nodes_ and not a pointer, since that vector still grows while
    // the tree is built.
    std::size_t child = 0;           // else the node it refers to
    bool leaf = true;
};

struct Node {
    std::vector<Entry> entries;
};

unsigned bitLength(std::uint64_t v) { return static_cast<unsigned>(std::bit_width(v)); }

std::uint32_t offsetFrom(std::int32_t value, std::int32_t origin) {
    // Subtracting as unsigned wraps instead of overflowing: -5 from origin -10 gives 5, and the
    // full int32 span still fits.
    return static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(origin);
}

// Orders the items into slices of x and cuts them in y order within each,
// into groups of at most groupSize.
template <class Item, class BoxOf>
std::vector<std::vector<Item>> tileGroups(std::vector<Item> items, std::size_t groupSize, BoxOf boxOf) {
    // The sum of both edges is twice the centre, which sorts the same; 64 bits keep it from
    // overflowing.
    const auto centreX = [&](const Item& i) { return std::int64_t{boxOf(i).min.x} + boxOf(i).max.x; };
    const auto centreY = [&](const Item& i) { return std::int64_t{boxOf(i).min.y} + boxOf(i).max.y; };
    // Stable, so items with equal centres keep their input order and the same cameras give the
    // same bytes.
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return centreX(a) < centreX(b); });
    const std::size_t groups = (items.size() + groupSize - 1) / groupSize;
    // The smallest count whose square reaches the number of groups, for roughly square tiles. 50
    // items in groups of 8 need 7 groups, so 3 slices of up to 24 items, cut into 3, 3 and 1
    // groups. With no items perSlice is 0 and the loop does not run.
    std::size_t slices = 1;
    while (slices * slices < groups) ++slices;
    const std::size_t perSlice = ((groups + slices - 1) / slices) * groupSize;
    std::vector<std::vector<Item>> out;
    for (std::size_t start = 0; start < items.size(); start += perSlice) {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last =
            items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), start + perSlice));
        std::stable_sort(first, last, [&](const Item& a, const Item& b) { return centreY(a) < centreY(b); });
        // The step is capped at what is left, so a slice's last group may be short and the
        // iterator never passes the slice's end.
        for (auto at = first; at < last; at += std::min<std::ptrdiff_t>(last - at, groupSize))
            out.emplace_back(at, at + std::min<std::ptrdiff_t>(last - at, groupSize));
    }
    return out;
}

class IndexEncoder {
public:
    IndexEncoder(const std::vector<IndexedRecord>& records, std::size_t leafIds) {
        // The width of the id count is stored in 3 bits, so it is at most 7 bits, and 7 bits count
        // to 127.
        if (leafIds < 1 || leafIds > 127)
            throw std::invalid_argument("speed-camera index: a leaf holds 1 to 127 ids");
        std::uint32_t largest = 0;
        for (const IndexedRecord& r : records) largest = std::max(largest, r.offset);
        idBits_ = bitLength(largest);
        // The largest id goes first because a reader needs it to work out the width of the ids:
        // with 1000 as the largest, each takes 10 bits.
        bits_.put(largest, 32);
        const auto leafBox = [](const IndexedRecord& r) { return Box{r.min, r.max}; };
        std::vector<Entry> level;
        for (const std::vector<IndexedRecord>& group : tileGroups(records, leafIds, leafBox)) {
            Entry e;
            e.box = leafBox(group.front());
            for (const IndexedRecord& r : group) {
                e.box.cover(leafBox(r));
                e.ids.push_back(r.offset);
            }
            level.push_back(std::move(e));
        }
        // Without records one leaf entry with no ids remains, as a node needs a last entry to
        // carry the mark that ends it.
        if (level.empty()) level.push_back(Entry{});
        std::size_t most = 0;
        for (const Entry& e : level) most = std::max(most, e.ids.size());
        countBits_ = bitLength(most);
        if (countBits_ > 7) throw std::invalid_argument("speed-camera index: more than 127 ids in a leaf");
        bits_.put(countBits_, 3);
        // Level by level up, until one node holds the rest.
        while (level.size() > kNodeEntries) {
            std::vector<Entry> up;
            for (std::vector<Entry>& group :
                 tileGroups(std::move(level), kNodeEntries, [](const Entry& e) { return e.box; })) {
                Entry parent;
                parent.leaf = false;
                parent.box = group.front().box;
                for (const Entry& e : group) parent.box.cover(e.box);
                // Read before the push, so it is the index the group's node is about to get.
                parent.child = nodes_.size();
                nodes_.push_back(Node{std::move(group)});
                up.push_back(std::move(parent));
            }
            level = std::move(up);
        }
        // What is left becomes the root, the last node added, so nodes_ no longer grows and
        // writeNode may hold references into it.
        nodes_.push_back(Node{std::move(level)});
        writeNode(nodes_.size() - 1, kRootWidth, kRootWidth, MapPoint{kRootX, kRootY});
    }

    std::vector<std::uint8_t> take() { return bits_.take(); }

private:
    // Writes the node's entries one after another, then each child's subtree in turn. Coordinates
    // are relative to origin, which for a child is the lower corner of its parent entry's box.
    void writeNode(std::size_t index, unsigned wx, unsigned wy, MapPoint origin) {
        const Node& node = nodes_[index];
        std::vector<std::pair<std::uint64_t, const Entry*>> pending;
        for (std::size_t i = 0; i < node.entries.size(); ++i) {
            const Entry& e = node.entries[i];
            bits_.put(offsetFrom(e.box.min.x, origin.x), wx);
            bits_.put(offsetFrom(e.box.max.x, origin.x), wx);
            bits_.put(offsetFrom(e.box.min.y, origin.y), wy);
            bits_.put(offsetFrom(e.box.max.y, origin.y), wy);
            bits_.put(e.leaf ? 1 : 0, 1);
            // No entry count is stored; this bit on the last entry is what ends the node.
            bits_.put(i + 1 == node.entries.size() ? 1 : 0, 1);
            if (e.leaf) {
                bits_.put(e.ids.size(), countBits_);
                for (std::uint32_t id : e.ids) bits_.put(id, idBits_);
            } else {
                // A width of 0 is valid: when all boxes below share one x, their x offsets are all
                // 0 and take no bits.
                bits_.put(childWidth(e.box.max.x, e.box.min.x), 5);
                bits_.put(childWidth(e.box.max.y, e.box.min.y), 5);
                // Where the child will start is not known yet, so the place of its distance field
                // is remembered and zeros hold it open.
                pending.emplace_back(bits_.position(), &e);
                bits_.put(0, kDistanceBits);
            }
        }
        for (const auto& [field, e] : pending) {
            // Counted in bits from the end of the field to the child's first bit. For a second
            // child that takes in the whole subtree of the first, so the distance can only be set
            // now.
            const std::uint64_t distance = bits_.position() - (field + kDistanceBits);
            if (distance >> kDistanceBits != 0)
                throw std::invalid_argument(
                    "speed-camera index: a child lies 2^24 bits or more past its entry");
            bits_.patch(field, distance, kDistanceBits);
            // Must be the same widths and corner as the entry was written with, or the child's
            // coordinates would be read at the wrong bits.
            writeNode(e->child, childWidth(e->box.max.x, e->box.min.x),
                      childWidth(e->box.max.y, e->box.min.y), e->box.min);
        }
    }

    static unsigned childWidth(std::int32_t max, std::int32_t min) {
        // The parent box covers everything below it, so its span bounds each offset inside: a span
        // of 1000 needs 10 bits.
        const unsigned width = bitLength(offsetFrom(max, min));
        if (width > kMaxChildWidth)
            throw std::invalid_argument("speed-camera index: a node spans more than 31 bits");
        return width;
    }

    IndexBits bits_;
    std::vector<Node> nodes_;
    unsigned idBits_ = 0;
    unsigned countBits_ = 0;
};

// Overwrites four bytes that must already exist, lowest byte first.
void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void appendWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    putWord(out, out.size() - 4, v);
}

std::uint32_t fileOffset(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("speed-camera database: the file passes 4 GiB");
    return static_cast<std::uint32_t>(size);
}

}  // namespace

std::vector<std::uint8_t> encodeWarn(const Camera& camera) {
    Wire w;
    w.bytes(1, position(camera.position));
    if (camera.end) w.bytes(2, position(*camera.end));
    for (const Controller& c : camera.controllers) w.bytes(3, controller(c));
    return w.take();
}

std::vector<std::uint8_t> encodeHeader(const DatabaseHeader& header, const Bounds& bounds,
                                       std::uint32_t indexOffset, std::uint32_t secondPartOffset) {
    Wire w;
    w.bytes(3, arcRect(bounds));
    w.bytes(5, time(header.created));
    w.uint(6, indexOffset);
    // 0 can stand for no second part, because the file's first bytes are taken by the magic word
    // and no part starts there.
    if (secondPartOffset != 0) w.uint(7, secondPartOffset);
    for (const Area& a : header.areas) w.bytes(9, polygon(a));
    return w.take();
}

std::vector<std::uint8_t> lengthPrefixed(const std::vector<std::uint8_t>& body) {
    if (body.size() > kMaxRecordBytes)
        throw std::invalid_argument("speed-camera record of " + std::to_string(body.size()) +
                                    " bytes: at most 32767");
    std::vector<std::uint8_t> out;
    // Not a varint: from 128 bytes on, the length takes two bytes, high byte first, with the top
    // bit as the mark. 300 becomes 81 2C, and the 15 bits left end at 32767.
    if (body.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(body.size()));
    } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | body.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> encodeIndex(const std::vector<IndexedRecord>& records, std::size_t leafIds) {
    return IndexEncoder(records, leafIds).take();
}

std::vector<std::uint8_t> writeDatabase(const std::vector<Camera>& cameras, const DatabaseHeader& header,
                                        DatabaseLayout* layout, std::size_t leafIds) {
    DatabaseLayout made;
    std::vector<std::uint8_t> file;
    appendWord(file, kDatabaseMagic);
    // Holds the place of the header's offset, which is known only once everything before the
    // header has been written.
    appendWord(file, 0);
    std::vector<IndexedRecord> indexed;
    std::optional<Bounds> seen;
    const auto see = [&seen](const MapPoint& p) {
        if (!seen) {
            seen = Bounds{p, p};
            return;
        }
        seen->min = {std::min(seen->min.x, p.x), std::min(seen->min.y, p.y)};
        seen->max = {std::max(seen->max.x, p.x), std::max(seen->max.y, p.y)};
    };
    for (const Camera& c : cameras) {
        if (!c.position.point) throw std::invalid_argument("speed-camera database: a camera without a point");
        // Taken before the record is appended and counted past the two leading words, so the first
        // record has offset 0. It is also the record's id in the index.
        const std::uint32_t offset = fileOffset(file.size() - 8);
        made.recordOffsets.push_back(offset);
        // The box is the camera's point alone, so a zone is indexed by its start; its end only
        // widens the bounds.
        indexed.push_back({offset, *c.position.point, *c.position.point});
        see(*c.position.point);
        if (c.end && c.end->point) see(*c.end->point);
        const std::vector<std::uint8_t> record = lengthPrefixed(encodeWarn(c));
        file.insert(file.end(), record.begin(), record.end());
    }
    if (!header.secondPart.empty()) {
        made.secondPartOffset = fileOffset(file.size());
        file.insert(file.end(), header.secondPart.begin(), header.secondPart.end());
    }
    made.indexOffset = fileOffset(file.size());
    const std::vector<std::uint8_t> index = encodeIndex(indexed, leafIds);
    file.insert(file.end(), index.begin(), index.end());
    made.headerOffset = fileOffset(file.size());
    // Bounds given in the header win over those gathered from the points; with neither, a default
    // Bounds is written.
    made.bounds = header.bounds ? *header.bounds : seen.value_or(Bounds{});
    const std::vector<std::uint8_t> head =
        encodeHeader(header, made.bounds, made.indexOffset, made.secondPartOffset);
    file.insert(file.end(), head.begin(), head.end());
    // Called for its check alone: the header just added may be what takes the file past the limit.
    fileOffset(file.size());
    putWord(file, 4, made.headerOffset);
    // Filled in after the last step that checks the size, so a refused database leaves the
    // caller's layout as it was. A null layout is allowed.
    if (layout) *layout = std::move(made);
    return file;
}

std::vector<std::uint8_t> writeFileIndex(std::uint32_t version, const std::vector<IndexedFile>& files) {
    Wire list;
    for (const IndexedFile& f : files) {
        Wire w;
        if (f.bounds) w.bytes(1, arcRect(*f.bounds));
        w.bytes(3, time(f.created));
        w.text(4, f.path);
        for (const Area& a : f.areas) w.bytes(5, polygon(a));
        w.text(7, f.mapCode);
        w.uint(8, f.mapNumber1);
        w.uint(9, f.mapNumber2);
        list.bytes(1, w.take());
    }
    const std::vector<std::uint8_t> body = list.take();
    std::vector<std::uint8_t> out = {'y', 's', 'i', '2'};
    appendWord(out, version);
    // The whole file's size, with 12 for the magic, the version and this word: a body of 100 bytes
    // gives 112.
    appendWord(out, fileOffset(12 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The bytes go to a temporary file beside the target and are renamed over it, so a failed write
// leaves an existing file untouched.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, since buffered bytes may fail only when flushed; a failed open
        // shows up in the same test.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot put " + path + " in place");
    }
}

}  // namespace warnings::speedcamdb
