#include "map/atlas/PoiCategoryTable.h"

namespace map {

namespace {

using Entry = PoiCategoryTable::Entry;

// How a run of entries gets its key: a fixed key written in the table, the
// next number of the running counter (a new category), or the number the
// previous run got (a category that goes on under another name).
enum class KeyFrom : std::uint8_t { kFixed, kNext, kSame };

struct Run {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t level;
    KeyFrom from;
    std::uint16_t key;  // kFixed only
};

constexpr Run fixed(std::uint16_t first, std::uint16_t last, std::uint16_t level, std::uint16_t key) {
    return {first, last, level, KeyFrom::kFixed, key};
}
constexpr Run next(std::uint16_t first, std::uint16_t last, std::uint16_t level) {
    return {first, last, level, KeyFrom::kNext, 0};
}

// The tree in table order.  Groups carry fixed keys from 15000 up; the four
// geographic categories (states, settlements, roads, bridges) and the metro
// stations do too.
constexpr Run kRuns[] = {
    fixed(0, 0, 0, PoiCategoryTable::kAllTypesKey),
    // Auto
    fixed(1, 1, 0, 15191),
    fixed(2, 2, 1, 15188),  // filling stations
    next(3, 4, 2),          // gas stations
    next(5, 5, 2),          // passages
    next(6, 6, 2),          // charging stations
    next(7, 7, 1),          // washes
    next(8, 11, 1),         // parkings
    next(12, 12, 1),
    next(13, 13, 1),
    next(14, 14, 1),
    next(15, 15, 1),
    next(16, 17, 1),
    next(18, 18, 1),
    // Food
    fixed(19, 19, 0, 15037),
    next(20, 23, 1),
    next(24, 24, 1),
    next(25, 38, 1),
    next(39, 39, 1),
    next(40, 41, 1),
    // Shopping
    fixed(42, 42, 0, 15000),
    next(43, 44, 1),
    next(45, 45, 1),
    next(46, 47, 1),
    next(48, 49, 1),
    next(50, 52, 1),
    next(53, 53, 1),
    next(54, 64, 1),
    next(65, 67, 1),
    // Entertainments
    fixed(68, 68, 0, 15071),
    next(69, 69, 1),
    next(70, 71, 1),
    next(72, 72, 1),
    next(73, 73, 1),
    next(74, 74, 1),
    next(75, 75, 1),
    next(76, 76, 1),
    next(77, 89, 1),  // parks and gardens
    // Transport
    fixed(90, 90, 0, 15192),
    fixed(91, 91, 1, 15103),  // aviation
    next(92, 98, 2),
    next(99, 99, 2),
    next(100, 100, 2),
    fixed(101, 101, 1, 15100),         // metro stations
    fixed(102, 102, 1, 15189),         // railway transportation
    next(103, 103, 2),                 // railway terminals ...
    {104, 105, 2, KeyFrom::kSame, 0},  // ... and stations: one category
    next(106, 111, 1),
    fixed(112, 112, 1, 15109),  // water transport
    next(113, 113, 2),
    next(114, 118, 2),
    next(119, 242, 2),  // lighthouses
    next(243, 261, 1),
    // Banks
    fixed(262, 262, 0, 15064),
    next(263, 263, 1),
    next(264, 264, 1),
    // Hotels: a category at the top
    next(265, 268, 0),
    // Services
    fixed(269, 269, 0, 15193),
    next(270, 270, 1),
    next(271, 271, 1),
    next(272, 273, 1),
    next(274, 274, 1),
    next(275, 276, 1),
    next(277, 278, 1),
    next(279, 279, 1),
    next(280, 280, 1),
    next(281, 285, 1),
    next(286, 295, 1),
    // Public institutions
    fixed(296, 296, 0, 15115),
    next(297, 298, 1),
    next(299, 300, 1),
    fixed(301, 301, 1, 15183),  // medical aid
    next(302, 302, 2),
    next(303, 305, 2),
    next(306, 306, 2),
    next(307, 307, 2),
    next(308, 308, 2),
    next(309, 309, 1),
    next(310, 310, 1),
    next(311, 311, 1),
    next(312, 313, 1),
    next(314, 315, 1),
    next(316, 321, 1),
    // Culture, religion
    fixed(322, 322, 0, 15135),
    next(323, 324, 1),
    next(325, 332, 1),
    next(333, 334, 1),
    next(335, 336, 1),
    // Education
    fixed(337, 337, 0, 15116),
    next(338, 338, 1),
    next(339, 341, 1),
    next(342, 342, 1),
    next(343, 343, 1),
    next(344, 344, 1),
    next(345, 345, 1),
    // Sport
    fixed(346, 346, 0, 15194),
    next(347, 347, 1),
    next(348, 349, 1),
    next(350, 350, 1),
    next(351, 351, 1),
    next(352, 353, 1),
    next(354, 356, 1),
    // Tourist attractions
    fixed(357, 357, 0, 15150),
    next(358, 362, 1),
    next(363, 364, 1),
    next(365, 367, 1),
    // Geographic objects
    fixed(368, 368, 0, 15195),
    fixed(369, 372, 1, 15164),  // states
    fixed(373, 392, 1, 15166),  // cities and settlements
    fixed(393, 410, 1, 15200),  // streets, roads and highways
    fixed(411, 415, 1, 15172),  // bridges, crossings and passings
    fixed(416, 416, 1, 15177),  // water objects
    next(417, 437, 2),
    next(438, 466, 2),
    fixed(467, 467, 1, 15190),  // other objects
    next(468, 505, 2),
    next(506, 538, 2),
};

// The runs must cover the table once, in order; a gap or an overlap makes
// the build fail here rather than shift every key after it.
constexpr std::array<Entry, PoiCategoryTable::kEntryCount> build() {
    std::array<Entry, PoiCategoryTable::kEntryCount> out{};
    std::uint32_t expected = 0;
    std::uint16_t counter = 0;
    std::uint16_t previous = 0;
    for (const Run& run : kRuns) {
        if (run.first != expected || run.last < run.first || run.last >= PoiCategoryTable::kEntryCount)
            throw "the category runs must follow one another";
        std::uint16_t key = run.key;
        if (run.from == KeyFrom::kNext) key = counter++;
        if (run.from == KeyFrom::kSame) key = previous;
        for (std::uint32_t i = run.first; i <= run.last; ++i) out[i] = {run.level, key};
        previous = key;
        expected = run.last + 1u;
    }
    if (expected != PoiCategoryTable::kEntryCount) throw "the category runs must reach the end of the table";
    return out;
}

constexpr std::array<Entry, PoiCategoryTable::kEntryCount> kEntries = build();

}  // namespace

const std::array<Entry, PoiCategoryTable::kEntryCount>& PoiCategoryTable::entries() { return kEntries; }

}  // namespace map
