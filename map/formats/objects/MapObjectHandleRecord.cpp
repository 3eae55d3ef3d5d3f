/*
 * Flattens a map object, its parent and the members of its part chain into a run of little-endian
 * records, and rebuilds them through the shared MapObjectRegistry. Writing puts a parent's record
 * right behind its child's, appends the other members the same way and seals the run with a CRC-32
 * XORed with the current map's stamp. Reading checks that seal first; parse then recurses into the
 * parent record and into the bytes left over as the next member, and joins the chains on the way
 * back up. The same stamp has to be in force for writing and reading.
 */
#include "map/formats/objects/MapObjectHandleRecord.h"

#include <vector>

#include "base/system/Checksums.h"
#include "map/formats/Map.h"
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

constexpr std::uint32_t kTrailerSize = 4;
constexpr std::uint8_t kSubDataBit = 0x01;
constexpr std::uint8_t kAmbiguousBit = 0x02;

// Stores the low 16 bits of v, low byte first whatever the host's byte order: 0x1234 goes out as
// 34 12. put32 relies on the higher bits being dropped for its first half.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(get16(p)) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

// The fixed part takes 22 bytes, geometry adds 24 and the tail 8. That makes 30 or 54, and the
// last two bytes up to 32 or 56 keep the zero that resize fills in.
void appendRecord(std::vector<std::uint8_t>& out, MapObject& object, std::uint32_t parentLength) {
    const bool geometry = (object.flags & MapObject::kGeometrySet) != 0;
    const std::uint32_t size =
        geometry ? MapObjectHandleRecord::kGeometrySize : MapObjectHandleRecord::kPlainSize;
    const std::size_t at = out.size();
    out.resize(at + size, 0);
    // Taken after the resize, which may move the storage; the pointer is good only until out grows
    // again.
    std::uint8_t* p = out.data() + at;
    put16(p, MapObjectHandleRecord::kMagic);
    put16(p + 2, MapObjectHandleRecord::kVersion);
    put16(p + 4, size);
    put16(p + 6, parentLength);
    put32(p + 8, object.mapNumber);
    put32(p + 12, object.objectId);
    const std::uint32_t reference = object.dataReference;
    put32(p + 16, reference == MapObject::kNoDataReference ? 0 : reference);
    p[20] = object.kind;
    p[21] = geometry ? 1 : 0;
    std::uint8_t* q = p + 22;
    if (geometry) {
        const std::int32_t values[6] = {object.position.x, object.position.y, object.bounds.x0,
                                        object.bounds.y0,  object.bounds.x1,  object.bounds.y1};
        for (std::int32_t v : values) {
            // Negative coordinates travel as their unsigned 32-bit pattern, so -1 becomes four
            // 0xFF bytes and parse casts it back.
            put32(q, static_cast<std::uint32_t>(v));
            q += 4;
        }
    }
    put16(q, object.nameLanguage);
    put32(q + 2, object.typeCode);
    q[6] = object.detail;
    std::uint8_t bits = 0;
    // Objects with a data reference find their sub-data through it; for
    // the others the answer is kept, as it may need a map to find again.
    if ((reference == 0 || reference == MapObject::kNoDataReference) && object.hasSubData(0))
        bits |= kSubDataBit;
    if (object.chainHead == &object && (object.flags & MapObject::kAmbiguousName)) bits |= kAmbiguousBit;
    q[7] = bits;
}

void appendOne(std::vector<std::uint8_t>& out, MapObject& object, bool withParent) {
    MapObject* parent = withParent ? object.parent : nullptr;
    if (parent == nullptr) {
        appendRecord(out, object, 0);
        return;
    }
    // Has to follow the same flag test as appendRecord: recordFits refuses the pair when this
    // length differs from the size in the parent's own record.
    const std::uint32_t parentLength = (parent->flags & MapObject::kGeometrySet) != 0
                                           ? MapObjectHandleRecord::kGeometrySize
                                           : MapObjectHandleRecord::kPlainSize;
    appendRecord(out, object, parentLength);
    appendRecord(out, *parent, 0);
}

os::ByteBuffer toBuffer(const std::vector<std::uint8_t>& bytes) {
    os::ByteBuffer buffer;
    if (!bytes.empty()) buffer.assign(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

// A record's own size, when the record holds together within length bytes:
// 32 or 56 as its geometry flag says, and a parent record, if any, of 32 or
// 56 bytes right behind it that carries no parent of its own.
bool recordFits(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t& size,
                std::uint32_t& parentLength) {
    // These 32 bytes cover the fixed offsets read below, the geometry flag at 21 included.
    if (length < MapObjectHandleRecord::kPlainSize) return false;
    if (get16(bytes) != MapObjectHandleRecord::kMagic ||
        get16(bytes + 2) != MapObjectHandleRecord::kVersion) {
        return false;
    }
    size = get16(bytes + 4);
    parentLength = get16(bytes + 6);
    const std::uint8_t geometry = bytes[21];
    if (!(size == MapObjectHandleRecord::kPlainSize && geometry == 0) &&
        !(size == MapObjectHandleRecord::kGeometrySize && geometry == 1)) {
        return false;
    }
    if (size > length) return false;
    if (parentLength == 0) return true;
    if (parentLength != MapObjectHandleRecord::kPlainSize &&
        parentLength != MapObjectHandleRecord::kGeometrySize) {
        return false;
    }
    // size is at most length here, so the subtraction cannot wrap. With 60 bytes and a size of 32,
    // a parent of 56 is refused because only 28 are left.
    if (parentLength > length - size) return false;
    const std::uint8_t* parent = bytes + size;
    return get16(parent + 4) == parentLength && get16(parent + 6) == 0;
}

}  // namespace

std::uint32_t MapObjectHandleRecord::currentStamp() {
    Map* map = Map::currentMap();
    return map != nullptr ? map->getStamp() : 0;
}

// The result ends without a check value, so it is meant for parse; read would take the last four
// record bytes for one.
os::ByteBuffer MapObjectHandleRecord::writeOne(MapObject* object, bool withParent) {
    std::vector<std::uint8_t> bytes;
    if (object != nullptr) appendOne(bytes, *object, withParent);
    return toBuffer(bytes);
}

os::ByteBuffer MapObjectHandleRecord::write(MapObject* object, bool withParent) {
    if (object == nullptr) return os::ByteBuffer();
    std::vector<std::uint8_t> bytes;
    appendOne(bytes, *object, withParent);
    // The members after the object, in handle order, each identity once.
    // An insertion sort: the handle order compares object ids by their
    // wrapping difference, which is no strict order for the library sorts.
    std::vector<MapObject*> members;
    for (MapObject* m = object->nextPart; m != nullptr; m = m->nextPart) {
        if (MapObjectHandle::compare(*m, *object) == 0) continue;
        std::size_t i = members.size();
        members.push_back(m);
        // Strictly greater, so members that compare equal stay in chain order side by side; the
        // loop below writes the first of them and skips the rest.
        while (i > 0 && MapObjectHandle::compare(*members[i - 1], *m) > 0) {
            members[i] = members[i - 1];
            --i;
        }
        members[i] = m;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0 && MapObjectHandle::compare(*members[i - 1], *members[i]) == 0) continue;
        appendOne(bytes, *members[i], withParent);
    }
    // Computed before the trailer is added, so it covers the records alone. Without a current map
    // the stamp is 0 and the plain CRC-32 remains.
    const std::uint32_t check = os::crc32(bytes.data(), bytes.size()) ^ currentStamp();
    const std::size_t at = bytes.size();
    bytes.resize(at + kTrailerSize);
    put32(bytes.data() + at, check);
    return toBuffer(bytes);
}

MapObject* MapObjectHandleRecord::read(const std::uint8_t* bytes, std::uint32_t length, MapObject* parent) {
    if (bytes == nullptr || length < 12 || length > kMaxLength) return nullptr;
    const std::uint32_t body = length - kTrailerSize;
    if (get32(bytes + body) != (os::crc32(bytes, body) ^ currentStamp())) return nullptr;
    // The length still includes the four check bytes. Behind the last record they are left over,
    // and the nested parse refuses them as too short, which ends the chain.
    return parse(bytes, length, parent, false);
}

MapObject* MapObjectHandleRecord::parse(const std::uint8_t* bytes, std::uint32_t length, MapObject* parent,
                                        bool parentReference) {
    if (bytes == nullptr || length < 12 || length > kMaxLength) return nullptr;
    // The lengths come from the bytes: a record that does not fit in them
    // gives null rather than a read past their end.
    std::uint32_t size = 0;
    std::uint32_t parentLength = 0;
    if (!recordFits(bytes, length, size, parentLength)) return nullptr;
    const auto mapNumber = static_cast<std::uint16_t>(get32(bytes + 8));
    const std::uint32_t objectId = get32(bytes + 12);
    const std::uint32_t dataReference = get32(bytes + 16);
    const std::uint8_t kind = bytes[20];

    MapObjectRegistry& registry = MapObjectRegistry::instance();
    // Asked before any nested record is read: an object already registered is returned unchanged,
    // and neither its fields nor the records behind it are applied. The data reference takes part
    // only for a street's parent.
    if (MapObject* existing =
            registry.find(parent, mapNumber, objectId,
                          parentReference ? dataReference : MapObject::kNoDataReference, kind, false)) {
        return existing;
    }

    const bool geometry = bytes[21] != 0;
    os::Point position;
    os::Rect bounds;
    const std::uint8_t* q = bytes + 22;
    if (geometry) {
        std::int32_t v[6];
        for (std::int32_t& value : v) {
            value = static_cast<std::int32_t>(get32(q));
            q += 4;
        }
        position = os::Point{v[0], v[1]};
        bounds = os::Rect(v[2], v[3], v[4], v[5]);
    }
    const std::uint16_t nameLanguage = get16(q);
    const std::uint32_t typeCode = get32(q + 2);
    const std::uint8_t detail = q[6];
    const std::uint8_t bits = q[7];

    MapObject* parsedParent = nullptr;
    if (parentLength != 0) {
        // Only the parent's own bytes are passed, so the nested call finds no members behind them.
        // A failure returns before this object is obtained.
        parsedParent = parse(bytes + size, parentLength, parent, kind == MapObject::kStreet);
        if (parsedParent == nullptr) return nullptr;
    }
    MapObject* member = nullptr;
    const std::uint32_t used = size + parentLength;
    // Each member nests one call deeper. Null means that no further member could be read, and this
    // object is still made.
    if (used < length) member = parse(bytes + used, length - used, parent, false);

    // A parent given by the caller wins over the one in the record.
    MapObject* object =
        registry.obtain(parent != nullptr ? parent : parsedParent, mapNumber, objectId, dataReference,
                        geometry ? &position : nullptr, geometry ? &bounds : nullptr, nameLanguage, typeCode,
                        detail, kind, parentReference);
    if (member != nullptr) {
        object->linkParts(member);
        if (parsedParent != nullptr && member->parent != nullptr) parsedParent->linkParts(member->parent);
    }
    if (bits & kSubDataBit) object->setSubDataState(MapObject::kSubDataPresent);
    // Has to come after the linking: the flag belongs on the head of the joined chain, and
    // mergeOwnersByName walks that chain and does nothing with fewer than two members.
    if (bits & kAmbiguousBit) {
        object->chainHead->flags |= MapObject::kAmbiguousName;
        object->mergeOwnersByName();
    }
    return object;
}

}  // namespace map
