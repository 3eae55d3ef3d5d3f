/*
 * Checks both packet readers against maps and packets built in memory. A written map is opened and
 * asked for its reader, or a MapJamsReader is built straight over a byte source, and then a Packet
 * is passed to invoke. FakeJams acts as the routing engine's jam data reader and fills
 * RoutingJamsOutput with what it finds through the input, while RecordingReceiver notes the order
 * of the calls an overlay packet causes. As the installed reader is shared by the whole process, a
 * test holds one FakeJams at a time.
 */
#include "map/sections/MapJamsReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/JamLinkTableWriter.h"
#include "mapwriter/OverlayPacketWriter.h"

namespace map {

// Only named by the readers; the jam data reader of a test fills this.
class RoutingJamsOutput {
public:
    std::vector<std::uint32_t> links;
    std::string name;
};

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

// A plain jam link table: edge 0 links to 7 and 9.
Bytes linkTable() {
    w::PlainJamLinkTable t;
    t.records = {{1, 2, 3, 4, 5}};
    t.keyRecords = {{0}};
    // Edges 1 and 2 have no links, so a lookup of edge 0 that gives exactly {7, 9} shows that the
    // right row was read.
    t.edgeLinks = {{7, 9}, {}, {}};
    return w::writePlainJamLinkTable(t).bytes;
}

// A routing map of graph version `version` whose jam link table lies where
// the graph's header row 69 points.
w::WrittenRoutingMap jamsMap(std::uint32_t version) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.graph.version = version;
    d.header.stamp += version;
    const Bytes table = linkTable();
    // The callback is asked for content by name and answers only for the name whose position the
    // tests look up; others get no bytes. It holds its own copy of the table.
    d.graphContent = [table](const std::string& name, const w::WrittenRoadGraph&) {
        return name == "further" ? table : Bytes{};
    };
    return w::writeRoutingMap(d);
}

// A packet over bytes it owns, with an optional overlay receiver. packetData hands out the same
// stream on each call, so bytes read by one invoke are gone for the next; tests that read twice
// build a new Packet.
class Packet : public JamsPacketSource {
public:
    // stream_ points into bytes_, which is why bytes_ is declared first and the address and size
    // are taken from the member, not from the moved-from parameter.
    explicit Packet(Bytes bytes, OverlayReceiver* receiver = nullptr)
        : bytes_(std::move(bytes)),
          stream_(bytes_.data(), static_cast<std::uint32_t>(bytes_.size())),
          receiver_(receiver) {}
    os::InputStream* packetData() override { return withData ? &stream_ : nullptr; }
    OverlayReceiver* overlayReceiver() override { return receiver_; }
    bool withData = true;

private:
    Bytes bytes_;
    os::CMemoryInputStream stream_;
    OverlayReceiver* receiver_;
};

// Reads the packet's magic as the jam data reader does, then the links of
// edge 0 through the map's table.
class FakeJams : public RoutingJams {
public:
    FakeJams() { install(this); }
    // Leaves no pointer to a dead object behind for the test that runs next.
    ~FakeJams() override { install(nullptr); }

    void readData(RoutingJamsInput& input, RoutingJamsOutput& output) override {
        // Counted before anything can throw, so a rejected packet still adds one.
        ++calls;
        // Runs while the input, and with it the table's stream, is alive and before the packet is
        // touched; it may throw to imitate a failing read.
        if (onRead) onRead();
        os::DataReader in(input.packet());
        // The size test comes first so that a packet under four bytes is not read. The magic is
        // compared as a little-endian number: 'Y', 0x59, is the lowest byte and 'D', 0x44, the
        // highest.
        if (input.packet().size() < 4 || in.readU32() != 0x44524A59u)  // "YJRD"
            throw routing::jams::JamFormatException(u"jam data block is invalid");
        forms.push_back(input.links().form());
        input.links().links(JamLinkRequest::forEdge(0), output.links);
        output.name = testing::ascii(input.name());
    }

    int calls = 0;
    std::function<void()> onRead;
    std::vector<JamLinkTableHolder::Form> forms;
};

const Bytes kJamData = {'Y', 'J', 'R', 'D', 1, 0, 0, 0};

TEST(MapJamsReaderTest, TheMapChoosesTheReaderByGraphVersion) {
    const w::WrittenRoutingMap older = jamsMap(26);
    std::unique_ptr<Map> map = testing::openRoutingMap(older.bytes, 0x01);
    ASSERT_TRUE(map);
    auto& routing = dynamic_cast<RoutingVectorMap&>(*map);
    std::unique_ptr<JamsPacketReader> reader(routing.createJamsReader(os::String(u"jams")));
    auto* jams = dynamic_cast<MapJamsReader*>(reader.get());
    ASSERT_NE(jams, nullptr);
    // The written position is relative to the graph, while the reader needs it from the start of
    // the map, so the graph's base is added.
    EXPECT_EQ(jams->position(), older.graphBase + older.graph.positions.at("further"));
    // The high word of the position: the table runs to the end of the map.
    EXPECT_EQ(jams->size(), 0u);
    EXPECT_EQ(testing::ascii(jams->name()), "jams");

    std::unique_ptr<Map> newer = testing::openRoutingMap(jamsMap(27).bytes, 0x01);
    ASSERT_TRUE(newer);
    std::unique_ptr<JamsPacketReader> overlay(
        dynamic_cast<RoutingVectorMap&>(*newer).createJamsReader(os::String(u"jams")));
    EXPECT_NE(dynamic_cast<OverlayJamsReader*>(overlay.get()), nullptr);

    // An unopened map has no graph to read packets for.
    MapFileLocation location;
    location.streamSource = new testing::MemorySource(older.bytes);
    RoutingVectorMap unopened(location);
    EXPECT_EQ(unopened.createJamsReader(os::String()), nullptr);
}

TEST(MapJamsReaderTest, PacketsAreReadAgainstTheMapsLinkTableAndOutliveTheMap) {
    FakeJams fake;
    // Declared outside the block so that the map is destroyed before the packet is read; the
    // reader must work from its own clone of the provider.
    std::unique_ptr<JamsPacketReader> reader;
    {
        std::unique_ptr<Map> map = testing::openRoutingMap(jamsMap(26).bytes, 0x01);
        ASSERT_TRUE(map);
        reader.reset(dynamic_cast<RoutingVectorMap&>(*map).createJamsReader(os::String(u"north")));
    }
    ASSERT_TRUE(reader);
    RoutingJamsOutput output;
    Packet packet(kJamData);
    reader->invoke(packet, output);
    EXPECT_EQ(output.links, (std::vector<std::uint32_t>{7, 9}));
    EXPECT_EQ(output.name, "north");
    EXPECT_EQ(fake.forms, (std::vector<JamLinkTableHolder::Form>{JamLinkTableHolder::Form::Plain}));
}

TEST(MapJamsReaderTest, EveryInvocationReadsTheTableThroughAFreshStream) {
    FakeJams fake;
    int sources = 0;
    int streams = 0;
    // Five filler bytes go before the table, so a reader that ignored its position would start at
    // 0xEE instead of the table.
    Bytes file(5, 0xEE);
    const Bytes table = linkTable();
    file.insert(file.end(), table.begin(), table.end());
    testing::MemorySource provider(file, &sources, &streams);
    MapJamsReader reader(provider, 5, 0, os::String(u"x"));
    const int before = streams;
    std::vector<int> open;
    // Records how many streams are open beyond the baseline during each read. Had the first
    // round's stream stayed open, the second entry would be 2.
    fake.onRead = [&] { open.push_back(streams - before); };
    for (int round = 0; round < 2; ++round) {
        RoutingJamsOutput output;
        Packet packet(kJamData);
        reader.invoke(packet, output);
        EXPECT_EQ(output.links, (std::vector<std::uint32_t>{7, 9})) << round;
    }
    // One stream while the packet is read, none left behind.
    EXPECT_EQ(open, (std::vector<int>{1, 1}));
    EXPECT_EQ(streams, before);
}

TEST(MapJamsReaderTest, RejectedPacketsMissingDataAndDamagedTables) {
    const Bytes table = linkTable();
    testing::MemorySource provider(table);
    MapJamsReader reader(provider, 0, 0, os::String(u"x"));
    RoutingJamsOutput output;

    {
        // Nothing installed: nothing to read with.
        Packet packet(kJamData);
        reader.invoke(packet, output);
        EXPECT_TRUE(output.links.empty());
    }

    FakeJams fake;
    Packet empty(kJamData);
    empty.withData = false;
    reader.invoke(empty, output);
    EXPECT_EQ(fake.calls, 0);

    Packet wrongMagic({'Y', 'O', 'V', 'R', 8, 0, 0, 0});
    try {
        reader.invoke(wrongMagic, output);
        ADD_FAILURE() << "no exception";
    } catch (const routing::RoutingJamsFormatException& e) {
        EXPECT_EQ(testing::ascii(os::String(e.message())), "Routing jams packet is invalid");
    }
    EXPECT_EQ(fake.calls, 1);

    // Other failures of the jam data reader pass as they are.
    fake.onRead = [] { throw os::IOException(u"packet stream failed"); };
    Packet good(kJamData);
    // onRead throws before the packet's stream is read, so good still starts at its magic and can
    // be used again below.
    EXPECT_THROW(reader.invoke(good, output), os::IOException);
    fake.onRead = nullptr;

    // A table position at the end of the map: the link table is damaged.
    MapJamsReader beyond(provider, static_cast<std::uint32_t>(table.size()), 0, os::String(u"x"));
    EXPECT_THROW(beyond.invoke(good, output), MapFormatException);
}

class RecordingReceiver : public OverlayReceiver {
public:
    void addGroupElement(std::uint32_t, std::int8_t) override { calls.push_back("group"); }
    void addElement(std::uint32_t) override { calls.push_back("element"); }
    void reset() override { calls.push_back("reset"); }
    void setList(const std::vector<std::uint32_t>&, std::int32_t) override { calls.push_back("list"); }
    void addPath(const OverlayPathRecord&, const std::vector<std::uint32_t>&) override {
        calls.push_back("path");
    }
    void finish() override { calls.push_back("finish"); }
    void setLastValue(std::int32_t) override { calls.push_back("last"); }
    std::vector<std::string> calls;
};

TEST(MapJamsReaderTest, OverlayPacketsGoToTheSourcesReceiver) {
    std::unique_ptr<Map> map = testing::openRoutingMap(jamsMap(27).bytes, 0x01);
    ASSERT_TRUE(map);
    std::unique_ptr<JamsPacketReader> reader(
        dynamic_cast<RoutingVectorMap&>(*map).createJamsReader(os::String()));
    ASSERT_TRUE(reader);
    RoutingJamsOutput output;

    w::OverlayPacket p;
    p.reset = true;
    p.valueTable = {1};
    RecordingReceiver receiver;
    Packet packet(w::writeOverlayPacket(p), &receiver);
    reader->invoke(packet, output);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"reset", "list", "last", "finish"}));

    RecordingReceiver none;
    Packet without(w::writeOverlayPacket(p), &none);
    without.withData = false;
    reader->invoke(without, output);
    EXPECT_TRUE(none.calls.empty());

    // Only the version differs from the packet accepted above, so it alone causes the rejection,
    // which has to come before the first receiver call.
    p.version = 9;
    RecordingReceiver rejected;
    Packet wrong(w::writeOverlayPacket(p), &rejected);
    EXPECT_THROW(reader->invoke(wrong, output), routing::RoutingJamsFormatException);
    EXPECT_TRUE(rejected.calls.empty());
}

}  // namespace
}  // namespace map
