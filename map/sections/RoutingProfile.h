// The routing profiles of a road graph (the numbers with which routing weighs
// edges and turns, with their built-in defaults) and its road class
// descriptors (one per class of edge, each with the access mask that is
// compared with a request's feature mask), and how both are read from the
// road graph's header and class table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace os {
class BitReader;
class InputStream;
}  // namespace os

namespace map {

class RoutingProfile {
public:
    // The kind word that marks the newer record form: the bytes "YRRC".
    static constexpr std::uint32_t kTag = 0x43525259u;

    RoutingProfile() { setDefaults(31); }

    // Every field at its built-in value, record version 1.
    void setDefaults(std::int32_t kindWord);
    // The defaults with kind word 31, then the changes of kinds 2 and 3;
    // record version 4 for every kind.
    void initForKind(std::int32_t kind);
    // One profile record of the road graph header.  Fields missing from the
    // record keep their values, and so do table entries beyond a table's
    // stored count.  A record running past the end of the data throws
    // MapFormatException; the reader is then somewhere inside it.
    void read(os::BitReader& bits);
    // Which of the graph's profiles serves a request: asked of profile 0.
    // Up to 255, so the caller checks it against its profile count.
    std::uint8_t tableIndex(std::int32_t routeTypeIndex, std::int32_t vehicleKind) const;

    std::int32_t kindWord;
    std::int32_t parameterA;                // how rule 9 acts
    std::int32_t parameterB;                // factor on option penalties
    std::int32_t parameterC;                // added for road categories 26 and 27
    std::int32_t parameterD;                // factor where there is no access
    std::int32_t parameterE;                // factor where access is restricted
    std::array<std::int32_t, 32> speeds;    // km/h by speed class
    std::array<std::int32_t, 7> turnCosts;  // by turn code; -1 forbids the turn
    std::array<std::int32_t, 8> tableF;     // multipliers, record versions 0 and 1
    std::array<std::int32_t, 8> tableG;     // divisors, record versions 0 and 1
    std::array<std::int32_t, 8> tableH;     // speed factors, record versions 2 on
    std::array<std::int32_t, 8> tableI;     // speed factors, record versions 2 on
    std::int32_t recordVersion;
};

// The 32 profiles a road graph holds.
using RoutingProfiles = std::array<RoutingProfile, 32>;

// An 8-bit count n, then n 32-bit values, of which as many as destination
// holds are stored and the rest passed over; entries beyond n keep their
// values.  Throws MapFormatException when the values run past the end of the
// data.  Returns n.
std::uint32_t readCountedWords(os::BitReader& bits, std::span<std::int32_t> destination);

// A profile block of the road graph header: a 32-bit count n, then n
// profiles that replace profiles 0 to n - 1.  More than the 32 profiles a
// graph holds throws MapFormatException before any is read.
void readProfileBlock(os::BitReader& bits, RoutingProfiles& profiles);

class RoadClassDescriptor {
public:
    // Reads one descriptor at the stream's position and leaves the stream at
    // the byte behind it: 4 bytes at level 0, 9 at level 1, 11 at level 2.
    // Other levels, and a descriptor running past the end of the stream,
    // throw MapFormatException.
    void read(os::InputStream& stream, std::uint32_t level);

    // The mask compared with a request's feature mask.  Bits 0-7: the
    // restriction flags inverted; 8 and 9: flags 30 and 31; one of bits 10-25
    // for the class's option combination; 28 and 29: flags 25 and 26.
    std::uint32_t accessMask() const;

    // The fields of word 0.
    std::uint32_t classValueA() const { return words[0] & 7; }
    std::uint32_t classValueB() const { return (words[0] >> 3) & 7; }
    std::uint32_t category() const { return (words[0] >> 16) & 0x7F; }
    std::uint32_t classValueC() const { return (words[0] >> 23) & 3; }
    std::uint32_t classValueD() const { return (words[0] >> 28) & 3; }
    // Flags 6 and 7, restriction flags 8 to 15, flags 25 to 27, 30 and 31.
    bool flag(int n) const { return ((words[0] >> n) & 1) != 0; }

    std::array<std::uint32_t, 4> words{};
};

// Turns a 32-bit mask into the index table that codes a value through it:
// bytes 0-31 the positions of the mask's clear bits in ascending order, then
// 255; byte 32 the bit length of (clear bits - 1), 0 when no bit is clear.
void buildIndexTable(std::uint32_t mask, std::array<std::uint8_t, 33>& table);

}  // namespace map
