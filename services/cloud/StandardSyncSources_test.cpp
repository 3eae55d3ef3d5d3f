// The engine over the program's own sources: the waypoint store, the search
// history and the settings, on a device root of the test's own.
#include "services/cloud/StandardSyncSources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "base/collections/ByteBuffer.h"
#include "base/files/SystemName.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "proto/CommonHeader.pb.h"
#include "proto/cloud/Cloud.pb.h"
#include "search/history/SearchHistory.h"
#include "services/cloud/WaypointsSyncSource.h"
#include "services/transport/AuthClient.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetService.h"
#include "settings/Settings.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"

namespace services {
namespace {

using os::testing::toUtf8;

// A transport without a network. A client hears its status from within registerClient, before that
// call returns, and connectionLevel reports the same number. There is no authentication client or
// registration request to be had, so both come back as null.
class QuietTransport final : public NetService {
public:
    void registerClient(NetServiceClient& client, std::int32_t) override {
        client.onConnectionStatus(3, os::String());
    }
    void unregisterClient(NetServiceClient&) override {}
    std::int32_t connectionLevel() override { return 3; }
    void cancelTransaction(std::int32_t, std::int32_t) override {}
    AuthClient* acquireAuthClient() override { return nullptr; }
    void releaseAuthClient() override {}
    std::unique_ptr<RegistrationRequest> createRegistrationRequest() override { return nullptr; }
    void restartAuthentication() override {}
    bool authenticationErrorText(os::String&) override { return false; }
};

// One message taken from a poll. The state is filled only for kPostClientState; for other messages
// it stays empty.
struct Sent {
    std::int32_t messageId;
    std::int32_t transactionId;
    proto::cloud::PostClientState state;
};

// Lets the engine write into a batch and takes the frames apart again. A frame is a header length
// in four bytes, the header, then the body: with a header of 10 bytes the body starts at offset
// 14.
std::vector<Sent> pollOnce(CloudSync& sync) {
    MessageBatch batch(CloudSync::kServiceId, nullptr);
    sync.poll(batch);
    std::vector<Sent> out;
    for (const auto& frame : batch.frames()) {
        const std::uint8_t* bytes = frame->data();
        // The lowest byte comes first, so 0A 00 00 00 gives 10. The top byte is cast before the
        // shift, because a value of 128 or more shifted by 24 does not fit a signed 32-bit
        // integer.
        const std::uint32_t headerSize =
            bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        proto::common::MessageHeader header;
        EXPECT_TRUE(os::protobuf::parseFromData(header, bytes + 4, headerSize));
        Sent sent{header.message_id(), header.transaction_id(), {}};
        if (header.message_id() == CloudSync::kPostClientState) {
            EXPECT_TRUE(os::protobuf::parseFromData(sent.state, bytes + 4 + headerSize,
                                                    frame->size() - 4 - headerSize));
        }
        out.push_back(std::move(sent));
    }
    return out;
}

// Loads the history anew on each call, so the result shows what the last reply left there.
std::vector<std::string> historyNames() {
    search::HistoryList history;
    search::SearchHistory::load(&history, nullptr);
    std::vector<std::string> out;
    for (const auto& item : history) out.push_back(toUtf8(item->name.text()));
    return out;
}

// A removed waypoint can still be linked in the store's list, so it has to be skipped here.
std::vector<std::string> waypointNames(const tracks::WaypointStore& store) {
    std::vector<std::string> out;
    for (const tracks::Waypoint* w = store.head(); w; w = w->next) {
        if (!w->isRemoved()) out.push_back(toUtf8(w->name));
    }
    return out;
}

class StandardSyncSourcesTest : public ::testing::Test {
protected:
    // The settings are a single instance shared by all tests in the process. They are dropped
    // before the store is opened, and again at the end, so that no values pass from one test to
    // the next.
    void SetUp() override {
        root_.makeFolder("Settings");
        app::testing::dropSettings();
        settings::Settings::instance().openStore();
        application_.deliver();
        tracks::WaypointStoreEnvironment environment;
        environment.folder = app::ContentFolders::root();
        environment.showError = [](const os::String&) {};
        store_ = std::make_unique<tracks::WaypointStore>(environment);
    }
    // The engine's sources refer to the waypoint store and the settings, so the engine goes first.
    void TearDown() override {
        sync_.reset();
        store_.reset();
        app::testing::dropSettings();
    }

    settings::Settings& settings() { return settings::Settings::instance(); }
    // Uses the same content folder each time, so dropping the engine and calling this again acts
    // like a restart of the program.
    void makeEngine() {
        sync_ = std::make_unique<CloudSync>(transport_, settings(), app::ContentFolders::root(),
                                            standardSyncSources(settings(), *store_));
    }
    // The time is fixed, so the waypoints are the same on every run.
    void addWaypoint(const char16_t* name, os::Point at) {
        const os::String text(name);
        store_->create(at, os::DateTime::fromUnixTime(1700000000), 0, false, &text, nullptr, true);
    }
    // Hands the engine an answer in serialized form, so the parsing is tested too. The transaction
    // must be the one the engine gave the request in question, which the tests take from pollOnce.
    void reply(std::int32_t transactionId, const proto::cloud::PushSyncState& state) {
        os::ByteBuffer body;
        ASSERT_TRUE(os::protobuf::serializeToBuffer(state, body));
        os::CMemoryInputStream stream(body.data(), body.size());
        sync_->receive(stream, MessageDescriptor{CloudSync::kPushSyncState, transactionId, true});
    }

    // The engine is declared last because it uses the transport and the store, and members are
    // destroyed in reverse order.
    os::testing::FakeApplication application_;
    os::testing::TempDeviceRoot root_;
    QuietTransport transport_;
    std::unique_ptr<tracks::WaypointStore> store_;
    std::unique_ptr<CloudSync> sync_;
};

TEST_F(StandardSyncSourcesTest, EachKindGoesOutAndTheServersDataReplacesTheLocalOne) {
    store_->loadAtStartup();
    addWaypoint(u"Harbour", {100, 200});
    addWaypoint(u"Old mill", {300, 400});
    // The head is the waypoint added last, Old mill. It must be left out of the upload, which
    // leaves Harbour alone.
    store_->head()->markRemoved();
    search::SearchHistory::addPlace(os::String(u"Station"), os::String(), {5, 6}, 3, 1, 0);
    makeEngine();
    sync_->turnOn();

    // The waypoints are exported on the application thread: the first poll
    // sends the two kinds that are ready.
    std::vector<Sent> first = pollOnce(*sync_);
    // History and settings share one message, and so one transaction number.
    ASSERT_EQ(first.size(), 1u);
    const proto::cloud::SyncData& data = first[0].state.sync_data();
    EXPECT_FALSE(data.has_waypoints());
    ASSERT_TRUE(data.has_find_history());
    ASSERT_EQ(data.find_history().history().items_size(), 1);
    EXPECT_EQ(toUtf8(data.find_history().history().items(0).single().name()), "Station");
    ASSERT_TRUE(data.has_settings());
    EXPECT_EQ(data.settings().items_size(), 122 + 1);

    // Runs the export that the first poll started; the next poll then finds the waypoints ready
    // and sends them under a transaction of their own.
    application_.deliver();
    std::vector<Sent> second = pollOnce(*sync_);
    ASSERT_EQ(second.size(), 1u);
    const proto::cloud::Waypoints& sent = second[0].state.sync_data().waypoints();
    ASSERT_EQ(sent.waypoints_size(), 1);
    EXPECT_EQ(toUtf8(sent.waypoints(0).name()), "Harbour");
    // No answer has come yet, so the commit is still 0.
    EXPECT_EQ(second[0].state.commit_id().waypoints(), 0u);

    // The server's lists take the place of the local ones.
    proto::cloud::PushSyncState waypoints;
    const os::String name(u"Lighthouse");
    // This waypoint belongs to the test and serves only to fill the message. If Lighthouse is in
    // the store afterwards, it came from the reply.
    std::unique_ptr<tracks::Waypoint> lighthouse(
        store_->createWaypoint({7, 8}, os::DateTime::fromUnixTime(1700000000), 0, false, &name, nullptr));
    lighthouse->toProto(*waypoints.mutable_sync_data()->mutable_waypoints()->add_waypoints());
    waypoints.mutable_commit_id()->set_waypoints(5);
    reply(second[0].transactionId, waypoints);
    EXPECT_EQ(waypointNames(*store_), std::vector<std::string>{"Lighthouse"});

    // The history is also used to make the server's answer: Museum is added to an empty list and
    // exported. The list is then emptied again and given Local, so finding only Museum at the end
    // proves that the reply replaced it.
    search::SearchHistory::clearAll();
    search::SearchHistory::addPlace(os::String(u"Museum"), os::String(), {9, 9}, 3, 1, 0);
    proto::cloud::PushSyncState history;
    search::SearchHistory::exportForCloud(*history.mutable_sync_data()->mutable_find_history());
    history.mutable_commit_id()->set_find_history(2);
    search::SearchHistory::clearAll();
    search::SearchHistory::addPlace(os::String(u"Local"), os::String(), {1, 1}, 3, 1, 0);
    // Answers the first request after the second, so each reply has to find its channel by
    // transaction and not by order.
    reply(first[0].transactionId, history);
    EXPECT_EQ(historyNames(), std::vector<std::string>{"Museum"});

    // Both commits are confirmed, and kept for the next start.
    std::vector<Sent> acknowledgement = pollOnce(*sync_);
    ASSERT_EQ(acknowledgement.size(), 1u);
    EXPECT_EQ(acknowledgement[0].messageId, CloudSync::kPostSyncSucceeded);
    sync_.reset();
    makeEngine();
    // Channel 0 holds the waypoints and channel 1 the search history. The new engine can know 5
    // and 2 only from what was stored.
    EXPECT_EQ(sync_->channels().channel(0).source().commitId(), 5u);
    EXPECT_EQ(sync_->channels().channel(1).source().commitId(), 2u);
    EXPECT_TRUE(root_.existsOnHost("OrvalisContent/cloud0.cid"));
}

TEST_F(StandardSyncSourcesTest, WaypointsArePreparedOnlyFromALoadedStoreAndDroppedWhenSwitchedOff) {
    // The source is used on its own here, without an engine, so the test itself decides when it
    // prepares.
    WaypointsSyncSource source(settings(), *store_);
    // The work only runs when the application delivers, so the state is kPreparing until then,
    // even though the store is not loaded.
    source.prepare();
    EXPECT_EQ(source.preparationState(), WaypointsSyncSource::kPreparing);
    application_.deliver();
    // Not loaded yet: a later poll prepares again.
    EXPECT_EQ(source.preparationState(), WaypointsSyncSource::kIdle);

    store_->loadAtStartup();
    // A second call while the first is under way must do no harm; one delivery is enough to
    // finish.
    source.prepare();
    source.prepare();
    application_.deliver();
    EXPECT_TRUE(source.isPrepared());

    // Switching the kind off has to drop the data prepared above, not just stop later
    // preparations.
    settings().CloudSyncWaypoints.set(false);
    application_.deliver();
    EXPECT_FALSE(source.isPrepared());
    EXPECT_FALSE(source.isEnabled());

    // Nothing prepared: nothing is put in, which would empty the account.
    proto::cloud::SyncData data;
    source.fillSyncData(data);
    EXPECT_FALSE(data.has_waypoints());
    // An answer without waypoints leaves the store alone.
    addWaypoint(u"Harbour", {1, 2});
    EXPECT_TRUE(source.applyServerData(proto::cloud::SyncData(), 0));
    EXPECT_EQ(waypointNames(*store_), std::vector<std::string>{"Harbour"});
}

}  // namespace
}  // namespace services
