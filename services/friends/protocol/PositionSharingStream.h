// The device's own slow track, sent to the server on talk service 3.  A
// sampling thread reads the latest fix once a second while a user has the
// stream on (the traffic jams client, the friends service, or both), keeps
// the points of the last hour that were taken below walking-bike speed, and
// once the position exchange interval has passed offers them to the talk
// connection as one bit-packed packet (type 1, version 1): the oldest point
// in full, then per point the deltas to its predecessor in the smallest
// widths the packet needs, and the serving mobile cell only where it changed.
//
// Threads: start and stop on the application thread; onFix on the sampling
// thread; the packet source calls on the talk connection's thread.  The
// point lists are guarded by the stream's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "services/transport/TalkListeners.h"

namespace app {
struct GpsFix;
}

namespace services {

class TalkConnection;

// The serving mobile cell as the radio reports it; unknown values are -1,
// an unknown signal 0.
struct CellReading {
    std::int32_t countryCode = -1;
    std::int32_t networkCode = -1;
    std::int32_t areaCode = -1;
    std::int32_t cellId = -1;
    std::int32_t signal = 0;
    std::int32_t timingAdvance = -1;
};

class PositionSharingStream final : public TalkPacketSource {
public:
    static constexpr std::uint32_t kTalkService = 3;
    static constexpr std::uint8_t kPacketType = 1;
    static constexpr std::uint8_t kPacketVersion = 1;
    static constexpr std::int32_t kSampleIntervalMs = 1000;
    // Points older than this (before the newest point) are dropped.
    static constexpr std::uint32_t kKeptSeconds = 3600;
    // Fixes at or above this speed (km/h) are not recorded.
    static constexpr float kSpeedLimit = 15.0f;
    // The validity and origin bits a fix must carry: time, position, mode
    // and HDOP, and not simulated.
    static constexpr std::uint32_t kFixMask = 0x80001803u;
    static constexpr std::uint32_t kFixWanted = 0x1803u;

    // The latest fix into out (flags 0 when there is none).
    using FixSource = std::function<void(app::GpsFix& out)>;
    // The serving cell now.
    using CellSource = std::function<CellReading()>;

    // Registers as the packet source of service 3.  fixes: empty reads the
    // application's fix processor; cells: empty reads the device's radio.
    // The connection is not owned and outlives the stream.
    explicit PositionSharingStream(TalkConnection& talk, FixSource fixes = {}, CellSource cells = {});
    // Unregisters, stops the sampling thread and frees the points.
    ~PositionSharingStream() override;
    PositionSharingStream(const PositionSharingStream&) = delete;
    PositionSharingStream& operator=(const PositionSharingStream&) = delete;

    // Sets the given users' flags.  The first user keeps the talk connection
    // in use and starts the sampling thread (made on the first start).
    void start(bool jams, bool friends);
    // Clears the given users' flags; when none is left, the connection is
    // released and the sampling thread stopped.  Points are kept.
    void stop(bool jams, bool friends);
    bool jamsActive() const { return jams_.load(); }
    bool friendsActive() const { return friends_.load(); }
    // Whether the sampling thread runs.
    bool isSampling() const;

    // Records the fix as the newest point when it is usable and later than
    // the newest one, and asks the connection to send once the exchange
    // interval (PositionsExchangeFrequency seconds) has passed since the
    // last packet.  Called by the sampling thread.
    void onFix(const app::GpsFix& fix);

    // Whether a send was asked for since the last call (which takes the
    // request back) and points are waiting.
    bool hasPending();
    // The packet of every waiting point into body (version and type 1);
    // false when none waits.  Called between lock and unlock.
    bool writeNext(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type);

    // --- TalkPacketSource ---
    bool hasPackets() override { return hasPending(); }
    bool nextPacket(os::OutputStream& body, std::uint8_t& version, std::uint8_t& type) override {
        return writeNext(body, version, type);
    }
    // The stream has no closing packet.
    bool finalPacket(os::OutputStream&, std::uint8_t&, std::uint8_t&) override { return false; }
    void lock() override;
    // Also frees the points of the packet just written.
    void unlock() override;

    // The points waiting to be sent.
    std::size_t pendingCount();

    // One recorded point: position codes of 26 bits, the speed class (km/h
    // truncated, at most 15) and the serving cell.
    struct TrackPoint {
        std::uint32_t time = 0;
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint8_t speedClass = 0;
        CellReading cell;
    };

private:
    class Sampler;
    class Client;

    void sample();

    TalkConnection& talk_;
    FixSource fixes_;
    CellSource cells_;
    std::unique_ptr<Client> client_;
    // Serialises start and stop.
    mutable os::Mutex controlLock_;
    std::unique_ptr<Sampler> sampler_;
    std::atomic<bool> jams_{false};
    std::atomic<bool> friends_{false};
    // Guards both lists; held from lock to unlock by the talk connection.
    os::Mutex mutex_;
    // Oldest first.
    std::deque<TrackPoint> pending_;
    // The points of the packet being written.
    std::vector<TrackPoint> sent_;
    std::atomic<std::uint32_t> lastSend_{0};
    os::Event sendNow_{true, false};
};

}  // namespace services
