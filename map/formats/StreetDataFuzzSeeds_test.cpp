// The streetdata_fuzz corpus, made by the map file writer: small towns with
// street data in both entry layouts, and entries behind a bare map with
// crossings, outlines, range groups with points, 32-bit building ids, old
// section versions and counts past the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/StreetDataWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// Settings bits of the fuzz prefix.
constexpr std::uint8_t kTraffic = 1;
constexpr std::uint8_t kPoints = 2;
constexpr std::uint8_t kRoutingReading = 4;
constexpr std::uint8_t kHouseSearch = 8;
constexpr std::uint8_t kMatch = 16;

Bytes input(std::uint8_t settings, std::uint32_t reference, std::uint32_t width, std::uint32_t height,
            const Bytes& map) {
    w::ByteSink out;
    out.u8(settings);
    out.zeros(3);
    out.u32(reference);
    out.u32(width);
    out.u32(height);
    out.bytes(map);
    return out.data();
}

w::SmallMapDescription town(std::uint32_t version) {
    w::SmallMapDescription d;
    d.version = version;
    d.streetData = true;
    d.country = u"Freedonia";
    d.region = u"North";
    d.cities = {u"Springfield"};
    w::SmallMapStreet main{u"Main Street", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010, u"Springfield"}}};
    w::SmallMapCrossing elm;
    elm.street = u"Elm Street";
    elm.x1 = 1011;
    elm.y1 = 2010;
    elm.x2 = 1012;
    elm.y2 = 2011;
    elm.outline = {{1, 2}, {3, 4}};
    main.crossings = {elm};
    w::StreetRangeGroup g;
    g.points = {0, 0x800000};
    g.ranges = {{0, 1, 1, 21, 2, 22}};
    main.rangeGroups = {g};
    d.streets = {main};
    return d;
}

// A bare classic map (empty object table) with a section header fitted to
// the entries, which are appended behind it; the references go to refs.
Bytes bareMap(std::uint32_t version, std::uint8_t sectionVersion, const std::vector<w::StreetEntry>& entries,
              std::vector<std::uint32_t>& refs) {
    const w::StreetSectionHeader header = w::fitStreetHeader(entries, sectionVersion, 24);
    w::VectorMapDescription d;
    d.header.version = version;
    d.header.flags = w::kClassicLayoutFlag;
    d.header.maxX = 0x400000;
    d.header.maxY = 0x400000;
    d.header.level = 24;
    d.header.language = 1033;
    d.header.descriptionRef = 1;
    d.header.crossingCountWidth = 3;
    d.extension.tableEncoding = 2;
    w::VectorMapTexts texts;
    texts.code = testing::asciiTextCode();
    texts.second = testing::asciiTextCode();
    texts.main = testing::classicLanguage(1033, {u"Town", u"Streets", u"Mill Lane", u"Church Road"});
    d.texts = texts;
    d.objectTable = w::ObjectTableHeader{};
    d.objectRecords = w::ObjectRecordsArea{};
    d.additionalSections = std::array<std::uint32_t, 8>{};
    w::AdditionalInfo info;
    info.a = header.version;
    info.b = header.countWidth;
    info.widths = header.widths;
    d.additionalInfo = info;
    Bytes bytes = w::writeVectorMap(d).bytes;
    // Four texts: references of 3 bits with the presence bit.
    const w::StreetCrossingLayout layout{3, 7, 6, 3, 24};
    const w::StreetLayout kind = version >= 22 ? w::StreetLayout::Traffic : w::StreetLayout::Classic;
    for (const w::StreetEntry& e : entries) {
        refs.push_back(static_cast<std::uint32_t>(bytes.size()));
        const Bytes entry = w::writeStreetEntry(header, e, kind, layout);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

testing::FuzzSeeds streetDataFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };

    for (std::uint32_t version : {21u, 22u}) {
        const w::SmallMapFile file = w::writeSmallMap(town(version));
        const auto& b = file.streetBounds[0];
        const auto width = static_cast<std::uint32_t>(b[2] - b[0]);
        const auto height = static_cast<std::uint32_t>(b[3] - b[1]);
        const std::uint8_t layout = version >= 22 ? kTraffic : 0;
        const std::string name = "town" + std::to_string(version);
        add(name, input(layout | kMatch, file.streetEntries[0], width, height, file.file.bytes));
        add(name + "_points", input(layout | kPoints, file.streetEntries[0], width, height, file.file.bytes));
        add(name + "_points_matched",
            input(layout | kPoints | kMatch, file.streetEntries[0], width, height, file.file.bytes));
        add(name + "_house_search",
            input(layout | kHouseSearch, file.streetEntries[0], width, height, file.file.bytes));
        // The street as one point: no room for its crossings.
        add(name + "_point_street", input(layout, file.streetEntries[0], 0, 0, file.file.bytes));
        // A data reference into the middle of the map.
        add(name + "_inside", input(layout | kPoints, 300, width, height, file.file.bytes));
    }
    add("town22_routing", [] {
        const w::SmallMapFile file = w::writeSmallMap(town(22));
        return input(kTraffic | kPoints | kRoutingReading, file.streetEntries[0], 0x100, 0x100,
                     file.file.bytes);
    }());

    w::StreetEntry full;
    full.buildings = {0, 4};
    w::StreetCrossing c;
    c.name = 3;
    c.x1 = 10;
    c.y1 = 20;
    c.x2 = 100;
    c.y2 = 50;
    c.outline = {{1, 2}, {3, 4}, {5, 6}};
    full.crossings = {c, c};
    w::StreetRangeGroup g;
    g.points = {0, 2100 | 100u << 12, 4200};
    // Ranges of a few hundred numbers: the fuzzer widens them itself, and
    // seeds that list hundreds of thousands slow every run down.
    g.ranges = {{0, 2, 1, 301, 2, 302}, {1, 2, 9, 1, 0, 0}};
    full.groups = {g, g};
    w::StreetEntry wideIds;
    wideIds.buildings = {0xFFFFFFF0};
    wideIds.buildingIdWidth = 32;
    w::StreetEntry tooMany = full;
    tooMany.buildingCount = 60000;
    tooMany.crossingCount = 60000;
    w::StreetEntry manyGroups = full;
    manyGroups.groupCount = 0xFFFF;
    // Crossings, 12,800 x 6,400 units at 24 coordinate bits: 7 and 6 bits.
    for (std::uint32_t version : {21u, 22u}) {
        for (std::uint8_t sectionVersion : {2, 3, 5}) {
            std::vector<std::uint32_t> refs;
            const Bytes map = bareMap(version, sectionVersion, {full, wideIds, tooMany, manyGroups}, refs);
            const std::string name =
                "bare" + std::to_string(version) + "_v" + std::to_string(sectionVersion) + "_";
            const std::uint8_t layout = version >= 22 ? kTraffic : 0;
            add(name + "full", input(layout | kPoints, refs[0], 12800, 6400, map));
            add(name + "wide_ids", input(layout | kMatch, refs[1], 12800, 6400, map));
            add(name + "too_many", input(layout | kPoints, refs[2], 12800, 6400, map));
            add(name + "many_groups", input(layout | kPoints, refs[3], 12800, 6400, map));
        }
    }
    return seeds;
}

TEST(StreetData, FuzzSeedCorpusIsTheWritersEntries) {
    testing::expectCommittedFuzzSeeds(__FILE__, "streetdata_fuzz", streetDataFuzzSeeds());
}

}  // namespace
}  // namespace map
