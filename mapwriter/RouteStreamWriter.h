// The stream form of an engine route, written from plain data: the route
// ends (the two projected positions with their elements, the nodes where
// the path enters and leaves the network, the weight) in 332 bytes, a count
// and one 8-byte reference per element.  The count can be given apart from
// the elements, and the forward byte is written as given, so the broken
// streams a reader must reject can be made too.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

// A route end: the element the position was projected onto, as the search
// copied its record, and the projection.
struct RouteStreamEnd {
    std::uint32_t element = 0;
    std::uint32_t cost = 0;
    bool closed = false;
    std::uint32_t startNode = 0;
    std::uint32_t endNode = 0;
    // Bits 0-25 the length in metres.
    std::uint32_t lengthFlags = 0;
    std::uint32_t attribute = 0;
    std::uint8_t startClass = 0;
    std::uint8_t endClass = 0;
    std::int32_t queryX = 0;
    std::int32_t queryY = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    // The first shape point after the projection.
    std::int32_t segment = 0;
    std::uint16_t endPartFactor = 1;
    std::uint16_t startPartFactor = 1;
    std::uint32_t along = 0;
    std::uint32_t offRoad = 0;
};

// -1 on both sides: start and target on one element.
struct RouteStreamNode {
    std::int32_t id = -1;
    std::uint32_t firstElement = 0;
    std::uint32_t countWord = 0;
    std::uint32_t junction = 0;
    std::uint32_t firstIncoming = 0;
    std::uint32_t incomingEnd = 0;
};

struct RouteStreamElement {
    // 1 along the stored direction, 0 against; other values make a broken stream.
    std::uint8_t forward = 1;
    std::int32_t id = 0;
};

struct RouteStreamContent {
    RouteStreamEnd start;
    RouteStreamNode startNode;
    RouteStreamNode targetNode;
    RouteStreamEnd target;
    std::uint32_t weight = 0;
    std::vector<RouteStreamElement> elements;
    // Written in place of the number of elements when set.
    std::optional<std::uint32_t> count;
};

std::vector<std::uint8_t> writeRouteStream(const RouteStreamContent& content);

}  // namespace map::writer
