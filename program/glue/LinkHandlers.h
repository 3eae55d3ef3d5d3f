// The handlers of the links whose scheme the program serves without its own
// command table: "geo:" links show the point on the map, "google.navigation:"
// links with coordinates start a route there, and links of any other scheme
// are refused with a message.  The link queue calls handle on the
// application thread.  Links that arrive before the program is ready are
// kept, the latest one only, until ApplicationReadyEvent.
#pragma once

#include <cstdint>
#include <memory>

#include "app/uri/UriQueueModule.h"
#include "base/text/String.h"

namespace os {
class EventConnections;
}

namespace program {

class Navigator;

// A parsed "geo:" link: latitude "," longitude ["," altitude], each made of
// digits, signs and points, within -90..90 and -180..180.
struct GeoLink {
    double latitude = 0;
    double longitude = 0;
    // Null when the text is no such link.
    static std::unique_ptr<GeoLink> parse(const os::String& text);
};

// A parsed "google.navigation:" link: key=value pairs joined by "&", keys in
// any case: "ll" (latitude,longitude as for geo), "q", "title", "mode" (d,
// w, b, t or mru).  A link needs coordinates or "q".
struct NavigationLink {
    double latitude = 0;
    double longitude = 0;
    bool hasCoordinates = false;
    os::String query;
    os::String title;
    // Null when the text is no such link.
    static std::unique_ptr<NavigationLink> parse(const os::String& text);
};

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
    const GeoLink* pending() const { return pending_.get(); }

private:
    Navigator& navigator_;
    std::unique_ptr<os::EventConnections> connections_;
    bool ready_ = false;
    std::unique_ptr<GeoLink> pending_;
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
    const NavigationLink* pending() const { return pending_.get(); }

private:
    Navigator& navigator_;
    std::unique_ptr<os::EventConnections> connections_;
    bool ready_ = false;
    std::unique_ptr<NavigationLink> pending_;
};

}  // namespace program
