// The program's own links, "orvalis.api://" followed by a command path: the
// dispatcher matches the path against its table of commands, and each
// command runs once the application is ready and a map is open.
//
// What the commands act on belongs to subsystems above the application core
// (the map window, routing, waypoints, the dispatch client, news, the
// market); they reach the map window through its own interface
// (app/map/MapWindowSeam.h) and the rest through the small interfaces below,
// which those subsystems implement.  A null interface stands for a subsystem
// that is not there: the part of a command that needs it does nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/uri/UriQueueModule.h"
#include "base/geometry/Geometry.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace os {
class EventConnections;
class EventDispatcher;
}  // namespace os

namespace app {

class MapWindowSeam;
class PushActionDecoderSeam;
class VehiclePosition;
class ModuleTable;
struct ApplicationReadyEvent;
struct MapOpenedEvent;

using UriSegments = std::vector<os::String>;

// The text split at every "/" and "?"; empty segments count, so an empty
// text is one empty segment.
UriSegments splitUriSegments(const os::String& text);

// --- What the commands call ------------------------------------------------------------

// The route calculation module, when it exists.
class RouteCalcStatus {
public:
    virtual ~RouteCalcStatus() = default;
    virtual std::int32_t commandState() = 0;
    virtual bool isPlanning() = 0;
};

// A user's waypoint as far as the links use it.
struct UriWaypoint {
    os::String name;
    os::Point position;
    std::uint32_t flags = 0;
    std::int64_t time = 0;

    bool isRemoved() const { return (flags & 1u) != 0; }
};

class WaypointStoreAccess {
public:
    virtual ~WaypointStoreAccess() = default;
    // The user's waypoints in store order, removed ones included.
    virtual std::vector<UriWaypoint> waypoints() = 0;
    // A new record at the position, stamped with the current time; not in
    // the store.
    virtual UriWaypoint createWaypoint(const os::String& name, os::Point position) = 0;
    // Runs the waypoint dialog modally for the record; 1 when confirmed.
    virtual std::int32_t showWaypointDialog(UriWaypoint& waypoint) = 0;
    // Adds the record (merging with an equal one), saves the store and
    // refreshes the map view.
    virtual void add(const UriWaypoint& waypoint) = 0;
};

struct DispatchVehicle {
    os::String identifier;
};

class DispatchVehicleListener {
public:
    virtual ~DispatchVehicleListener() = default;
    // The client's thread; each report of its vehicles.
    virtual void onVehicles(const std::vector<DispatchVehicle>& vehicles) = 0;
};

// The dispatch (fleet) client.
class DispatchClient {
public:
    virtual ~DispatchClient() = default;
    // Appends the listener unless the same object is in the list already;
    // the listener stays the caller's.
    virtual void addVehicleListener(DispatchVehicleListener* listener) = 0;
    // Takes the listener out of the list; once this returns, the client's
    // thread calls it no more.  A listener not in the list is ignored.
    virtual void removeVehicleListener(DispatchVehicleListener* listener) = 0;
    // Connects to the server at host ("%ls/rpc"; empty: the default server),
    // clears the vehicle list, polls every 30000 ms.  The connection must
    // ask for TLS with the server's certificate chain and host name
    // verified, and refuse the server otherwise.  The password serves this
    // connection's login only: it is never logged, shown, written to the
    // settings or kept beyond the connection.
    virtual void connect(const os::String& host, const os::String& login, const os::String& password) = 0;
};

// The user's consent before a link points the dispatch client at a server.
class DispatchConfirmation {
public:
    virtual ~DispatchConfirmation() = default;
    // Asks whether to connect to host (empty: the default server) as login;
    // true when the user agrees.
    virtual bool confirmDispatchConnection(const os::String& host, const os::String& login) = 0;
};

class NewsDialog {
public:
    virtual ~NewsDialog() = default;
    // Builds the news dialog, runs it modally and destroys it.
    virtual void show() = 0;
};

class MarketAccess {
public:
    virtual ~MarketAccess() = default;
    // Restarts loading the market's item lists.
    virtual void reloadItemLists() = 0;
    // Opens the "Purchase maps" market list modally.
    virtual void openPurchaseMaps() = 0;
};

struct UriCommandServices {
    MapWindowSeam* mapWindow = nullptr;
    // Null while the route calculation module does not exist.
    RouteCalcStatus* routeCalc = nullptr;
    // The links that say "here" take its last known position.
    VehiclePosition* lastPosition = nullptr;
    WaypointStoreAccess* waypoints = nullptr;
    DispatchClient* dispatch = nullptr;
    // Null: no one can agree, so no link configures the dispatch client.
    DispatchConfirmation* dispatchConfirmation = nullptr;
    NewsDialog* news = nullptr;
    MarketAccess* market = nullptr;
    // Reads the push actions of "push_notification" links; null: no link
    // carries an action that can be read.
    PushActionDecoderSeam* pushActions = nullptr;
};

// What every command is built over; all outlive the commands.
struct UriCommandContext {
    UriMessages& messages;
    // The application's dispatcher (ApplicationReadyEvent).
    os::EventDispatcher& applicationEvents;
    // Where the current map module is looked up.
    ModuleTable& modules;
};

// Swallows the map window's exceptions; nothing without a map window.
void bringMapWindowToFront(MapWindowSeam* mapWindow);

// --- Commands ---------------------------------------------------------------------

class UriCommand {
public:
    // The pattern's segments as splitUriSegments gives them; "%ls" (in any
    // case) matches any one segment.
    explicit UriCommand(const os::String& pattern);
    virtual ~UriCommand() = default;
    UriCommand(const UriCommand&) = delete;
    UriCommand& operator=(const UriCommand&) = delete;

    virtual void accept(const UriSegments& segments) = 0;

    // The number of pattern segments when every one matches the link's
    // segment at its place (extra link segments are allowed), else 0.
    std::uint32_t matchScore(const UriSegments& segments) const;
    const UriSegments& pattern() const { return pattern_; }

private:
    UriSegments pattern_;
};

// A command that keeps the link's segments until the application is ready
// and a map is open, and then runs from its own application message, so it
// never runs inside the dispatcher's lock.
class DeferredUriCommand : public UriCommand, private os::Functor {
public:
    DeferredUriCommand(const os::String& pattern, const UriCommandContext& context);
    ~DeferredUriCommand() override;

    // Replaces what is pending with the segments: of the links for this
    // command that wait, the last one wins.  Other commands keep theirs.
    void accept(const UriSegments& segments) final;

    const UriSegments& pending() const { return pending_; }

protected:
    virtual void run(const UriSegments& segments) = 0;
    UriMessages& messages() { return context_.messages; }

private:
    void onReady(ApplicationReadyEvent& event);
    void onMapOpened(MapOpenedEvent& event);
    void tryRun();
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    UriCommandContext context_;
    std::unique_ptr<os::EventConnections> connections_;
    UriSegments pending_;
    bool ready_ = false;
    bool waitingForMap_ = false;
    UriMessage message_;
};

// The handler of the program's own scheme (kind 2).
class UriCommandDispatcher final : public UriSchemeHandler {
public:
    UriCommandDispatcher() = default;
    std::int32_t schemeKind() const override { return kUriSchemeOwn; }
    // The best-scoring command takes all of the link's segments; ties go to
    // the command added first; a link no command matches is dropped.
    void handle(const Uri& uri) override;
    void addCommand(std::unique_ptr<UriCommand> command);

    const std::vector<std::unique_ptr<UriCommand>>& commands() const { return commands_; }
    // The command that would take the link's segments, or null.
    UriCommand* bestMatch(const UriSegments& segments) const;

private:
    os::Mutex mutex_;
    std::vector<std::unique_ptr<UriCommand>> commands_;
};

// Opens the news dialog from its own application message.
class NewsOpener final : private os::Functor {
public:
    NewsOpener(UriMessages& messages, NewsDialog* news);
    NewsOpener(const NewsOpener&) = delete;
    NewsOpener& operator=(const NewsOpener&) = delete;

    void post() { message_.post(); }

private:
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    NewsDialog* news_;
    UriMessage message_;
};

// Opens the map purchase list from its own application message, reloading
// the market first when a link named a product.
class MarketOpener final : private os::Functor {
public:
    MarketOpener(UriMessages& messages, MarketAccess* market);
    MarketOpener(const MarketOpener&) = delete;
    MarketOpener& operator=(const MarketOpener&) = delete;

    void forgetProduct() {
        product_ = os::String();
        hasProduct_ = false;
    }
    void keepProduct(const os::String& product) {
        product_ = product;
        hasProduct_ = true;
    }
    bool hasProduct() const { return hasProduct_; }
    const os::String& product() const { return product_; }
    void post() { message_.post(); }

private:
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    MarketAccess* market_;
    os::String product_;
    bool hasProduct_ = false;
    UriMessage message_;
};

// "push_notification/<Base64 of a push action, percent-encoded>".
class PushNotificationCommand final : public DeferredUriCommand {
public:
    PushNotificationCommand(const UriCommandContext& context, const UriCommandServices& services);

    const MarketOpener& market() const { return market_; }

private:
    void run(const UriSegments& segments) override;

    MapWindowSeam* mapWindow_;
    PushActionDecoderSeam* decoder_;
    NewsOpener news_;
    MarketOpener market_;
};

// Watches the dispatch client's vehicles for the one whose identifier holds
// the IMEI, and shows it on the map screen.  Vehicles are reported on the
// client's thread; the window work is queued to the application thread.
class DispatchImeiFilter final : public DispatchVehicleListener, private os::Functor {
public:
    DispatchImeiFilter(UriMessages& messages, MapWindowSeam* mapWindow);
    DispatchImeiFilter(const DispatchImeiFilter&) = delete;
    DispatchImeiFilter& operator=(const DispatchImeiFilter&) = delete;

    void setImei(const os::String& imei);
    os::String imei();
    void onVehicles(const std::vector<DispatchVehicle>& vehicles) override;

private:
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    MapWindowSeam* mapWindow_;
    os::Mutex mutex_;
    os::String imei_;
    std::deque<os::String> shows_;
    UriMessage message_;
};

// "show_dispatch?host=..&login=..&password=..&imei=..".
class ShowDispatchCommand final : public DeferredUriCommand {
public:
    ShowDispatchCommand(const UriCommandContext& context, const UriCommandServices& services);
    // The dispatch client outlives the links: it must not report to the
    // filter once the filter is gone.
    ~ShowDispatchCommand() override;

    DispatchImeiFilter& filter() { return filter_; }

private:
    void run(const UriSegments& segments) override;

    UriCommandServices services_;
    DispatchImeiFilter filter_;
    bool filterListens_ = false;
};

// "navigate/to/waypoint/<name>".
class NavigateToWaypointCommand final : public DeferredUriCommand {
public:
    NavigateToWaypointCommand(const UriCommandContext& context, const UriCommandServices& services);

    // Routes from the map window to the position (map units).
    void routeTo(os::Point position);

private:
    void run(const UriSegments& segments) override;

    UriCommandServices services_;
};

// "page/show/map" and "page/show/route".
class ShowPageCommand final : public DeferredUriCommand {
public:
    // The application command the top window serves with the route page.
    static constexpr std::int32_t kShowRouteCommand = 19;

    ShowPageCommand(const UriCommandContext& context, const UriCommandServices& services);

private:
    void run(const UriSegments& segments) override;

    MapWindowSeam* mapWindow_;
};

// The dispatcher with the four commands in their order: push_notification,
// show_dispatch, navigate/to/waypoint/%ls, page/show/%ls.
std::unique_ptr<UriCommandDispatcher> makeUriCommandDispatcher(const UriCommandContext& context,
                                                               const UriCommandServices& services);

}  // namespace app
