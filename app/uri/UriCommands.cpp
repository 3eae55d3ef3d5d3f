/*
 * Turns a link into work on the application's windows and services. The dispatcher cuts the text
 * after the scheme into segments and gives them to the command whose pattern scores best. A
 * deferred command stores them until the application is ready and a map is open, then posts itself
 * a message, and run does the work when that message arrives. News, market and vehicle displays
 * take one more message of their own. Failures of type os::Exception in the services are mostly
 * swallowed, so a bad link ends quietly.
 */
#include "app/uri/UriCommands.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/map/MapWindowSeam.h"
#include "app/modules/ModuleTable.h"
#include "app/position/VehiclePosition.h"
#include "app/uri/LinkText.h"
#include "app/uri/PushActionDecoderSeam.h"
#include "base/collections/ByteBuffer.h"
#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/CharClass.h"
#include "base/text/UrlCoding.h"
#include "base/threads/EventHandlers.h"

namespace app {

namespace {

using View = std::u16string_view;

os::String stringOf(View view) { return os::String(view.data(), static_cast<std::uint32_t>(view.size())); }

// The bytes of a Base64 text.  Decoding stops at the first character outside
// the alphabet, a unit above ASCII included.
os::ByteBuffer base64Bytes(const os::String& text) {
    const View view = viewOf(text);
    os::Base64TextSource source(view.data(), static_cast<std::uint32_t>(view.size()));
    // Room for every whole group of four characters plus one more group: 10 characters ask for 10
    // / 4 * 3 + 3 = 9 bytes and can decode to at most 7.
    os::CBufferOutputStream out(static_cast<std::uint32_t>(view.size() / 4 * 3 + 3));
    os::base64Decode(os::Base64Codec::standard(), source, out);
    const os::Vector<std::uint8_t>& bytes = out.bytes();
    return os::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

// Whether the text shows as it is: no control characters (a zero unit
// would cut it short on screen) and no marks that turn the reading order.
bool showsAsItIs(const os::String& text) {
    for (char16_t c : viewOf(text)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        // These are the Unicode direction marks, embeddings, overrides and isolates. U+202E, for
        // one, makes the text after it display from right to left, so a host could look different
        // from the one connected to.
        if (c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return false;
    }
    return true;
}

}  // namespace

// Both '/' and '?' separate, and empty parts are kept: "a//b?c" gives "a", "", "b", "c". Even an
// empty text gives one empty segment, so the result is never empty and the deferred commands can
// use an empty list to mean that no link waits.
UriSegments splitUriSegments(const os::String& text) {
    UriSegments segments;
    const View view = viewOf(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = view.find_first_of(u"/?", start);
        segments.push_back(stringOf(view.substr(start, end == View::npos ? View::npos : end - start)));
        if (end == View::npos) return segments;
        start = end + 1;
    }
}

void bringMapWindowToFront(MapWindowSeam* mapWindow) {
    if (mapWindow == nullptr) return;
    try {
        mapWindow->showOnTop();
    } catch (const os::Exception&) {
        // The link's own work goes on without the map in front.
    }
}

// --- UriCommand ---------------------------------------------------------------------

UriCommand::UriCommand(const os::String& pattern) : pattern_(splitUriSegments(pattern)) {}

// The score is the pattern's length in segments, or 0 for no match. "page/show/%ls" scores 3 for
// "page/show/map" and also for "page/show/map/x", since extra segments are allowed; "page/show" is
// too short and scores 0. Fixed segments must be equal, letter case included.
std::uint32_t UriCommand::matchScore(const UriSegments& segments) const {
    if (segments.size() < pattern_.size()) return 0;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        const View wanted = viewOf(pattern_[i]);
        if (equalNoCaseAscii(wanted, u"%ls")) continue;
        if (wanted != viewOf(segments[i])) return 0;
    }
    return static_cast<std::uint32_t>(pattern_.size());
}

// --- DeferredUriCommand ---------------------------------------------------------------

DeferredUriCommand::DeferredUriCommand(const os::String& pattern, const UriCommandContext& context)
    : UriCommand(pattern),
      context_(context),
      connections_(std::make_unique<os::EventConnections>(this)),
      message_(context.messages, this) {
    // Readiness is learned from this event, so the command has to exist before the event is
    // raised.
    connections_->add(context_.applicationEvents, &DeferredUriCommand::onReady);
}

// Disconnects before the members are destroyed, so that no event reaches a handler whose fields
// are gone.
DeferredUriCommand::~DeferredUriCommand() { connections_->clear(); }

// Only the newest link is kept. When a second one comes before the message is handled, it replaces
// the first; the message then runs the second, and a further message finds nothing pending and
// returns.
void DeferredUriCommand::accept(const UriSegments& segments) {
    pending_ = segments;
    if (ready_) tryRun();
}

void DeferredUriCommand::onReady(ApplicationReadyEvent&) {
    ready_ = true;
    tryRun();
}

// Posts the message when a map is open, otherwise waits for one. waitingForMap_ keeps the handler
// from being connected twice, which would post twice for each opened map. The connection stays
// afterwards, and onMapOpened ignores maps opened while no link is pending.
void DeferredUriCommand::tryRun() {
    if (pending_.empty()) return;
    CurrentMapModule* map = context_.modules.find<CurrentMapModule>();
    if (map == nullptr) return;
    if (map->map() != nullptr) {
        message_.post();
        return;
    }
    if (!waitingForMap_) {
        connections_->add(map->events(), &DeferredUriCommand::onMapOpened);
        waitingForMap_ = true;
    }
}

void DeferredUriCommand::onMapOpened(MapOpenedEvent&) {
    if (!pending_.empty()) message_.post();
}

void DeferredUriCommand::invoke(std::int32_t messageId, std::intptr_t) {
    if (messageId != message_.id() || pending_.empty()) return;
    // A link that comes while the command runs (a modal dialog) is kept for
    // the next message, not dropped with these segments.
    const UriSegments segments = std::move(pending_);
    // A moved-from container need not be empty, and an empty pending_ is what marks the link as
    // taken.
    pending_.clear();
    run(segments);
}

// --- UriCommandDispatcher ----------------------------------------------------------------

void UriCommandDispatcher::addCommand(std::unique_ptr<UriCommand> command) {
    if (command == nullptr) return;
    os::MutexLock lock(mutex_);
    commands_.push_back(std::move(command));
}

UriCommand* UriCommandDispatcher::bestMatch(const UriSegments& segments) const {
    UriCommand* best = nullptr;
    std::uint32_t bestScore = 0;
    for (const std::unique_ptr<UriCommand>& command : commands_) {
        const std::uint32_t score = command->matchScore(segments);
        // Strictly greater, so score 0 never wins and of equal scores the command added first is
        // chosen.
        if (score > bestScore) {
            best = command.get();
            bestScore = score;
        }
    }
    return best;
}

// The lock is held through accept, so commands_ cannot change while the chosen command is in use.
// A deferred command's accept only stores the link and posts or waits; the long work is left to
// run.
void UriCommandDispatcher::handle(const Uri& uri) {
    if (!uri.isValid()) return;
    os::MutexLock lock(mutex_);
    const View text = viewOf(uri.text());
    const std::size_t prefix = std::char_traits<char16_t>::length(Uri::schemeText(uri.schemeKind()));
    // substr throws when its start lies past the end, so the prefix is limited to the text's
    // length.
    const UriSegments segments = splitUriSegments(stringOf(text.substr(std::min(prefix, text.size()))));
    if (UriCommand* command = bestMatch(segments)) command->accept(segments);
}

// --- NewsOpener and MarketOpener -------------------------------------------------------

NewsOpener::NewsOpener(UriMessages& messages, NewsDialog* news) : news_(news), message_(messages, this) {}

void NewsOpener::invoke(std::int32_t messageId, std::intptr_t) {
    if (messageId == message_.id() && news_ != nullptr) news_->show();
}

MarketOpener::MarketOpener(UriMessages& messages, MarketAccess* market)
    : market_(market), message_(messages, this) {}

void MarketOpener::invoke(std::int32_t messageId, std::intptr_t) {
    if (messageId != message_.id() || market_ == nullptr) return;
    // Reloaded only when the link named a product, and before the purchase view opens.
    if (hasProduct_) market_->reloadItemLists();
    market_->openPurchaseMaps();
}

// --- push_notification ------------------------------------------------------------------

PushNotificationCommand::PushNotificationCommand(const UriCommandContext& context,
                                                 const UriCommandServices& services)
    : DeferredUriCommand(u"push_notification", context),
      mapWindow_(services.mapWindow),
      decoder_(services.pushActions),
      news_(context.messages, services.news),
      market_(context.messages, services.market) {}

// The map window comes to the front whether or not the payload can be read. The link was split
// before percent-decoding, so a '/' inside the Base64 text must be written as %2F to stay within
// segments[1].
void PushNotificationCommand::run(const UriSegments& segments) {
    if (segments.size() < 2) {
        bringMapWindowToFront(mapWindow_);
        return;
    }
    PushAction action;
    bool decoded = false;
    try {
        const os::String payload = os::UrlCoding::decode(segments[1]);
        const os::ByteBuffer bytes = payload.length() != 0 ? base64Bytes(payload) : os::ByteBuffer();
        // Without a decoder no action can be read, as with damaged bytes.
        decoded = decoder_ != nullptr && decoder_->decode(bytes, action);
    } catch (const os::UrlCodingException&) {
        decoded = false;
    }
    bringMapWindowToFront(mapWindow_);
    if (!decoded) return;
    if (action.kind == PushAction::Kind::ShowNews) {
        // The news id names no particular item to the dialog: it opens the
        // news whatever the action holds.
        news_.post();
        return;
    }
    // market_ outlives this link, so a product from an earlier one must be dropped first.
    market_.forgetProduct();
    if (action.hasProduct) market_.keepProduct(action.product);
    market_.post();
}

// --- show_dispatch -----------------------------------------------------------------------

DispatchImeiFilter::DispatchImeiFilter(UriMessages& messages, MapWindowSeam* mapWindow)
    : mapWindow_(mapWindow), message_(messages, this) {}

void DispatchImeiFilter::setImei(const os::String& imei) {
    os::MutexLock lock(mutex_);
    imei_ = imei;
}

os::String DispatchImeiFilter::imei() {
    os::MutexLock lock(mutex_);
    return imei_;
}

void DispatchImeiFilter::onVehicles(const std::vector<DispatchVehicle>& vehicles) {
    os::MutexLock lock(mutex_);
    const View imei = viewOf(imei_);
    // find matches an empty text at position 0, so without this test every vehicle would be shown.
    if (imei.empty()) return;
    for (const DispatchVehicle& vehicle : vehicles) {
        // A partial match is enough: "1234" finds the vehicle "van-1234". Each match queues one
        // identifier and posts one message, and invoke takes one identifier per message.
        if (viewOf(vehicle.identifier).find(imei) == View::npos) continue;
        // Reported on the client's thread: the map window is only touched
        // from the application thread.
        shows_.push_back(vehicle.identifier);
        message_.post();
    }
}

void DispatchImeiFilter::invoke(std::int32_t messageId, std::intptr_t) {
    if (messageId != message_.id()) return;
    // The identifier is moved out under the lock and the window is used after it is released, so
    // window work does not hold up onVehicles on the client's thread.
    os::String identifier;
    {
        os::MutexLock lock(mutex_);
        if (shows_.empty()) return;
        identifier = std::move(shows_.front());
        shows_.pop_front();
    }
    bringMapWindowToFront(mapWindow_);
    if (mapWindow_ != nullptr) {
        try {
            mapWindow_->showDispatchVehicle(identifier);
        } catch (const os::Exception&) {
            // The vehicle is shown with its next report.
        }
    }
}

ShowDispatchCommand::ShowDispatchCommand(const UriCommandContext& context, const UriCommandServices& services)
    : DeferredUriCommand(u"show_dispatch", context),
      services_(services),
      filter_(context.messages, services.mapWindow) {}

ShowDispatchCommand::~ShowDispatchCommand() {
    // The client was given a pointer to filter_, so it must be taken back before that member is
    // destroyed. The flag is set only after run has found dispatch not null.
    if (filterListens_) services_.dispatch->removeVehicleListener(&filter_);
}

void ShowDispatchCommand::run(const UriSegments& segments) {
    if (segments.size() != 2) return;
    os::String host;
    os::String login;
    os::String password;
    os::String imei;
    try {
        const os::String query = os::UrlCoding::decode(segments[1]);
        for (View parameter : splitAt(viewOf(query), u'&')) {
            const std::vector<View> parts = splitAt(parameter, u'=');
            // Needs exactly one name and one value: "imei=" gives an empty value, while "imei=1=2"
            // has three parts and is passed over. If a name repeats, the last value stays.
            if (parts.size() != 2) continue;
            if (equalNoCaseAscii(parts[0], u"host"))
                host = stringOf(parts[1]);
            else if (equalNoCaseAscii(parts[0], u"login"))
                login = stringOf(parts[1]);
            else if (equalNoCaseAscii(parts[0], u"password"))
                password = stringOf(parts[1]);
            else if (equalNoCaseAscii(parts[0], u"imei"))
                imei = stringOf(parts[1]);
        }
    } catch (const os::UrlCodingException&) {
        return;
    }
    // Login and password are required; an empty host is passed on as it is.
    if (login.length() == 0 || password.length() == 0) return;
    // The user agrees to the host and login the question shows: they must
    // be the ones the client is given.
    if (!showsAsItIs(host) || !showsAsItIs(login)) return;
    // Another program sent the link: the server and account it names are
    // used only when the user agrees to them.
    if (services_.dispatch == nullptr || services_.dispatchConfirmation == nullptr) return;
    try {
        if (!services_.dispatchConfirmation->confirmDispatchConnection(host, login)) return;
    } catch (const os::Exception&) {
        // A question that fails counts as a refusal.
        return;
    }
    if (imei.length() != 0) {
        // The order matters: the IMEI is set before the filter listens, and the filter listens
        // before connect, so even the first report is compared with the right IMEI.
        filter_.setImei(imei);
        services_.dispatch->addVehicleListener(&filter_);
        filterListens_ = true;
    }
    try {
        services_.dispatch->connect(host, login, password);
    } catch (const os::Exception&) {
        // The client reports its own connection failures.
    }
}

// --- navigate/to/waypoint/%ls ----------------------------------------------------------------

NavigateToWaypointCommand::NavigateToWaypointCommand(const UriCommandContext& context,
                                                     const UriCommandServices& services)
    : DeferredUriCommand(u"navigate/to/waypoint/%ls", context), services_(services) {}

// Routes to the waypoint of that name nearest to the last known position, or to a new one made
// there when no name matches. Names compare without regard to case. nearest points into the local
// list, which therefore has to live until routeTo has been given the position.
void NavigateToWaypointCommand::run(const UriSegments& segments) {
    if (segments.size() < 4) return;
    const os::String& name = segments[3];
    try {
        const os::Point here =
            services_.lastPosition != nullptr ? services_.lastPosition->lastKnownPosition() : os::Point{};
        if (services_.waypoints == nullptr) return;
        const std::vector<UriWaypoint> waypoints = services_.waypoints->waypoints();
        const UriWaypoint* nearest = nullptr;
        float nearestDistance = std::numeric_limits<float>::infinity();
        for (const UriWaypoint& waypoint : waypoints) {
            if (waypoint.isRemoved()) continue;
            if (os::compareNoCase(waypoint.name.c_str(), name.c_str()) != 0) continue;
            const float distance = os::geo::distancePrecise(here, waypoint.position);
            // The null test takes the first match whatever its distance, even one that is not
            // below the infinite start value.
            if (nearest == nullptr || distance < nearestDistance) {
                nearest = &waypoint;
                nearestDistance = distance;
            }
        }
        if (nearest != nullptr) {
            routeTo(nearest->position);
            return;
        }
        UriWaypoint created = services_.waypoints->createWaypoint(name, here);
        // Any result other than 1 leaves the list unchanged and starts no route.
        if (services_.waypoints->showWaypointDialog(created) != 1) return;
        services_.waypoints->add(created);
        routeTo(created.position);
    } catch (const os::Exception&) {
        // A link that cannot be served leaves everything as it was.
    }
}

// The position is shown before the cursor command is sent. If the command is refused, the function
// ends without raising the window.
void NavigateToWaypointCommand::routeTo(os::Point position) {
    MapWindowSeam* window = services_.mapWindow;
    if (window == nullptr) return;
    try {
        if (!window->exists()) return;
        window->showObjectAt(position);
        if (!window->onCursorCommand(18)) return;
        RouteCalcStatus* routeCalc = services_.routeCalc;
        // While the route planner is open over the map, it stays in front.
        if (routeCalc != nullptr && routeCalc->commandState() > 1 && routeCalc->isPlanning()) return;
        window->showOnTop();
    } catch (const os::Exception&) {
        // As for a route started from the cursor card: nothing more to do.
    }
}

// --- page/show/%ls --------------------------------------------------------------------------

ShowPageCommand::ShowPageCommand(const UriCommandContext& context, const UriCommandServices& services)
    : DeferredUriCommand(u"page/show/%ls", context), mapWindow_(services.mapWindow) {}

void ShowPageCommand::run(const UriSegments& segments) {
    if (segments.size() < 3) return;
    const View page = viewOf(segments[2]);
    if (equalNoCaseAscii(page, u"map")) {
        bringMapWindowToFront(mapWindow_);
    } else if (equalNoCaseAscii(page, u"route")) {
        bringMapWindowToFront(mapWindow_);
        // Posted after the window has been brought to the front, and posted even if that failed,
        // because bringMapWindowToFront swallows the exception. Page names other than these two do
        // nothing.
        messages().postMessage(kShowRouteCommand, 0);
    }
}

// The four patterns differ in their first segment, so a link matches at most one of them and the
// order of adding does not matter. A new pattern that shares a first segment would make the scores
// and the order count.
std::unique_ptr<UriCommandDispatcher> makeUriCommandDispatcher(const UriCommandContext& context,
                                                               const UriCommandServices& services) {
    auto dispatcher = std::make_unique<UriCommandDispatcher>();
    dispatcher->addCommand(std::make_unique<PushNotificationCommand>(context, services));
    dispatcher->addCommand(std::make_unique<ShowDispatchCommand>(context, services));
    dispatcher->addCommand(std::make_unique<NavigateToWaypointCommand>(context, services));
    dispatcher->addCommand(std::make_unique<ShowPageCommand>(context, services));
    return dispatcher;
}

}  // namespace app
