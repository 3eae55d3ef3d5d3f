// The TMC traffic source (kind 2): it takes the RDS groups of the TMC
// receiver, decodes them, files the messages in the TMC stores, tells the
// application when traffic changed (command 9) and whether the active route
// must be looked at again, and offers routing a level view and a closure
// view per region and the map its messages as items.
//
// The receiver raises its group events on a thread of its own; each is
// copied into the application's event queue and handled on the application
// thread, where the stores, the views and the texts live without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/TrafficSource.h"
#include "app/route/RouteManagerSeam.h"
#include "base/files/Path.h"
#include "base/threads/EventHandlers.h"
#include "services/traffic/tmc/TmcDecoder.h"
#include "services/traffic/tmc/TmcReceiver.h"
#include "services/traffic/tmc/TmcStore.h"
#include "services/traffic/tmc/TmcViews.h"

namespace os {
class ApplicationBaseSeam;
class EventQueue;
}  // namespace os

namespace services::traffic {

// What the module asks of the route manager.
class TmcRouteWatch {
public:
    virtual ~TmcRouteWatch() = default;
    // 0 to 5; 4 and 5 while a route is being calculated.
    virtual std::int32_t routeState() = 0;
    // Whether an entry of the current route plan answers that the source
    // affects it (-1).
    virtual bool routeAffectedBy(app::TrafficSource& source) = 0;
    virtual void addListener(app::RouteManagerListener* listener) = 0;
    virtual void removeListener(app::RouteManagerListener* listener) = 0;
};

class TmcModule final : public app::TrafficSource, public app::RouteManagerListener {
public:
    // The application command that tells of a traffic change; its parameter
    // has bit 0 (refresh the route's traffic figures) and bit 1 (the
    // active route is affected).
    static constexpr std::int32_t kTrafficChanged = 9;
    // createMapSource's purpose for the closure view; any other gives the
    // level view.
    static constexpr std::int32_t kClosuresPurpose = 0;

    // Loads the stores of folder and subscribes to the receiver's groups,
    // which queue delivers.  startArgument goes to the receiver when it is
    // switched on.
    TmcModule(TmcReceiver& receiver, os::EventQueue& queue, TmcRouteWatch& route,
              os::ApplicationBaseSeam& app, const os::Path& folder, std::int32_t startArgument = 0);
    // Leaves the receiver as it is (stop switches it off).
    ~TmcModule() override;

    // One group, on the application thread; the script's single groups
    // come here as well.  Nothing of a group that fails is kept.
    void handleGroup(const RdsGroup& group);

    // --- The traffic source ---
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t mapNumber,
                                                        std::int32_t purpose) override;
    std::int32_t jamLevel(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInformation; }
    void stop() override;
    void start() override;
    void holdData(std::int32_t) override {}
    void waitData() override {}
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override;
    std::int32_t dataVersion() override { return stores_.totalChangeCount(); }
    void statusText(os::String&) override {}
    void infoText(os::String&) override {}
    void updateNow() override {}
    bool applyPendingData() override { return false; }
    std::int32_t kinds() override { return app::TrafficKind::kTmc; }
    void drawJams(const os::Rect&, app::JamLevelVisitor&, std::int32_t) override {}
    bool bounds(os::Rect&) override { return false; }
    void enumerateEvents(const os::Rect& region, app::TrafficEventSink& sink) override;
    void resetNotice() override { notice_ = false; }
    bool hasNotice() override { return notice_; }

    // --- The route manager's notification ---
    void onRouteChanged() override;

    bool started() const { return started_; }
    bool recheckPending() const { return recheckPending_; }
    TmcStoreList& stores() { return stores_; }

private:
    static void onGroupEvent(void* module, RdsGroupEvent& event);
    bool calculating();
    void post(std::intptr_t parameter);

    TmcReceiver& receiver_;
    TmcRouteWatch& route_;
    os::ApplicationBaseSeam& app_;
    std::int32_t startArgument_;
    bool started_ = false;
    bool recheckPending_ = false;
    bool notice_ = false;
    TmcStoreList stores_;
    TmcDecoder decoder_;
    std::vector<TmcMessage> decoded_;
    TmcLocationLevels levels_{false};
    // Last, so that the subscription goes before what it feeds.
    os::EventConnections connections_{this};
};

}  // namespace services::traffic
