// The attributes of the TMC events, one 4-byte entry per 11-bit event code,
// shared by the decoder, the message store, the event texts and the TMC
// traffic source.
//
// The table carries the events this program knows by number: the traffic
// problem, queue, accident, closure, stationary traffic, lorry accident,
// snowfall, lorry delay, null event and car-pool closure events, the
// cancellation events and the general cancellation 2047.  Every other code
// reads as the entry of a code without an event, {0, 28, 0x2F, 0}: update
// class 28, no quantifier, one direction, no pictogram, so that the store
// drops it and the map never shows it.
//
// Update classes group an event with the cancellation event of the same
// hundred codes (code / 100 + 1): a cancellation clears the messages of its
// own group only, and 2047 clears them all.
#pragma once

#include <cstdint>

namespace services::traffic {

struct TmcEventEntry {
    // Byte 0 bits 0-2.
    static constexpr std::uint32_t kInformation = 0;
    static constexpr std::uint32_t kClosure = 1;
    static constexpr std::uint32_t kStationary = 2;
    static constexpr std::uint32_t kQueuing = 3;
    static constexpr std::uint32_t kProblem = 4;
    static constexpr std::uint32_t kCleared = 5;

    // Byte 1: the update class of service and special messages, and of every
    // code without an event.
    static constexpr std::uint32_t kServiceClass = 28;

    // Byte 2 bits 0-3: 0 small number, 1 number, 2 visibility, 3 percentage,
    // 4 speed, 5 duration, 6 temperature, 7 time of day, 8 weight, 9 length
    // or height limit, 10 precipitation, 11 FM frequency, 12 AM frequency.
    static constexpr std::uint32_t kNoQuantifier = 15;
    static constexpr std::uint8_t kLongLastingBit = 0x10;
    static constexpr std::uint8_t kOneDirectionBit = 0x20;
    static constexpr std::uint8_t kCancellationBit = 0x40;

    // Byte 3 bits 5-7.
    static constexpr std::uint8_t kRightLane = 0x01;
    static constexpr std::uint8_t kMiddleLane = 0x02;
    static constexpr std::uint8_t kLeftLane = 0x04;

    std::uint8_t classByte;
    std::uint8_t updateByte;
    std::uint8_t typeByte;
    std::uint8_t mapByte;

    // 0-5, the constants above.
    constexpr std::uint32_t trafficClass() const { return classByte & 0x07u; }
    // 0-28.
    constexpr std::uint32_t updateClass() const { return updateByte & 0x3Fu; }
    // 0-12, or kNoQuantifier.
    constexpr std::uint32_t quantifierType() const { return typeByte & 0x0Fu; }
    // Quantifier types 0-5 carry 5-bit values, the others 8-bit ones.
    constexpr bool hasSmallQuantifier() const { return quantifierType() <= 5; }
    constexpr bool longLasting() const { return (typeByte & kLongLastingBit) != 0; }
    // Clear for events that concern both directions (weather, for one).
    constexpr bool oneDirection() const { return (typeByte & kOneDirectionBit) != 0; }
    constexpr bool cancellation() const { return (typeByte & kCancellationBit) != 0; }
    // 0-25; 0: the event gets no map position.
    constexpr std::uint32_t pictogram() const { return mapByte & 0x1Fu; }
    // The kRightLane, kMiddleLane and kLeftLane bits.
    constexpr std::uint8_t laneMask() const { return std::uint8_t(mapByte >> 5); }

    friend constexpr bool operator==(const TmcEventEntry&, const TmcEventEntry&) = default;
};

static_assert(sizeof(TmcEventEntry) == 4, "an event entry is 4 bytes");

class TmcEventTable {
public:
    static constexpr std::uint32_t kSize = 2048;
    // The general cancellation: no text, cancels in every update class.
    static constexpr std::uint32_t kCancelAll = 2047;
    static constexpr TmcEventEntry kNoEvent{0, 28, 0x2F, 0};

    // The entry of an event code; bits above the 11 of a code are ignored.
    static const TmcEventEntry& at(std::uint32_t code) { return entries()[code & (kSize - 1)]; }
    // All kSize entries.
    static const TmcEventEntry* entries();
};

}  // namespace services::traffic
