// The route demo: drives a simulated vehicle along the active route.  On
// start the source records the route's points into "RouteDemo.bin" and its
// player thread moves along them at plausible speeds, slowing before sharp
// turns and slow points, reporting a fix every second (faster when the
// demo speed is raised and extrapolation is off).  At the end of the route
// it falls silent for five seconds and has the GPS controller start the demo
// again.  The controller owns the one source and connects it while its
// newest request is the route demo; the hub's provider list never holds it,
// so no search or automatic choice finds it.
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "gps/demo/RouteDemoFile.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace os {
class Functor;
}  // namespace os

namespace gps {

class DemoRouteHost;
class PlaybackPacer;

class DemoRouteSource final : public FixSource {
public:
    // The fastest the vehicle starts and the speed it keeps before a sharp
    // turn, before a slow point, in km/h; the most it speeds up per second.
    static constexpr double kCruiseBeforeTurn = 25.0;
    static constexpr double kCruiseBeforeSlowPoint = 10.0;
    static constexpr double kAccelerationPerSecond = 16.0;
    // How far past the current segment the vehicle looks for a stop.
    static constexpr double kLookAheadMetres = 300.0;
    static constexpr std::uint32_t kRestartDelayMs = 5000;
    // Passes in a row at points without signal after which fixes stop.
    static constexpr std::int32_t kSilentAfter = 3;

    // The pacer stays the caller's; by default the player waits in real
    // time.  An empty file path stands for "RouteDemo.bin" in the content
    // root.
    explicit DemoRouteSource(std::unique_ptr<DemoRouteHost> host, PlaybackPacer* pacer = nullptr,
                             os::Path file = os::Path());
    ~DemoRouteSource() override;

    // Everything else is the base behaviour: a simulation, always there and
    // enabled, found without a search.

    // Application thread: records the active route and starts the player;
    // without a route only reports "Couldn't find route.".
    void start(GpsSourceHub* hub) override;
    // Application thread: clears the demo's route, stops the player, then
    // has the kept route restored.
    void stop() override;
    os::String name() const override;

    // Whether the player thread is running.
    bool isPlaying() const;

private:
    class Player;
    struct Life;
    class RestartStep;
    class RestoreStep;
    class Continuation;

    // Player thread: the end of the route was reached and nobody stopped
    // the demo meanwhile.
    void postRestart(std::uint32_t run);
    // Application thread.
    void restart(std::uint32_t run);

    std::unique_ptr<DemoRouteHost> host_;
    PlaybackPacer& pacer_;
    RouteDemoFile file_;
    std::unique_ptr<Player> player_;
    // Handed to the route manager when the demo stops; null but after the
    // end of the route.
    std::unique_ptr<os::Functor> continuation_;
    // Counts starts and stops, so that a restart posted by a player whose
    // demo has been stopped since does nothing.
    std::uint32_t run_ = 0;
    // This start kept the route aside; only then is a route cleared and
    // restored when the demo stops.
    bool keptRoute_ = false;
    // Lets posted work items see whether the source still exists.
    std::shared_ptr<Life> life_;
};

}  // namespace gps
