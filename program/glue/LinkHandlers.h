// The handlers of the links whose scheme the program serves without its own
// command table: "geo:" links show the point on the map, "google.navigation:"
// links with coordinates start a route there, and links of any other scheme
// are refused with a message.  Both link forms are read by net's link
// classes.  The link queue calls handle on the
// application thread.  Links that arrive before the program is ready are
// kept, the latest one only, until ApplicationReadyEvent.
#pragma once

#include <cstdint>
#include <memory>

#include "app/uri/UriQueueModule.h"
#include "net/uri/MapLinks.h"

namespace os {
class EventConnections;
}

namespace program {

class Navigator;

class FallbackLinkHandler final : public app::UriSchemeHandler {
public:
    explicit FallbackLinkHandler(Navigator& navigator) : navigator_(navigator) {}
    std::int32_t schemeKind() const override { return app::kUriSchemeNone; }
    void handle(const app::Uri& uri) override;

private:
    Navigator& navigator_;
};

class GeoLinkHandler final : public app::UriSchemeHandler {
public:
    explicit GeoLinkHandler(Navigator& navigator);
    ~GeoLinkHandler() override;
    GeoLinkHandler(const GeoLinkHandler&) = delete;
    GeoLinkHandler& operator=(const GeoLinkHandler&) = delete;

    std::int32_t schemeKind() const override { return app::kUriSchemeGeo; }
    void handle(const app::Uri& uri) override;
    // The program is ready: shows the pending link, and every later one at
    // once.
    void onReady();

    bool ready() const { return ready_; }
    const net::GeoLink* pending() const { return pending_.get(); }

private:
    Navigator& navigator_;
    std::unique_ptr<os::EventConnections> connections_;
    bool ready_ = false;
    std::unique_ptr<net::GeoLink> pending_;
};

class NavigationLinkHandler final : public app::UriSchemeHandler {
public:
    explicit NavigationLinkHandler(Navigator& navigator);
    ~NavigationLinkHandler() override;
    NavigationLinkHandler(const NavigationLinkHandler&) = delete;
    NavigationLinkHandler& operator=(const NavigationLinkHandler&) = delete;

    std::int32_t schemeKind() const override { return app::kUriSchemeNavigation; }
    void handle(const app::Uri& uri) override;
    // The program is ready: routes to the pending link, and to every later
    // one at once.
    void onReady();

    bool ready() const { return ready_; }
    const net::NavigationLink* pending() const { return pending_.get(); }

private:
    Navigator& navigator_;
    std::unique_ptr<os::EventConnections> connections_;
    bool ready_ = false;
    std::unique_ptr<net::NavigationLink> pending_;
};

}  // namespace program
