#include "program/glue/LinkHandlers.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/route/RouteRecords.h"
#include "app/uri/LinkText.h"
#include "base/geometry/Geometry.h"
#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"

namespace program {

namespace {

using View = std::u16string_view;

using app::splitAt;
using app::viewOf;

// The rest of text after the scheme, or false when the scheme differs.
bool afterScheme(View text, View scheme, View& rest) {
    if (text.size() < scheme.size() || !app::equalNoCaseAscii(text.substr(0, scheme.size()), scheme))
        return false;
    rest = text.substr(scheme.size());
    return true;
}

// A number of digits, signs and points only, all of it read.
bool parseNumber(View text, double& value) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (!(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
    const char16_t* end = nullptr;
    const char16_t* first = text.data();
    const char16_t* last = first + text.size();
    if (!os::parseDouble(first, last, end, value)) return false;
    return end == last && std::isfinite(value);
}

// "latitude,longitude" within the ranges of the earth; an altitude may
// follow where allowed.
bool parseCoordinates(View text, bool altitudeAllowed, double& latitude, double& longitude) {
    const std::vector<View> parts = splitAt(text, u',');
    if (parts.size() != 2 && !(altitudeAllowed && parts.size() == 3)) return false;
    double altitude = 0;
    if (!parseNumber(parts[0], latitude) || !parseNumber(parts[1], longitude)) return false;
    if (parts.size() == 3 && !parseNumber(parts[2], altitude)) return false;
    return os::geo::isOnEarth(longitude, latitude);
}

os::Point toUnits(double latitude, double longitude) {
    return os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
}

void showError(Navigator& navigator, const os::String& text) {
    navigator.showErrorBox(navigator.translatedProductName(), text);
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

std::unique_ptr<GeoLink> GeoLink::parse(const os::String& text) {
    View rest;
    if (!afterScheme(viewOf(text), u"geo:", rest)) return nullptr;
    // Parameters (";u=...") and a query ("?q=...") follow the coordinates.
    rest = rest.substr(0, rest.find_first_of(u";?"));
    auto link = std::make_unique<GeoLink>();
    if (!parseCoordinates(rest, true, link->latitude, link->longitude)) return nullptr;
    return link;
}

std::unique_ptr<NavigationLink> NavigationLink::parse(const os::String& text) {
    View rest;
    if (!afterScheme(viewOf(text), u"google.navigation:", rest)) return nullptr;
    auto link = std::make_unique<NavigationLink>();
    bool hasQuery = false;
    for (View pair : splitAt(rest, u'&')) {
        if (pair.empty()) continue;
        const std::size_t equals = pair.find(u'=');
        if (equals == View::npos) return nullptr;
        const View key = pair.substr(0, equals);
        const View value = pair.substr(equals + 1);
        if (app::equalNoCaseAscii(key, u"ll")) {
            if (!parseCoordinates(value, false, link->latitude, link->longitude)) return nullptr;
            link->hasCoordinates = true;
        } else if (app::equalNoCaseAscii(key, u"q")) {
            link->query = os::String(value.data(), static_cast<std::uint32_t>(value.size()));
            hasQuery = true;
        } else if (app::equalNoCaseAscii(key, u"title")) {
            link->title = os::String(value.data(), static_cast<std::uint32_t>(value.size()));
        } else if (app::equalNoCaseAscii(key, u"mode")) {
            if (!app::equalNoCaseAscii(value, u"d") && !app::equalNoCaseAscii(value, u"w") &&
                !app::equalNoCaseAscii(value, u"b") && !app::equalNoCaseAscii(value, u"t") &&
                !app::equalNoCaseAscii(value, u"mru"))
                return nullptr;
        }
    }
    if (!link->hasCoordinates && !hasQuery) return nullptr;
    return link;
}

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
    if (!uri.isValid()) {
        showError(navigator_, os::tr(u"Malformed URL"));
        return;
    }
    std::unique_ptr<GeoLink> link = GeoLink::parse(uri.text());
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
    const std::unique_ptr<GeoLink> link = std::move(pending_);
    os::Point point = toUnits(link->latitude, link->longitude);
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
    if (!uri.isValid()) {
        showError(navigator_, os::tr(u"Malformed Navigation Uri"));
        return;
    }
    std::unique_ptr<NavigationLink> link = NavigationLink::parse(uri.text());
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
    const std::unique_ptr<NavigationLink> link = std::move(pending_);
    // An address or a title alone names no point to route to.
    if (!link->hasCoordinates) return;
    app::RoutePlanPoint point{toUnits(link->latitude, link->longitude)};
    try {
        navigator_.subsystems().runWith(Step::StartRouteCalculation, reinterpret_cast<std::intptr_t>(&point));
    } catch (...) {
        // As command 4: a route that cannot start leaves the link done.
    }
}

}  // namespace program
