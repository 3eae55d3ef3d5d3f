// Layout of the generated Unicode 3.2 tables (UnicodeTables.cpp, written by
// tools/gen_unicode_tables.py).  Only the character-class and case-mapping
// code includes this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os::unicode {

struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The byte list of one 256-code-point page: ascending low bytes, where b alone
// puts page * 256 + b in the class and b, 0, e every low byte from b to e.
struct PageList {
    std::uint16_t page;
    std::uint16_t length;
    std::uint32_t offset;  // into the class's byte array
};

// A character class: whole ranges tested first, then the page lists, sorted
// by page.  Pages with no list are not in the class.
struct CharClassTable {
    const CodeRange* ranges;
    std::size_t rangeCount;
    const PageList* pages;
    std::size_t pageCount;
    const std::uint8_t* bytes;
};

// A run of a case mapping: code points first..last (every one for step 1,
// every other one from first for step 2) map to themselves plus delta.
struct CaseRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::uint32_t step;
};

struct CaseRunTable {
    const CaseRun* runs;  // sorted by first, not overlapping
    std::size_t count;
};

extern const CharClassTable letterClass;
extern const CharClassTable graphicClass;
extern const CaseRunTable upperRuns;  // simple upper-case mapping
extern const CaseRunTable foldRuns;   // simple case folding (C and S)

bool inClass(const CharClassTable& table, std::uint32_t c);
std::uint32_t mapCase(const CaseRunTable& table, std::uint32_t c);

}  // namespace os::unicode
