#include "program/glue/LinkHandlers.h"

#include "app/events/ApplicationEvents.h"
#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"

namespace program {

namespace {

os::Point toUnits(double latitude, double longitude) {
    return os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
}

void showError(Navigator& navigator, const os::String& text) {
    navigator.showErrorBox(navigator.translatedProductName(), text);
}

// The link read from the text, or null when it is malformed.
template <class L>
std::unique_ptr<L> read(const app::Uri& uri) {
    if (!uri.isValid()) return nullptr;
    try {
        return std::make_unique<L>(uri.text());
    } catch (const os::InvalidURIException&) {
        return nullptr;
    }
}

template <class Handler>
void readyFunction(void* handler, app::ApplicationReadyEvent&) {
    static_cast<Handler*>(handler)->onReady();
}

template <class Handler>
std::unique_ptr<os::EventConnections> subscribeReady(Navigator& navigator, Handler* handler) {
    std::unique_ptr<os::EventConnections> connections =
        std::make_unique<os::EventConnections>(static_cast<void*>(handler));
    void (*const ready)(void*, app::ApplicationReadyEvent&) = &readyFunction<Handler>;
    connections->addFunction(navigator.events(), ready);
    return connections;
}

}  // namespace

// --- FallbackLinkHandler ------------------------------------------------------------

void FallbackLinkHandler::handle(const app::Uri& uri) {
    if (uri.isValid())
        showError(navigator_,
                  os::String::format(os::tr(u"Scheme of URL '%ls' is not supported").c_str(), uri.text()));
    else
        showError(navigator_, os::tr(u"Malformed URL"));
}

// --- GeoLinkHandler -------------------------------------------------------------------

GeoLinkHandler::GeoLinkHandler(Navigator& navigator)
    : navigator_(navigator), connections_(subscribeReady(navigator, this)) {}

GeoLinkHandler::~GeoLinkHandler() = default;

void GeoLinkHandler::handle(const app::Uri& uri) {
    std::unique_ptr<net::GeoLink> link = read<net::GeoLink>(uri);
    if (link == nullptr) {
        showError(navigator_, os::tr(u"Malformed URL"));
        return;
    }
    pending_ = std::move(link);
    if (ready_) onReady();
}

void GeoLinkHandler::onReady() {
    ready_ = true;
    if (pending_ == nullptr) return;
    const std::unique_ptr<net::GeoLink> link = std::move(pending_);
    os::Point point = toUnits(link->latitude(), link->longitude());
    try {
        navigator_.subsystems().runWith(Step::ShowMapPoint, reinterpret_cast<std::intptr_t>(&point));
    } catch (...) {
        // The dialog's failure ends with the dialog: the link is done.
    }
}

// --- NavigationLinkHandler ------------------------------------------------------------

NavigationLinkHandler::NavigationLinkHandler(Navigator& navigator)
    : navigator_(navigator), connections_(subscribeReady(navigator, this)) {}

NavigationLinkHandler::~NavigationLinkHandler() = default;

void NavigationLinkHandler::handle(const app::Uri& uri) {
    std::unique_ptr<net::NavigationLink> link = read<net::NavigationLink>(uri);
    if (link == nullptr) {
        showError(navigator_, os::tr(u"Malformed Navigation Uri"));
        return;
    }
    pending_ = std::move(link);
    if (ready_) onReady();
}

void NavigationLinkHandler::onReady() {
    ready_ = true;
    if (pending_ == nullptr) return;
    const std::unique_ptr<net::NavigationLink> link = std::move(pending_);
    // An address or a title alone names no point to route to.
    if (!link->hasPosition()) return;
    app::RoutePlanPoint point{toUnits(link->latitude(), link->longitude())};
    try {
        navigator_.subsystems().runWith(Step::StartRouteCalculation, reinterpret_cast<std::intptr_t>(&point));
    } catch (...) {
        // As command 4: a route that cannot start leaves the link done.
    }
}

}  // namespace program
