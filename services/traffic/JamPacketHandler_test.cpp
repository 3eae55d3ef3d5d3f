/*
 * Feeds the handler packet bodies built by the testing encoder and checks the listener events, the
 * levels in the set and the request state that result. The JamPacketHandlerTest cases go through
 * handlePacket and cover results, sequence numbers, record collection, cancelling and the ways a
 * transfer ends. The JamBitStreamTest cases call parseJamBits directly with streams that are well
 * formed, cut short or damaged. Both compare whole event lists or level maps, so an extra event or
 * level fails a test just as a missing one does.
 */
#include "services/traffic/JamPacketHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "services/testing/JamPacketEncoder.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamProtocolListener.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace services::traffic {
namespace {

namespace t = services::testing;
using Bytes = std::vector<std::uint8_t>;
using Levels = std::map<std::uint32_t, std::map<std::uint32_t, std::uint8_t>>;

// Plays both listener and owner, writing to one list, so a test sees the order of calls across the
// two interfaces as well as the calls themselves.
class FakeListener : public JamProtocolListener, public JamRequestOwner {
public:
    void onServerState(std::uint8_t state) override { events.push_back("state " + std::to_string(state)); }
    void onTransferDone(std::uint32_t id, std::int32_t code) override {
        events.push_back("done " + std::to_string(id) + " " + std::to_string(code));
    }
    void onResult(std::int32_t code, std::uint8_t score, std::uint32_t radius) override {
        events.push_back("result " + std::to_string(code) + " " + std::to_string(score) + " " +
                         std::to_string(radius));
    }
    void takeRecords(std::vector<std::uint8_t>& r) override {
        // Swapping takes the bytes without a copy and hands the handler the old content of
        // records, which it clears after the call.
        records.swap(r);
        events.push_back("records " + std::to_string(records.size()));
    }
    void requestEnded() override { events.push_back("ended"); }

    std::vector<std::string> events;
    std::vector<std::uint8_t> records;
};

// The set's headers: one map per layer, keys 10, 11, ...
void giveLayers(JamDataSet& set, std::uint32_t layers) {
    // The first ten entries stay empty, so a map's key differs from its layer index: key 10 is
    // layer 0.
    std::vector<std::optional<JamMapDescription>> maps(10 + layers);
    for (std::uint32_t i = 0; i < layers; ++i) {
        JamMapDescription d;
        d.mapCode = static_cast<std::uint16_t>(i);
        d.flag = 1;
        maps[10 + i] = d;
    }
    set.rebuildHeaders(maps);
}

// A layer that does not exist or has no levels gets no entry, so an expected map names just the
// layers that hold something.
Levels levelsOf(JamDataSet& set) {
    Levels out;
    for (std::uint32_t i = 0; i < set.headerCount(); ++i)
        if (JamLayer* layer = set.layerAt(i))
            layer->forEachLevel(
                [&](std::uint32_t element, std::uint8_t level, std::int32_t) { out[i][element] = level; });
    return out;
}

t::JamLayerParameters parameters(std::uint8_t levelCount, std::uint8_t idWidth = 16) {
    t::JamLayerParameters p;
    p.threshold1 = 10;
    p.threshold2 = 20;
    p.threshold3 = 30;
    p.levelCount = levelCount;
    p.idWidth = idWidth;
    // Deltas of up to 20 bits fit this table: 5 takes the 3 bit width, 200 the 8 bit one, and
    // 70000, which needs 17 bits, the 20 bit one. Width 0 stands for the delta 0 that ends a run.
    p.widths = t::JamDeltaTable::forWidths({0, 3, 8, 20});
    return p;
}

// Opens request 42 and gives the set three layers, but sets no target: a test that wants levels
// decoded calls setTarget itself.
class JamPacketHandlerTest : public ::testing::Test {
protected:
    JamPacketHandlerTest() : handler(&listener) {
        handler.setListener(&listener);
        handler.setRequestId(42);
        giveLayers(set, 3);
    }

    // Passes the body's real size as the length, so the two agree; a test of a wrong length has to
    // call handlePacket itself.
    void feed(std::uint8_t type, const Bytes& body, std::uint8_t version = 1) {
        TalkPacketStream stream(body.data(), static_cast<std::uint32_t>(body.size()));
        handler.handlePacket(stream, version, type, static_cast<std::int32_t>(body.size()));
    }

    // Declared before the handler, which is constructed with its address and so must not outlive
    // it.
    FakeListener listener;
    JamPacketHandler handler;
    JamDataSet set{os::Path(), false, false};
};

TEST_F(JamPacketHandlerTest, ResultsCarryScoreAndRadiusAsTheirCodeAndVersionSay) {
    // The last three codes carry no score, so the event shows 0 and the default radius even in
    // version 2.
    const struct {
        std::uint8_t version;
        Bytes body;
        const char* event;
    } cases[] = {
        {2, t::jamResultBody(2, 42, 0, 7, 12345), "result 0 7 12345"},
        {1, t::jamResultBody(1, 42, 5, 9, 0), "result 5 9 30000"},
        {0, t::jamResultBody(0, 42, 6, 1, 0), "result 6 1 30000"},
        {2, t::jamResultBody(2, 42, 3, 0, 0), "result 3 0 30000"},
        {1, t::jamResultBody(1, 42, 7, 0, 0), "result 7 0 30000"},
        {2, t::jamResultBody(2, 42, 42, 0, 0), "result 42 0 30000"},
    };
    for (const auto& c : cases) {
        listener.events.clear();
        feed(JamPacketHandler::kResult, c.body, c.version);
        EXPECT_EQ(listener.events, std::vector<std::string>{c.event}) << c.event;
    }
    // Four bytes of request id and one of code.
    EXPECT_EQ(t::jamResultBody(1, 42, 3, 0, 0).size(), 5u) << "code 3 carries nothing more";
}

TEST_F(JamPacketHandlerTest, BadResultsAndTypesThrow) {
    try {
        // The version is tested before the code is read, so the otherwise complete body does not
        // matter.
        feed(JamPacketHandler::kResult, t::jamResultBody(3, 42, 0, 1, 2), 3);
        ADD_FAILURE() << "version 3 was read";
    } catch (const WrongPacketVersionException& e) {
        EXPECT_EQ(e.service(), 1);
    }
    // Version 2 with code 0 promises a radius the body does not hold.
    EXPECT_THROW(feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0), 2),
                 PacketParsingException);
    // The id is that of the open request, so the packet gets past the id test and fails on its
    // type.
    EXPECT_THROW(feed(7, t::jamStateBody(42, 0)), PacketParsingException);
    // Three bytes cannot hold the id, so this throws before there is anything to compare with the
    // open request.
    EXPECT_THROW(feed(JamPacketHandler::kServerState, {42, 0, 0}), PacketParsingException);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(JamPacketHandlerTest, PacketsOfAnotherRequestAreIgnored) {
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 41, 0, 1, 0));
    feed(JamPacketHandler::kServerState, t::jamStateBody(43, 0));
    // Even a type that does not exist: the packet is read no further.
    feed(99, t::jamStateBody(7, 0));
    EXPECT_TRUE(listener.events.empty());
    // The same state packet type that was ignored for request 43 is taken once that request is the
    // open one.
    handler.setRequestId(43);
    feed(JamPacketHandler::kServerState, t::jamStateBody(43, 3));
    EXPECT_EQ(listener.events, std::vector<std::string>{"state 3"});
    // With no request open the server speaks of request 0xFFFFFFFF.
    handler.setRequestId(JamPacketHandler::kNoRequest);
    // Ignored again, since 43 is no longer the open request.
    feed(JamPacketHandler::kServerState, t::jamStateBody(43, 0));
    feed(JamPacketHandler::kServerState, t::jamStateBody(JamPacketHandler::kNoRequest, 1));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"state 3", "state 1"}));
}

TEST_F(JamPacketHandlerTest, ARepeatedSequenceNumberEndsTheTransferWithCode1) {
    feed(JamPacketHandler::kResult, t::jamResultBody(2, 42, 0, 1, 500), 2);
    // Numbers 0, 1 and 2 are accepted in turn, which leaves 3 as the next one expected.
    for (std::uint8_t seq : {0, 1, 2})
        feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, seq, false, {seq}));
    EXPECT_EQ(handler.expectedSequence(), 3);
    // The last flag is set, but the sequence is tested first, so the packet's data is not taken
    // and the transfer does not complete.
    feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, 1, true, {9}));
    // No "ended" follows: a sequence error is reported to the listener alone, not to the owner.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"result 0 1 500", "done 42 1"}));
    EXPECT_EQ(handler.requestId(), JamPacketHandler::kNoRequest);
    // The request is closed: what follows is ignored, and the records
    // collected so far never reach the next transfer.
    feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, 3, true, {9}));
    handler.setRequestId(43);
    // The broken transfer left 3 as the expected number; this result sets it back to 0, so the
    // record packet numbered 0 is accepted.
    feed(JamPacketHandler::kResult, t::jamResultBody(2, 43, 0, 1, 500), 2);
    feed(JamPacketHandler::kRecordData, t::jamRecordBody(43, 0, true, {5, 6}));
    // Had the bytes 0, 1 and 2 of the first transfer been kept, they would stand before 5 and 6.
    EXPECT_EQ(listener.records, (Bytes{5, 6}));
}

TEST_F(JamPacketHandlerTest, SequenceNumbersWrapAfter255) {
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    // The cast makes the numbers run 0 to 255 and then 0 to 43. The bodies hold no records, so
    // just the sequence matters.
    for (std::uint32_t i = 0; i < 300; ++i)
        feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, static_cast<std::uint8_t>(i), false, {}));
    // Neither a "done" event nor anything else came in, so no packet was taken as out of order,
    // the one after 255 included.
    EXPECT_EQ(listener.events, std::vector<std::string>{"result 0 1 30000"});
    // After 300 packets the next number is 300 - 256 = 44.
    EXPECT_EQ(handler.expectedSequence(), 300 % 256);
}

TEST_F(JamPacketHandlerTest, RecordDataAreCollectedUntilTheLastPacket) {
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    const Bytes records = t::jamRecordBuffer({{3, {1, 2, 3}}, {0, Bytes(300, 7)}});
    // The cut at 100 falls inside the 300 byte record: the handler joins the bytes of the packets
    // and does not look at where a record begins or ends.
    const Bytes first(records.begin(), records.begin() + 100);
    const Bytes rest(records.begin() + 100, records.end());
    feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, 0, false, first));
    // Just the result so far; records are not handed over piece by piece.
    EXPECT_EQ(listener.events.size(), 1u);
    feed(JamPacketHandler::kRecordData, t::jamRecordBody(42, 1, true, rest));
    EXPECT_EQ(listener.records, records);
    // The order matters: the listener has the records before it hears that the transfer is done,
    // and the owner is told last.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"result 0 1 30000", "records " + std::to_string(records.size()),
                                        "done 42 0", "ended"}));
    EXPECT_EQ(handler.requestId(), JamPacketHandler::kNoRequest);
    EXPECT_EQ(handler.expectedSequence(), 0);
}

TEST_F(JamPacketHandlerTest, RecordDataShorterThanTheLengthSaysThrowIOException) {
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    const Bytes body = t::jamRecordBody(42, 0, true, {1, 2, 3});
    // The stream holds the real body while the length below claims 4 bytes more. Id, sequence and
    // flag take 6 bytes, so the handler looks for 7 record bytes where 3 are left.
    os::CMemoryInputStream stream(body.data(), static_cast<std::uint32_t>(body.size()));
    try {
        handler.handlePacket(stream, 1, JamPacketHandler::kRecordData,
                             static_cast<std::int32_t>(body.size() + 4));
        ADD_FAILURE() << "a short body was taken";
    } catch (const PacketParsingException&) {
        ADD_FAILURE() << "the wrong exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
    }
}

TEST_F(JamPacketHandlerTest, JamBitsWithNothingAfterTheLastFlagEndWithCode2) {
    handler.setTarget(&set);
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    // The last flag is false, yet the transfer ends: the empty rest of the body decides, not the
    // flag.
    feed(JamPacketHandler::kJamBits, t::jamBitsBody(42, 0, false, {}));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"result 0 1 30000", "done 42 2", "ended"}));
    EXPECT_EQ(handler.requestId(), JamPacketHandler::kNoRequest);
    EXPECT_EQ(handler.expectedSequence(), 0);
}

TEST_F(JamPacketHandlerTest, JamBitsFillTheTargetAndTheLastPacketCompletes) {
    handler.setTarget(&set);
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    t::JamStreamEncoder first(3);
    // Layer 1, level 2, first id 100, then deltas 5 and 200, which gives ids 100, 105 and 305.
    first.add({1, parameters(5), {{2, 100, {5, 200}}}});
    feed(JamPacketHandler::kJamBits, t::jamBitsBody(42, 0, false, first.finish()));
    EXPECT_EQ(listener.events.size(), 1u);
    // Set by the decode itself; completing the transfer is not needed for it.
    EXPECT_TRUE(set.isUpdating());
    t::JamStreamEncoder second(3);
    second.add({2, parameters(5), {{4, 7, {}}}});
    feed(JamPacketHandler::kJamBits, t::jamBitsBody(42, 1, true, second.finish()));
    // The second packet starts a bit stream of its own and adds to the set, leaving the levels of
    // layer 1 as they were.
    EXPECT_EQ(levelsOf(set), (Levels{{1, {{100, 2}, {105, 2}, {305, 2}}}, {2, {{7, 4}}}}));
    // There is no "records" event, since an empty record buffer is not handed to the listener.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"result 0 1 30000", "done 42 0", "ended"}));
}

TEST_F(JamPacketHandlerTest, ACancelledDecodeLeavesTheSetAndTheRequestOpen) {
    handler.setTarget(&set);
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    // The event stays set until clearCancel, so the decode of the next packet stops before it
    // reads its first section.
    handler.cancel();
    t::JamStreamEncoder s(3);
    s.add({0, parameters(5), {{1, 9, {}}}});
    feed(JamPacketHandler::kJamBits, t::jamBitsBody(42, 0, true, s.finish()));
    EXPECT_TRUE(levelsOf(set).empty());
    // The packet was flagged last, but a cancelled decode does not finish the request.
    EXPECT_EQ(handler.requestId(), 42u);
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(JamPacketHandlerTest, WithoutTargetTheBitsAreDroppedAndTheTransferStillEnds) {
    feed(JamPacketHandler::kResult, t::jamResultBody(1, 42, 0, 1, 0));
    t::JamStreamEncoder s(3);
    s.add({0, parameters(5), {{1, 9, {}}}});
    feed(JamPacketHandler::kJamBits, t::jamBitsBody(42, 0, true, s.finish()));
    // The same events as for a transfer with a target: dropping the bits changes nothing for
    // listener and owner.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"result 0 1 30000", "done 42 0", "ended"}));
}

TEST(JamBitStreamTest, LayerIndexesTakeTheBitLengthOfTheLayerCount) {
    const struct {
        std::uint32_t layers;
        std::uint32_t indexWidth;
    } cases[] = {{1, 1}, {5, 3}, {8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(t::JamStreamEncoder::bitLength(c.layers), c.indexWidth);
        // Every layer gets its own level; then an index of L or above ends
        // the stream and the section after it is never read.
        for (std::uint32_t end = c.layers; end < (1u << c.indexWidth); ++end) {
            JamDataSet set(os::Path(), false, false);
            giveLayers(set, c.layers);
            t::JamStreamEncoder s(c.layers);
            Levels expected;
            for (std::uint32_t i = 0; i < c.layers; ++i) {
                // i % 6 stays below the level count of 6, so each code sets a level and none is
                // the removal code.
                s.add({i, parameters(6), {{i % 6, 1000 + i, {}}}});
                expected[i][1000 + i] = static_cast<std::uint8_t>(i % 6);
            }
            s.bits(c.indexWidth, end);
            // If the end index were passed over, this section would put level 1 on element 5 of
            // layer 0 and the maps would differ.
            s.add({0, parameters(6), {{1, 5, {}}}});
            const Bytes bits = s.finish();
            JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
            EXPECT_EQ(levelsOf(set), expected) << "end index " << end;
        }
    }
}

TEST(JamBitStreamTest, LevelCodeKRemovesAndLowerCodesSet) {
    JamDataSet set(os::Path(), false, false);
    giveLayers(set, 2);
    JamLayer* layer = set.createLayerAt(1);
    // Elements 10 to 19 start with level 3, so that the removals below have something to take
    // away.
    for (std::uint32_t e = 10; e < 20; ++e) layer->setLevel(e, 3);
    t::JamStreamEncoder s(2);
    // K = 4: code 4 removes 10, 13 and 18; code 3 (K - 1) sets 30 and 38.
    s.add({1, parameters(4, 8), {{4, 10, {3, 5}}, {3, 30, {8}}, {0, 40, {}}}});
    const Bytes bits = s.finish();
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
    // Element 40 stays in the map with level 0: code 0 sets a level like any other, and removing
    // is left to code K.
    EXPECT_EQ(
        levelsOf(set),
        (Levels{
            {1,
             {{11, 3}, {12, 3}, {14, 3}, {15, 3}, {16, 3}, {17, 3}, {19, 3}, {30, 3}, {38, 3}, {40, 0}}}}));
    // The parameters of the section replace those of a layer that was there before the stream.
    EXPECT_EQ(layer->levelCount(), 4);
    EXPECT_EQ(layer->threshold(0), 10);
    EXPECT_EQ(layer->idWidth(), 8);
    ASSERT_NE(layer->deltaWidths(), nullptr);
}

TEST(JamBitStreamTest, ASectionWithoutParametersKeepsTheLayersOwn) {
    JamDataSet set(os::Path(), false, false);
    giveLayers(set, 1);
    t::JamStreamEncoder s(1);
    // The id width of 12 bounds just the first id of a run: 4000 fits in 12 bits, and 74000 is
    // reached through the delta.
    s.add({0, parameters(9, 12), {{8, 4000, {70000}}}});
    // Code 9 is read as a removal just because K = 9 is remembered from the first section; it
    // takes 4000 away again. The second run goes from 1 over 2 to 3.
    s.add({0, std::nullopt, {{9, 4000, {}}, {2, 1, {1, 1}}}});
    const Bytes bits = s.finish();
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
    EXPECT_EQ(levelsOf(set), (Levels{{0, {{74000, 8}, {1, 2}, {2, 2}, {3, 2}}}}));
}

TEST(JamBitStreamTest, ALayerWithoutTableStopsEachRunAfterItsFirstId) {
    JamDataSet set(os::Path(), false, false);
    giveLayers(set, 1);
    JamLayer* layer = set.createLayerAt(0);
    // Level count and id width are set by hand and the table is left out, a state that no section
    // with parameters produces.
    layer->setLevelCount(3);
    layer->setIdWidth(6);
    t::JamStreamEncoder s(1);
    t::JamLayerParameters known;
    known.levelCount = 3;
    known.idWidth = 6;
    s.assume(0, known);
    // Each id is followed at once by the next level code, with no delta of 0 between them, which
    // is how the decoder reads a layer without a table. 33 and 44 fit the 6 bit id width.
    s.add({0, std::nullopt, {{1, 33, {}}, {2, 44, {}}}});
    const Bytes bits = s.finish();
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
    EXPECT_EQ(levelsOf(set), (Levels{{0, {{33, 1}, {44, 2}}}}));
}

TEST(JamBitStreamTest, ACutStreamStopsQuietlyKeepingWhatWasDecoded) {
    t::JamStreamEncoder s(5);
    s.add({4, parameters(20, 24), {{3, 0xABCDE, {1, 2, 300, 70000}}, {19, 7, {}}}});
    s.add({0, parameters(2, 5), {{1, 31, {}}}});
    // Layer 4 comes a second time without parameters, so code 20 equals its K and removes 0xABCDE,
    // which the first section had set to 3.
    s.add({4, std::nullopt, {{20, 0xABCDE, {}}, {5, 9, {7}}}});
    const Bytes bits = s.finish();

    JamDataSet whole(os::Path(), false, false);
    giveLayers(whole, 5);
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), whole, nullptr);
    const Levels all = levelsOf(whole);
    // The deltas 1, 2, 300 and 70000 add up to offsets 1, 3, 303 and 70303; 0xABCDE itself is
    // gone.
    ASSERT_EQ(all, (Levels{{0, {{31, 1}}},
                           {4,
                            {{0xABCDE + 1, 3},
                             {0xABCDE + 3, 3},
                             {0xABCDE + 303, 3},
                             {0xABCDE + 70303, 3},
                             {7, 19},
                             {9, 5},
                             {16, 5}}}}));

    // Every length in bytes from empty to one short of the whole is tried, so cuts fall inside
    // parameters, tables and runs alike.
    for (std::size_t cut = 0; cut < bits.size(); ++cut) {
        SCOPED_TRACE(cut);
        JamDataSet set(os::Path(), false, false);
        giveLayers(set, 5);
        const Bytes part(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(cut));
        JamPacketHandler::parseJamBits(part.data(), part.size(), set, nullptr);
        // Every level a cut stream leaves is one the whole stream gives,
        // or the one its last section removes again.
        for (const auto& [layer, levels] : levelsOf(set))
            for (const auto& [element, level] : levels) {
                const bool kept =
                    all.count(layer) && all.at(layer).count(element) && all.at(layer).at(element) == level;
                // A cut before the removal in the last section leaves 0xABCDE at level 3, which is
                // right for that part of the stream though the whole one does not have it.
                const bool removedLater = layer == 4 && element == 0xABCDE && level == 3;
                EXPECT_TRUE(kept || removedLater) << layer << ":" << element << "=" << int(level);
            }
    }
}

TEST(JamBitStreamTest, ABadTableStopsTheStream) {
    JamDataSet set(os::Path(), false, false);
    giveLayers(set, 2);
    t::JamStreamEncoder s(2);
    // A good section comes first, to show that what was decoded before the bad table stays.
    s.add({0, parameters(3, 8), {{1, 5, {}}}});
    // Layer 1 with parameters whose table holds a code of 40 bits.
    s.bits(2, 1);
    s.bits(1, 1);
    for (int i = 0; i < 3; ++i) s.bits(6, 10);
    s.bits(6, 3);
    s.bits(5, 8);
    s.bits(5, 5);
    s.bits(6, 6);
    s.bits(16, 1);
    s.bits(6, 40);
    s.bits(5, 3);
    s.bits(32, 0);
    s.bits(8, 0);
    // Would set element 6 of layer 0 to level 2 if the decoder went on after the bad table.
    s.add({0, std::nullopt, {{2, 6, {}}}});
    const Bytes bits = s.finish();
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
    EXPECT_EQ(levelsOf(set), (Levels{{0, {{5, 1}}}}));
    // The layer exists, as it is created before its parameters are read, but its level count is
    // stored just after a table has been read whole.
    EXPECT_EQ(set.layerAt(1)->levelCount(), 0) << "the bad parameters were not taken";
}

TEST(JamBitStreamTest, AnEmptySetReadsNoLayer) {
    JamDataSet set(os::Path(), false, false);
    // With no headers the index takes 0 bits and reads as 0, which is not below the count of 0, so
    // the stream ends at once although 128 bits are left.
    const Bytes bits(16, 0);
    JamPacketHandler::parseJamBits(bits.data(), bits.size(), set, nullptr);
    EXPECT_EQ(set.layerCount(), 0u);
}

}  // namespace
}  // namespace services::traffic
