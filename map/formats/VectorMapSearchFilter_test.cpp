/*
 * Builds small vector maps in memory and checks which of their eight objects a search request
 * leaves as candidates. filterMapBytes writes a map from a Sections value and appends the two
 * index sections itself; the fixture opens the bytes through the format registry, whose factory it
 * has replaced so that a FilterMap comes back. The tests then ask that map for section positions,
 * the additional index, the record filter and the hints. The map keeps its filter between calls,
 * so a test that wants a fresh answer from the same map first calls setRecordFilterValid(false).
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestVectorMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/KindIndexWriter.h"
#include "mapwriter/TrieWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::MemorySource;
using testing::putU32;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kGerman = 1031;
// Must agree with the kind index written below, whose runs of 3, 2 and 3 objects add up to 8; the
// tests also expect a filter of this size.
constexpr std::uint32_t kObjects = 8;

// Positions in the list of main texts given to classicLanguage: 0 is Karte, 1 Deutschland, 2
// Altstadt. The address entries refer to texts by these numbers, so both orders must change
// together.
enum FilterText : std::uint32_t { kFtTitle, kFtGermany, kFtOldTown, kFtCount };

// A vector map with eight objects that records what its additional-index
// callback is handed, or throws from it.
class FilterMap : public testing::TestVectorMap {
public:
    explicit FilterMap(MapFileLocation& location) : TestVectorMap(location) {}
    static Map* create(MapFileLocation& location) { return new FilterMap(location); }
    std::uint32_t getObjectCount() override { return kObjects; }
    // The index is recorded before the throw, so handed is set even when the callback fails.
    void invoke(std::int32_t, std::intptr_t flag) override {
        handed = AdditionalIndex::fromFlag(flag);
        if (throwFromCallback) throw os::IOException(u"damaged record");
    }
    os::StreamSource* source() const { return streamSource(); }
    // Borrowed: the tests own the index through the pointer getAdditionalIndex returns, so this
    // one is good for comparing while they hold it.
    AdditionalIndex* handed = nullptr;
    bool throwFromCallback = false;
};

// Parts to write into the test map. Without record, filterMapBytes returns early, so kindIndex,
// namePrefix and info have an effect only while record is set.
struct Sections {
    bool kindIndex = true;
    bool namePrefix = true;
    bool info = true;
    bool record = true;
    bool directory = true;
};

// Objects 0-2 have type 10, 3-4 type 20, 5-7 kind 1 type 5; their names.
Bytes filterMapBytes(const Sections& s) {
    w::VectorMapDescription d;
    d.header.version = 21;
    d.header.flags = w::kClassicLayoutFlag;
    d.header.maxX = 1000;
    d.header.maxY = 1000;
    d.header.language = kGerman;
    d.extension.tableEncoding = 2;
    w::VectorMapTexts texts;
    texts.code = testing::asciiTextCode();
    texts.second = testing::asciiTextCode();
    texts.main = testing::classicLanguage(kGerman, {u"Karte", u"Deutschland", u"Altstadt"});
    texts.translationBound = kFtCount;
    d.texts = texts;
    if (s.directory) {
        w::AddressDirectoryLayout l;
        // The largest text index is 2, which takes 2 bits; with the extra bit the width is 3.
        l.nameWidth = w::bitWidth(kFtCount - 1) + 1;
        l.countries = std::vector<w::AddressEntry>{w::AddressEntry{kFtGermany, 0, 0}};
        // A named sub-area and one without a name.
        l.subAreas = std::vector<w::AddressEntry>{w::AddressEntry{kFtOldTown, 0, 0},
                                                  w::AddressEntry{std::nullopt, 0, 0}};
        d.addressTables = l;
    }
    if (s.record) {
        // Eight zero words, 32 bytes. An offset word that stays zero makes the locate methods
        // report the base itself.
        d.additionalSections = std::array<std::uint32_t, 8>{};
        if (s.info) d.additionalInfo = w::AdditionalInfo{};
    }
    w::VectorMapFile file = w::writeVectorMap(d);
    Bytes bytes = file.bytes;
    if (!s.record) return bytes;
    const std::uint32_t base = file.additionalSections;
    // Pads to a multiple of four, stores the section's start relative to the record, then adds the
    // section. With base 200 and 302 bytes so far, padding gives 304 and the word becomes 104. The
    // word must be written before the insert, because afterwards the size would give the section's
    // end.
    auto append = [&](const Bytes& section, std::size_t word) {
        while (bytes.size() % 4) bytes.push_back(0);
        putU32(bytes, base + word, static_cast<std::uint32_t>(bytes.size() - base));
        bytes.insert(bytes.end(), section.begin(), section.end());
    };
    if (s.kindIndex) {
        w::KindIndexWriter kinds(true);
        // Arguments are kind, type, first object and number of objects: (0, 20, 3, 2) stands for
        // objects 3 and 4.
        kinds.add(0, 10, 0, 3);
        kinds.add(0, 20, 3, 2);
        kinds.add(1, 5, 5, 3);
        append(kinds.bytes(), 12);
    }
    if (s.namePrefix) {
        w::TrieWriter names;
        // The number is the object that bears the name. ROSENWEG belongs to both 2 and 6, while 0,
        // 5 and 7 have no name, so a text search can't reach them.
        names.add(u"ROSE", 1);
        names.add(u"ROSENWEG", 2);
        names.add(u"LINDENWEG", 3);
        names.add(u"MARKT", 4);
        names.add(u"ROSENWEG", 6);
        append(names.write(w::TrieWriter::HeaderForm::Fixed), 24);
    }
    return bytes;
}

class SearchFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory table is shared beyond this test, so the earlier entry is kept here and put
        // back in TearDown. The replacement must be in place before open is called.
        previous_ = MapFormatRegistry::factory(MapClass::ClassicVectorMap);
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &FilterMap::create);
    }
    void TearDown() override { MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, previous_); }

    static std::unique_ptr<FilterMap> open(const Sections& s) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\filter.ym2");
        Map* map = MapFormatRegistry::instance().createMap(new MemorySource(filterMapBytes(s)), location,
                                                           0x2C, kGerman, nullptr);
        auto* filterMap = dynamic_cast<FilterMap*>(map);
        // A map of another class is deleted here, since the failed cast would otherwise lose the
        // last pointer to it; open then returns null, as it does when no map was created.
        if (map && !filterMap) delete map;
        return std::unique_ptr<FilterMap>(filterMap);
    }

    MapFactory previous_ = nullptr;
};

// Null and a filter without bits both give an empty list, so a test that expects no records has to
// check for null separately.
std::vector<std::uint32_t> bitsOf(const os::BitSet* set) {
    std::vector<std::uint32_t> out;
    if (!set) return out;
    for (std::uint32_t i = 0; i < set->size(); ++i)
        if (set->test(i)) out.push_back(i);
    return out;
}

void setText(SearchRequest& request, const std::u16string& text) {
    request.matcher.reset(os::SearchPattern(os::String(text.data(), static_cast<std::uint32_t>(text.size())),
                                            false),
                          true);
}

TEST_F(SearchFilterTest, TheSectionsAreLocatedFromTheRecord) {
    // No record: offset 0, the kind left as it was, no source.
    auto bare = open(Sections{.record = false});
    ASSERT_TRUE(bare);
    // Start values that differ from the expected results, so that an offset that was written and a
    // kind that was left alone can be told apart.
    std::int32_t offset = 99, kind = 7;
    EXPECT_EQ(bare->locateKindIndex(offset, kind), nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(kind, 7);
    offset = 99;
    EXPECT_EQ(bare->locateNamePrefixIndex(offset), nullptr);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(bare->hasSearchIndex());

    // A record without the two indexes: the base itself and kind 3, no source.
    auto empty = open(Sections{.kindIndex = false, .namePrefix = false});
    ASSERT_TRUE(empty);
    std::uint32_t base = 0;
    ASSERT_NE(empty->getAdditionalSections(&base), nullptr);
    kind = 7;
    EXPECT_EQ(empty->locateKindIndex(offset, kind), nullptr);
    EXPECT_EQ(offset, static_cast<std::int32_t>(base));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(empty->locateNamePrefixIndex(offset), nullptr);
    EXPECT_EQ(offset, static_cast<std::int32_t>(base));
    EXPECT_FALSE(empty->hasSearchIndex());

    // Both: the map's own source at base + the record's offsets.
    auto full = open(Sections{});
    ASSERT_TRUE(full);
    const std::uint8_t* record = full->getAdditionalSections(&base);
    ASSERT_NE(record, nullptr);
    kind = 7;
    EXPECT_EQ(full->locateKindIndex(offset, kind), full->source());
    // The copy takes the record's 32 bytes; byte 12 holds the word append filled for the kind
    // index, byte 24 the one for the name index.
    EXPECT_EQ(offset, static_cast<std::int32_t>(base + testing::u32At(Bytes(record, record + 32), 12)));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(full->locateNamePrefixIndex(offset), full->source());
    EXPECT_EQ(offset, static_cast<std::int32_t>(base + testing::u32At(Bytes(record, record + 32), 24)));
    EXPECT_TRUE(full->hasSearchIndex());
}

TEST_F(SearchFilterTest, TheAdditionalIndexNeedsCountriesAndTheInformationSection) {
    EXPECT_EQ(open(Sections{.info = false})->getAdditionalIndex(), nullptr);
    EXPECT_EQ(open(Sections{.directory = false})->getAdditionalIndex(), nullptr);
    EXPECT_EQ(open(Sections{.record = false})->getAdditionalIndex(), nullptr);

    auto map = open(Sections{});
    std::uint32_t base = 0;
    const std::uint8_t* record = map->getAdditionalSections(&base);
    std::unique_ptr<AdditionalIndex> index(map->getAdditionalIndex());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->sectionPosition(), base + testing::u32At(Bytes(record, record + 32), 16));
    EXPECT_EQ(map->handed, index.get());
    // The sub-area names by position; the unnamed one stays, empty.
    ASSERT_TRUE(index->hasNames());
    ASSERT_EQ(index->categories().count(), 2u);
    // Positions count from 1 in the order written: Altstadt has 1 and the unnamed area 2. The
    // entries themselves come in a different order, with the empty name first.
    EXPECT_EQ(index->categories().entry(0)->name, os::String());
    EXPECT_EQ(index->categories().entry(0)->position, 2);
    EXPECT_EQ(index->categories().entry(1)->name, os::String(u"Altstadt"));
    EXPECT_EQ(index->categories().entry(1)->position, 1);
}

TEST_F(SearchFilterTest, AFailingCallbackLeavesAnIndexWithoutNames) {
    auto map = open(Sections{});
    map->throwFromCallback = true;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<AdditionalIndex> index(map->getAdditionalIndex());
    // Taken before the first ASSERT, which leaves the test on failure and would leave stderr
    // captured.
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(index);
    EXPECT_FALSE(index->hasNames());
    EXPECT_EQ(index->categories().count(), 0u);
    EXPECT_NE(log.find("Failed to load additional index info:  damaged record"), std::string::npos) << log;
}

TEST_F(SearchFilterTest, TypeSelectionsAndWordsNarrowTheRecords) {
    auto map = open(Sections{});
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isRecordFilterValid());

    // Nothing asked: no filter.
    SearchRequest all;
    // Null means that nothing is restricted, unlike a filter with no bits set, which lets no
    // object through. It still counts as a computed result, so the flag turns valid.
    EXPECT_EQ(map->recordFilter(all), nullptr);
    EXPECT_TRUE(map->isRecordFilterValid());

    const struct {
        const char* name;
        std::vector<testing::CodeRange> types;  // none: every type
        // A closing space ends the word: "ROSE " leaves object 1 alone, while "ROSE" also begins
        // the ROSENWEG of 2 and 6.
        std::u16string text;
        bool hints;
        // Conditions are intersected. ROSE gives 1, 2, 6 and type 10 gives 0, 1, 2, which leaves
        // 1, 2; ROSE and LINDENWEG share no object, so the filter is empty but not null.
        std::vector<std::uint32_t> records;
    } cases[] = {
        {"type 20", {{0, 20, 21}}, u"", false, {3, 4}},
        {"types 10 and 20", {{0, 10, 21}}, u"", false, {0, 1, 2, 3, 4}},
        {"a name begun", {}, u"ROSE", false, {1, 2, 6}},
        {"a whole word", {}, u"ROSE ", false, {1}},
        {"a name begun, with hints", {}, u"ROSE", true, {1, 2, 6}},
        {"a name and a type", {{0, 10, 11}}, u"ROSE", true, {1, 2}},
        {"two words of different records", {}, u"ROSE LINDENWEG", true, {}},
        {"no such name", {}, u"BAHNHOF", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRequest request;
        // Declared outside the condition because the request keeps its address until
        // getSearchFilter has run; hints below is placed likewise.
        ObjectTypeSet types = testing::typeCodes(c.types);
        if (!c.types.empty()) request.types = &types;
        if (!c.text.empty()) setText(request, c.text);
        os::String hints;
        if (c.hints) request.hints = &hints;
        // The cases share one map, so without this each would get the result of the request before
        // it.
        map->setRecordFilterValid(false);
        const os::BitSet* filter = map->getSearchFilter(request);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->size(), kObjects);
        EXPECT_EQ(bitsOf(filter), c.records);
    }
}

TEST_F(SearchFilterTest, TheFilterIsKeptUntilItIsMarkedStale) {
    auto map = open(Sections{});
    SearchRequest byType;
    ObjectTypeSet type20 = testing::typeCodes({{0, 20, 21}});
    byType.types = &type20;
    EXPECT_EQ(bitsOf(map->recordFilter(byType)), (std::vector<std::uint32_t>{3, 4}));
    // Valid: another request gets the same filter.
    SearchRequest byName;
    setText(byName, u"ROSE");
    // The valid flag alone decides; the new request is not compared with the one that produced the
    // filter.
    EXPECT_EQ(bitsOf(map->recordFilter(byName)), (std::vector<std::uint32_t>{3, 4}));
    // Stale: computed afresh, not narrowed from the last one.
    map->setRecordFilterValid(false);
    // Objects 3 and 4 have nothing in common with 1, 2 and 6, so narrowing the old filter would
    // give an empty list here.
    EXPECT_EQ(bitsOf(map->recordFilter(byName)), (std::vector<std::uint32_t>{1, 2, 6}));
    // A request's own provider decides.
    class Everything : public SearchRecordFilter {
    public:
        const os::BitSet* filter(SearchRequest&) override { return &bits; }
        const os::BitSet* refreshFilter(SearchRequest&) override { return &bits; }
        // Three bits instead of eight; the expectation compares addresses, so the provider's own
        // set must come back.
        os::BitSet bits = os::BitSet::create(3);
    } provider;
    byName.filter = &provider;
    EXPECT_EQ(map->getSearchFilter(byName), &provider.bits);
    // The map's own provider answers with the map's filter.
    byName.filter = &map->searchFilterProvider();
    EXPECT_EQ(map->getSearchFilter(byName), map->getRecordFilter());
}

TEST_F(SearchFilterTest, HintsOfACompleteNameEndWithTheSeparators) {
    auto map = open(Sections{});
    SearchRequest request;
    setText(request, u"ROSE");
    os::String hints;
    request.hints = &hints;
    map->recordFilter(request);
    // ROSE is complete for object 1, hence the separators, and goes on to ROSENWEG for 2 and 6,
    // hence the N in front.
    EXPECT_EQ(hints, os::String(u"N ,:-&.\\/;\"'()"));
    // Not a complete name: only the letters.
    map->setRecordFilterValid(false);
    setText(request, u"ROS");
    map->recordFilter(request);
    // Both ROSE and ROSENWEG continue with E. The earlier hints are replaced, not added to.
    EXPECT_EQ(hints, os::String(u"E"));
    // No hints wanted: none written.
    map->setRecordFilterValid(false);
    // request.hints still points at the string, so this shows that the flag wins over the pointer.
    request.noHints = true;
    hints = os::String(u"unchanged");
    map->recordFilter(request);
    EXPECT_EQ(hints, os::String(u"unchanged"));
}

TEST_F(SearchFilterTest, WithoutTheIndexesNoRecordIsACandidate) {
    // A missing index gives a filter with no bits, not null. The first two cases ask for nothing
    // at all, which on a complete map returns null.
    const struct {
        const char* name;
        Sections sections;
        bool text;
    } cases[] = {
        {"no kind index, every type", Sections{.kindIndex = false}, false},
        {"no record at all", Sections{.record = false}, false},
        {"no name index, a text", Sections{.namePrefix = false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = open(c.sections);
        SearchRequest request;
        if (c.text) setText(request, u"ROSE");
        const os::BitSet* filter = map->recordFilter(request);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->size(), kObjects);
        EXPECT_TRUE(filter->none());
    }
}

}  // namespace
}  // namespace map
