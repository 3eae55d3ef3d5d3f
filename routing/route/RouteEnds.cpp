/*
 * Converts a route's two ends to and from a fixed little-endian byte layout, so the stream depends
 * on neither struct padding nor the machine's byte order. Encoding and decoding go through
 * mirrored helpers with the same offsets, so a field moved in one must move in its partner. Values
 * are carried over unchecked in both directions.
 */
#include "routing/route/RouteEnds.h"

namespace routing {

namespace {

// A candidate's fields in the fixed form, from its slot's start.
constexpr std::uint32_t kCandidateBytes = 68;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get(const std::uint8_t* at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::int32_t getSigned(const std::uint8_t* at) { return static_cast<std::int32_t>(get(at)); }

void putCandidate(std::uint8_t* at, const SeedCandidate& c) {
    const GraphElement& e = c.element;
    put(at + 0, e.index);
    put(at + 4, e.cost);
    // Bytes 9 to 11 are skipped here and keep whatever the buffer held. Reading takes any nonzero
    // byte as closed.
    at[8] = e.closed ? 1 : 0;
    put(at + 12, e.startNode);
    put(at + 16, e.endNode);
    put(at + 20, e.lengthFlags);
    put(at + 24, e.attribute);
    at[28] = e.startClass;
    at[29] = e.endClass;
    put(at + 32, static_cast<std::uint32_t>(c.query.x));
    put(at + 36, static_cast<std::uint32_t>(c.query.y));
    put(at + 40, static_cast<std::uint32_t>(c.projected.x));
    put(at + 44, static_cast<std::uint32_t>(c.projected.y));
    put(at + 48, static_cast<std::uint32_t>(c.projected.z));
    put(at + 52, static_cast<std::uint32_t>(c.segment));
    // Two 16-bit factors share one word, the end part low: end 3 and start 5 give 0x00050003.
    put(at + 56, static_cast<std::uint32_t>(c.endPartFactor) | static_cast<std::uint32_t>(c.startPartFactor)
                                                                   << 16);
    put(at + 60, c.along);
    put(at + 64, c.offRoad);
}

SeedCandidate getCandidate(const std::uint8_t* at) {
    SeedCandidate c;
    GraphElement& e = c.element;
    e.index = get(at + 0);
    e.cost = get(at + 4);
    e.closed = at[8] != 0;
    e.startNode = get(at + 12);
    e.endNode = get(at + 16);
    e.lengthFlags = get(at + 20);
    e.attribute = get(at + 24);
    e.startClass = at[28];
    e.endClass = at[29];
    c.query = {getSigned(at + 32), getSigned(at + 36)};
    c.projected = {getSigned(at + 40), getSigned(at + 44), getSigned(at + 48)};
    c.segment = getSigned(at + 52);
    const std::uint32_t factors = get(at + 56);
    c.endPartFactor = static_cast<std::uint16_t>(factors);
    c.startPartFactor = static_cast<std::uint16_t>(factors >> 16);
    c.along = get(at + 60);
    c.offRoad = get(at + 64);
    return c;
}

// A node record in the fixed form: 24 bytes, which fit both node slots.
void putNode(std::uint8_t* at, const GraphNode& n) {
    put(at + 0, n.id);
    put(at + 4, n.firstElement);
    put(at + 8, n.countWord);
    put(at + 12, n.junction);
    put(at + 16, n.firstIncoming);
    put(at + 20, n.incomingEnd);
}

GraphNode getNode(const std::uint8_t* at) {
    GraphNode n;
    n.id = get(at + 0);
    n.firstElement = get(at + 4);
    n.countWord = get(at + 8);
    n.junction = get(at + 12);
    n.firstIncoming = get(at + 16);
    n.incomingEnd = get(at + 20);
    return n;
}

// The slots must not overlap: the first candidate ends at 68, before 136; the target node at 200,
// before 204; the target at 272, before 328.
static_assert(kCandidateBytes <= RouteEnds::kStartNodeAt);
static_assert(RouteEnds::kTargetAt + kCandidateBytes <= RouteEnds::kWeightAt);
static_assert(RouteEnds::kTargetNodeAt + 24 <= RouteEnds::kTargetAt);

}  // namespace

std::array<std::uint8_t, RouteEnds::kStreamSize> RouteEnds::encode() const {
    // The braces zero the array, so the gaps between slots are written as zeros and equal ends
    // give equal bytes.
    std::array<std::uint8_t, kStreamSize> bytes{};
    putCandidate(bytes.data(), start);
    putNode(bytes.data() + kStartNodeAt, startNode);
    putNode(bytes.data() + kTargetNodeAt, targetNode);
    putCandidate(bytes.data() + kTargetAt, target);
    put(bytes.data() + kWeightAt, weight);
    return bytes;
}

// Takes no length: the caller must supply kStreamSize readable bytes, since the weight is read
// from the last four.
RouteEnds RouteEnds::decode(const std::uint8_t* bytes) {
    RouteEnds ends;
    ends.start = getCandidate(bytes);
    ends.startNode = getNode(bytes + kStartNodeAt);
    ends.targetNode = getNode(bytes + kTargetNodeAt);
    ends.target = getCandidate(bytes + kTargetAt);
    ends.weight = get(bytes + kWeightAt);
    return ends;
}

}  // namespace routing
