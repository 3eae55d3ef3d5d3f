// The speed-camera database file ("*.ysc") and the server's file index
// ("index.ind"), written from plain descriptions of the cameras.  Test and
// content tool: it shares no code with the program's reader, so that a
// mistake in one cannot hide in the other.
//
// A database file is the 32-bit magic 0x66637302, the 32-bit file offset of
// its header, the records from offset 8 (each a Warn message behind a
// length of one byte below 0x80, else two: 0x80 | length >> 8, then the low
// byte), an optional second part, the spatial index, and the WarnsHeader
// message from its offset to the end of the file.  All integers are
// little-endian.
//
// The spatial index is a bit stream (bit i is bit i % 8 of byte i / 8, a
// field's least significant bit first): N, the largest record offset (32
// bits), C, the width of a leaf's id count (3 bits), and from bit 35 the
// root node.  A node is a run of entries, each its rectangle as offsets from
// the node's origin (min x, max x in the node's x width, min y, max y in its
// y width), a leaf flag and a last flag; a leaf entry then holds its count
// (C bits) and that many record offsets of bitLength(N) bits each, a child
// entry the child's x and y widths (5 bits each) and the distance in bits
// from the end of that 24-bit field to the child's first entry.  The root
// has widths 32 and the origin (-1073741824, -536870912); a child's origin
// is its parent entry's minimum.  Additions wrap at 32 bits.
//
// The tree is bulk loaded: the records, each indexed by its main point, are
// sorted into x slices, each slice by y, and cut into leaf entries of
// leafIds (kLeafIds unless given); entries are packed kNodeEntries to a node, level by level up to
// one root node.  Nodes are laid out depth first, so that every child lies
// after its parent entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace warnings::speedcamdb {

// The file's first word, bytes 02 73 63 66.
inline constexpr std::uint32_t kDatabaseMagic = 0x66637302u;
// The longest record body a two-byte length holds.
inline constexpr std::size_t kMaxRecordBytes = 0x7FFF;
// Ids per leaf entry by default (at most 127), and entries per node of the
// bulk-loaded tree.  A search hands out every id of a leaf entry that meets
// its rectangle: one id a leaf hands out only the records whose points meet
// it, where shared leaf entries hand out their neighbours too, each then
// read and decoded for nothing (the query bench found 3 to 8 times the
// records inside with 2 to 8 ids a leaf), but make a smaller index.
inline constexpr std::size_t kLeafIds = 8;
inline constexpr std::size_t kSingleIdLeaves = 1;
inline constexpr std::size_t kNodeEntries = 7;

// Type codes of the file, by warning type.
namespace codes {
inline constexpr std::uint32_t kSpeed = 0x101;
inline constexpr std::uint32_t kAverageSpeed = 0x102;
inline constexpr std::uint32_t kRedLight = 0x109;
inline constexpr std::uint32_t kMobileCamera = 0x201;
inline constexpr std::uint32_t kPedestrianCrossing = 0x203;
inline constexpr std::uint32_t kSpeedBump = 0x208;
inline constexpr std::uint32_t kNoOvertaking = 0x214;
}  // namespace codes

// Vehicle codes of a per-vehicle limit.
namespace vehicles {
inline constexpr std::uint32_t kCar = 1;
inline constexpr std::uint32_t kTruck = 6;
}  // namespace vehicles

// Week day bits of a period: bit 0 Sunday to bit 6 Saturday.
inline constexpr std::uint32_t kWorkingDays = 0x3E;

struct MapPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// A point's place on one road link.  A field left empty is not written, so
// that fixtures can show what the reader does without it.
struct LinkPosition {
    std::uint32_t linkId = 0;
    std::optional<std::uint32_t> offset;
};

// A stretch of one road link a controller covers; without `to` it runs to
// the link's end.
struct ScopeLink {
    std::optional<std::uint32_t> linkId;
    std::optional<std::uint32_t> from;
    std::optional<std::uint32_t> to;
};

struct TimeOfDay {
    std::optional<std::uint32_t> hour;
    std::optional<std::uint32_t> minute;
};

struct Period {
    std::optional<TimeOfDay> begin;
    std::optional<TimeOfDay> end;
    std::optional<std::uint32_t> weekDays;
};

struct VehicleLimit {
    std::optional<std::uint32_t> vehicle;
    std::optional<std::uint32_t> speedLimit;
};

struct Controller {
    // Field 1: the heading the controller faces, in degrees.
    std::optional<std::int32_t> heading;
    // Field 2: the direction flag bits.
    std::optional<std::uint32_t> directions;
    std::vector<std::uint32_t> types;
    // The type codes as one packed field instead of one field each.
    bool packedTypes = false;
    std::optional<std::uint32_t> speedLimit;
    std::vector<VehicleLimit> vehicleLimits;
    std::vector<ScopeLink> scope;
    std::optional<Period> period;
};

struct Position {
    // Without a point the message carries links only.
    std::optional<MapPoint> point;
    std::vector<LinkPosition> links;
};

// One record: where it stands, where a controlled stretch ends, and its
// controllers.
struct Camera {
    Position position;
    std::optional<Position> end;
    std::vector<Controller> controllers;
};

using Ring = std::vector<MapPoint>;

// A coverage area: outline rings and hole rings.
struct Area {
    std::vector<Ring> outlines;
    std::vector<Ring> holes;
};

struct Bounds {
    MapPoint min;
    MapPoint max;
};

struct DatabaseHeader {
    // Seconds since 1970-01-01 UTC.
    std::uint32_t created = 0;
    // The points of the records when not given.
    std::optional<Bounds> bounds;
    std::vector<Area> areas;
    // Bytes written between the records and the index; when not empty the
    // header names their offset (field 7).
    std::vector<std::uint8_t> secondPart;
};

// The Warn message of a record, without its length.
std::vector<std::uint8_t> encodeWarn(const Camera& camera);
// The WarnsHeader message.
std::vector<std::uint8_t> encodeHeader(const DatabaseHeader& header, const Bounds& bounds,
                                       std::uint32_t indexOffset, std::uint32_t secondPartOffset);
// A record body behind its one- or two-byte length.  Throws
// std::invalid_argument for a body above kMaxRecordBytes.
std::vector<std::uint8_t> lengthPrefixed(const std::vector<std::uint8_t>& body);

// One record of the index: its offset in the object area and the rectangle
// it is found by.
struct IndexedRecord {
    std::uint32_t offset = 0;
    MapPoint min;
    MapPoint max;
};

// The bit-packed tree over the records (none gives a root with one empty
// leaf).  Throws std::invalid_argument when a node's extent needs more than
// 31 bits, a child lies 2^24 bits or more past its entry, or leafIds is not
// 1 to 127.
std::vector<std::uint8_t> encodeIndex(const std::vector<IndexedRecord>& records,
                                      std::size_t leafIds = kLeafIds);

// Where the parts of a written database lie, as file offsets.
struct DatabaseLayout {
    // Offset of each record's length, in the object area (file offset 8).
    std::vector<std::uint32_t> recordOffsets;
    std::uint32_t secondPartOffset = 0;
    std::uint32_t indexOffset = 0;
    std::uint32_t headerOffset = 0;
    Bounds bounds;
};

// The whole file.  Throws std::invalid_argument as the parts do, and for a
// camera without a point (the index needs one) or a file past 4 GiB.
std::vector<std::uint8_t> writeDatabase(const std::vector<Camera>& cameras, const DatabaseHeader& header,
                                        DatabaseLayout* layout = nullptr, std::size_t leafIds = kLeafIds);

// One entry of the file index: a database file and the map it belongs to.
struct IndexedFile {
    // The path on the server, "/" separated; its last part is the file name.
    std::string path;
    std::uint32_t created = 0;
    std::optional<Bounds> bounds;
    std::vector<Area> areas;
    std::string mapCode;
    std::uint32_t mapNumber1 = 0;
    std::uint32_t mapNumber2 = 0;
};

// "index.ind": "ysi2", the version, the file's length (32 bits each,
// little-endian), then the WarnsFiles message.
std::vector<std::uint8_t> writeFileIndex(std::uint32_t version, const std::vector<IndexedFile>& files);

// Writes the bytes to a host path under a temporary name beside it, then
// renames it into place.  Throws std::runtime_error naming the path.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace warnings::speedcamdb
