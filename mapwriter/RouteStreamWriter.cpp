/*
 * Writes a route as a fixed block of 332 bytes for its two ends, then an element count and 8 bytes
 * per element, all in little-endian words. The buffer is sized and zeroed once, and the helpers
 * fill in fields at fixed offsets, so bytes that none of them writes stay zero.
 */
#include "mapwriter/RouteStreamWriter.h"

namespace map::writer {

namespace {

// Where the fields lie in the route ends' 332 bytes.
constexpr std::size_t kEndsSize = 332;
// An end takes 68 bytes and a node 24, so the records do not overlap: the start covers 0 to 67,
// the start node 136 to 159, the target node 176 to 199 and the target 204 to 271.
constexpr std::size_t kStartAt = 0;
constexpr std::size_t kStartNodeAt = 136;
constexpr std::size_t kTargetNodeAt = 176;
constexpr std::size_t kTargetAt = 204;
constexpr std::size_t kWeightAt = 328;

// Overwrites four bytes in place and does not grow out, so they must already exist.
void word(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void end(std::vector<std::uint8_t>& out, std::size_t at, const RouteStreamEnd& e) {
    word(out, at + 0, e.element);
    word(out, at + 4, e.cost);
    out[at + 8] = e.closed ? 1 : 0;
    word(out, at + 12, e.startNode);
    word(out, at + 16, e.endNode);
    word(out, at + 20, e.lengthFlags);
    word(out, at + 24, e.attribute);
    out[at + 28] = e.startClass;
    out[at + 29] = e.endClass;
    word(out, at + 32, static_cast<std::uint32_t>(e.queryX));
    word(out, at + 36, static_cast<std::uint32_t>(e.queryY));
    word(out, at + 40, static_cast<std::uint32_t>(e.x));
    word(out, at + 44, static_cast<std::uint32_t>(e.y));
    word(out, at + 48, static_cast<std::uint32_t>(e.z));
    word(out, at + 52, static_cast<std::uint32_t>(e.segment));
    // Two factors share one word, the start part in the high half: an end part of 3 and a start
    // part of 5 give 0x00050003.
    word(out, at + 56, e.endPartFactor | static_cast<std::uint32_t>(e.startPartFactor) << 16);
    word(out, at + 60, e.along);
    word(out, at + 64, e.offRoad);
}

void node(std::vector<std::uint8_t>& out, std::size_t at, const RouteStreamNode& n) {
    word(out, at + 0, static_cast<std::uint32_t>(n.id));
    word(out, at + 4, n.firstElement);
    word(out, at + 8, n.countWord);
    word(out, at + 12, n.junction);
    word(out, at + 16, n.firstIncoming);
    word(out, at + 20, n.incomingEnd);
}

}  // namespace

std::vector<std::uint8_t> writeRouteStream(const RouteStreamContent& content) {
    std::vector<std::uint8_t> out(kEndsSize + 4 + 8 * content.elements.size(), 0);
    end(out, kStartAt, content.start);
    node(out, kStartNodeAt, content.startNode);
    node(out, kTargetNodeAt, content.targetNode);
    end(out, kTargetAt, content.target);
    word(out, kWeightAt, content.weight);
    // A given count changes this word alone; the elements present are still all written.
    word(out, kEndsSize, content.count.value_or(static_cast<std::uint32_t>(content.elements.size())));
    std::size_t at = kEndsSize + 4;
    for (const RouteStreamElement& e : content.elements) {
        // The flag takes one byte, and the three after it stay zero so that the id starts on a
        // word.
        out[at] = e.forward;
        word(out, at + 4, static_cast<std::uint32_t>(e.id));
        at += 8;
    }
    return out;
}

}  // namespace map::writer
