// The objectkindindex_fuzz corpus, made by the map file writer: typed and
// untyped indexes, selections with empty ranges, an index at an offset, a
// shorter copy attached later, and damaged and cut forms.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/KindIndexWriter.h"

namespace map {
namespace {

using writer::ByteSink;
using writer::KindIndexWriter;

// Settings bits of the fuzz header's first byte.
constexpr std::uint8_t kTyped = 1;
constexpr std::uint8_t kSelection = 8;
constexpr std::uint8_t kShorterCopy = 16;
constexpr std::uint8_t kSubtypes = 32;
constexpr std::uint8_t defaultKind(std::uint8_t kind) { return static_cast<std::uint8_t>(kind << 1); }

struct Range {
    std::uint8_t lowKind;
    std::uint16_t lowType;
    std::uint8_t highKind;
    std::uint16_t highType;
};

// The fuzz header: settings, index offset, bytes the shorter copy lacks,
// the number of ranges and three range slots.
ByteSink header(std::uint8_t settings, std::uint8_t offset, std::uint8_t lacking,
                const std::vector<Range>& ranges) {
    ByteSink out;
    out.u8(settings);
    out.u8(offset);
    out.u8(lacking);
    out.u8(static_cast<std::uint32_t>(ranges.size()));
    for (const Range& r : ranges) {
        out.u8(r.lowKind);
        out.u16(r.lowType);
        out.u8(r.highKind);
        out.u16(r.highType);
    }
    out.zeros(6 * (3 - ranges.size()));
    return out;
}

std::vector<std::uint8_t> input(std::uint8_t settings, std::uint8_t offset, std::uint8_t lacking,
                                const std::vector<Range>& ranges, const std::vector<std::uint8_t>& data) {
    ByteSink out = header(settings, offset, lacking, ranges);
    out.bytes(data);
    return out.data();
}

// Four runs over objects 0-9, with a type code of the high half; an untyped
// index keeps them without their kinds.
KindIndexWriter fourRuns(bool typed, std::uint8_t secondKind = 0) {
    KindIndexWriter index(typed);
    index.add(0, 5, 0, 3);
    index.add(secondKind, 7, 3, 2);
    index.add(0, 0x8001, 5, 1);
    index.add(2, 1, 6, 4);
    return index;
}

KindIndexWriter threeRuns() {
    KindIndexWriter index(true);
    index.add(0, 5, 0, 3);
    index.add(0, 6, 3, 2);
    index.add(2, 1, 5, 4);
    return index;
}

testing::FuzzSeeds objectKindIndexFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };

    const std::vector<std::uint8_t> typed = fourRuns(true).bytes();
    const std::vector<std::uint8_t> untyped = fourRuns(false).bytes();
    add("typed", input(kTyped, 0, 0, {}, typed));
    add("untyped", input(0, 0, 0, {}, untyped));
    add("untyped_counted", input(defaultKind(1), 0, 0, {}, untyped));
    add("empty", input(kTyped, 0, 0, {}, KindIndexWriter(true).bytes()));
    add("typed_selected", input(kTyped | kSelection, 0, 0, {{0, 0x8000, 1, 0}, {2, 0, 3, 0}}, typed));
    add("empty_first_range",
        input(kTyped | kSelection, 0, 0, {{0, 0, 0, 0}, {2, 0, 3, 0}}, threeRuns().bytes()));
    add("empty_range_between",
        input(kTyped | kSelection, 0, 0, {{0, 5, 0, 6}, {0, 7, 0, 7}, {2, 0, 3, 0}}, threeRuns().bytes()));
    // Records with subtypes (12 and 13 bytes), selected by type.
    KindIndexWriter subtypes(false, true);
    subtypes.add(0, 5, 0, 3, 2);
    subtypes.add(0, 5, 3, 1, 7);
    subtypes.add(0, 0x2A00, 4, 2, 1);
    add("subtypes", input(kSubtypes | kSelection, 0, 0, {{0, 5, 0, 6}}, subtypes.bytes()));
    KindIndexWriter typedSubtypes(true, true);
    typedSubtypes.add(0, 5, 0, 3, 2);
    typedSubtypes.add(2, 1, 3, 4, 0xFFFF);
    add("typed_subtypes", input(kTyped | kSubtypes | kShorterCopy, 0, 5, {}, typedSubtypes.bytes()));

    // A kind out of order in the middle of the records.
    add("kind3_ends", input(kTyped, 0, 0, {}, fourRuns(true, 3).bytes()));

    // The index three bytes into the data.
    std::vector<std::uint8_t> shifted{0xAA, 0xBB, 0xCC};
    shifted.insert(shifted.end(), typed.begin(), typed.end());
    add("at_offset", input(kTyped | kSelection, 3, 0, {{0, 6, 4, 0}}, shifted));
    add("shorter_copy", input(kTyped | kShorterCopy, 3, 1, {}, shifted));
    add("shorter_copy_fits", input(kTyped | kSelection | kShorterCopy, 0, 0, {{0, 0, 4, 0}}, typed));

    // A length one byte longer than the records, and records cut short.
    std::vector<std::uint8_t> longer = typed;
    longer[0] = static_cast<std::uint8_t>(longer[0] + 1);
    add("length_past_end", input(kTyped, 0, 0, {}, longer));
    add("truncated", input(kTyped, 0, 0, {}, std::vector<std::uint8_t>(typed.begin(), typed.end() - 6)));

    // A record area that is not a whole number of records.
    KindIndexWriter two(false);
    two.add(0, 5, 0, 3);
    two.add(0, 6, 3, 2);
    ByteSink ragged;
    ragged.bytes(two.bytes());
    ragged.bytes({1, 2, 3});
    ragged.patchU32(0, 2 * two.recordSize() + 3);
    add("ragged_end", input(0, 0, 0, {}, ragged.data()));

    // Negative first numbers and counts, and runs at the top of the range.
    KindIndexWriter negative(true);
    negative.add(0, 1, -5, 8);
    negative.add(0, 2, 3, -1);
    negative.add(1, 1, 0x7FFFFFFF, 0x7FFFFFFF);
    add("negative_first", input(kTyped | kShorterCopy, 0, 11, {}, negative.bytes()));

    // Found by fuzzing, kept byte for byte: an empty typed index whose
    // shorter copy lacks more than all the data, so its start lies past the
    // end of the stream attached later.  The range slots and the bytes after
    // the index are the mutation's leftovers; with no ranges wanted they
    // are read by nothing but stay as found.
    ByteSink crash = header(kTyped | kSelection | kShorterCopy, 0, 24, {});
    crash.patchU32(16, 0x2C);
    crash.patchU16(20, 0x0500);
    crash.bytes(KindIndexWriter(true).bytes());
    crash.bytes({0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x07, 0x04, 0x03, 0x00, 0x11, 0x03, 0x01, 0x00, 0x00,
                 0x00, 0x00, 0xB7});
    add("empty_index_shorter_copy", crash.data());
    return seeds;
}

TEST(ObjectKindIndex, FuzzSeedCorpusIsTheWritersIndexes) {
    testing::expectCommittedFuzzSeeds(__FILE__, "objectkindindex_fuzz", objectKindIndexFuzzSeeds());
}

}  // namespace
}  // namespace map
