// The traffic location table: a bit-packed header and three tables of
// fixed-width records (linked codes by key, digit lists and points by code),
// written back to back without alignment.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct TmcMainRecord {
    std::uint32_t key = 0;
    bool flagA = false;
    // Stored as given (the reader adds the first code).
    std::uint32_t value = 0;
    bool flagB = false;
};

struct TmcDigitRecord {
    // The whole code number; stored less the first code.
    std::uint32_t code = 0;
    bool flag = false;
    std::vector<std::uint32_t> digits;
};

struct TmcPointRecord {
    std::uint32_t code = 0;
    bool flag = false;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

struct TmcTableDescription {
    std::uint32_t firstCode = 0;
    std::uint8_t codeWidth = 16;
    // The last code is firstCode + codeRange.
    std::uint32_t codeRange = 0;
    // Stored in 6 bits, so a table may claim up to 63.
    std::uint8_t keyWidth = 16;
    std::vector<TmcMainRecord> main;
    // Their number is the digit count (stored in 5 bits); none leaves out
    // the digit list and point tables with their header fields.
    std::vector<std::uint8_t> digitWidths;
    std::vector<TmcDigitRecord> digitLists;
    std::uint8_t scale = 0;
    std::uint8_t xWidth = 0;
    std::uint8_t yWidth = 0;
    std::uint32_t baseX = 0;
    std::uint32_t baseY = 0;
    std::vector<TmcPointRecord> points;
    // False keeps the records in the given order.
    bool sortRecords = true;
    // Counts written in place of the real ones, for tables that claim more
    // records than they hold.
    std::optional<std::uint32_t> mainCount;
    std::optional<std::uint32_t> digitListCount;
    std::optional<std::uint32_t> pointCount;
};

std::vector<std::uint8_t> writeTmcTable(const TmcTableDescription& table);

}  // namespace map::writer
