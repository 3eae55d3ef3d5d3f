#include "map/atlas/indexwriter/NameSearchIndexBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// A town whose kind index carries its type table numbers as subtypes:
// buildings (no subtype), cafes and a bank, with the categories Cafe and
// bankCategory.
w::SmallMapDescription town(const char16_t* bankCategory) {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.cities = {u"Springfield"};
    d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
    d.pois = {
        {u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}},
        {u"Town Bank", bankCategory, 0x2F06, 1031, 2041, 0u, {}, {}},
    };
    d.coordinateBits = 24;
    d.indexes = true;
    return d;
}

std::unique_ptr<Map> openTown(const w::SmallMapDescription& d) {
    MapFileLocation location;
    location.path = os::String(u"\\maps\\town.ym2");
    return std::unique_ptr<Map>(
        MapFormatRegistry::instance().createMap(new testing::MemorySource(w::writeSmallMap(d).file.bytes),
                                                location, 0x2C, 1033, nullptr));
}

std::vector<ObjectKey> keysOf(const std::vector<ObjectTypeEntry>& entries) {
    std::vector<ObjectKey> keys;
    for (const ObjectTypeEntry& e : entries) keys.push_back(e.key());
    return keys;
}

Bytes written(const os::CBufferOutputStream& out) { return Bytes(out.bytes().begin(), out.bytes().end()); }

class NameSearchIndexBuilderTest : public ::testing::Test {
protected:
    testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
};

// Two maps with the same three types: three entries, each listing both
// maps; the table written is the layout's, and reads back.
TEST_F(NameSearchIndexBuilderTest, TwoMapsWithTheSameThreeTypesShareEntries) {
    std::unique_ptr<Map> a = openTown(town(u"Bank"));
    std::unique_ptr<Map> b = openTown(town(u"Bank"));
    ASSERT_TRUE(a && b);
    NameSearchIndexBuilder builder(os::Path(u"\\"), 2, false);
    builder.addMap(0, *a);
    builder.addMap(1, *b);
    // Bank is ordinal 1 and Cafe 2; buildings have no subtype.
    EXPECT_EQ(keysOf(builder.entries()),
              (std::vector<ObjectKey>{{0, 0x2800, 0xFFFF}, {0, 0x2A00, 2}, {0, 0x2F06, 1}}));
    for (const ObjectTypeEntry& e : builder.entries()) EXPECT_EQ(e.maps, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(builder.registry().count(), 2u);

    os::CBufferOutputStream out(256);
    std::uint32_t table = 0, data = 7, extra = 7;
    builder.write(out, table, data, extra, nullptr);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(extra, 0u);
    w::ObjectTypeTableDescription d;
    d.entries = {{0, 0x2800, 0, {0, 1}}, {0, 0x2A00, 2, {0, 1}}, {0, 0x2F06, 1, {0, 1}}};
    d.subtypeWidth = 2;
    d.mapWidth = 2;  // two maps: the count 2 needs two bits
    const w::WrittenObjectTypeTable expected = w::writeObjectTypeTable(d, 0);
    EXPECT_EQ(written(out), expected.bytes);
    EXPECT_EQ(table, expected.table);

    const Bytes bytes = written(out);
    testing::BorrowedSource source(bytes.data(), bytes.size());
    ObjectTypeTableReader reader(source, table, 2, true, nullptr);
    EXPECT_TRUE(reader.find({0, 0x2F06, 0}));
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});
    EXPECT_TRUE(reader.forMap(1, banks));
}

// A later map whose table sorts a new key before an old one renumbers the
// subtypes the builder holds already; the merged lists stay ascending.
TEST_F(NameSearchIndexBuilderTest, ALaterMapRenumbersTheSubtypesAlreadyCollected) {
    std::unique_ptr<Map> a = openTown(town(u"Cafe"));  // Cafe only: ordinal 1
    std::unique_ptr<Map> b = openTown(town(u"Bar"));   // Bar before Cafe
    ASSERT_TRUE(a && b);
    NameSearchIndexBuilder builder(os::Path(u"\\"), 2, false);
    builder.addMap(0, *a);
    EXPECT_EQ(keysOf(builder.entries()),
              (std::vector<ObjectKey>{{0, 0x2800, 0xFFFF}, {0, 0x2A00, 1}, {0, 0x2F06, 1}}));
    builder.addMap(1, *b);
    // Bar 1, Cafe 2: map 0's bank and cafe are Cafe; map 1's bank is Bar.
    EXPECT_EQ(keysOf(builder.entries()),
              (std::vector<ObjectKey>{{0, 0x2800, 0xFFFF}, {0, 0x2A00, 2}, {0, 0x2F06, 1}, {0, 0x2F06, 2}}));
    const std::vector<std::vector<std::uint16_t>> lists = {{0, 1}, {0, 1}, {1}, {0}};
    for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(builder.entries()[i].maps, lists[i]);
}

// A map without an object type cursor adds nothing; an atlas of such maps
// writes a count of 0 and the widths (without a subtype width).
TEST_F(NameSearchIndexBuilderTest, MapsWithoutTypesWriteAnEmptyTable) {
    testing::TestMap plain(MapFileLocation{});
    NameSearchIndexBuilder builder(os::Path(u"\\"), 3, false);
    builder.addMap(0, plain);
    EXPECT_TRUE(builder.entries().empty());
    os::CBufferOutputStream out(64);
    std::uint32_t table = 0, data = 0, extra = 0;
    builder.write(out, table, data, extra, nullptr);
    EXPECT_EQ(written(out), w::writeObjectTypeTable(w::ObjectTypeTableDescription{}, 0).bytes);
    EXPECT_EQ(written(out), (Bytes{0, 0, 0, 0, 0x03, 0x02}));
}

// A sub-atlas brings its subtypes and its types: its kind 3 merges into the
// kind 2 entry of the same code without subtype, its map numbers go through
// the translation, and a kind above 3 ends its table.
TEST_F(NameSearchIndexBuilderTest, ASubAtlasMergesItsTypesAndSubtypes) {
    std::unique_ptr<Map> a = openTown(town(u"Bank"));
    ASSERT_TRUE(a);
    NameSearchIndexBuilder builder(os::Path(u"\\"), 4, false);
    builder.addMap(0, *a);

    w::TypeIndexDescription sub;
    sub.mapCount = 2;
    sub.tableA = {{1033}, {{{1033, u"Bar"}}, {{1033, u"Cafe"}}}};
    sub.subtypes = w::SubtypeSectionDescription{{u"Bar", u"Cafe"}, {0, 1}, {{2}, {1, 2}}, {}};
    w::ObjectTypeTableDescription types;
    types.entries = {{0, 0x2A00, 2, {0, 1}}, {0, 0x2B00, 1, {1}}, {2, 0x2F06, 0, {0}},
                     {3, 0x2F06, 0, {1}},    {4, 0x0000, 0, {}},  {0, 0x7777, 0, {0}}};
    types.subtypeWidth = 2;
    types.mapWidth = 2;
    sub.objectTypes = types;
    const w::WrittenTypeIndex index = w::writeTypeIndex(sub);
    const AtlasIndexHeader header = AtlasIndexHeader::decode(index.bytes.data(), index.bytes.size());
    testing::BorrowedSource source(index.bytes.data(), index.bytes.size());
    builder.mergeSubAtlas(source, header, {2, 3});

    // Bank 1, Bar 2, Cafe 3 in the atlas numbering.
    EXPECT_EQ(builder.registry().count(), 3u);
    EXPECT_EQ(keysOf(builder.entries()),
              (std::vector<ObjectKey>{
                  {0, 0x2800, 0xFFFF}, {0, 0x2A00, 3}, {0, 0x2B00, 2}, {0, 0x2F06, 1}, {2, 0x2F06, 0xFFFF}}));
    const std::vector<std::vector<std::uint16_t>> lists = {{0}, {0, 2, 3}, {3}, {0}, {2, 3}};
    for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(builder.entries()[i].maps, lists[i]);

    // A sub-atlas map number outside its translation is damage.
    NameSearchIndexBuilder other(os::Path(u"\\"), 4, false);
    EXPECT_THROW(other.mergeSubAtlas(source, header, {2}), MapFormatException);
}

// --- the text search builders, as the search subsystem installs them ---

struct TextLog {
    std::vector<std::string> calls;
    std::vector<std::int32_t> tuningSeen;
    std::vector<std::size_t> scratchFilesSeen;
    std::string folderHost;
    bool throwInSecondWrite = false;
    std::int32_t error = 0;
};

std::size_t scratchFiles(const std::string& folderHost) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folderHost))
        if (entry.path().filename().string().rfind("aindex.tmp", 0) == 0) ++n;
    return n;
}

class FakeTextBuilder : public TextSearchIndexBuilder {
public:
    FakeTextBuilder(TextLog& log, char name) : log_(&log), name_(name) {}
    void addMap(os::InputStream& nameData, std::uint32_t length, std::uint16_t mapNumber,
                os::DataWriter& scratch) override {
        std::string bytes(length, '\0');
        nameData.read(bytes.data(), length);
        scratch.writeBytes(bytes.data(), length);
        log_->calls.push_back(std::string(1, name_) + " add " + std::to_string(mapNumber) + " " + bytes);
        if (name_ == 'B') error_ = log_->error;
    }
    std::uint32_t write(std::int32_t format, os::OutputStream& out, os::ProgressBase*,
                        os::StreamSource& scratch, const os::Path&) override {
        log_->tuningSeen.push_back(TextSearchIndexFactory::tuningValue());
        log_->scratchFilesSeen.push_back(scratchFiles(log_->folderHost));
        if (name_ == 'B' && log_->throwInSecondWrite) throw std::runtime_error("write failed");
        std::string what(scratch.size(), '\0');
        std::unique_ptr<os::InputStream> in(scratch.openStream(0, 0));
        in->read(what.data(), static_cast<std::uint32_t>(what.size()));
        log_->calls.push_back(std::string(1, name_) + " write " + std::to_string(format) + " " + what);
        const std::uint32_t at = static_cast<std::uint32_t>(out.tell());
        os::OutputStream::writeAll(out, "TEXT", 4);
        return at;
    }
    void setExtraCollector(ExtraNameDataCollector* collector) override {
        log_->calls.push_back(std::string(1, name_) + (collector ? " collector" : " no collector"));
    }
    std::int32_t error() const override { return error_; }
    std::int32_t tuningValue() const override { return name_ == 'A' ? 4242 : 0; }

private:
    TextLog* log_;
    char name_;
    std::int32_t error_ = 0;
};

class FakeCollector : public ExtraNameDataCollector {
public:
    std::uint32_t write(os::OutputStream& index) override {
        const std::uint32_t at = static_cast<std::uint32_t>(index.tell());
        os::OutputStream::writeAll(index, "EXTRA", 5);
        return at;
    }
};

class FakeFactory : public TextSearchIndexFactory {
public:
    explicit FakeFactory(TextLog& log) : log_(&log) {}
    std::unique_ptr<TextSearchIndexBuilder> createBuilder(std::uint32_t, const SubtypeRegistry&) override {
        return std::make_unique<FakeTextBuilder>(*log_, made_++ == 0 ? 'A' : 'B');
    }
    std::unique_ptr<ExtraNameDataCollector> createCollector(const os::Path&) override {
        return std::make_unique<FakeCollector>();
    }
    std::unique_ptr<os::InputStream> nameData(Map& map, std::uint32_t& length) override {
        // Only maps with a path have names here.
        if (map.path().isEmpty()) return nullptr;
        length = 5;
        return std::make_unique<os::CMemoryInputStream>("names", 5);
    }

private:
    TextLog* log_;
    int made_ = 0;
};

class InstalledFactory {
public:
    explicit InstalledFactory(TextSearchIndexFactory& f) { TextSearchIndexFactory::install(&f); }
    ~InstalledFactory() { TextSearchIndexFactory::install(nullptr); }
};

TEST_F(NameSearchIndexBuilderTest, NamesGoThroughPrivateScratchFilesThatNeverOutliveTheBuilder) {
    root_.makeFolder("atlas");
    TextLog log;
    log.folderHost = root_.hostOf("atlas");
    FakeFactory factory(log);
    InstalledFactory installed(factory);
    TextSearchIndexFactory::setTuningValue(17);
    std::unique_ptr<Map> a = openTown(town(u"Bank"));
    ASSERT_TRUE(a);
    {
        NameSearchIndexBuilder builder(os::Path(u"\\atlas"), 2, true);
        ASSERT_EQ(scratchFiles(log.folderHost), 2u);
        for (const auto& entry : std::filesystem::directory_iterator(log.folderHost)) {
            struct stat st;
            ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        }
        builder.addMap(0, *a);
        testing::TestMap nameless(MapFileLocation{});
        builder.addMap(1, nameless);

        os::CBufferOutputStream out(256);
        std::uint32_t table = 0, data = 0, extra = 0;
        builder.write(out, table, data, extra, nullptr);
        const Bytes bytes = written(out);
        ASSERT_EQ(bytes.size(), data + 4 + 5);
        EXPECT_EQ(std::string(bytes.begin() + data, bytes.begin() + data + 4), "TEXT");
        EXPECT_EQ(extra, data + 4);
        EXPECT_EQ(std::string(bytes.begin() + extra, bytes.end()), "EXTRA");
        EXPECT_GT(data, table);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"A add 0 names", "B add 0 names", "A write 5 names",
                                                       "B collector", "B write 5 names"}));
        // The first pass runs untuned into a third scratch file; the second
        // takes what the first computed; the value from before comes back.
        EXPECT_EQ(log.tuningSeen, (std::vector<std::int32_t>{2147483647, 4242}));
        EXPECT_EQ(log.scratchFilesSeen, (std::vector<std::size_t>{3, 2}));
        EXPECT_EQ(TextSearchIndexFactory::tuningValue(), 17);
        EXPECT_EQ(builder.error(), 0);
    }
    EXPECT_EQ(scratchFiles(log.folderHost), 0u);

    // A failing write leaves no scratch file and the tuning value as it was;
    // builder B's error code becomes the builder's.
    log = TextLog{};
    log.folderHost = root_.hostOf("atlas");
    log.throwInSecondWrite = true;
    log.error = 9;
    FakeFactory failing(log);
    InstalledFactory again(failing);
    try {
        NameSearchIndexBuilder builder(os::Path(u"\\atlas"), 1, true);
        builder.addMap(0, *a);
        EXPECT_EQ(builder.error(), 9);
        os::CBufferOutputStream out(256);
        std::uint32_t table = 0, data = 0, extra = 0;
        builder.write(out, table, data, extra, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(scratchFiles(log.folderHost), 0u);
    EXPECT_EQ(TextSearchIndexFactory::tuningValue(), 17);

    // Without builders, or disabled, nothing goes to the folder.
    TextSearchIndexFactory::install(nullptr);
    NameSearchIndexBuilder plain(os::Path(u"\\atlas"), 1, true);
    NameSearchIndexBuilder disabled(os::Path(u"\\atlas"), 1, false);
    EXPECT_EQ(scratchFiles(log.folderHost), 0u);
    TextSearchIndexFactory::setTuningValue(0);
}

// A folder where no scratch file can be made stops the creation before any
// map is read.
TEST_F(NameSearchIndexBuilderTest, AFolderWithoutRoomForScratchFilesIsRefused) {
    TextLog log;
    FakeFactory factory(log);
    InstalledFactory installed(factory);
    EXPECT_THROW(NameSearchIndexBuilder(os::Path(u"\\missing"), 1, true), os::IOException);
}

}  // namespace
}  // namespace map
