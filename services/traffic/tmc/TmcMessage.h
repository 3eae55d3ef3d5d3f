// One decoded RDS-TMC traffic message, as the decoder hands it out and the
// message store, the event texts and the TMC traffic source read it.  The
// record is packed to its 34 bytes: stores and scratch vectors hold many of
// them.  Its points are TmcPoint, a packed twin of os::Point that converts
// both ways: an os::Point itself would sit misaligned in the record.  For
// the same reason never bind a reference to a field (std::min, std::swap,
// EXPECT_EQ and push_back take references): copy it first, as in
// std::min(std::uint64_t(m.expiry), t) or EXPECT_EQ(+m.location, 7).
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace services::traffic {

#pragma pack(push, 1)
struct TmcPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    TmcPoint() = default;
    TmcPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    TmcPoint(const os::Point& p) : x(p.x), y(p.y) {}
    operator os::Point() const { return os::Point{x, y}; }
    bool isZero() const { return x == 0 && y == 0; }
    friend bool operator==(const TmcPoint& a, const TmcPoint& b) { return a.x == b.x && a.y == b.y; }
};

struct TmcMessage {
    // Bits of flags.
    static constexpr std::uint8_t kDirection = 0x01;
    // Control code 2 of a multi-group message.
    static constexpr std::uint8_t kDirectionChanged = 0x02;
    static constexpr std::uint8_t kHasLength = 0x04;
    static constexpr std::uint8_t kHasQuantity = 0x08;

    static constexpr std::uint16_t kEventCodeMask = 0x07FF;
    static constexpr std::uint32_t kExtentShift = 11;

    // Seconds since 1970 UTC.  While the decoder builds the message it holds
    // the reception time.
    std::uint64_t expiry = 0;
    // The location code in the service's location table.
    std::uint16_t location = 0;
    // Bits 0-10 the event code, 11-15 the extent.
    std::uint16_t eventWord = 0;
    std::uint8_t flags = 0;
    // The 5-bit code of the affected length (valid with kHasLength).
    std::uint8_t length = 0;
    // The quantifier value (valid with kHasQuantity).
    std::uint8_t quantity = 0;
    // The map position at the far end of the extent; zero until the store
    // places the message.
    TmcPoint endPoint;
    // The primary location's map position; only placed for messages that
    // affect both directions.
    TmcPoint primaryPoint;
    // Bits 0-3 country code, 4-9 location table number, 10-15 service id.
    std::uint16_t service = 0;
    // Extended country code; 0 when unknown.
    std::uint8_t ecc = 0;

    std::uint32_t eventCode() const { return eventWord & kEventCodeMask; }
    std::uint32_t extent() const { return std::uint32_t(eventWord) >> kExtentShift; }
    bool direction() const { return (flags & kDirection) != 0; }
    bool directionChanged() const { return (flags & kDirectionChanged) != 0; }
    bool hasLength() const { return (flags & kHasLength) != 0; }
    bool hasQuantity() const { return (flags & kHasQuantity) != 0; }

    std::uint32_t countryCode() const { return service & 0x0Fu; }
    std::uint32_t tableNumber() const { return (service >> 4) & 0x3Fu; }
    std::uint32_t serviceId() const { return (service >> 10) & 0x3Fu; }

    // The message's key: location first, then the direction bit (clear
    // before set).  Two messages with one key describe the same place.
    std::uint32_t key() const { return (std::uint32_t(location) << 1) | (flags & kDirection); }
};
#pragma pack(pop)

static_assert(sizeof(TmcPoint) == 8);
static_assert(sizeof(TmcMessage) == 34, "a TMC message is a packed record of 34 bytes");

// The service word of a country code, location table number and service id.
constexpr std::uint16_t tmcServiceWord(std::uint32_t countryCode, std::uint32_t tableNumber,
                                       std::uint32_t serviceId) {
    return std::uint16_t((countryCode & 0x0Fu) | (tableNumber & 0x3Fu) << 4 | (serviceId & 0x3Fu) << 10);
}

// Orders by key (location, then direction).
inline bool tmcKeyLess(const TmcMessage& a, const TmcMessage& b) { return a.key() < b.key(); }

}  // namespace services::traffic
