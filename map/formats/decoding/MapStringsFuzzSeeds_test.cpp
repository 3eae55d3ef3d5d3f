// The mapstrings_fuzz corpus, made by the map file writer: valid sections
// with one and two block sets, further languages with and without
// translation tables, a block set two languages share, and damaged and cut
// forms of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/text/String.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map {
namespace {

using writer::BlockSetTexts;
using writer::ByteSink;
using writer::PrefixCode;
using writer::StringLanguage;
using writer::StringSection;
using writer::StringSectionWriter;
using writer::TextGroup;

// The fuzz target decodes with these two codes (its skews 3 and 5), so the
// seeds' texts must be coded with them too.
PrefixCode seedCode(std::uint32_t skew) {
    std::map<std::uint32_t, std::uint64_t> frequencies{{0, 40}};
    const char16_t* chars = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
    for (std::uint32_t i = 0; chars[i]; ++i) frequencies[chars[i]] = 1 + (i * skew) % 17;
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

constexpr std::uint32_t kHeader = 16;
// A gap between the fuzz header and the section, so that a section offset
// of 0 is not the only one the corpus shows.
constexpr std::uint32_t kGap = 4;
constexpr std::uint32_t kSection = kHeader + kGap;
constexpr std::uint16_t kMainLanguage = 1033;

// Fuzz input: section offset, language table offset (from the section),
// flags (bit 0: two codes), main language; then the gap and the section.
std::vector<std::uint8_t> input(const StringSection& section, bool twoCodes) {
    ByteSink out;
    out.u32(kSection);
    out.u32(section.languageTableOffset);
    out.u32(twoCodes ? 1 : 0);
    out.u32(kMainLanguage);
    out.zeros(kGap);
    out.bytes(section.bytes);
    return out.data();
}

void patch(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(at + i);
    return value;
}

BlockSetTexts oneGroup(std::vector<std::u16string> texts, std::uint32_t bitsPerText = 0) {
    return BlockSetTexts{{TextGroup{std::move(texts), bitsPerText}}};
}

StringLanguage language(std::uint16_t id, std::vector<BlockSetTexts> sets,
                        std::vector<std::uint32_t> translation = {}) {
    StringLanguage result;
    result.id = id;
    result.sets = std::move(sets);
    result.translation = std::move(translation);
    return result;
}

// Positions in a fuzz input of the fields of further language i's entry
// in the language table.
std::size_t textsField(const StringSection& section, std::size_t i) {
    return kSection + section.languageTableOffset + 6 + 10 * i + 2;
}
std::size_t translationField(const StringSection& section, std::size_t i) {
    return textsField(section, i) + 4;
}

testing::FuzzSeeds mapStringsFuzzSeeds() {
    const PrefixCode first = seedCode(3);
    const PrefixCode second = seedCode(5);
    const StringSectionWriter oneCode(first, nullptr);
    const StringSectionWriter twoCodes(first, &second);
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };

    // One language, one block set.  The first group word, the first group's
    // slot width and text count sit right after the section's start.
    const StringSection single =
        oneCode.write(language(0, {oneGroup({u"Harbour", u"North Road", u"Mill 12"})}), {}, 0);
    const std::vector<std::uint8_t> singleInput = input(single, false);
    add("one_language", singleInput);
    std::vector<std::uint8_t> hugeGroups = singleInput;
    patch(hugeGroups, kSection, 0x10000000u);
    add("huge_group_count", hugeGroups);
    std::vector<std::uint8_t> hugeTexts = singleInput;
    patch(hugeTexts, kSection + 8, 0x00FFFFFFu);
    add("huge_text_count", hugeTexts);
    // Zero-wide slots times a count that overflows 32 bits when multiplied.
    std::vector<std::uint8_t> zeroWidth = singleInput;
    patch(zeroWidth, kSection + 4, 0);
    patch(zeroWidth, kSection + 8, 0xFFFFFFFFu);
    add("zero_width_overflow", zeroWidth);

    // Several groups of many texts each, so that a set is cut into ranges.
    BlockSetTexts many;
    for (int g = 0; g < 3; ++g) {
        TextGroup group;
        for (int i = 0; i < 100; ++i)
            group.texts.push_back(u"Street " + std::u16string(1, char16_t(u'A' + g)) +
                                  std::u16string(1, char16_t(u'0' + i % 10)) +
                                  std::u16string(1, char16_t(u'a' + i / 10)));
        many.groups.push_back(std::move(group));
    }
    add("three_groups", input(oneCode.write(language(0, {many}), {}, 0), false));

    // Further languages: one with a translation table, one without.
    const std::vector<StringLanguage> further{
        language(0x407, {oneGroup({u"Hafen", u"Nordstrasse", u"Muehle 12", u"See"})}, {3, 0, 2, 1}),
        language(0x40C, {oneGroup({u"Port", u"Rue du Nord"})}),
    };
    const StringSection translated =
        oneCode.write(language(0, {oneGroup({u"Harbour", u"North Road", u"Mill 12"})}), further, 4);
    const std::vector<std::uint8_t> translatedInput = input(translated, false);
    add("translated", translatedInput);
    std::vector<std::uint8_t> tablePastEnd = translatedInput;
    patch(tablePastEnd, 4, 0x7FFFFFF0u);
    add("table_past_end", tablePastEnd);
    std::vector<std::uint8_t> textsPastEnd = translatedInput;
    patch(textsPastEnd, textsField(translated, 0), 0x01000000u);
    add("texts_past_end", textsPastEnd);
    std::vector<std::uint8_t> translationPastEnd = translatedInput;
    patch(translationPastEnd, translationField(translated, 0), 0x01000000u);
    add("translation_past_end", translationPastEnd);
    // Cut inside the language table's entries.
    add("truncated_table",
        std::vector<std::uint8_t>(translatedInput.begin(),
                                  translatedInput.begin() + textsField(translated, 0) + 2));
    // Cut one byte into the translation entries: the last language's texts
    // are gone with the rest of them.
    const std::size_t translationStart =
        kSection + translated.languageTableOffset + wordAt(translatedInput, translationField(translated, 0));
    add("truncated_translation",
        std::vector<std::uint8_t>(translatedInput.begin(), translatedInput.begin() + translationStart + 1));
    // Both further languages point at the first one's texts: the set is read
    // once and shared.
    std::vector<std::uint8_t> sharedSet = translatedInput;
    patch(sharedSet, textsField(translated, 1), wordAt(translatedInput, textsField(translated, 0)));
    add("shared_set", sharedSet);

    // Two languages with the same id, the second never found by id.
    const StringSection duplicate =
        oneCode.write(language(0, {oneGroup({u""})}),
                      {language(0x40C, {oneGroup({u"Port"})}), language(0x40C, {oneGroup({u"Gare"})})}, 0);
    add("duplicate_ids", input(duplicate, false));

    // Two codes: every language has two block sets, the second numbering on
    // from the first; the first set's length word leads the texts.
    const StringSection twoSets = twoCodes.write(
        language(0, {oneGroup({u"A1", u"B"}), oneGroup({u"Harbour", u"North Road", u"Mill 12"})}),
        {language(0x407, {oneGroup({u"Hafen"}), oneGroup({u"Nord", u"Muehle"})}, {2, 1, 0, 2, 1})}, 2);
    const std::vector<std::uint8_t> twoSetsInput = input(twoSets, true);
    add("two_codes", twoSetsInput);
    std::vector<std::uint8_t> secondSetPastEnd = twoSetsInput;
    patch(secondSetPastEnd, kSection, 0x7FFFFFF0u);
    add("second_set_past_end", secondSetPastEnd);
    add("truncated_texts", std::vector<std::uint8_t>(twoSetsInput.begin(), twoSetsInput.begin() + 66));

    // Groups with no texts, and a group of width and count 0, in both sets.
    BlockSetTexts emptyGroups;
    emptyGroups.groups.push_back(TextGroup{{}, 9});
    emptyGroups.groups.push_back(TextGroup{{}, 0});
    const StringSection empty =
        twoCodes.write(language(0, {emptyGroups, oneGroup({u"Quay"})}),
                       {language(0x407, {BlockSetTexts{{TextGroup{{}, 0}}}, BlockSetTexts{}})}, 0);
    add("empty_groups", input(empty, true));
    return seeds;
}

TEST(MapStrings, FuzzSeedCorpusIsTheWritersSections) {
    testing::expectCommittedFuzzSeeds(__FILE__, "mapstrings_fuzz", mapStringsFuzzSeeds());
}

// The seeds are only worth their bytes if the fuzz target reads them as
// meant: its header words lead to the section and its codes decode the
// texts.
std::unique_ptr<PrefixCodeTable> tableFor(const PrefixCode& code) {
    auto table = std::make_unique<PrefixCodeTable>();
    EXPECT_TRUE(testing::loadTextCode(code, *table));
    return table;
}

std::u16string textOf(const testing::FuzzSeeds& seeds, const std::string& name, std::int32_t index,
                      std::uint16_t languageId) {
    const std::unique_ptr<PrefixCodeTable> first = tableFor(seedCode(3));
    const std::unique_ptr<PrefixCodeTable> second = tableFor(seedCode(5));
    for (const auto& [seedName, bytes] : seeds) {
        if (seedName != name) continue;
        testing::BorrowedSource source(bytes.data(), bytes.size());
        MapStrings strings;
        strings.open(source, wordAt(bytes, 0), wordAt(bytes, 4),
                     static_cast<std::uint16_t>(wordAt(bytes, 12)), first.get(),
                     (wordAt(bytes, 8) & 1) != 0 ? second.get() : nullptr);
        // As the fuzz target does: a language is chosen before its texts are read.
        EXPECT_TRUE(strings.selectLanguage(languageId)) << name << " language " << languageId;
        os::String out;
        EXPECT_TRUE(strings.readText(index, languageId, out)) << name << " text " << index;
        return out.length() ? std::u16string(out.c_str(), out.length()) : u"";
    }
    ADD_FAILURE() << "no seed " << name;
    return u"";
}

TEST(MapStrings, ValidFuzzSeedsReadAsWritten) {
    const testing::FuzzSeeds seeds = mapStringsFuzzSeeds();
    struct Case {
        const char* seed;
        std::int32_t index;
        std::uint16_t language;
        std::u16string text;
    };
    const Case cases[] = {
        {"one_language", 1, kMainLanguage, u"North Road"},
        {"three_groups", 0, kMainLanguage, u"Street A0a"},
        {"three_groups", 299, kMainLanguage, u"Street C9j"},
        {"translated", 2, kMainLanguage, u"Mill 12"},
        {"translated", 1, 0x40C, u"Rue du Nord"},
        {"shared_set", 1, 0x40C, u"Nordstrasse"},
        // The second block set numbers on from the first's two texts.
        {"two_codes", 1, kMainLanguage, u"B"},
        {"two_codes", 3, kMainLanguage, u"North Road"},
        {"empty_groups", 0, kMainLanguage, u"Quay"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(seeds, c.seed, c.index, c.language), c.text) << c.seed;
}

}  // namespace
}  // namespace map
