/*
 * Fetches online jam data over the talk connection, stores it and hands out a traffic source for
 * each map. requestUpdate arms a request, the answers come in through onResult and onTransferDone
 * on the talk thread, and applyPendingData then runs on the update thread, feeds the received
 * records to the map section readers and commits the jam, weight and level stores. Preparing a
 * request, applying data and stopping exclude one another through serviceLock_. Where bufferLock_
 * or textLock_ is needed as well, serviceLock_ is taken first.
 */
#include "services/traffic/TrafficJamsService.h"

#include <algorithm>

#include "app/route/RouteOptions.h"
#include "app/route/Vehicles.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "map/sections/MapJamsReader.h"
#include "routing/graph/RoutingJamReceiver.h"
#include "routing/graph/RoutingJams.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamPacketHandler.h"
#include "services/traffic/JamStore.h"
#include "services/traffic/LevelsDataSet.h"
#include "services/traffic/MapTrafficSource.h"
#include "services/traffic/WeightsDataSet.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace services::traffic {

namespace {

// Ends the walk when it stands where a record's key would, so records can only have keys 0 to 254.
constexpr std::uint8_t kEndOfRecords = 255;

// One record's payload as a map's jam section reader takes it.
class PayloadPacket final : public map::JamsPacketSource {
public:
    PayloadPacket(const std::uint8_t* data, std::uint32_t size) : stream_(data, size) {}
    os::InputStream* packetData() override { return &stream_; }
    // The records go into the weights alone, so the section reader gets no overlay receiver.
    map::OverlayReceiver* overlayReceiver() override { return nullptr; }

private:
    os::CMemoryInputStream stream_;
};

// The records of new jams: the id, then the three location words.
class JamItemRecords final : public app::JamRecordSource {
public:
    // Keeps only a reference: the resolver has to outlive this object, as it does inside apply.
    explicit JamItemRecords(const routing::JamResolver& resolver) : resolver_(resolver) {}
    void fillRecord(std::uint32_t id, std::array<std::uint8_t, 16>& record) override {
        const routing::JamItem item = resolver_(id);
        // Each word is laid down lowest byte first, whatever the processor's own order: 0x01020304
        // becomes the bytes 04 03 02 01. wordAt reads them back the same way, so the two have to
        // change together.
        const std::uint32_t words[4] = {id, item.l1, item.l2, item.l3};
        for (std::size_t w = 0; w < 4; ++w)
            for (std::size_t b = 0; b < 4; ++b)
                record[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    }

private:
    const routing::JamResolver& resolver_;
};

// Reads word w from bytes 4w to 4w + 3. Each byte is widened to an unsigned 32-bit value before
// the shift; otherwise it would become a signed int, and 0x80 or more shifted by 24 would run into
// the sign bit.
std::uint32_t wordAt(const std::array<std::uint8_t, 16>& r, std::size_t w) {
    return std::uint32_t{r[w * 4]} | std::uint32_t{r[w * 4 + 1]} << 8 | std::uint32_t{r[w * 4 + 2]} << 16 |
           std::uint32_t{r[w * 4 + 3]} << 24;
}

// The jam data of a map, as the routing jam reader writes it, into a map
// source's weights: the jam items are the records, the lists of items per
// directed element the value groups.
class WeightsJamReceiver final : public routing::RoutingJamReceiver, public map::RoutingJamsOutput {
public:
    explicit WeightsJamReceiver(app::JamValueAccessor& weights) : weights_(weights) {}

    routing::RoutingJamReceiver* routingJamReceiver() override { return this; }
    void step() override {}

    void setHeaderByte(std::uint8_t byte) override { weights_.setTagByte(byte); }
    void clearElementMap() override { weights_.clearValues(); }
    void clearItems() override { weights_.clearRecords(); }
    void apply(const std::vector<std::uint32_t>& add, const std::vector<std::uint32_t>& remove,
               const routing::JamResolver& resolver) override {
        JamItemRecords records(resolver);
        weights_.updateRecords(add, remove, records);
    }
    std::uint32_t itemCount() override { return weights_.recordCount(); }
    routing::JamItem item(std::uint32_t index) override {
        app::JamValueAccessor::Record r{};
        // An index without a record gives a default item and no error.
        if (!weights_.getRecord(index, r)) return {};
        return {wordAt(r, 0), wordAt(r, 1), wordAt(r, 2), wordAt(r, 3)};
    }
    // The number returned is the handle that setElementList files under a directed element, so a
    // list is added before an element can refer to it.
    std::uint32_t addList(const std::vector<std::uint32_t>& items) override {
        return weights_.appendValues(items);
    }
    void setElementList(std::uint32_t directedElement, std::uint32_t handle) override {
        weights_.addKey(directedElement, handle);
    }

private:
    app::JamValueAccessor& weights_;
};

}  // namespace

// A record is a key byte, a three-byte length with the lowest byte first, and the payload. The
// bytes 02 03 00 00 AA BB CC FF hold one record with key 2 and three payload bytes; the walk goes
// from 0 to 7 and stops at the 255. Reaching the end of the buffer exactly is fine too. The result
// is false when there was no record at all.
bool walkJamRecords(const std::vector<std::uint8_t>& buffer,
                    const std::function<void(std::uint8_t, const std::uint8_t*, std::uint32_t)>& visit) {
    const std::size_t size = buffer.size();
    std::size_t at = 0;
    bool walked = false;
    while (at < size && buffer[at] != kEndOfRecords) {
        if (size - at < 4) throw os::IOException(u"IO Exception", -1);
        const std::uint32_t length = std::uint32_t{buffer[at + 1]} | std::uint32_t{buffer[at + 2]} << 8 |
                                     std::uint32_t{buffer[at + 3]} << 16;
        // Written as a subtraction so that no sum can wrap; the check above makes sure that at
        // least four bytes are left. Records before a damaged one have already been visited when
        // this throws.
        if (size - at - 4 < length) throw os::IOException(u"IO Exception", -1);
        walked = true;
        visit(buffer[at], buffer.data() + at + 4, length);
        at += 4 + length;
    }
    return walked;
}

// The stores are made here and not in start, so the methods that use them need no null check while
// the service is stopped. The setting listeners also last from here to the destructor: a change of
// the map file forgets the session even when the service is not running.
TrafficJamsService::TrafficJamsService(const os::Path& dataDirectory, TalkConnection& talk,
                                       app::TimerService& timers, settings::Settings& settings,
                                       JamsClientHost& host, SessionInfo::UtcClock clock,
                                       JamUpdateThread::Wait wait)
    : directory_(dataDirectory),
      session_(dataDirectory.join(kSessionFile), true, std::move(clock)),
      status_(timers, *this),
      talk_(talk),
      settings_(settings),
      host_(host),
      wait_(std::move(wait)) {
    try {
        session_.load();
    } catch (const os::IOException&) {
        // A damaged file that cannot even be deleted: the session starts
        // empty, and the stores with it.
    }
    // One answer for all three stores, which belong to the same session and are taken up or begun
    // anew together.
    const bool fresh = session_.isExpired();
    jams_ = std::make_unique<JamDataStore>(directory_, fresh);
    weights_ = std::make_unique<JamWeightsStore>(directory_, fresh);
    levels_ = std::make_unique<JamLevelsStore>(directory_, fresh);
    os::SettingsRegistry& registry = settings_.registry();
    registry.addListener(this, settings_.MapFileName);
    registry.addListener(this, settings_.RoutingVehicle);
    registry.addListener(this, settings_.RoutingAvoidTollRoads);
    registry.addListener(this, settings_.RoutingAvoidUnpavedRoads);
    registry.addListener(this, settings_.RoutingAvoidFerryConnections);
    registry.addListener(this, settings_.RoutingAvoidHighways);
    // The value settingsChanged compares with to tell whether a change of vehicle matters.
    routingClass_ = routingClass();
}

TrafficJamsService::~TrafficJamsService() {
    // Taken off before stop, so that a change of settings no longer reaches an object being torn
    // down.
    settings_.registry().removeListenerFromAll(this);
    // The talk connection must not keep a handler or listener that goes
    // with the client.
    stop();
}

// ---- the source ----

std::unique_ptr<app::TrafficSource> TrafficJamsService::createMapSource(std::int32_t mapNumber,
                                                                        std::int32_t purpose) {
    // There are no sources before start or after stop. applyRecords relies on this too: once stop
    // has cleared started_, the records still to come are passed over.
    if (!started_ || mapNumber < 0) return nullptr;
    return std::make_unique<MapTrafficSource>(*this, *jams_, *weights_, *levels_,
                                              static_cast<std::uint32_t>(mapNumber), purpose);
}

// A gate for waitData: any flag but 0 shuts it, and 0 opens it.
void TrafficJamsService::holdData(std::int32_t flag) {
    if (flag != 0)
        dataOpen_.reset();
    else
        dataOpen_.set();
}

void TrafficJamsService::waitData() {
    if (!dataOpen_.isSet()) dataOpen_.wait(-1);
}

bool TrafficJamsService::hasData(std::int32_t mask) {
    // Only the online jams bit of mask counts; a mask without it gives false even when there are
    // jams.
    return (mask & app::TrafficKind::kOnlineJams) != 0 && jams_->current()->hasJams();
}

std::int32_t TrafficJamsService::statusLevel() { return status_.level(session_.age()); }

std::int32_t TrafficJamsService::dataVersion() { return static_cast<std::int32_t>(session_.startCount()); }

void TrafficJamsService::statusText(os::String& out) {
    const os::String text = status_.text(session_.age());
    // The line break comes with the text, so an empty status adds no blank line.
    out = text.isEmpty() ? os::String() : os::String(u"\n") + text;
}

void TrafficJamsService::infoText(os::String& out) {
    os::String text;
    std::uint8_t score;
    os::String error;
    {
        // Both are copied under one lock, just as onResult sets them, so a new score is not shown
        // with the error of an earlier answer. The formatting then runs without the lock.
        os::MutexLock held(textLock_);
        score = score_;
        error = errorText_;
    }
    // A score outside 1 to 10 is not shown. 0 is also what stop and a change of map set.
    if (score >= 1 && score <= 10) {
        const os::String points = os::trPlural(u"Traffic jams %d point", u"Traffic jams %d points", score);
        text.appendChars(u"\n");
        text.append(os::String::format(points.c_str(), score));
    }
    if (!error.isEmpty()) {
        text.appendChars(u"\n");
        text.append(error);
    }
    if (session_.sessionId() != 0) {
        const os::String updated = os::tr(u"Last updated %d min. ago");
        text.appendChars(u"\n");
        // The age is in milliseconds and the divisions round down: 150000 gives 150 seconds, then
        // 2 minutes.
        text.append(os::String::format(updated.c_str(), session_.age() / 1000 / 60));
    }
    out = text;
}

void TrafficJamsService::updateNow() {
    // start makes a request of its own, so only a running service is asked for one here. It counts
    // as the user's, so a missing connection is reported to the window.
    if (started_)
        requestUpdate(true);
    else
        start();
}

std::int32_t TrafficJamsService::trafficScore() {
    os::MutexLock held(textLock_);
    return score_;
}

os::String TrafficJamsService::errorText() {
    os::MutexLock held(textLock_);
    return errorText_;
}

void TrafficJamsService::setErrorText(const os::String& text) {
    os::MutexLock held(textLock_);
    errorText_ = text;
}

bool TrafficJamsService::bounds(os::Rect& out) {
    jams_->current()->bounds(out);
    return !out.isEmpty();
}

void TrafficJamsService::setExpectedRequest(std::uint32_t id) {
    if (handler_) handler_->setRequestId(id);
}

bool TrafficJamsService::hasMapSection(std::uint32_t mapNumber) const {
    // sections_ is indexed by map number and has null places for maps that are not listed. A
    // number past its end and a null place both mean that there is no reader.
    return mapNumber < sections_.size() && sections_[mapNumber] != nullptr;
}

// ---- start and stop ----

void TrafficJamsService::start() {
    if (started_) return;
    started_ = true;
    try {
        session_.load();
    } catch (const os::IOException&) {
    }
    const std::uint32_t stamp = host_.mapStamp();
    // Stored data is taken up only when the session is still valid and belongs to the map now
    // loaded. Otherwise the stores begin anew and the session is forgotten, so that no request
    // builds on jams of another map.
    const bool invalid = session_.isExpired() || session_.mapStamp() != stamp;
    jams_->reload(invalid);
    weights_->reload(invalid);
    levels_->reload(invalid);
    if (invalid) forgetSession();
    stopped_.reset();
    if (jams_->current()->hasJams()) host_.postMessage(kTrafficChanged, 3);
    status_.setState(JamStatus::kIdle);

    // Made before the connection hears of the client: its callbacks may
    // come at once, on its own thread.
    handler_ = std::make_unique<JamPacketHandler>();
    channel_ = std::make_unique<JamRequestChannel>(static_cast<JamRequestSource&>(*this));
    thread_ = std::make_unique<JamUpdateThread>(static_cast<JamUpdateThread::Owner&>(*this), wait_);
    handler_->setListener(this);

    // Listening begins before the status is asked for, so a change between the two steps is not
    // missed. An unknown status leaves the state idle, which still lets the request below through.
    talk_.addStatusListener(this);
    os::String text;
    const std::int32_t network = talk_.status(text);
    if (network != TalkConnection::kStatusUnknown) onStatus(network == TalkConnection::kStatusAllowed, text);

    talk_.setServiceHandler(handler_.get(), kTalkService);
    talk_.setServiceListener(channel_.get(), kTalkService);
    // Comes after the handler, channel and thread are made, because requestUpdate uses all three
    // without a check.
    requestUpdate(false);
    if (PositionSharingUsers* sharing = host_.positionSharing()) sharing->addUser(1, 0);
}

// Works in three stages: the handler is cut off from this object and its target, the shared state
// is cleared under serviceLock_, and the thread is ended last. A second call finds started_ false
// and returns, so the destructor can call this after an explicit stop.
void TrafficJamsService::stop() {
    if (!started_) return;
    started_ = false;
    host_.postMessage(kTrafficChanged, 3);
    handler_->setListener(nullptr);
    handler_->cancel();
    handler_->setTarget(nullptr);
    // Set before the lock is asked for. applyPendingData holds serviceLock_ while it works and
    // looks at this event before it begins to commit, so an application still walking its records
    // gives up without storing them.
    stopped_.set();

    std::unique_ptr<JamUpdateThread> thread;
    {
        os::MutexLock held(serviceLock_);
        status_.setState(JamStatus::kStopped);
        jams_->clear();
        weights_->clear();
        levels_->clear();
        // The connection has to let go of the handler and the channel before they are destroyed
        // below.
        talk_.setServiceHandler(nullptr, kTalkService);
        talk_.setServiceListener(nullptr, kTalkService);
        talk_.removeStatusListener(this);
        if (PositionSharingUsers* sharing = host_.positionSharing()) sharing->releaseUser(1, 0);
        {
            os::MutexLock scoreHeld(textLock_);
            score_ = 0;
        }
        emptyRecords();
        handler_.reset();
        channel_.reset();
        // Stopped outside the lock: an application in progress takes it.
        thread = std::move(thread_);
        sections_.clear();
    }
    thread.reset();
}

// ---- requests ----

void TrafficJamsService::requestUpdate(bool user) {
    const std::int32_t state = status_.state();
    // One request at a time: another would arm a new id and cancel the transfer of the first.
    if (state == JamStatus::kRequested) return;
    if (!host_.hasMap() || !started_) return;
    if (state == JamStatus::kStopped || state == JamStatus::kFailed) {
        // A reason already stored by onStatus is kept, since it says more than this general text.
        // Only a request by the user is reported to the window.
        if (errorText().isEmpty()) setErrorText(os::tr(u"Can't establish network connection."));
        if (user) host_.postMessage(kReportToWindow, 1);
        return;
    }
    status_.setState(JamStatus::kRequested);
    setErrorText(os::String());
    // A transfer still coming in has to stop writing before its pending set is discarded or begun
    // again below. beginReceiving lifts the cancel when the server accepts the request.
    handler_->cancel();
    handler_->setTarget(nullptr);
    {
        os::MutexLock held(serviceLock_);
        // Levels of a transfer that never ended must not reach the next
        // update; a completed one still waiting for the update thread stays.
        if (thread_->pending() == 0) {
            JamDataSet* broken = jams_->pending();
            if (broken != nullptr && broken->isUpdating()) jams_->discard();
        }
        JamDataSet* pending = jams_->beginUpdate();
        pending->setAreaCenter(requestPosition());
        const std::uint32_t stamp = host_.mapStamp();
        // For the same map only missing parts are built. For another one, the headers, readers,
        // received records, entry list, score and session all belong to the old map and are
        // replaced together. The new stamp is set after forgetSession, which sets it to 0.
        if (stamp == session_.mapStamp()) {
            if (!pending->hasMapList()) pending->rebuildHeaders(host_.mapList());
            if (sections_.empty()) buildMapSections(*pending);
            if (!channel_->hasEntryList()) channel_->setEntryList(*pending);
        } else {
            pending->rebuildHeaders(host_.mapList());
            sections_.clear();
            buildMapSections(*pending);
            {
                os::MutexLock buffer(bufferLock_);
                emptyRecords();
            }
            channel_->setEntryList(*pending);
            {
                os::MutexLock scoreHeld(textLock_);
                score_ = 0;
            }
            forgetSession();
            session_.setMapStamp(stamp);
        }
    }
    // An expired session leaves no base that changes could follow on, so the full data is asked
    // for.
    channel_->setFullData(session_.isExpired());
    const std::uint32_t id = channel_->armRequest();
    // The thread and the handler learn the new id before the connection is woken.
    thread_->setExpected(id);
    handler_->setRequestId(id);
    talk_.wake();
}

// Fits sections_ to the header list, indexed by map number: maps 2 and 5 give six places, with 0,
// 1, 3 and 4 left null. Readers already made for a listed map are moved over, and those of maps no
// longer listed are destroyed with the old vector. requestUpdate calls this under serviceLock_,
// because applyRecords uses the same readers.
void TrafficJamsService::buildMapSections(JamDataSet& pending) {
    std::vector<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < pending.headerCount(); ++i) listed.push_back(pending.keyAt(i));
    std::uint32_t size = 0;
    for (std::uint32_t n : listed) size = std::max(size, n + 1);
    std::vector<std::unique_ptr<map::JamsPacketReader>> sections(size);
    for (std::uint32_t n : listed) {
        if (n < sections_.size() && sections_[n]) {
            sections[n] = std::move(sections_[n]);
        } else {
            sections[n] = host_.createJamReader(n, directory_);
        }
    }
    sections_ = std::move(sections);
}

std::uint32_t TrafficJamsService::routingProfile() {
    JamRoutingProfile p;
    p.routingClass = routingClass();
    // Only the lowest bit of the setting counts: 1 and 3 give true, 0 and 2 give false.
    p.optimisation = (settings_.RoutingOptimization.get() & 1) != 0;
    p.avoidTollRoads = settings_.RoutingAvoidTollRoads.get();
    p.avoidHighways = settings_.RoutingAvoidHighways.get();
    p.avoidUnpavedRoads = settings_.RoutingAvoidUnpavedRoads.get();
    p.useJams = settings_.UseJams.get();
    return jamRoutingProfileWord(p);
}

os::Point TrafficJamsService::requestPosition() {
    os::Point last{0, 0};
    // A position of exactly (0, 0) counts as unknown. The map's anchor then stands in, as it does
    // when GPS is off.
    if (host_.gpsOn() && host_.lastKnownPosition(last) && (last.x != 0 || last.y != 0)) return last;
    return host_.mapAnchorPosition();
}

std::int32_t TrafficJamsService::routingClass() {
    return app::routingClassOfVehicle(static_cast<std::int32_t>(settings_.RoutingVehicle.get()));
}

// ---- answers (talk thread) ----

void TrafficJamsService::onServerState(std::uint8_t state) {
    // Any state but 0 just sets the status back to idle, so a later requestUpdate can try again.
    if (state != 0) {
        status_.setState(JamStatus::kIdle);
        return;
    }
    channel_->setServerReady();
    talk_.wake();
}

void TrafficJamsService::onTransferDone(std::uint32_t requestId, std::int32_t endCode) {
    // The target goes first, so that nothing more is written to the pending set. The
    // acknowledgement is queued for failed transfers as well as completed ones, and a completed
    // one is left to the update thread.
    handler_->setTarget(nullptr);
    channel_->queueAcknowledgement(requestId, static_cast<std::uint8_t>(endCode));
    talk_.wake();
    if (endCode == kJamTransferCompleted) {
        thread_->notify(requestId);
        return;
    }
    // What the broken transfer put into the pending set goes; the next
    // update starts again from the last good set.
    jams_->discard();
    // The cleared session is also saved, so that a restart does not resume from the broken
    // transfer. If saving fails, it is still cleared in memory.
    session_.setSessionId(0);
    session_.reset();
    try {
        session_.save();
    } catch (const os::IOException&) {
    }
}

// Each answer first clears the old error; only a code not listed here sets a new one, so 9 leaves
// "Server returns error code 9". Codes 0 and 6 go on to receive a transfer and leave the status
// alone, while the others change it at once.
void TrafficJamsService::onResult(std::int32_t code, std::uint8_t score, std::uint32_t radius) {
    {
        os::MutexLock held(textLock_);
        errorText_ = os::String();
        score_ = score;
    }
    switch (code) {
    case 0:
        beginReceiving(radius);
        break;
    case 5:
        // No transfer follows: the stored data stays as it is and only the session is started
        // again.
        session_.start();
        status_.setState(JamStatus::kIdle);
        break;
    case 6:
        // The changes follow on the stored base: the pending set starts
        // again as a copy of the current one.
        jams_->discard();
        // Unlike the jams, the levels do not start from the current set: their pending set is
        // emptied.
        levels_->beginUpdate()->clearAll();
        beginReceiving(radius);
        break;
    case 7:
        channel_->sendEntryList();
        // Unlike kRequested, this state does not make requestUpdate turn back.
        status_.setState(JamStatus::kWaitingToSend);
        break;
    default:
        setErrorText(os::String::format(u"Server returns error code %d", code));
        status_.setState(JamStatus::kIdle);
        break;
    }
}

void TrafficJamsService::beginReceiving(std::uint32_t radius) {
    // Undoes the cancel made by requestUpdate. The target is set last, when the pending set
    // already has its radius.
    handler_->clearCancel();
    JamDataSet* pending = jams_->beginUpdate();
    pending->setAreaRadius(radius);
    handler_->setTarget(pending);
}

void TrafficJamsService::takeRecords(std::vector<std::uint8_t>& records) {
    os::MutexLock held(bufferLock_);
    // Takes the batch over without copying it. Records still waiting from an earlier batch are
    // dropped and not joined to the new ones, and the caller gets back an empty vector.
    records_.swap(records);
    records.clear();
    records.shrink_to_fit();
}

void TrafficJamsService::onSessionStarted() {
    // The channel exists only between start and stop.
    if (channel_) channel_->setFullData(true);
}

void TrafficJamsService::onStatus(bool allowed, const os::String& text) {
    if (allowed) {
        // A request on its way keeps its state; kWaitingToSend would let requestUpdate send a
        // second one.
        if (status_.state() != JamStatus::kRequested) status_.setState(JamStatus::kWaitingToSend);
        return;
    }
    setErrorText(text);
    status_.setState(JamStatus::kFailed);
}

void TrafficJamsService::statusChanged() { host_.postMessage(kRedrawMap, 0); }

// ---- application (update thread) ----

bool TrafficJamsService::applyPendingData() {
    // Held for the whole application, so that stop and requestUpdate cannot change the stores or
    // the section readers in the middle of it.
    os::MutexLock held(serviceLock_);
    // A stop sets status 0 itself; the pending sets go with the stores'
    // clear.
    if (stopped_.isSet()) return false;
    bool applied = false;
    try {
        {
            os::MutexLock buffer(bufferLock_);
            applied = applyRecords();
        }
        // Asked again because stop sets the event without waiting for the lock, possibly during
        // the walk. Nothing has been committed up to this point.
        if (stopped_.isSet()) return false;
        jams_->commit();
        weights_->commit();
        levels_->commit();
        // The session is saved after the three commits, so its file does not vouch for data that
        // could not be stored.
        session_.setSessionId(talk_.sessionId());
        session_.start();
        session_.save();
        status_.setState(JamStatus::kIdle);
        return applied;
    } catch (const routing::RoutingJamsFormatException&) {
    } catch (const routing::jams::JamFormatException&) {
    } catch (const os::IOException&) {
        // A failed write can leave the three stores at different stages, so everything begins
        // anew. The two format errors go on to the code below the handlers instead, where only the
        // pending sets are dropped and the current data stays in use.
        resetJamData();
        return applied;
    }
    session_.start();
    status_.setState(JamStatus::kIdle);
    jams_->discard();
    weights_->discard();
    levels_->discard();
    return applied;
}

bool TrafficJamsService::applyRecords() {
    // Having no records is not an error; the caller goes on to commit.
    if (records_.empty()) return false;
    JamDataSet* jams = jams_->beginUpdate();
    weights_->beginUpdate()->setUpdating(true);
    levels_->beginUpdate()->setUpdating(true);
    bool walked = false;
    try {
        walked = walkJamRecords(records_,
                                [&](std::uint8_t key, const std::uint8_t* payload, std::uint32_t length) {
                                    // The key is a place in the header list and not a map number:
                                    // with maps 2 and 5 listed, key 1 means map 5. Records for a
                                    // map without a reader are passed over and the walk goes on.
                                    const std::uint32_t mapNumber = jams->keyAt(key);
                                    if (!hasMapSection(mapNumber)) return;
                                    std::unique_ptr<app::TrafficSource> source =
                                        createMapSource(static_cast<std::int32_t>(mapNumber), 0);
                                    if (!source) return;
                                    PayloadPacket packet(payload, length);
                                    // The accessor is reached through source, which therefore has
                                    // to live until invoke has returned.
                                    WeightsJamReceiver output(*source->weightsAccessor());
                                    sections_[mapNumber]->invoke(packet, output);
                                });
    } catch (...) {
        // Emptied on failure too, or the next application would meet the same damaged records
        // again.
        emptyRecords();
        throw;
    }
    emptyRecords();
    return walked;
}

// Saves the cleared session first, then empties the stores and reloads them as fresh. If a step
// throws os::IOException the status becomes kStopped, a state in which requestUpdate sends
// nothing.
void TrafficJamsService::resetJamData() {
    os::MutexLock held(serviceLock_);
    session_.setSessionId(0);
    session_.reset();
    try {
        session_.save();
        status_.setState(JamStatus::kIdle);
        jams_->clear();
        weights_->clear();
        levels_->clear();
        jams_->reload(true);
        weights_->reload(true);
        levels_->reload(true);
    } catch (const os::IOException&) {
        status_.setState(JamStatus::kStopped);
    }
}

void TrafficJamsService::emptyRecords() {
    records_.clear();
    // clear alone would keep the memory of a large batch; this asks for it to be given back.
    records_.shrink_to_fit();
}

// Goes further than resetJamData, since the map stamp and the file go as well. With the stamp at
// 0, start and requestUpdate see a change of map unless the host's own stamp is 0.
void TrafficJamsService::forgetSession() {
    session_.setSessionId(0);
    session_.reset();
    session_.setMapStamp(0);
    session_.removeFile();
}

bool TrafficJamsService::mapWindowShown() { return host_.mapWindowShown(); }

void TrafficJamsService::postMessage(std::int32_t id, std::intptr_t parameter) {
    host_.postMessage(id, parameter);
}

// ---- settings ----

bool TrafficJamsService::levelsDependOnProfile() { return levels_->current()->stateClear(); }

// Several changes reported together lead to one reset at the end and not one each. The vehicle
// counts only when its routing class differs from the last one seen, while the avoid settings
// count whenever they are reported.
void TrafficJamsService::settingsChanged(const os::List<os::Setting*>& settings) {
    const std::int32_t current = routingClass();
    bool profileChanged = false;
    for (os::Setting* s : settings) {
        if (s == &settings_.MapFileName) {
            forgetSession();
        } else if ((s == &settings_.RoutingVehicle && current != routingClass_) ||
                   s == &settings_.RoutingAvoidTollRoads || s == &settings_.RoutingAvoidUnpavedRoads ||
                   s == &settings_.RoutingAvoidFerryConnections || s == &settings_.RoutingAvoidHighways) {
            routingClass_ = current;
            profileChanged = true;
        }
    }
    // Levels that do not depend on the profile stay valid, so they are neither reset nor requested
    // again.
    if (profileChanged && started_ && levelsDependOnProfile()) {
        resetJamData();
        requestUpdate(false);
        host_.postMessage(kTrafficChanged, 1);
    }
}

bool TrafficJamsService::matchesRouteOptions(const app::RouteOptions& options) {
    // Levels that do not depend on the profile fit a route with any options.
    if (!levelsDependOnProfile()) return true;
    if (options.vehicleClass != routingClass()) return false;
    if (options.avoidTollRoads != settings_.RoutingAvoidTollRoads.get()) return false;
    if (options.avoidUnpavedRoads != settings_.RoutingAvoidUnpavedRoads.get()) return false;
    if (options.avoidFerries != settings_.RoutingAvoidFerryConnections.get()) return false;
    // The highway setting is compared for class 2 only; for other classes a difference does not
    // spoil the match.
    if (options.vehicleClass == 2 && options.avoidHighways != settings_.RoutingAvoidHighways.get())
        return false;
    return true;
}

}  // namespace services::traffic
