// The handlers of the links whose scheme the program serves without its own
// command table: "geo:" links show the point on the map, "google.navigation:"
// links with coordinates start a route there, and links of any other scheme
// are refused with a message.  The link queue calls handle on the
// application thread.  Links that arrive before the program is ready are
// kept, the latest one only, until ApplicationReadyEvent.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace os {
class EventConnections;
}

namespace program {

class Navigator;

// A link as the link queue hands it over: its full text and whether it
// parsed as a link at all.  A text that could not be parsed comes as an
// empty, invalid link.
class LinkUri {
public:
    LinkUri() = default;
    LinkUri(os::String text, bool valid) : text_(std::move(text)), valid_(valid) {}

    bool isValid() const { return valid_; }
    const os::String& text() const { return text_; }

private:
    os::String text_;
    bool valid_ = false;
};

// Scheme kinds of links.
constexpr std::int32_t kSchemeHttp = 0;
constexpr std::int32_t kSchemeHttps = 1;
constexpr std::int32_t kSchemeOwn = 2;
constexpr std::int32_t kSchemeGeo = 3;
constexpr std::int32_t kSchemeNavigation = 4;
constexpr std::int32_t kSchemeOther = 5;

class UriSchemeHandler {
public:
    virtual ~UriSchemeHandler() = default;
    virtual std::int32_t schemeKind() const = 0;
    virtual void handle(const LinkUri& uri) = 0;
};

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

class FallbackLinkHandler final : public UriSchemeHandler {
public:
    explicit FallbackLinkHandler(Navigator& navigator) : navigator_(navigator) {}
    std::int32_t schemeKind() const override { return kSchemeOther; }
    void handle(const LinkUri& uri) override;

private:
    Navigator& navigator_;
};

class GeoLinkHandler final : public UriSchemeHandler {
public:
    explicit GeoLinkHandler(Navigator& navigator);
    ~GeoLinkHandler() override;
    GeoLinkHandler(const GeoLinkHandler&) = delete;
    GeoLinkHandler& operator=(const GeoLinkHandler&) = delete;

    std::int32_t schemeKind() const override { return kSchemeGeo; }
    void handle(const LinkUri& uri) override;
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

class NavigationLinkHandler final : public UriSchemeHandler {
public:
    explicit NavigationLinkHandler(Navigator& navigator);
    ~NavigationLinkHandler() override;
    NavigationLinkHandler(const NavigationLinkHandler&) = delete;
    NavigationLinkHandler& operator=(const NavigationLinkHandler&) = delete;

    std::int32_t schemeKind() const override { return kSchemeNavigation; }
    void handle(const LinkUri& uri) override;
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
