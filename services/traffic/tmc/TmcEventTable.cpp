/*
 * Builds the 2048-entry attribute table at compile time and hands out a pointer to it. makeTable
 * gives each slot the entry of a code without an event, then writes the known events, the
 * cancellations and last the general cancellation, so a later step wins when two name the same
 * code. TmcEventTable::at indexes straight into the finished constant, so lookups need no set-up
 * call.
 */
#include "services/traffic/tmc/TmcEventTable.h"

#include <array>

namespace services::traffic {

namespace {

using E = TmcEventEntry;

constexpr std::uint8_t kLong = E::kLongLastingBit;
constexpr std::uint8_t kOneWay = E::kOneDirectionBit;

// Pictogram kinds.
constexpr std::uint8_t kAccidents = 1;
constexpr std::uint8_t kSnowfall = 14;
constexpr std::uint8_t kQueues = 22;
constexpr std::uint8_t kClosures = 24;

// Integer division puts 200 to 299 in group 3; the highest code, 2047, gives 21, so the cast loses
// nothing.
constexpr std::uint8_t groupOf(std::uint32_t code) { return std::uint8_t(code / 100 + 1); }

struct Known {
    std::uint16_t code;
    std::uint8_t trafficClass;
    std::uint8_t quantifier;
    std::uint8_t typeBits;
    std::uint8_t pictogram;
    std::uint8_t lanes;
    // 0: the code's own group.
    std::uint8_t updateClass = 0;
};

constexpr Known kKnown[] = {
    {1, E::kProblem, E::kNoQuantifier, kOneWay, kQueues, 0},
    {2, E::kQueuing, 4, kOneWay, kQueues, 0},
    {12, E::kProblem, 0, kOneWay, kAccidents, 0},
    {24, E::kClosure, E::kNoQuantifier, kOneWay | kLong, kClosures, 0},
    {101, E::kStationary, E::kNoQuantifier, kOneWay, kQueues, 0},
    {204, E::kProblem, 0, kOneWay, kAccidents, 0},
    // Weather concerns both directions.
    {1101, E::kProblem, 10, 0, kSnowfall, 0},
    {1610, E::kQueuing, E::kNoQuantifier, kOneWay, kQueues, 0},
    {1907, E::kInformation, E::kNoQuantifier, kOneWay, 0, 0, E::kServiceClass},
    {2006, E::kProblem, E::kNoQuantifier, kOneWay | kLong, kClosures, 0},
};

// They carry no text and place nothing on the map.
constexpr std::uint16_t kCancellations[] = {128,  334,  399,  468,  625,  672,  673,  801,  971,
                                            1025, 1127, 1214, 1314, 1585, 1589, 1620, 1703, 1763,
                                            1837, 1857, 1883, 1909, 1910, 1911, 2028, 2029, 2030,
                                            2033, 2034, 2035, 2038, 2039, 2040, 2041};

constexpr std::array<TmcEventEntry, TmcEventTable::kSize> makeTable() {
    std::array<TmcEventEntry, TmcEventTable::kSize> table{};
    for (auto& entry : table) entry = TmcEventTable::kNoEvent;
    for (const Known& k : kKnown) {
        // Code 2006 becomes {4, 21, 0x3F, 24}: 2006 / 100 + 1 = 21, and 15 | 0x20 | 0x10 = 0x3F.
        // The shift binds before the OR, so only the lanes move up to bits 5-7.
        table[k.code] = {k.trafficClass, k.updateClass != 0 ? k.updateClass : groupOf(k.code),
                         std::uint8_t(k.quantifier | k.typeBits), std::uint8_t(k.pictogram | k.lanes << 5)};
    }
    for (std::uint16_t code : kCancellations) {
        table[code] = {E::kCleared, groupOf(code),
                       std::uint8_t(E::kNoQuantifier | kOneWay | E::kCancellationBit), 0};
    }
    // groupOf(2047) would give 21, a group that ordinary events share, so this entry sets class 28
    // itself.
    table[TmcEventTable::kCancelAll] = {E::kCleared, E::kServiceClass,
                                        std::uint8_t(E::kNoQuantifier | kOneWay | E::kCancellationBit), 0};
    return table;
}

constexpr std::array<TmcEventEntry, TmcEventTable::kSize> kTable = makeTable();

}  // namespace

const TmcEventEntry* TmcEventTable::entries() { return kTable.data(); }

}  // namespace services::traffic
