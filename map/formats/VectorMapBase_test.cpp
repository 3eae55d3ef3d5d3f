#include "map/formats/VectorMapBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestVectorMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

using testing::ascii;
using testing::asciiTextCode;
using testing::classicLanguage;
using testing::MemorySource;
using testing::putU32;
using testing::TestVectorMap;
using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

constexpr std::uint16_t kGerman = 1031;
constexpr std::uint16_t kFrench = 1036;

// Table id, and the largest value its code holds: every table of the
// stream differs, so a table read at the wrong place shows.
w::PrefixCode tableCode(std::uint32_t id) { return w::PrefixCode::fromLengths({{0, 1}, {id * 100, 1}}); }

// German main texts (title, description, street), English and French
// further texts; all decoding tables described with their own codes.
w::VectorMapDescription mapDescription() {
    w::VectorMapDescription d;
    d.header.version = 21;
    d.header.flags = w::kClassicLayoutFlag | (1u << 21) | (1u << 25);
    d.header.stamp = 0xCAFE1234;
    d.header.minX = -1001;
    d.header.minY = 200000000;
    d.header.maxX = 4001;
    d.header.maxY = 300000000;
    d.header.level = 0x1218;
    d.header.secondLevel = 7;
    d.header.year = 2026;
    d.header.month = 11;
    d.header.day = 30;
    d.header.titleRef = 0;
    d.header.descriptionRef = 1;
    d.header.language = kGerman;
    d.extension.objectIdBase = 0x10000;
    d.extension.tableEncoding = 2;
    for (std::size_t i = 0; i < d.extension.block.size(); ++i)
        d.extension.block[i] = static_cast<std::uint8_t>(i + 1);
    w::VectorMapTexts texts;
    texts.code = asciiTextCode();
    texts.second = asciiTextCode();
    texts.main = classicLanguage(kGerman, {u"Karte", u"Beschreibung", u"Hauptstrasse"});
    texts.further = {classicLanguage(1033, {u"Map", u"Description", u""}),
                     classicLanguage(kFrench, {u"Carte", u"", u"Rue"})};
    texts.translationBound = 3;
    d.texts = texts;
    for (std::uint32_t id : {5u, 6u, 7u, 8u, 9u, 10u, 12u, 14u, 15u, 16u, 30u})
        d.tables.tables[id].code = tableCode(id);
    d.tables.tables[13].fixed = true;
    d.tables.tables[13].fixedCount = 500;
    d.tables.table16 = true;
    d.header.table30 = 1;
    d.typeRecords = Bytes(30, 0x5A);
    std::array<std::uint8_t, 64> directory{};
    // The map checks the directory's tables against the file when it opens:
    // counts only, every table virtual, so any counts are sound.
    for (std::size_t i = 0; i < directory.size(); ++i)
        if ((i / 4) % 2 == 1) directory[i] = static_cast<std::uint8_t>(0xC0 + i);
    d.addressDirectory = directory;
    return d;
}

class VectorMapBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = MapFormatRegistry::factory(MapClass::ClassicVectorMap);
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &TestVectorMap::create);
    }
    void TearDown() override { MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, previous_); }

    // Through the registry, as the program opens maps.
    static std::unique_ptr<TestVectorMap> openMap(const Bytes& bytes, std::uint32_t flags,
                                                  std::uint16_t languageId = kGerman) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\test.ym2");
        Map* map = MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, flags,
                                                           languageId, nullptr);
        auto* vector = dynamic_cast<TestVectorMap*>(map);
        if (map && !vector) delete map;
        return std::unique_ptr<TestVectorMap>(vector);
    }

    // Directly, for files the detectors would refuse.
    static std::unique_ptr<TestVectorMap> makeMap(const Bytes& bytes, std::uint16_t languageId = kGerman) {
        MapFileLocation location;
        location.streamSource = new MemorySource(bytes);
        auto map = std::make_unique<TestVectorMap>(location);
        map->setLanguage(languageId);
        return map;
    }

    MapFactory previous_ = nullptr;
};

TEST_F(VectorMapBaseTest, OpenKeepsTheHeaderAndTheExtension) {
    const w::VectorMapFile file = w::writeVectorMap(mapDescription());
    auto map = openMap(file.bytes, 0);
    ASSERT_TRUE(map);

    EXPECT_EQ(map->getStamp(), 0xCAFE1234u);
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0;
    map->getDate(year, month, day);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 11);
    EXPECT_EQ(day, 30);
    // Arithmetic shifts: -1001 >> 1 is -501.
    EXPECT_EQ(map->bounds().x0, -501);
    EXPECT_EQ(map->bounds().y0, 100000000);
    EXPECT_EQ(map->bounds().x1, 2000);
    EXPECT_EQ(map->bounds().y1, 150000000);
    EXPECT_EQ(map->middleCosine(), os::fixedCos(125000000));
    EXPECT_EQ(map->getHeaderWord268(), 0x10000u);
    EXPECT_TRUE(map->hasRoutingGraph());
    EXPECT_TRUE(map->elementHeaderFlag(12345));
    EXPECT_FALSE(map->hasModelContent());
    EXPECT_FALSE(map->isModelLayerHidden());
    EXPECT_TRUE(map->skipsAtlasLayerPass());
    EXPECT_TRUE(map->flagBit18());
    EXPECT_TRUE(map->namesFlag());
    EXPECT_TRUE(map->hasObjectType(77));
    EXPECT_EQ(map->tableEncoding(), 2);
    EXPECT_EQ(map->tablePosition(), file.decodingTables);
    EXPECT_TRUE(map->directoryPresent());
    EXPECT_EQ(map->addressDirectory()[63], 0xC0 + 63);
    EXPECT_EQ(map->extensionBlock()[0], 1);
    EXPECT_EQ(map->extensionBlock()[175], 176);
    EXPECT_EQ(map->typeRecordCount(), 3u);
    EXPECT_EQ(map->typeRecords(), Bytes(30, 0x5A));
    EXPECT_EQ(map->table30Word(), 1);
    EXPECT_EQ(map->table30Second(), 0);
    EXPECT_FALSE(map->hasAdditionalIndexData());
    EXPECT_EQ(map->getAdditionalSections(nullptr), nullptr);
    EXPECT_EQ(map->getAdditionalInfoHeader(), nullptr);

    std::unique_ptr<MapInfoReader> reader(map->createInfoReader());
    MapInfo info;
    EXPECT_FALSE(reader->fill(1, info, 0xFF));
    ASSERT_TRUE(reader->fill(0, info, 0x7F));
    EXPECT_EQ(info.year, 2026);
    EXPECT_EQ(info.stamp, 0xCAFE1234u);
    EXPECT_EQ(info.routingFlag, 1);
    EXPECT_EQ(info.shortTableListFlag, 0);
    EXPECT_EQ(info.bounds.x1, 2000);
    EXPECT_EQ(info.levelValue, 0x1218);
    EXPECT_EQ(info.secondLevelValue, 7);
    EXPECT_EQ(ascii(info.path), "\\maps\\test.ym2");
    // Inside the bounds the distance is 0; far outside it exceeds the limit.
    EXPECT_EQ(reader->distanceTo(0, os::Point{0, 120000000}, 10.0f), 0.0f);
    EXPECT_EQ(reader->distanceTo(0, os::Point{0, 0}, 10.0f), -1.0f);
    EXPECT_EQ(reader->distanceTo(1, os::Point{0, 120000000}, 10.0f), -1.0f);

    // Just outside the bounds (x 2000, y from 100000000): 59652 units are
    // 0.0099999 degrees.  Metres = hypot(dLon * cos(point latitude), dLat)
    // * 111319.49; east of the bounds at latitude 20.1165 degrees the
    // cosine is 0.93899.
    const struct {
        os::Point point;
        float metres;
    } outside[] = {
        {{2000 + 59652, 120000000}, 1045.27f},  // east: 0.0099999 * 0.93899 * 111319.49
        {{0, 100000000 - 59652}, 1113.18f},     // south: 0.0099999 * 111319.49
    };
    for (const auto& o : outside) {
        EXPECT_NEAR(reader->distanceTo(0, o.point, 2000.0f), o.metres, 0.5f) << o.point.x << " " << o.point.y;
        // The same point is refused by a limit below its distance.
        EXPECT_EQ(reader->distanceTo(0, o.point, o.metres - 5.0f), -1.0f) << o.point.x << " " << o.point.y;
    }
}

TEST_F(VectorMapBaseTest, TitlesLanguagesAndNamesFollowTheLanguageOrder) {
    auto map = openMap(w::writeVectorMap(mapDescription()).bytes, 0, kFrench);
    ASSERT_TRUE(map);

    std::vector<std::uint16_t> languages;
    map->getLanguages(languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{kGerman, 1033, kFrench}));

    os::LocalizedNames names, descriptions, extra;
    map->getTitles(names, descriptions, extra);
    EXPECT_EQ(ascii(names.get(kGerman)), "Karte");
    EXPECT_EQ(ascii(names.get(1033)), "Map");
    EXPECT_EQ(ascii(names.get(kFrench)), "Carte");
    EXPECT_EQ(names.size(), 3u);
    // The French description is empty and so not set.
    EXPECT_EQ(descriptions.size(), 2u);
    EXPECT_TRUE(extra.isEmpty());

    struct Case {
        std::uint16_t mapLanguage;
        std::int32_t ref;
        const char* text;
        std::uint16_t used;
    } cases[] = {
        {kFrench, 0, "Carte", kFrench},        {kFrench, 1, "Description", 1033},  // French empty: English
        {1033, 2, "Hauptstrasse", kGerman},  // English empty: the main language
        {4242, 2, "Hauptstrasse", kGerman},  // a language the map lacks
        {kGerman, 1, "Beschreibung", kGerman},
    };
    for (const Case& c : cases) {
        map->setLanguage(c.mapLanguage);
        os::String text(u"old");
        std::uint16_t used = 0;
        map->nameText(c.ref, text, &used);
        EXPECT_EQ(ascii(text), c.text) << c.mapLanguage << " " << c.ref;
        EXPECT_EQ(used, c.used) << c.mapLanguage << " " << c.ref;
    }
    os::String text(u"old");
    map->nameText(-1, text, nullptr);
    EXPECT_TRUE(text.isEmpty());
    // Reference -1 and language 0xFFFF leave the text alone.
    os::String kept(u"kept");
    EXPECT_TRUE(map->readString(-1, kept, kGerman));
    EXPECT_TRUE(map->readString(0, kept, 0xFFFF));
    EXPECT_EQ(ascii(kept), "kept");
    EXPECT_FALSE(map->readString(99, kept, kGerman));
}

// A search reads past a record's names with namesReadable and decodes them
// only for the objects it hands out: for every reference, whatever the
// cache holds, it answers as localizedNames does, and keeps no text.
TEST_F(VectorMapBaseTest, ReadingPastNamesAnswersAsReadingThem) {
    w::VectorMapDescription d = mapDescription();
    // Reference 3: an empty main text whose further texts are not.
    d.texts->main = classicLanguage(kGerman, {u"Karte", u"Beschreibung", u"Hauptstrasse", u""});
    d.texts->further = {classicLanguage(1033, {u"Map", u"Description", u"", u"Empty"}),
                        classicLanguage(kFrench, {u"Carte", u"", u"Rue", u"Vide"})};
    d.texts->translationBound = 4;
    const Bytes bytes = w::writeVectorMap(d).bytes;
    enum class Cached { Nothing, MainText, EveryText };
    const struct {
        const char* name;
        std::int32_t ref;
        bool readable;
    } refs[] = {
        {"every language", 0, true},         {"the French text empty", 1, true},
        {"the English text empty", 2, true}, {"the main text empty", 3, true},
        {"no reference", -1, true},          {"past the texts", 99, false},
    };
    for (const auto& r : refs) {
        for (const Cached cached : {Cached::Nothing, Cached::MainText, Cached::EveryText}) {
            SCOPED_TRACE(::testing::Message() << r.name << ", cached " << static_cast<int>(cached));
            auto map = openMap(bytes, 0);
            ASSERT_TRUE(map);
            os::String text;
            if (cached == Cached::MainText) map->readString(r.ref, text, kGerman);
            os::LocalizedNames names;
            if (cached == Cached::EveryText) map->localizedNames(r.ref, names);
            const std::uint32_t kept = map->stringCache().size();
            EXPECT_EQ(map->namesReadable(r.ref), r.readable);
            EXPECT_EQ(map->stringCache().size(), kept);
            names.clear();
            EXPECT_EQ(map->localizedNames(r.ref, names), r.readable);
            // Read past once more, now with every text cached that can be.
            EXPECT_EQ(map->namesReadable(r.ref), r.readable);
        }
    }

    // A main text without its end value: the code's end is overwritten, so
    // the text runs on into the bits after it, however far they take it.
    Bytes damaged = bytes;
    const w::PrefixCode code = asciiTextCode();
    w::BitSink wanted;
    for (char16_t ch : std::u16string(u"Hauptstrasse")) code.encode(wanted, ch);
    const std::size_t textBits = wanted.bitCount();
    code.encode(wanted, 0);
    const std::size_t bitsWanted = wanted.bitCount();
    const auto bitOf = [](const Bytes& b, std::size_t i) { return (b[i / 8] >> (i % 8)) & 1; };
    std::size_t at = 0;
    bool found = false;
    for (; !found && at + bitsWanted <= damaged.size() * 8; ++at) {
        found = true;
        for (std::size_t i = 0; i < bitsWanted && found; ++i)
            found = bitOf(damaged, at + i) == bitOf(wanted.bytes(), i);
    }
    ASSERT_TRUE(found);
    --at;
    // The end value's bits inverted: a code of another value, or a prefix.
    for (std::size_t i = textBits; i < bitsWanted; ++i) damaged[(at + i) / 8] ^= 1u << ((at + i) % 8);
    for (const bool cachedFirst : {false, true}) {
        SCOPED_TRACE(cachedFirst ? "read first" : "read past first");
        auto map = openMap(damaged, 0);
        ASSERT_TRUE(map);
        const auto outcome = [](const std::function<bool()>& read) {
            try {
                return read() ? 1 : 0;
            } catch (const os::IOException&) {
                return 2;
            }
        };
        const auto readPast = [&] { return outcome([&] { return map->namesReadable(2); }); };
        const auto read = [&] {
            return outcome([&] {
                os::LocalizedNames names;
                return map->localizedNames(2, names);
            });
        };
        if (cachedFirst) {
            const int decoded = read();
            EXPECT_EQ(readPast(), decoded);
        } else {
            const int skipped = readPast();
            EXPECT_EQ(read(), skipped);
        }
    }
}

TEST_F(VectorMapBaseTest, AMapWithoutStringsOpensAndReadsNoText) {
    w::VectorMapDescription d = mapDescription();
    d.texts.reset();
    d.header.language = 0;
    auto map = openMap(w::writeVectorMap(d).bytes, 0);
    ASSERT_TRUE(map);
    os::String text;
    EXPECT_FALSE(map->readString(0, text, 0));
    map->nameText(0, text, nullptr);
    EXPECT_TRUE(text.isEmpty());
    os::LocalizedNames names, descriptions, extra;
    map->getTitles(names, descriptions, extra);
    EXPECT_TRUE(names.isEmpty());
    std::vector<std::uint16_t> languages;
    map->getLanguages(languages);
    EXPECT_EQ(languages, std::vector<std::uint16_t>{0});
}

TEST_F(VectorMapBaseTest, TheLanguageListStartsWithTheMainLanguageEvenWhenTheTableRepeatsIt) {
    w::VectorMapDescription d = mapDescription();
    d.texts->further = {classicLanguage(kGerman, {u"Karte", u"B", u"H"}),
                        classicLanguage(1033, {u"Map", u"D", u"S"})};
    auto map = openMap(w::writeVectorMap(d).bytes, 0);
    ASSERT_TRUE(map);
    std::vector<std::uint16_t> languages;
    map->getLanguages(languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{kGerman, kGerman, 1033}));
}

// A map without texts may still carry the language table: the list names
// its languages after the (empty) main language.
TEST_F(VectorMapBaseTest, TheLanguageTableIsListedWithoutTexts) {
    const w::VectorMapFile file = w::writeVectorMap(mapDescription());
    Bytes bytes = file.bytes;
    putU32(bytes, 76, 0);
    auto map = makeMap(bytes);
    ASSERT_TRUE(map->open(0));
    std::vector<std::uint16_t> languages;
    map->getLanguages(languages);
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{0, 1033, kFrench}));
    os::String text;
    EXPECT_FALSE(map->readString(0, text, 1033));

    // The table is still checked against the file.
    putU32(bytes, 84, 0xFFFFFF00);
    auto damaged = makeMap(bytes);
    EXPECT_THROW(damaged->open(0), MapFormatException);
}

// Each table must come from its own place of the stream in each of the three
// encodings, with the long and the short id list.
TEST_F(VectorMapBaseTest, TheDecodingTableStreamIsReadInItsIdOrder) {
    for (int encoding : {0, 1, 2}) {
        for (bool shortList : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "encoding " << encoding << " short " << shortList);
            w::VectorMapDescription d = mapDescription();
            d.extension.tableEncoding = static_cast<std::uint8_t>(encoding);
            d.tables.encoding = encoding;
            d.tables.shortList = shortList;
            auto map = openMap(w::writeVectorMap(d).bytes, 0x2C);
            ASSERT_TRUE(map);
            EXPECT_EQ(map->shortTableList(), shortList);
            for (std::uint32_t id : {5u, 16u, 30u}) {
                ASSERT_NE(map->table(id), nullptr) << id;
                EXPECT_EQ(map->table(id)->largestValue(), id * 100) << id;
            }
            ASSERT_NE(map->table(1), nullptr);
            ASSERT_NE(map->table(3), nullptr);
            if (shortList) {
                for (std::uint32_t id = 12; id <= 15; ++id) EXPECT_EQ(map->table(id), nullptr) << id;
            } else {
                EXPECT_EQ(map->table(12)->largestValue(), 1200u);
                EXPECT_TRUE(map->table(13)->isFixedWidth());
                EXPECT_EQ(map->table(13)->fixedWidth(), 9u);  // 500 needs 9 bits
                EXPECT_EQ(map->table(15)->largestValue(), 1500u);
            }
            // The texts decode with table 1.
            os::String text;
            map->nameText(2, text, nullptr);
            EXPECT_EQ(ascii(text), "Hauptstrasse");
        }
    }
}

TEST_F(VectorMapBaseTest, TablesOfAbsentSectionsAreNotInTheStream) {
    // Without a directory, flag bit 18 and the word at 104 only ids 1 to 10
    // are written; asking for all tables reads nothing beyond them.
    w::VectorMapDescription d = mapDescription();
    d.addressDirectory.reset();
    d.tables.table16 = false;
    d.header.table30 = 0;
    auto map = openMap(w::writeVectorMap(d).bytes, 0x2C);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->table(5)->largestValue(), 500u);
    for (std::uint32_t id : {12u, 13u, 16u, 30u}) EXPECT_EQ(map->table(id), nullptr) << id;
    EXPECT_EQ(map->addressDirectory(), (std::array<std::uint8_t, 64>{}));
}

TEST_F(VectorMapBaseTest, LoadOnlyEverAddsTables) {
    const Bytes bytes = w::writeVectorMap(mapDescription()).bytes;
    auto map = openMap(bytes, 0);
    ASSERT_TRUE(map);
    const std::uint32_t base = (1u << 1) | (1u << 3);
    EXPECT_EQ(map->loadedTables(), base);
    EXPECT_EQ(map->table(5), nullptr);

    EXPECT_TRUE(map->load(0x04));
    EXPECT_EQ(map->loadedTables(), base | (1u << 5));
    EXPECT_EQ(map->requestedLoadFlags(), 0x04u);
    const PrefixCodeTable* five = map->table(5);
    EXPECT_TRUE(map->load(0x04));
    EXPECT_EQ(map->table(5), five);
    EXPECT_EQ(map->loadedTables(), base | (1u << 5));

    EXPECT_TRUE(map->load(0x08));
    EXPECT_EQ(map->loadedTables(), base | (1u << 5) | (0x1Fu << 12));
    EXPECT_TRUE(map->load(0x20));
    EXPECT_EQ(map->table(30)->largestValue(), 3000u);
    EXPECT_EQ(map->requestedLoadFlags(), 0x2Cu);
    // Flags that ask for no table change nothing, and none is dropped.
    EXPECT_TRUE(map->load(0x01));
    EXPECT_EQ(map->loadedTables(), base | (1u << 5) | (0x1Fu << 12) | (1u << 30));

    // No directory and no flag bit 18: 0x08 has nothing to read.
    w::VectorMapDescription d = mapDescription();
    d.addressDirectory.reset();
    d.tables.table16 = false;
    auto plain = openMap(w::writeVectorMap(d).bytes, 0);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->load(0x08));
    EXPECT_EQ(plain->loadedTables(), base);
    EXPECT_EQ(plain->requestedLoadFlags(), 0u);
}

TEST_F(VectorMapBaseTest, AnUnknownTableEncodingFailsTheOpen) {
    w::VectorMapDescription d = mapDescription();
    Bytes bytes = w::writeVectorMap(d).bytes;
    bytes[281] = 3;
    EXPECT_EQ(openMap(bytes, 0), nullptr);
    auto map = makeMap(bytes);
    EXPECT_FALSE(map->open(0));
}

TEST_F(VectorMapBaseTest, AMapWithoutASourceDoesNotOpen) {
    MapFileLocation location;
    TestVectorMap map(location);
    EXPECT_FALSE(map.open(0));
    os::String text;
    EXPECT_FALSE(map.readString(0, text, kGerman));
}

TEST_F(VectorMapBaseTest, FurtherNamesKeepAtMostEightReferences) {
    // Ten references of 2 bits (three main texts: width 3), each followed
    // by its continuation bit, laid into the type records.
    w::BitSink refs;
    for (int i = 0; i < 10; ++i) {
        refs.put(static_cast<std::uint64_t>(i % 3), 2);
        refs.put(i < 9 ? 1 : 0, 1);
    }
    w::VectorMapDescription d = mapDescription();
    d.typeRecords = refs.bytes();
    d.typeRecords.resize(10);
    const w::VectorMapFile file = w::writeVectorMap(d);
    auto map = openMap(file.bytes, 0);
    ASSERT_TRUE(map);
    std::vector<os::LocalizedNames> names(1);
    map->readObjectCodesAt(std::uint64_t{file.typeRecords} * 8, names);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_TRUE(names[0].isEmpty());
    const char* expected[] = {"Karte", "Beschreibung", "Hauptstrasse"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(ascii(names[i + 1].get(kGerman)), expected[i % 3]) << i;
    EXPECT_EQ(ascii(names[1].get(kFrench)), "Carte");

    std::vector<os::LocalizedNames> none;
    map->readObjectCodesAt(0, none);
    EXPECT_TRUE(none.empty());
    // A list that runs to the end of the file is damaged.
    EXPECT_THROW(map->readObjectCodesAt((file.bytes.size() - 1) * 8 + 7, none), MapFormatException);
}

TEST_F(VectorMapBaseTest, NameReferencesAreSkippedWithTheirFurtherIndexes) {
    // 1 01 1 10 0: a reference (width 3) with one further index.
    w::BitSink bits;
    bits.put(0b0'10'1'10'1, 8);
    bits.put(0xFFFF, 16);
    const Bytes data = bits.bytes();
    for (bool further : {false, true}) {
        w::VectorMapDescription d = mapDescription();
        if (further) d.header.flags |= 1u << 31;
        auto map = openMap(w::writeVectorMap(d).bytes, 0);
        ASSERT_TRUE(map);
        os::CMemoryInputStream in(data.data(), static_cast<std::uint32_t>(data.size()));
        os::BitReader reader(in, 0);
        EXPECT_TRUE(map->skipNameRef(reader));
        EXPECT_EQ(reader.bitPosition, further ? 7u : 3u);

        os::BitReader refs = os::BitReader::BitReaderAt(in, 0, 0);
        std::uint64_t more = 99;
        EXPECT_EQ(map->readNameRefs(refs, true, &more), 2);
        EXPECT_EQ(more, 4u);
        EXPECT_EQ(refs.bitPosition, 7u);
        os::BitReader single = os::BitReader::BitReaderAt(in, 0, 0);
        EXPECT_EQ(map->readNameRef(single), 2);
    }
    // A name without its present bit.
    auto map = openMap(w::writeVectorMap(mapDescription()).bytes, 0);
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    os::CMemoryInputStream in(zero, 4);
    os::BitReader reader(in, 0);
    EXPECT_EQ(map->readNameRef(reader), -1);
}

TEST_F(VectorMapBaseTest, TheAdditionalInformationHeaderIsReadOnDemand) {
    for (std::uint8_t a : {4, 5}) {
        SCOPED_TRACE(a);
        w::VectorMapDescription d = mapDescription();
        d.additionalSections = std::array<std::uint32_t, 8>{1, 2, 3, 4, 0, 6, 7, 8};
        w::AdditionalInfo info;
        info.a = a;
        info.b = 9;
        info.c = 17;
        info.n = 20;
        info.positions = {700, 600, 500, 496, 100};
        for (std::size_t i = 0; i < 10; ++i) info.widths[i] = static_cast<std::uint8_t>(31 - i);
        d.additionalInfo = info;
        const w::VectorMapFile file = w::writeVectorMap(d);
        auto map = openMap(file.bytes, 0);
        ASSERT_TRUE(map);
        EXPECT_TRUE(map->hasAdditionalIndexData());
        std::uint32_t base = 0;
        const std::uint8_t* record = map->getAdditionalSections(&base);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(base, file.additionalSections);
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record[16], 32);
        const AdditionalInfoHeader* header = map->getAdditionalInfoHeader();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->a, a);
        EXPECT_EQ(header->b, 9);
        EXPECT_EQ(header->c, a >= 5 ? 17 : 0);
        EXPECT_EQ(header->n, 20);
        EXPECT_EQ(header->offsets, (std::array<std::uint32_t, 5>{700, 600, 500, 496, 100}));
        EXPECT_EQ(header->widths[0], 31);
        EXPECT_EQ(header->widths[9], 22);
        EXPECT_EQ(map->getAdditionalInfoHeader(), header);
    }

    w::VectorMapDescription d = mapDescription();
    d.additionalSections = std::array<std::uint32_t, 8>{};
    d.additionalInfo = w::AdditionalInfo{};
    w::VectorMapFile file = w::writeVectorMap(d);
    file.bytes[file.additionalInfo] = 'X';
    auto map = openMap(file.bytes, 0);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getAdditionalInfoHeader(), nullptr);

    // The record's word 16 pointing past the end.
    putU32(file.bytes, file.additionalSections + 16, 0x100000);
    map = openMap(file.bytes, 0);
    ASSERT_TRUE(map);
    EXPECT_THROW(map->getAdditionalInfoHeader(), MapFormatException);
}

// Every offset and count of the header pointing outside the file, and the
// file cut at each boundary between its parts.
TEST_F(VectorMapBaseTest, HostileHeadersGiveTheMapFormatError) {
    w::VectorMapDescription d = mapDescription();
    d.additionalSections = std::array<std::uint32_t, 8>{};
    d.additionalInfo = w::AdditionalInfo{};
    const w::VectorMapFile file = w::writeVectorMap(d);
    const auto size = static_cast<std::uint32_t>(file.bytes.size());
    ASSERT_TRUE(openMap(file.bytes, 0x2C));

    const struct {
        std::size_t at;
        std::uint32_t value;
    } words[] = {
        {80, size},        // string section
        {84, 0x7FFFFFF0},  // language table
        {84, size - file.stringSection - 2},
        {216, size - 10},   // type records
        {220, 0xFFFFFFFF},  // type record count
        {220, 0x1999999A},  // count x 10 wraps 32 bits
        {240, size - 63},   // address directory
        {240, 0xFFFFFFFF},
        {252, size - 31},  // additional sections
        {252, 0xFFFFFFF0},
        {256, size},  // decoding tables
        {256, 0xFFFFFFFF},
    };
    for (const auto& c : words) {
        Bytes bytes = file.bytes;
        putU32(bytes, c.at, c.value);
        auto map = makeMap(bytes);
        EXPECT_THROW(map->open(0x2C), MapFormatException) << "word at " << c.at << " = " << c.value;
    }

    for (std::uint32_t cut : {0u, 100u, 208u, 300u, 495u, file.stringSection, file.decodingTables,
                              file.typeRecords, file.addressDirectory, file.additionalSections}) {
        Bytes bytes(file.bytes.begin(), file.bytes.begin() + cut);
        auto map = makeMap(bytes);
        EXPECT_THROW(map->open(0x2C), MapFormatException) << "cut at " << cut;
    }
}

TEST_F(VectorMapBaseTest, MemoryPressureEmptiesTheStringCache) {
    const std::uint32_t holders = os::MemoryPressure::instance().holderCount();
    auto map = openMap(w::writeVectorMap(mapDescription()).bytes, 0);
    ASSERT_TRUE(map);
    os::String text;
    ASSERT_TRUE(map->readString(0, text, kGerman));
    EXPECT_EQ(map->stringCache().size(), 1u);
    // Served from the cache the second time.
    os::String cached;
    ASSERT_TRUE(map->readString(0, cached, kGerman));
    EXPECT_EQ(ascii(cached), "Karte");
    ASSERT_NE(map->memoryHolder(), nullptr);
    os::MemoryPressure::holderOf(map->memoryHolder())->release(os::MemoryPressure::Everything);
    EXPECT_EQ(map->stringCache().size(), 0u);

    // The map leaves the registry with every entry it made.
    EXPECT_GT(os::MemoryPressure::instance().holderCount(), holders);
    map.reset();
    EXPECT_EQ(os::MemoryPressure::instance().holderCount(), holders);
}

// The capacity is the entry's class bits: while the registry holds those
// bits off, the entry is spared as long as another holder gives enough.
TEST_F(VectorMapBaseTest, TheCacheCapacityDecidesWhetherTheRegistrySparesTheMap) {
    constexpr std::int32_t kBit = 0x4000;
    auto map = openMap(w::writeVectorMap(mapDescription()).bytes, 0);
    ASSERT_TRUE(map);
    int plentyCalls = 0;
    os::MemoryPressure& registry = os::MemoryPressure::instance();
    os::MemoryPressure::Handle plenty = registry.add(
        [&plentyCalls](std::uint32_t) {
            ++plentyCalls;
            return std::uint32_t{1000000};
        },
        0);
    os::MemoryHoldOff holdOff(kBit);

    const struct {
        std::int32_t mapBits;
        std::int32_t plentyBits;
        bool mapSpared;
    } cases[] = {
        {kBit, 0, true},   // held off: the other holder gives enough first
        {0, kBit, false},  // not held off: asked in the first pass
        {kBit, 0, true},   // and back again
    };
    for (const auto& c : cases) {
        map->setCacheCapacity(c.mapBits);
        EXPECT_EQ(os::MemoryPressure::holderOf(map->memoryHolder())->classBits(), c.mapBits);
        os::MemoryPressure::holderOf(plenty)->setClassBits(c.plentyBits);
        os::String text;
        ASSERT_TRUE(map->readString(0, text, kGerman));
        ASSERT_EQ(map->stringCache().size(), 1u);
        // Another holder may give enough before the walk reaches the map;
        // the walks go round, so as many walks as holders reach every one.
        const std::uint32_t walks = registry.holderCount();
        plentyCalls = 0;
        for (std::uint32_t i = 0; i < walks; ++i) registry.release(1);
        EXPECT_EQ(map->stringCache().size(), c.mapSpared ? 1u : 0u) << c.mapBits;
        if (c.mapSpared) {
            EXPECT_GT(plentyCalls, 0) << c.mapBits;
        }
    }
    registry.remove(plenty);
}

// Releases on another thread may reach a map at any moment of its life,
// from its construction to its destruction.
TEST_F(VectorMapBaseTest, ReleasesOnAnotherThreadMeetMapsBeingBuiltAndDestroyed) {
    const Bytes bytes = w::writeVectorMap(mapDescription()).bytes;
    std::atomic<bool> stop{false};
    std::atomic<int> releases{0};
    std::thread releaser([&] {
        while (!stop.load()) {
            os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
            releases.fetch_add(1);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        auto map = openMap(bytes, 0);
        ASSERT_TRUE(map);
        for (std::int32_t ref = 0; ref < 3; ++ref) {
            os::String text;
            EXPECT_TRUE(map->readString(ref, text, kGerman));
        }
        os::String title;
        ASSERT_TRUE(map->readString(0, title, kGerman));
        EXPECT_EQ(ascii(title), "Karte");
    }
    stop.store(true);
    releaser.join();
    EXPECT_GT(releases.load(), 0);
}

// The vectormap_fuzz corpus: whole maps (long and short table lists, with
// and without texts, with the additional information), cut at each boundary
// between their parts, and with header words pointing outside.
TEST_F(VectorMapBaseTest, FuzzSeedsAreTheWritersMaps) {
    testing::FuzzSeeds seeds;
    w::VectorMapDescription full = mapDescription();
    full.additionalSections = std::array<std::uint32_t, 8>{};
    w::AdditionalInfo info;
    info.a = 5;
    info.positions = {600, 500, 400, 300, 200};
    full.additionalInfo = info;
    const w::VectorMapFile file = w::writeVectorMap(full);
    seeds.emplace_back("full", file.bytes);

    w::VectorMapDescription shortList = mapDescription();
    shortList.tables.shortList = true;
    shortList.tables.encoding = 1;
    shortList.extension.tableEncoding = 1;
    seeds.emplace_back("short_list_encoding1", w::writeVectorMap(shortList).bytes);

    w::VectorMapDescription plain = mapDescription();
    plain.texts.reset();
    plain.header.language = 0;
    plain.addressDirectory.reset();
    plain.tables.table16 = false;
    seeds.emplace_back("no_texts", w::writeVectorMap(plain).bytes);

    const struct {
        const char* name;
        std::uint32_t at;
    } cuts[] = {{"cut_extension", 300},
                {"cut_strings", file.stringSection + 8},
                {"cut_tables", file.decodingTables + 3},
                {"cut_type_records", file.typeRecords + 5},
                {"cut_directory", file.addressDirectory + 10},
                {"cut_additional", file.additionalInfo + 2}};
    for (const auto& cut : cuts)
        seeds.emplace_back(cut.name, Bytes(file.bytes.begin(), file.bytes.begin() + cut.at));

    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } damaged[] = {{"bad_language_table", 84, 0xFFFFFF00},
                   {"bad_type_count", 220, 0x7FFFFFFF},
                   {"bad_tables", 256, 0xFFFFFFF0},
                   {"bad_additional_info", file.additionalSections + 16, 0x7FFFFFFF}};
    for (const auto& d : damaged) {
        Bytes bytes = file.bytes;
        putU32(bytes, d.at, d.value);
        seeds.emplace_back(d.name, bytes);
    }
    // The last five bytes choose where the target reads name references:
    // bit 3 of the type records.
    Bytes references = file.bytes;
    references.push_back(3);
    for (int i = 0; i < 4; ++i) references.push_back(static_cast<std::uint8_t>(file.typeRecords >> (8 * i)));
    seeds.emplace_back("name_references", references);

    // A complete small map: directory, tables 16 and 30, object records.
    w::SmallMapDescription town;
    town.country = u"Freedonia";
    town.region = u"North";
    town.cities = {u"Springfield"};
    town.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010}}}};
    town.pois = {
        {u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {u"+1 555 0100"}, {{u"Terrace", 1013, 2013}}}};
    seeds.emplace_back("small_map", w::writeSmallMap(town).file.bytes);

    // Classic towns with their indexes, as every classic class reads them,
    // a grid of points, and damaged object tables.
    town.coordinateBits = 24;
    town.indexes = true;
    town.streets[0].houses.push_back({u"5", 1014, 2011});
    town.pois.push_back({u"Town Bank", u"Bank", 0x2F06, 1031, 2041, 0u, {}, {}});
    const w::SmallMapFile classic = w::writeSmallMap(town);
    seeds.emplace_back("classic_town", classic.file.bytes);
    w::SmallMapDescription further = town;
    further.version = 22;
    further.extraFlags = (1u << 31) | (1u << 17) | (1u << 20);
    further.furtherNames[0] = {u"Luna", u"Moon Cafe"};
    seeds.emplace_back("classic_town_v22", w::writeSmallMap(further).file.bytes);
    w::SmallMapDescription third = town;
    third.version = 23;
    third.thirdIndex = true;
    seeds.emplace_back("classic_town_v23", w::writeSmallMap(third).file.bytes);
    w::SmallMapDescription grid;
    grid.coordinateBits = 24;
    grid.indexes = true;
    grid.country = u"Freedonia";
    grid.region = u"North";
    for (int i = 0; i < 200; ++i)
        grid.pois.push_back(
            {u"P", u"T", 0x2A00, 1000 + 2 * (i % 20), 2000 + 2 * (i / 20), std::nullopt, {}, {}});
    seeds.emplace_back("classic_grid", w::writeSmallMap(grid).file.bytes);
    const Bytes& good = classic.file.bytes;
    const auto size = static_cast<std::uint32_t>(good.size());
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } broken[] = {{"classic_coordinate_bits", 36, 40},
                  {"classic_table_outside", testing::u32At(good, 216) + 4, size - 8},
                  {"classic_offsets_outside", 100, size - 1},
                  {"classic_index_outside", 88, size - 12},
                  {"classic_type_table_count", testing::u32At(good, 104), 0xFFFF}};
    for (const auto& d : broken) {
        Bytes bytes = good;
        putU32(bytes, d.at, d.value);
        seeds.emplace_back(d.name, bytes);
    }
    seeds.emplace_back("classic_cut_records",
                       Bytes(good.begin(), good.begin() + classic.file.objectRecords + 3));
    // A name-search section, and its header word pointing past the end.
    w::SmallMapDescription named = town;
    named.nameSearch = true;
    const w::SmallMapFile withNames = w::writeSmallMap(named);
    seeds.emplace_back("classic_name_search", withNames.file.bytes);
    Bytes namesOutside = withNames.file.bytes;
    putU32(namesOutside, withNames.file.additionalSections + 20,
           static_cast<std::uint32_t>(namesOutside.size()) - withNames.file.additionalSections - 6);
    seeds.emplace_back("classic_name_search_outside", namesOutside);
    testing::expectCommittedFuzzSeeds(__FILE__, "vectormap_fuzz", seeds);
}

}  // namespace
}  // namespace map
