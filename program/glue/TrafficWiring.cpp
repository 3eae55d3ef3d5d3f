/*
 * Connects the traffic services to the navigator: jams and TMC messages through
 * TrafficServicesHolder, road events through ProgramRoadEvents. The holder hands the services a
 * set of maker functions that build each source on request, and a maker that cannot deliver
 * returns null. RouteWatch and JamsHost are the adapters through which those sources reach
 * routing, the current map, positions and the message queue. Both owners publish raw pointers in
 * global slots while keeping ownership, so their destructors must clear the slots before the
 * objects go.
 */
#include "program/glue/TrafficWiring.h"

#include "app/content/ContentFolders.h"
#include "app/host/ApplicationHost.h"
#include "app/modules/ModuleSet.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/system/Exception.h"
#include "map/formats/Map.h"
#include "map/sections/MapJamsReader.h"
#include "program/glue/PositionSharingHolder.h"
#include "program/root/Navigator.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "services/traffic/AtlasJamMaps.h"
#include "services/traffic/tmc/RdsGroupReplay.h"
#include "services/traffic/tmc/TmcStore.h"
#include "services/transport/TalkConnection.h"
#include "settings/Settings.h"

namespace program {

// --- The traffic services ---------------------------------------------------------------------

std::int32_t TrafficServicesHolder::RouteWatch::routeState() {
    // The route manager is fetched anew on each call and may be absent; the state then reads as 0.
    app::RouteManagerSeam* routes = navigator_.routeManager();
    return routes != nullptr ? routes->getState() : 0;
}

// The route plan's entries cannot tell which source touches them, so any
// route counts as affected: the check that follows asks routing, which
// reads every source, whether the route still holds.
bool TrafficServicesHolder::RouteWatch::routeAffectedBy(app::TrafficSource&) {
    app::RouteManagerSeam* routes = navigator_.routeManager();
    return routes != nullptr && routes->hasRoute();
}

void TrafficServicesHolder::RouteWatch::addListener(app::RouteManagerListener* listener) {
    // With no route manager the listener is dropped, not kept for later, so adding one has an
    // effect only once the manager exists.
    if (app::RouteManagerSeam* routes = navigator_.routeManager()) routes->addListener(listener);
}

void TrafficServicesHolder::RouteWatch::removeListener(app::RouteManagerListener* listener) {
    if (app::RouteManagerSeam* routes = navigator_.routeManager()) routes->removeListener(listener);
}

TrafficServicesHolder::JamsHost::JamsHost(Navigator& navigator) : navigator_(navigator) {
    connections_.add(navigator.events(), &JamsHost::onReady);
}

// Asks for the current map on each call instead of keeping a pointer, so a change of map shows up
// in the next stamp. The other map queries here do the same.
std::uint32_t TrafficServicesHolder::JamsHost::mapStamp() {
    return services::traffic::jamMapStamp(map::Map::currentMap());
}

services::traffic::PositionSharingUsers* TrafficServicesHolder::JamsHost::positionSharing() {
    return positionSharingOf(navigator_);
}

bool TrafficServicesHolder::JamsHost::hasMap() { return map::Map::currentMap() != nullptr; }

std::vector<std::optional<services::traffic::JamMapDescription>> TrafficServicesHolder::JamsHost::mapList() {
    return services::traffic::jamMapList(map::Map::currentMap());
}

std::unique_ptr<map::JamsPacketReader> TrafficServicesHolder::JamsHost::createJamReader(
    std::uint32_t mapNumber, const os::Path& dataDirectory) {
    return services::traffic::jamReaderOf(map::Map::currentMap(), mapNumber, dataDirectory);
}

bool TrafficServicesHolder::JamsHost::gpsOn() { return positions_.gpsOn(); }

bool TrafficServicesHolder::JamsHost::lastKnownPosition(os::Point& out) {
    return positions_.lastKnownPosition(out);
}

os::Point TrafficServicesHolder::JamsHost::mapAnchorPosition() { return positions_.mapAnchorPosition(); }

// Every message is forwarded with its id and parameter unchanged; only kTrafficChanged is logged
// on the way.
void TrafficServicesHolder::JamsHost::postMessage(std::int32_t id, std::intptr_t parameter) {
    // What the client made of an update: bit 1 says the jams changed.
    if (id == services::traffic::TrafficJamsService::kTrafficChanged)
        os::Log::printf(u"traffic: jams updated (%d)", static_cast<int>(parameter));
    navigator_.postMessage(id, parameter);
}

TrafficServicesHolder::TrafficServicesHolder(Navigator& navigator)
    : navigator_(navigator), routeWatch_(navigator), jamsHost_(navigator) {
    // The makers capture this, so the holder must stay at its address for as long as services_ can
    // call them. They are complete before services_ is built from them.
    services::traffic::ProgramTrafficServices::Makers makers;
    makers.jamsClient = [this](const os::Path& folder) { return makeJamsClient(folder); };
    makers.tmcSource = [this](app::Module& provider) { return makeTmcSource(provider); };
    // One store serves all requests: the maker ignores its name and both numbers and returns this
    // same shared pointer, so jams written through one user are seen by the others.
    userJams_ = std::make_shared<services::traffic::UserJamStore>();
    makers.jamStore = [this](const os::String&, std::int32_t,
                             std::int32_t) -> std::shared_ptr<app::JamStore> { return userJams_; };
    services_ = std::make_unique<services::traffic::ProgramTrafficServices>(std::move(makers));
    app::TrafficServices::install(services_.get());
}

TrafficServicesHolder::~TrafficServicesHolder() {
    // Clears the slot only if it still holds this holder's services, so a set installed later by
    // someone else survives. The destructor body runs before services_ is destroyed, so the slot
    // is empty by then.
    if (app::TrafficServices::installed() == services_.get()) app::TrafficServices::install(nullptr);
}

// Over the talk connection, which is built before the traffic sources and
// goes after them; without one there is no jams client.
std::unique_ptr<app::TrafficSource> TrafficServicesHolder::makeJamsClient(const os::Path& folder) {
    // The cast gives null both when there is no connection and when it is of another type.
    auto* talk = dynamic_cast<services::TalkConnection*>(navigator_.talkConnection());
    if (talk == nullptr) return nullptr;
    try {
        return std::make_unique<services::traffic::TrafficJamsService>(folder, *talk, navigator_.host(),
                                                                       settings::Settings::instance(),
                                                                       jamsHost_);
    } catch (const os::Exception& error) {
        // A cache folder that cannot be used costs the jams, not the start.
        os::Log::printf(u"traffic: no traffic jams: %ls", error.message());
        return nullptr;
    }
}

std::unique_ptr<app::TrafficSource> TrafficServicesHolder::makeTmcSource(app::Module& provider) {
    // A module that is not a TmcReceiver yields no source, and nothing is logged for it.
    auto* receiver = dynamic_cast<services::traffic::TmcReceiver*>(&provider);
    if (receiver == nullptr) return nullptr;
    try {
        // The store folder is worked out inside the try as well, so an os::Exception from there
        // also ends in a log line and null. Other exception types pass through to the caller.
        return std::make_unique<services::traffic::TmcModule>(*receiver, navigator_.eventQueue(), routeWatch_,
                                                              navigator_,
                                                              services::traffic::tmcStoreFolder());
    } catch (const os::Exception& error) {
        os::Log::printf(u"traffic: no TMC messages: %ls", error.message());
        return nullptr;
    }
}

std::unique_ptr<app::Module> makeTmcReceiver(const os::Path& path, app::TimerService& timers) {
    try {
        std::unique_ptr<services::traffic::RdsGroupReplay> replay =
            services::traffic::makeRdsReplaySource(path, timers);
        // No replay source is a quiet null; only a thrown os::Exception is logged as a file that
        // is not used.
        if (replay == nullptr) return nullptr;
        os::Log::printf(u"TMC: replaying %u RDS groups from %ls",
                        static_cast<std::uint32_t>(replay->groups().size()), path.text());
        return replay;
    } catch (const os::Exception& error) {
        os::Log::printf(u"TMC: the RDS group file %ls is not used: %ls", path.text(), error.message());
        return nullptr;
    }
}

// Returns a pointer the caller does not own, or null when the navigator has no ModuleSet or the
// set gives no TMC source.
app::TrafficSource* tmcSourceOf(Navigator& navigator) {
    auto* traffic = navigator.modules().find<app::ModuleSet>();
    return traffic != nullptr ? traffic->get(app::TrafficKind::kTmc) : nullptr;
}

// --- The road events ---------------------------------------------------------------------------

ProgramRoadEvents::ProgramRoadEvents(Navigator& navigator, services::TalkConnection& talk)
    : navigator_(navigator) {
    // The service receives this object as its host while the constructor is still running. The
    // members are already constructed by then, but service_ and mapAccess_ are still null, so host
    // calls made from the service's constructor must not rely on them.
    services::traffic::RoadEventsHost& host = *this;
    service_ = std::make_unique<services::traffic::RoadEventsService>(app::ContentFolders::cacheFolder(),
                                                                      talk, navigator.host(), host,
                                                                      settings::Settings::instance());
    // One access object, built over the service, fills both slots below.
    mapAccess_ = std::make_unique<screens::RoadEventMapAccess>(*service_);
    screens::RoadEventAccess::install(mapAccess_.get());
    screens::CursorRoadEvents::install(mapAccess_.get());
}

ProgramRoadEvents::~ProgramRoadEvents() {
    // The two slots are checked separately, since either may have been given another object in the
    // meantime.
    if (&screens::RoadEventAccess::current() == mapAccess_.get()) screens::RoadEventAccess::install(nullptr);
    if (&screens::CursorRoadEvents::current() == mapAccess_.get())
        screens::CursorRoadEvents::install(nullptr);
    // The map access refers to the service, so it goes first, after both slots have let go of it.
    mapAccess_.reset();
    service_.reset();
}

os::Point ProgramRoadEvents::updatePosition() {
    os::Point position{0, 0};
    // A position of exactly (0, 0) counts as no fix and falls back to the map anchor, as do GPS
    // being off and a failed lookup. One zero coordinate is fine: (0, 5) is returned as it is.
    if (positions_.gpsOn() && positions_.lastKnownPosition(position) && (position.x != 0 || position.y != 0))
        return position;
    return positions_.mapAnchorPosition();
}

// Posts a message instead of drawing here, so the redraw happens when the navigator handles it.
void ProgramRoadEvents::redrawMap() { navigator_.postMessage(kRedrawMessage, 0); }

// Looked up on every call, so the service must expect null and should not assume the same source
// each time.
app::TrafficSource* ProgramRoadEvents::tmcSource() { return tmcSourceOf(navigator_); }

}  // namespace program
