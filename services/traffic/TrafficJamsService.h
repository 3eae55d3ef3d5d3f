// The online traffic jams client (traffic source kind 1).  It asks the
// traffic server over service 1 of the talk connection for the jams around
// the device, keeps what it receives in three persistent jam stores (jam
// levels, routing weights, routing levels) and answers routing and the map
// drawing through the traffic source interface and its per-map sources.
//
// Threads: start, stop, the settings listener and the queries run on the
// application thread; the packet callbacks and the request's position on the
// talk connection's thread; the application of an answer on the client's
// update thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/modules/TrafficSource.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "services/traffic/JamProtocolListener.h"
#include "services/traffic/JamRequestChannel.h"
#include "services/traffic/JamStatus.h"
#include "services/traffic/JamUpdateThread.h"
#include "services/traffic/SessionInfo.h"
#include "services/transport/TalkListeners.h"

namespace app {
class TimerService;
}
namespace map {
class JamsPacketReader;
}
namespace settings {
class Settings;
}

namespace services {
class TalkConnection;
}

namespace services::traffic {

class JamDataSet;
class JamDataStore;
class JamLevelsStore;
class JamPacketHandler;
class JamWeightsStore;
struct JamMapDescription;

// Walks a buffer of received jam records (map key, 3-byte little-endian
// length L, L payload bytes; the key 255 ends it), handing each record's
// key and payload to visit.  False when the buffer is empty; a record that
// runs past the end throws os::IOException "IO Exception" before anything
// of it is handed on.
bool walkJamRecords(
    const std::vector<std::uint8_t>& buffer,
    const std::function<void(std::uint8_t key, const std::uint8_t* payload, std::uint32_t length)>& visit);

// The users of the position sharing stream, as the client registers with
// it while it runs.
class PositionSharingUsers {
public:
    virtual ~PositionSharingUsers() = default;
    virtual void addUser(std::int32_t a, std::int32_t b) = 0;
    virtual void releaseUser(std::int32_t a, std::int32_t b) = 0;
};

// What the client asks of the program around it.
class JamsClientHost {
public:
    virtual ~JamsClientHost() = default;
    // The stamp of the current map set; 0 while no map is open.
    virtual std::uint32_t mapStamp() = 0;
    virtual bool hasMap() = 0;
    // The maps of the current map set by number, empty where a map has no
    // description.
    virtual std::vector<std::optional<JamMapDescription>> mapList() = 0;
    // A new jam section reader of the map; null when it has no jams section.
    virtual std::unique_ptr<map::JamsPacketReader> createJamReader(std::uint32_t mapNumber,
                                                                   const os::Path& dataDirectory) = 0;
    virtual bool gpsOn() = 0;
    // False when there is none.
    virtual bool lastKnownPosition(os::Point& out) = 0;
    // The map point under the screen anchor of the main map view.
    virtual os::Point mapAnchorPosition() = 0;
    // An application command or message, handled on the application thread.
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;
    // The main map window exists and has been shown.
    virtual bool mapWindowShown() = 0;
    // Null while the program has no position sharing stream.
    virtual PositionSharingUsers* positionSharing() = 0;
};

class TrafficJamsService final : public app::TrafficSource,
                                 public JamStatusListener,
                                 public JamProtocolListener,
                                 public TalkStatusListener,
                                 private os::SettingListener,
                                 private JamRequestSource,
                                 private JamUpdateThread::Owner {
public:
    static constexpr std::int32_t kTrafficChanged = 9;
    static constexpr std::int32_t kRedrawMap = 10;
    static constexpr std::int32_t kReportToWindow = 23;
    static constexpr std::uint32_t kTalkService = 1;
    static constexpr const char16_t* kSessionFile = u"jam.session";

    // Reads the session, builds the stores (their files deleted when the
    // session has expired), listens to the settings.  Not started, status
    // 0.  Nothing passed is owned; all of it outlives the client.  clock:
    // the session file's UTC seconds (empty: the system's); wait: the update
    // thread's waits (empty: real ones).
    TrafficJamsService(const os::Path& dataDirectory, TalkConnection& talk, app::TimerService& timers,
                       settings::Settings& settings, JamsClientHost& host, SessionInfo::UtcClock clock = {},
                       JamUpdateThread::Wait wait = {});
    ~TrafficJamsService() override;
    TrafficJamsService(const TrafficJamsService&) = delete;
    TrafficJamsService& operator=(const TrafficJamsService&) = delete;

    // --- TrafficSource ---
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t mapNumber,
                                                        std::int32_t purpose) override;
    std::int32_t jamLevel(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInformation; }
    void stop() override;
    void start() override;
    void holdData(std::int32_t flag) override;
    void waitData() override;
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override;
    std::int32_t dataVersion() override;
    void statusText(os::String& out) override;
    void infoText(os::String& out) override;
    void updateNow() override;
    bool applyPendingData() override;
    std::int32_t trafficScore() override;
    std::int32_t kinds() override { return app::TrafficKind::kOnlineJams; }
    bool matchesRouteOptions(const app::RouteOptions& options) override;
    void drawJams(const os::Rect&, app::JamLevelVisitor&, std::int32_t) override {}
    bool bounds(os::Rect& out) override;

    // The packet handler reads the answers of this request.
    void setExpectedRequest(std::uint32_t id);

    // Asks the server (user: the user asked, so a failure is reported).
    void requestUpdate(bool user);

    // --- JamStatusListener ---
    void requestUpdate() override { requestUpdate(false); }
    void statusChanged() override;

    // --- JamProtocolListener (talk thread) ---
    void onServerState(std::uint8_t state) override;
    void onTransferDone(std::uint32_t requestId, std::int32_t endCode) override;
    void onResult(std::int32_t code, std::uint8_t score, std::uint32_t radius) override;
    void takeRecords(std::vector<std::uint8_t>& records) override;

    // --- TalkStatusListener ---
    void onSessionReset() override {}
    void onSessionStarted() override;
    void onStatus(bool allowed, const os::String& text) override;

    bool isStarted() const { return started_; }
    JamStatus& status() { return status_; }
    SessionInfo& session() { return session_; }
    JamDataStore& jamStore() { return *jams_; }
    JamWeightsStore& weightsStore() { return *weights_; }
    JamLevelsStore& levelsStore() { return *levels_; }
    JamRequestChannel* requestChannel() { return channel_.get(); }
    JamPacketHandler* packetHandler() { return handler_.get(); }
    JamUpdateThread* updateThread() { return thread_.get(); }
    os::String errorText();
    // The readers the sections array holds, by map number.
    std::uint32_t mapSectionCount() const { return static_cast<std::uint32_t>(sections_.size()); }
    bool hasMapSection(std::uint32_t mapNumber) const;

    // The record buffer's walk: false when it is empty; a record longer than
    // what is left empties the buffer and throws os::IOException "IO
    // Exception".
    bool applyRecords();
    // Forgets the session and starts the stores afresh.
    void resetJamData();

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    // JamRequestSource (talk thread).
    std::uint32_t routingProfile() override;
    os::Point requestPosition() override;
    // JamUpdateThread::Owner.
    bool mapWindowShown() override;
    void postMessage(std::int32_t id, std::intptr_t parameter) override;

    std::int32_t routingClass();
    void forgetSession();
    void beginReceiving(std::uint32_t radius);
    void buildMapSections(JamDataSet& pending);
    bool levelsDependOnProfile();
    void emptyRecords();
    void setErrorText(const os::String& text);

    os::Path directory_;
    // Read on the update thread too.
    std::atomic<bool> started_{false};
    os::Mutex serviceLock_;
    os::Event stopped_{true, false};
    os::Event dataOpen_{true, true};
    SessionInfo session_;
    std::vector<std::uint8_t> records_;
    os::Mutex bufferLock_;
    std::unique_ptr<JamPacketHandler> handler_;
    std::unique_ptr<JamRequestChannel> channel_;
    std::unique_ptr<JamUpdateThread> thread_;
    std::unique_ptr<JamDataStore> jams_;
    std::unique_ptr<JamWeightsStore> weights_;
    std::unique_ptr<JamLevelsStore> levels_;
    std::vector<std::unique_ptr<map::JamsPacketReader>> sections_;
    JamStatus status_;
    // Guards the score and the error text, which the talk thread sets.
    os::Mutex textLock_;
    std::uint8_t score_ = 0;
    os::String errorText_;
    std::int32_t routingClass_ = 2;

    TalkConnection& talk_;
    settings::Settings& settings_;
    JamsClientHost& host_;
    JamUpdateThread::Wait wait_;
};

}  // namespace services::traffic
