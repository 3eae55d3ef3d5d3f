// A map object kept across runs: its identity, geometry and flags, its
// parent's record when wanted, the records of the other members of its part
// chain, and a check value bound to the current atlas, so that a record only
// reads back against the atlas it was written for.  The address search
// keeps its rows this way in the settings file, which the user may edit:
// reading trusts no size or offset the bytes give.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"

namespace map {

class MapObject;

class MapObjectHandleRecord {
public:
    static constexpr std::uint16_t kMagic = 0xEBA1;
    static constexpr std::uint16_t kVersion = 10;
    static constexpr std::uint32_t kPlainSize = 32;
    static constexpr std::uint32_t kGeometrySize = 56;
    // Longer byte strings are refused; it bounds the nesting of a chain.
    static constexpr std::uint32_t kMaxLength = 65536;

    // One object record, followed by its parent's when withParent is set and
    // it has one; no check value.  Null gives an empty buffer.
    static os::ByteBuffer writeOne(MapObject* object, bool withParent);
    // The whole record: the object, the other chain members from it onward
    // (in handle order, each once), and the check value.  The object should
    // be its chain's head.  Null gives an empty buffer.
    static os::ByteBuffer write(MapObject* object, bool withParent);

    // The object the record names, found or made again through the
    // registry, or null: too short or long, a check value of another atlas,
    // or a record that does not hold together.
    static MapObject* read(const std::uint8_t* bytes, std::uint32_t length, MapObject* parent);
    // As read, without the check value.  parentReference: the object is a
    // street's parent, whose identity includes its data reference.
    static MapObject* parse(const std::uint8_t* bytes, std::uint32_t length, MapObject* parent,
                            bool parentReference);

    // What the check value is bound to: the current map's stamp, 0 without one.
    static std::uint32_t currentStamp();
};

}  // namespace map
