// The engine over fake data sources and a fake transport: what each poll
// sends, what each answer changes, and the status the screens show.
#include "services/cloud/CloudSync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/files/File.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "proto/CommonHeader.pb.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/transport/AuthClient.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/NetService.h"
#include "settings/Settings.h"

namespace services {
namespace {

std::string utf8(const os::String& text) { return os::testing::toUtf8(text); }

// The transport as the engine sees it: it reports its status on attach and
// records what the engine asks of it.
class FakeTransport final : public NetService {
public:
    void registerClient(NetServiceClient& client, std::int32_t serviceId) override {
        attachedServices.push_back(serviceId);
        // The report comes from inside the registration call, so the engine has its connection
        // state before turnOn returns. A test that wants another state must set connectionCode and
        // connectionText before turning the engine on.
        client.onConnectionStatus(connectionCode, os::String(connectionText.c_str()));
    }
    void unregisterClient(NetServiceClient&) override { ++detaches; }
    std::int32_t connectionLevel() override { return 3; }
    void cancelTransaction(std::int32_t, std::int32_t) override {}
    AuthClient* acquireAuthClient() override { return nullptr; }
    void releaseAuthClient() override {}
    std::unique_ptr<RegistrationRequest> createRegistrationRequest() override { return nullptr; }
    void restartAuthentication() override { ++restarts; }
    bool authenticationErrorText(os::String& text) override {
        // An empty string stands for no authentication error; the caller's text is then left as it
        // was.
        if (authenticationError.empty()) return false;
        text = os::String(authenticationError.c_str());
        return true;
    }

    std::vector<std::int32_t> attachedServices;
    int detaches = 0;
    int restarts = 0;
    std::int32_t connectionCode = 3;
    std::u16string connectionText;
    std::u16string authenticationError;
};

// A kind whose data is one recognisable value per fill; records what the
// engine applied.
class FakeSource final : public SyncDataSource {
public:
    explicit FakeSource(std::int32_t kind) : SyncDataSource(kind) {}

    void prepare() override { ++prepares; }
    bool isPrepared() override { return prepared; }
    void releasePrepared() override { ++releases; }
    void fillSyncData(proto::cloud::SyncData& data) override {
        // The running count becomes the data of waypoints and settings, so a test can tell a
        // second fill from the first: the settings value is "1" in the first request and "2" when
        // the kind is sent again. The find history carries no count, only the presence of its
        // field. A fill that throws is counted too.
        ++fills;
        if (failFill) throw net::ProtoDataException(u"Unreadable");
        const os::String version = os::String::format(u"%d", fills);
        switch (kind()) {
        case CloudSyncControl::kWaypoints: {
            proto::cloud::Waypoint* w = data.mutable_waypoints()->add_waypoints();
            w->mutable_info()->set_waypoint_type(18);
            w->mutable_info()->mutable_position()->set_x(1);
            w->mutable_info()->mutable_position()->set_y(2);
            w->set_name(version);
            break;
        }
        case CloudSyncControl::kFindHistory:
            data.mutable_find_history()->mutable_history();
            break;
        default: {
            proto::cloud::Setting* s = data.mutable_settings()->add_items();
            s->set_key(os::String(u"k"));
            s->set_value(version);
            break;
        }
        }
    }
    bool applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) override {
        applied.push_back(transactionId);
        // Notes whether the answer held the field of this source's own kind, in step with the
        // transaction id pushed above. The result returned is set by the test and doesn't depend
        // on the data.
        appliedHadField.push_back(kind() == CloudSyncControl::kWaypoints     ? data.has_waypoints()
                                  : kind() == CloudSyncControl::kFindHistory ? data.has_find_history()
                                                                             : data.has_settings());
        return applyResult;
    }
    bool isEnabled() override { return enabled; }

    bool enabled = true;
    bool prepared = true;
    bool applyResult = true;
    bool failFill = false;
    int prepares = 0;
    int releases = 0;
    int fills = 0;
    std::vector<std::int32_t> applied;
    std::vector<bool> appliedHadField;
};

class RecordedDeadlines final : public RequestDeadlines {
public:
    void add(std::int32_t serviceId, std::int32_t transactionId, std::int32_t seconds) override {
        entries.push_back({serviceId, transactionId, seconds});
    }
    struct Entry {
        std::int32_t service, transaction, seconds;
    };
    std::vector<Entry> entries;
};

// One frame of a poll, read back from its bytes.
struct Frame {
    // The -1 defaults can't be mistaken for a real request, whose first transaction id is 0. They
    // are what a test sees when firstRequest() finds no frame.
    std::int32_t service = -1;
    std::int32_t messageId = -1;
    bool hasTransaction = false;
    std::int32_t transactionId = -1;
    std::vector<std::uint8_t> body;

    template <class M>
    M parsed() const {
        M message;
        // A parse failure is recorded but doesn't stop the test; the caller then goes on with
        // whatever the message holds.
        EXPECT_TRUE(os::protobuf::parseFromData(message, body.data(), body.size()));
        return message;
    }
};

// Undoes the framing: four bytes of header size, lowest byte first, then the header, then the body
// up to the end of the buffer. With a size of 12, the bytes 12 0 0 0 come first, the header takes
// bytes 4 to 15 and the body starts at byte 16.
std::vector<Frame> framesOf(const MessageBatch& batch) {
    std::vector<Frame> out;
    for (const auto& buffer : batch.frames()) {
        const std::uint8_t* bytes = buffer->data();
        std::uint32_t headerSize = 0;
        // The cast comes before the shift because a byte would otherwise be promoted to a signed
        // int, where a high byte of 128 or more doesn't fit after a shift by 24.
        for (int i = 0; i < 4; ++i) headerSize |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        proto::common::MessageHeader header;
        EXPECT_TRUE(os::protobuf::parseFromData(header, bytes + 4, headerSize));
        Frame frame;
        frame.service = header.service_id();
        frame.messageId = header.message_id();
        // Kept apart from the id because an absent id reads as the field's default, and 0 is also
        // a valid id. Only this flag tells the two apart.
        frame.hasTransaction = header.has_transaction_id();
        frame.transactionId = header.transaction_id();
        // Copies the body, so the frame stays valid after the batch that owned the buffer is gone.
        frame.body.assign(bytes + 4 + headerSize, bytes + buffer->size());
        out.push_back(std::move(frame));
    }
    return out;
}

class CloudSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and the settings come first because make() builds the engine on both.
        root_.makeFolder("content");
        registry_.open(os::Path(), 0);
        settings_ = std::make_unique<settings::Settings>(registry_);
        make();
    }
    void TearDown() override {
        // The engine goes before the settings, as it was constructed with a reference to them.
        sync_.reset();
        settings_.reset();
    }

    // Starts a fresh engine within one test, for table cases that must not see each other's
    // channels or transactions. The transport, the clock and the folder on disk are kept, so a
    // saved commit file is read by the next engine, and counters such as the transport's restarts
    // carry over unless the test clears them.
    void make() {
        sync_.reset();
        // The pointers are only borrowed: the sources are handed to the engine as unique_ptr. Once
        // the old engine is gone they must not be used, and the factory below fills them again,
        // one per kind.
        sources_.fill(nullptr);
        sync_ = std::make_unique<CloudSync>(transport_, *settings_, contentRoot(),
                                            [this](std::int32_t kind, CloudSyncControl&) {
                                                auto source = std::make_unique<FakeSource>(kind);
                                                sources_[static_cast<std::size_t>(kind)] = source.get();
                                                return std::unique_ptr<SyncDataSource>(std::move(source));
                                            });
    }

    os::Path contentRoot() const { return os::Path(os::String(u"\\content")); }
    FakeSource& source(std::int32_t kind) { return *sources_[static_cast<std::size_t>(kind)]; }
    // A reference into the engine itself, so tests can clear or set a channel's marks directly as
    // well as read them.
    SyncChannel& channel(std::int32_t kind) { return sync_->channels().channel(kind); }

    std::vector<Frame> poll() {
        // A new batch each time, so the result holds the frames of this poll alone, while
        // deadlines_ gathers entries over the whole test.
        MessageBatch batch(CloudSync::kServiceId, &deadlines_);
        sync_->poll(batch);
        return framesOf(batch);
    }
    // Turned on, one poll, and the one request it sent.
    Frame firstRequest() {
        sync_->turnOn();
        const std::vector<Frame> frames = poll();
        EXPECT_EQ(frames.size(), 1u);
        // EXPECT_EQ doesn't end the function, so an empty poll must not be indexed; the default
        // frame lets the test go on and fail by its checks.
        return frames.empty() ? Frame() : frames[0];
    }

    template <class M>
    void answer(std::int32_t messageId, const M& message, std::int32_t transactionId,
                bool hasTransaction = true) {
        // The message is serialised and read back through a stream, so the engine parses it as it
        // would a received one. The body is declared before the stream that reads from it and so
        // outlives it.
        os::ByteBuffer body;
        ASSERT_TRUE(os::protobuf::serializeToBuffer(message, body));
        os::CMemoryInputStream stream(body.data(), body.size());
        sync_->receive(stream, MessageDescriptor{messageId, transactionId, hasTransaction});
    }
    void push(std::int32_t transactionId, std::uint32_t settingsCommit, bool withData = true) {
        proto::cloud::PushSyncState state;
        // Touching the field is enough to make it present, though empty. The commit ids are
        // present in either case, but only the one for settings is set, so a push can't move the
        // other two kinds to a new commit.
        if (withData) state.mutable_sync_data();
        state.mutable_commit_id()->set_settings(settingsCommit);
        answer(CloudSync::kPushSyncState, state, transactionId);
    }
    void cloudError(std::int32_t transactionId, int commonError, int code) {
        proto::cloud::CloudError error;
        // Zero leaves the field unset, which differs from sending a value: with both at 0 the
        // engine receives an entirely empty error.
        if (commonError > 0) error.set_common_error(static_cast<proto::CommonError>(commonError));
        if (code > 0) error.set_code(static_cast<proto::cloud::CloudErrorCode>(code));
        answer(CloudSync::kCloudError, error, transactionId);
    }
    std::vector<std::int32_t> states() { return {channel(0).state, channel(1).state, channel(2).state}; }
    std::int32_t countPosts(std::int32_t id) {
        std::int32_t n = 0;
        // Counts what the fake application holds as posted so far, not just since the last call. A
        // test after the effect of one step compares with a count taken before it.
        for (const auto& m : application_.posted()) n += m.id == id ? 1 : 0;
        return n;
    }

    os::testing::FakeApplication application_;
    // Time stands at 1000 until a test advances it, so a back-off can't end by itself. Members are
    // destroyed in reverse order, so the scope that installs this source is gone before the source
    // is.
    os::ManualTickSource ticks_{1000};
    os::ScopedTickSource tickScope_{ticks_};
    os::testing::TempDeviceRoot root_;
    os::SettingsRegistry registry_;
    std::unique_ptr<settings::Settings> settings_;
    FakeTransport transport_;
    RecordedDeadlines deadlines_;
    std::array<FakeSource*, 3> sources_{};
    std::unique_ptr<CloudSync> sync_;
};

TEST_F(CloudSyncTest, RequestSyncMarksTheKindsItNamesAndNothingWhileTurnedOff) {
    EXPECT_FALSE(sync_->requestSync(CloudSyncControl::kAllKinds));
    EXPECT_FALSE(channel(0).changed || channel(1).changed || channel(2).changed);

    struct Case {
        std::int32_t kind;
        std::vector<bool> marked;
    };
    const Case cases[] = {
        {7, {true, true, true}},   {3, {true, true, true}},   {0, {true, false, false}},
        {1, {false, true, false}}, {2, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        make();
        sync_->turnOn();
        // turnOn itself asks for every kind; start from nothing marked.
        for (std::int32_t k = 0; k < 3; ++k) {
            channel(k).changed = false;
            channel(k).state = SyncChannel::kIdle;
        }
        EXPECT_TRUE(sync_->requestSync(c.kind));
        EXPECT_EQ((std::vector<bool>{channel(0).changed, channel(1).changed, channel(2).changed}), c.marked);
        // An unmarked kind must stay at the idle state set above, so a request for one kind
        // doesn't show progress on the others.
        for (std::int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(channel(k).state, c.marked[static_cast<std::size_t>(k)] ? SyncChannel::kInProgress : 0);
    }
}

TEST_F(CloudSyncTest, AKindSwitchedOffIsNeverSentUntilRefreshedOn) {
    // Set before turning on, so the kind is already off when turnOn asks for a synchronisation.
    // The request then lacks both its data and its commit id, while the other kinds go as usual.
    source(0).enabled = false;
    const Frame request = firstRequest();
    const auto sent = request.parsed<proto::cloud::PostClientState>();
    EXPECT_FALSE(sent.sync_data().has_waypoints());
    EXPECT_TRUE(sent.sync_data().has_find_history());
    EXPECT_FALSE(sent.commit_id().has_waypoints());
    EXPECT_FALSE(sync_->refreshEnabled());

    source(0).enabled = true;
    // The result tells of a switch that went from off to on since the last look: false while the
    // kind was still off, true once here, and false at the repeat, since nothing has moved in
    // between.
    EXPECT_TRUE(sync_->refreshEnabled());
    EXPECT_TRUE(channel(0).changed);
    EXPECT_EQ(channel(0).state, SyncChannel::kInProgress);
    EXPECT_FALSE(sync_->refreshEnabled());
}

TEST_F(CloudSyncTest, APollSendsEveryReadyKindInOneRequestWithItsCommitIdAndDeadline) {
    const Frame request = firstRequest();
    EXPECT_EQ(request.service, CloudSync::kServiceId);
    EXPECT_EQ(request.messageId, CloudSync::kPostClientState);
    ASSERT_TRUE(request.hasTransaction);
    // The first id is 0, so 0 can't mean "none"; a source with nothing in flight gives -1 instead.
    EXPECT_EQ(request.transactionId, 0);
    ASSERT_EQ(deadlines_.entries.size(), 1u);
    EXPECT_EQ(deadlines_.entries[0].service, 7);
    EXPECT_EQ(deadlines_.entries[0].transaction, 0);
    EXPECT_EQ(deadlines_.entries[0].seconds, 30);

    const auto sent = request.parsed<proto::cloud::PostClientState>();
    EXPECT_TRUE(sent.sync_data().has_waypoints());
    EXPECT_TRUE(sent.sync_data().has_find_history());
    EXPECT_TRUE(sent.sync_data().has_settings());
    // No commit file: every kind rests on commit 0.
    EXPECT_TRUE(sent.commit_id().has_waypoints() && sent.commit_id().has_find_history() &&
                sent.commit_id().has_settings());
    EXPECT_EQ(sent.commit_id().waypoints() + sent.commit_id().find_history() + sent.commit_id().settings(),
              0u);
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(source(k).inFlightTransaction(), 0);
        // The mark is cleared at sending, so a later mark means a change made after the data was
        // taken.
        EXPECT_FALSE(channel(k).changed);
    }
    // Nothing more goes while the request is out.
    EXPECT_TRUE(poll().empty());
}

TEST_F(CloudSyncTest, AKindNotYetPreparedWaitsForALaterPoll) {
    sync_->turnOn();
    source(0).prepared = false;
    source(1).prepared = false;
    source(2).prepared = false;
    // With no kind ready, the poll starts the preparation but takes no transaction id, as the
    // check on id 0 shows.
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(source(0).prepares, 1);
    EXPECT_FALSE(sync_->transactions().inUse(0));
    // One ready kind is enough for a request. The others are not held in flight and keep their
    // marks, so a later poll can still take them.
    source(2).prepared = true;
    const std::vector<Frame> frames = poll();
    ASSERT_EQ(frames.size(), 1u);
    const auto sent = frames[0].parsed<proto::cloud::PostClientState>();
    EXPECT_FALSE(sent.sync_data().has_waypoints());
    EXPECT_TRUE(sent.sync_data().has_settings());
    EXPECT_EQ(source(0).inFlightTransaction(), -1);
    EXPECT_TRUE(channel(0).changed);
}

TEST_F(CloudSyncTest, AChangeWhileInFlightKeepsTheAnswerFromThatKindAndSendsItAgain) {
    const Frame request = firstRequest();
    // The data of this kind is already on its way, so the change can only be noted beside the
    // request. Without changedInFlight, the answer would be applied over the newer local data.
    EXPECT_TRUE(sync_->requestSync(CloudSyncControl::kSettings));
    EXPECT_TRUE(channel(2).changedInFlight);
    // Still out: the kind does not go twice.
    EXPECT_TRUE(poll().empty());

    // One answer is treated kind by kind. Waypoints and find history apply it and end at state 1;
    // settings skip it, stay at 3 and keep commit 0 instead of taking 5, as they never took in the
    // data that belongs to it.
    push(request.transactionId, 5);
    EXPECT_EQ(source(0).applied, std::vector<std::int32_t>{0});
    EXPECT_EQ(source(1).applied, std::vector<std::int32_t>{0});
    EXPECT_TRUE(source(2).applied.empty());
    EXPECT_EQ(states(), (std::vector<std::int32_t>{1, 1, 3}));
    EXPECT_FALSE(channel(2).changedInFlight);
    EXPECT_EQ(source(2).commitId(), 0u);

    const std::vector<Frame> frames = poll();
    ASSERT_EQ(frames.size(), 1u);
    // There is no acknowledgement in front of this request, since the only commit id in the answer
    // was the one skipped.
    EXPECT_EQ(frames[0].messageId, CloudSync::kPostClientState);
    const auto again = frames[0].parsed<proto::cloud::PostClientState>();
    EXPECT_TRUE(again.sync_data().has_settings());
    EXPECT_FALSE(again.sync_data().has_waypoints());
    // The value comes from the second fill, so the data is read anew and not sent again from the
    // first request.
    EXPECT_EQ(utf8(again.sync_data().settings().items(0).value()), "2");
}

TEST_F(CloudSyncTest, ANewCommitIdIsStoredAndAcknowledgedAndAnEqualOneIsNot) {
    // The settings kind starts from commit 4 in the file.
    proto::cloud::CommitId stored;
    stored.set_settings(4);
    ASSERT_TRUE(CommitIdFile(contentRoot()).save(stored));
    // The first engine was built before the file was saved; a new one is needed for commit 4 to be
    // read.
    make();
    EXPECT_EQ(source(2).commitId(), 4u);
    EXPECT_EQ(source(0).commitId(), 0u);

    struct Case {
        const char* name;
        std::uint32_t commit;
        bool acknowledged;
    };
    // The order matters: both cases expect to start from commit 4 on disk, and "newer" leaves 9
    // there. Run first, it would break the start of "equal".
    const Case cases[] = {{"equal", 4, false}, {"newer", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        const Frame request = firstRequest();
        EXPECT_EQ(request.parsed<proto::cloud::PostClientState>().commit_id().settings(), 4u);
        push(request.transactionId, c.commit);
        // The data is applied even when the commit id is equal; the id decides only about storing
        // and acknowledging.
        EXPECT_EQ(source(2).applied.size(), 1u);
        EXPECT_EQ(states(), (std::vector<std::int32_t>{1, 1, 1}));
        EXPECT_FALSE(sync_->transactions().inUse(request.transactionId));

        const std::vector<Frame> frames = poll();
        if (!c.acknowledged) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].messageId, CloudSync::kPostSyncSucceeded);
        // The acknowledgement carries no transaction id, as it isn't a request waiting for an
        // answer. The empty poll further down shows that it is sent once.
        EXPECT_FALSE(frames[0].hasTransaction);
        const auto ack = frames[0].parsed<proto::cloud::PostSyncSucceeded>();
        EXPECT_TRUE(ack.commit_id().has_settings());
        EXPECT_EQ(ack.commit_id().settings(), 9u);
        EXPECT_FALSE(ack.commit_id().has_waypoints());
        EXPECT_TRUE(poll().empty());

        // Read back through a separate file object, so this checks what was saved and not what the
        // engine remembers. The temporary file must be gone as well once the save is done.
        proto::cloud::CommitId onDisk;
        CommitIdFile(contentRoot()).load(onDisk);
        EXPECT_EQ(onDisk.settings(), 9u);
        EXPECT_FALSE(os::File::exists(contentRoot().join(u"cloud0.cid.tmp")));
    }
}

TEST_F(CloudSyncTest, AnswersThatChangeNoDataStillEndTheTransaction) {
    struct Case {
        const char* name;
        bool withData;
        bool applyResult;
        std::vector<std::int32_t> states;
        bool applied;
    };
    const Case cases[] = {
        {"no sync data", false, true, {1, 1, 1}, false},
        {"a source fails to apply", true, false, {3, 3, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        for (FakeSource* s : sources_) s->applyResult = c.applyResult;
        const Frame request = firstRequest();
        push(request.transactionId, 8, c.withData);
        EXPECT_EQ(source(2).applied.size(), c.applied ? 1u : 0u);
        EXPECT_EQ(states(), c.states);
        EXPECT_EQ(source(2).commitId(), 0u);
        EXPECT_EQ(source(2).inFlightTransaction(), -1);
        EXPECT_FALSE(sync_->transactions().inUse(request.transactionId));
        // Nothing to confirm; a failed kind waits for its next change.
        EXPECT_TRUE(poll().empty());
    }
}

TEST_F(CloudSyncTest, RepliesThatAnswerNoRequestInUseAreRejected) {
    const Frame request = firstRequest();
    struct Case {
        const char* name;
        std::int32_t transaction;
        bool hasTransaction;
    };
    // The first case passes 0, the very id of the request in use, so it is the missing presence
    // flag alone that rejects it. The second has the flag but an id that no request holds.
    const Case cases[] = {{"no transaction id", 0, false}, {"an id never handed out", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::cloud::PushSyncState state;
        state.mutable_sync_data();
        state.mutable_commit_id()->set_settings(3);
        answer(CloudSync::kPushSyncState, state, c.transaction, c.hasTransaction);
        EXPECT_TRUE(source(2).applied.empty());
        // A rejected reply leaves the real request in flight, so its true answer can still arrive.
        EXPECT_EQ(source(2).inFlightTransaction(), request.transactionId);
    }

    // Data without commit ids is refused and fails the transaction.
    proto::cloud::PushSyncState noIds;
    noIds.mutable_sync_data();
    // Here the id is valid, so the reply does end the request: nothing is applied, the states
    // become 2 and the id is no longer in use.
    answer(CloudSync::kPushSyncState, noIds, request.transactionId);
    EXPECT_TRUE(source(2).applied.empty());
    EXPECT_EQ(states(), (std::vector<std::int32_t>{2, 2, 2}));
    EXPECT_FALSE(sync_->transactions().inUse(request.transactionId));
}

TEST_F(CloudSyncTest, ALateReplyToATimedOutRequestIsRejectedForGood) {
    const Frame request = firstRequest();
    // Stands for the timeout. The id is retired, the kinds are marked again and stay at state 3,
    // so the screens go on showing progress while the first wait of 10000 ms runs.
    sync_->transactionFailed(request.transactionId, 1);
    EXPECT_TRUE(sync_->transactions().isRetired(request.transactionId));
    EXPECT_EQ(states(), (std::vector<std::int32_t>{3, 3, 3}));
    EXPECT_TRUE(channel(0).changed);
    EXPECT_EQ(sync_->retryDelay().delayMs(), 10000);
    // Backing off; once the wait is over the kinds go with a new id.
    EXPECT_TRUE(sync_->isBackingOff());
    // The clock goes from 1000 to 11000, exactly the length of the wait: the back-off has ended at
    // that moment and not one tick later.
    ticks_.advance(10000);
    EXPECT_FALSE(sync_->isBackingOff());
    const std::vector<Frame> frames = poll();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(frames[0].transactionId, request.transactionId);

    // The late answer meets a newer request for the same kinds. As its id is retired, it neither
    // applies its data nor ends the new request, whose id the source still holds.
    push(request.transactionId, 6);
    EXPECT_TRUE(source(2).applied.empty());
    EXPECT_EQ(source(2).inFlightTransaction(), frames[0].transactionId);
    // A failure for an id not in use changes nothing more.
    sync_->transactionFailed(request.transactionId, 0);
    EXPECT_EQ(source(2).inFlightTransaction(), frames[0].transactionId);
}

TEST_F(CloudSyncTest, CloudErrorsLookAtTheCommonErrorBeforeTheCode) {
    struct Case {
        const char* name;
        int commonError;
        int code;
        std::int32_t state;
        int restarts;
        std::int32_t statusCode;
        const char* text;
    };
    const Case cases[] = {
        {"common error 1 wins over code 2", 1, 2, 3, 0, 2, "Synchronization in progress"},
        {"common error 1", 1, 0, 3, 0, 2, "Synchronization in progress"},
        {"code 2 with another common error", 3, 2, 3, 1, 2, "Synchronization in progress"},
        {"code 2 alone", 0, 2, 3, 1, 2, "Synchronization in progress"},
        {"code 1", 0, 1, 2, 0, 3, "Synchronization error"},
        {"another common error", 4, 3, 2, 0, 3, "Synchronization error"},
        {"empty", 0, 0, 2, 0, 3, "Synchronization error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport outlives make(), so its counter would otherwise add up over the cases.
        transport_.restarts = 0;
        make();
        const Frame request = firstRequest();
        cloudError(request.transactionId, c.commonError, c.code);
        EXPECT_FALSE(sync_->transactions().inUse(request.transactionId));
        EXPECT_EQ(states(), (std::vector<std::int32_t>(3, c.state)));
        // Whatever the error, the kinds are marked again, so they go out once the back-off ends
        // without a new change by the user.
        EXPECT_TRUE(channel(0).changed && channel(1).changed && channel(2).changed);
        EXPECT_EQ(source(0).inFlightTransaction(), -1);
        EXPECT_EQ(transport_.restarts, c.restarts);
        os::String text;
        EXPECT_EQ(sync_->statusText(text), c.statusCode);
        EXPECT_EQ(utf8(text), c.text);
        // Every error backs off before the kinds go again.
        EXPECT_TRUE(sync_->isBackingOff());
    }
}

TEST_F(CloudSyncTest, ADataChangedNoticeWaitsForTheRequestOutstanding) {
    const Frame request = firstRequest();
    // The engine only notes the notice, since the kinds are still in flight. Starting at once
    // would mark them as changed in flight and keep the answer from being applied.
    answer(CloudSync::kDataChanged, proto::cloud::PostSyncSucceeded(), 0, false);
    EXPECT_TRUE(sync_->isResyncPending());
    push(request.transactionId, 2);
    EXPECT_FALSE(sync_->isResyncPending());
    // The full synchronisation started once the answer was applied.
    EXPECT_TRUE(channel(0).changed && channel(1).changed && channel(2).changed);
    EXPECT_EQ(states(), (std::vector<std::int32_t>{3, 3, 3}));
    const std::vector<Frame> frames = poll();
    // Commit 2 is newer than the 0 the kind started from, so it is acknowledged, and that frame
    // goes ahead of the new request in the same poll.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].messageId, CloudSync::kPostSyncSucceeded);
    EXPECT_EQ(frames[1].messageId, CloudSync::kPostClientState);

    // With nothing outstanding it starts at once.
    make();
    sync_->turnOn();
    // turnOn has marked the kinds already; with the marks cleared, the one checked below can only
    // come from the notice.
    for (std::int32_t k = 0; k < 3; ++k) channel(k).changed = false;
    answer(CloudSync::kDataChanged, proto::cloud::PostSyncSucceeded(), 0, false);
    EXPECT_FALSE(sync_->isResyncPending());
    EXPECT_TRUE(channel(1).changed);
}

TEST_F(CloudSyncTest, ASourceThatCannotProduceItsDataFailsTheRequestAndBacksOff) {
    sync_->turnOn();
    // The kinds are filled in order, so kind 0 has given its data when kind 1 throws. The whole
    // request is dropped: no frame goes out, id 0 is free of use and kind 0 is taken back out of
    // flight with a failed state.
    source(1).failFill = true;
    EXPECT_TRUE(poll().empty());
    EXPECT_FALSE(sync_->transactions().inUse(0));
    // The kind filled before the failure is not left in flight.
    EXPECT_EQ(source(0).inFlightTransaction(), -1);
    EXPECT_EQ(channel(0).state, SyncChannel::kFailed);
    EXPECT_TRUE(channel(1).changed);
    EXPECT_TRUE(sync_->isBackingOff());
}

TEST_F(CloudSyncTest, TurningOffRetiresTheIdsInUseAndResetsTheChannels) {
    const Frame request = firstRequest();
    // The request is still out, so this notes a change in flight. Turning off then clears that
    // note but leaves the kind marked, and the change isn't lost.
    sync_->requestSync(CloudSyncControl::kWaypoints);
    EXPECT_TRUE(sync_->turnOff());
    EXPECT_EQ(transport_.detaches, 1);
    EXPECT_TRUE(sync_->transactions().isRetired(request.transactionId));
    EXPECT_EQ(states(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(source(0).inFlightTransaction(), -1);
    EXPECT_FALSE(channel(0).changedInFlight);
    EXPECT_TRUE(channel(0).changed);
    // A second turnOff finds nothing to do and says so by returning false.
    EXPECT_FALSE(sync_->turnOff());
    EXPECT_FALSE(sync_->requestSync(CloudSyncControl::kAllKinds));
    EXPECT_FALSE(sync_->refreshEnabled());
    EXPECT_TRUE(poll().empty());

    // The late answer finds its id retired; turned on again, the marked
    // kinds go with a new id.
    push(request.transactionId, 3);
    EXPECT_TRUE(source(2).applied.empty());
    // The retired id isn't handed out again, so an answer to the old request can't be taken for
    // one to the new.
    sync_->turnOn();
    const std::vector<Frame> frames = poll();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(frames[0].transactionId, request.transactionId);
}

TEST_F(CloudSyncTest, TheSwitchSettingTurnsTheEngineOnAndOff) {
    EXPECT_EQ(sync_->status().code(), 0);
    settings_->CloudServiceEnabled.set(true);
    // Delivers what has been posted to the application; the effect of the setting is checked after
    // this step.
    application_.deliver();
    EXPECT_EQ(transport_.attachedServices, std::vector<std::int32_t>{7});
    EXPECT_EQ(sync_->status().code(), CloudSyncControl::kStatusInProgress);
    // Turning on an engine that is already on returns the current code and doesn't register with
    // the transport again, as the count below shows.
    EXPECT_EQ(sync_->turnOn(), CloudSyncControl::kStatusInProgress);
    EXPECT_EQ(transport_.attachedServices.size(), 1u);
    settings_->CloudServiceEnabled.set(false);
    application_.deliver();
    EXPECT_EQ(sync_->status().code(), 0);
    EXPECT_EQ(transport_.detaches, 1);
}

TEST_F(CloudSyncTest, TheStatusCodeAndTextFollowTheSwitchesTheConnectionAndTheChannels) {
    struct Case {
        const char* name;
        bool on;
        std::int32_t connection;
        std::u16string connectionText;
        std::int32_t syncState;
        bool anySwitchOn;
        std::u16string authenticationError;
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"off", false, 3, u"", 1, true, u"", 0, "Turned off"},
        {"idle", true, 3, u"", 0, true, u"", 1, "Synchronized"},
        {"synchronised", true, 3, u"", 1, true, u"", 1, "Synchronized"},
        {"every switch off", true, 3, u"", 1, false, u"", 0, "Synchronized"},
        {"in progress", true, 1, u"", 3, true, u"", 2, "Synchronization in progress"},
        {"authentication error", true, 3, u"", 3, true, u"Wrong password", 3, "Wrong password"},
        {"failed", true, 3, u"", 2, true, u"", 3, "Synchronization error"},
        {"connection failed", true, 2, u"Connection failed: -1", 1, true, u"", 3, "Connection failed: -1"},
        {"forbidden", true, 2, u"", 3, true, u"", 3, "Synchronization error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // The transport must be prepared before turnOn, because it reports its status during the
        // registration.
        transport_.connectionCode = c.connection;
        transport_.connectionText = c.connectionText;
        transport_.authenticationError = c.authenticationError;
        if (c.on) sync_->turnOn();
        for (FakeSource* s : sources_) s->enabled = c.anySwitchOn;
        // Set after turnOn, which asks for a synchronisation itself and would put its own state
        // over the one of the case.
        sync_->status().setSyncState(c.syncState);
        os::String text;
        EXPECT_EQ(sync_->statusText(text), c.code);
        EXPECT_EQ(utf8(text), c.text);
    }
}

TEST_F(CloudSyncTest, EveryStatusChangeAndOnlyAChangeIsAnnounced) {
    // Posts made while the fixture was set up must not count, hence the difference.
    const std::int32_t before = countPosts(48);
    sync_->turnOn();
    // Connected, turned on, and in progress.
    EXPECT_EQ(countPosts(48) - before, 3);
    sync_->requestSync(CloudSyncControl::kAllKinds);
    EXPECT_EQ(countPosts(48) - before, 3);
    sync_->onConnectionStatus(2, os::String(u"Connection failed: -1"));
    EXPECT_EQ(countPosts(48) - before, 4);
    sync_->onConnectionStatus(2, os::String(u"Connection failed: -1"));
    EXPECT_EQ(countPosts(48) - before, 4);
    // Same code, other text: the screens show the text, so this has to be announced too.
    sync_->onConnectionStatus(2, os::String(u"Connection failed: -2"));
    EXPECT_EQ(countPosts(48) - before, 5);
}

// The status shown goes from off straight to in progress: a
// "Synchronized" before anything was sent would be false.
TEST_F(CloudSyncTest, TurningOnShowsInProgressWithoutASynchronizedBefore) {
    os::Log::resetForTests();
    // The order inside turnOn is what is tested. The first announcement comes while the switch is
    // still off and logs "Turned off". The channels must reach 3 before the switch is set; the
    // other way round, they would still be at 0 for a moment and "Synchronized" would be logged.
    sync_->turnOn();
    std::vector<std::string> told;
    std::istringstream lines(root_.readFile("log.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("cloud: status ");
        // 14 is the length of the text searched for, so what remains is the status with its
        // quotation marks.
        if (at != std::string::npos) told.push_back(line.substr(at + 14));
    }
    EXPECT_EQ(told, (std::vector<std::string>{"\"Turned off\"", "\"Synchronization in progress\""}));
    os::Log::resetForTests();
}

TEST_F(CloudSyncTest, SyncNowEndsTheBackOffAndMarksEveryKind) {
    const Frame request = firstRequest();
    cloudError(request.transactionId, 0, 1);
    EXPECT_TRUE(sync_->isBackingOff());
    // The error has left the kinds marked; clearing them makes sure that the marks checked below
    // were set by syncNow.
    for (std::int32_t k = 0; k < 3; ++k) channel(k).changed = false;
    sync_->syncNow();
    EXPECT_FALSE(sync_->isBackingOff());
    EXPECT_TRUE(channel(0).changed && channel(1).changed && channel(2).changed);
}

}  // namespace
}  // namespace services
