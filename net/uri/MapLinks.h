// The links other programs hand over to show a place or to route to it: a
// "geo:" link with coordinates and a "google.navigation:" link with a
// position or a search text, a title and a travel mode.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "net/uri/Uri.h"

namespace net {

// Reads the longest run of digits, "+", "-" and "." from position as a
// number and returns the position after the run.  error is set when the run
// is empty (the result is then position) or is no number, cleared otherwise.
std::uint32_t parseDecimalAt(const os::String& text, std::uint32_t position, double& value, bool& error);

class GeoLink : public Link {
public:
    // "geo:" latitude "," longitude ["," altitude]; whatever follows the
    // numbers is ignored.  Any fault, a coordinate off the earth included,
    // throws os::InvalidURIException "Unsupported URL scheme".
    explicit GeoLink(const os::String& text);

    // Latitude within -90..90 and longitude within -180..180, both bounds
    // included.
    bool isValid() const override;
    // "geo:" and the numbers in "%.16g", the altitude only when given.
    os::String toString() const override;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    // 0 when the link gave none.
    double altitude() const { return altitude_; }
    bool hasAltitude() const { return hasAltitude_; }

private:
    void parse(const os::String& text);

    double latitude_ = 0;
    double longitude_ = 0;
    double altitude_ = 0;
    bool hasAltitude_ = false;
};

// Travel modes of a navigation link, with the letters "d", "w", "b", "t"
// and "mru".
enum NavigationMode : std::int32_t {
    kModeDriving = 0,
    kModeWalking = 1,
    kModeBicycling = 2,
    kModeTransit = 3,
    kModeRecent = 4,
    // A mode letter the program does not know.
    kModeUnknown = 5,
};

class NavigationLink : public Link {
public:
    // "google.navigation:" and name=value parameters joined by "&": "ll"
    // (latitude,longitude), "title", "q" and "mode"; names in any case,
    // values stored in lower case and not decoded, other names ignored.
    // The link needs a position or a non-empty query.  Any fault throws
    // os::InvalidURIException "Unsupported URL scheme".
    explicit NavigationLink(const os::String& text);

    // With a position, its coordinates on the earth; without one, a
    // non-empty query.
    bool isValid() const override;
    // "google.navigation:" and the parameters present, in the order ll,
    // title, q, mode, joined by "&", the values as stored.
    os::String toString() const override;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    bool hasPosition() const { return hasPosition_; }
    const os::String& title() const { return title_; }
    const os::String& query() const { return query_; }
    std::int32_t mode() const { return mode_; }
    bool hasMode() const { return hasMode_; }

private:
    void parse(const os::String& text);

    double latitude_ = 0;
    double longitude_ = 0;
    os::String title_;
    os::String query_;
    std::int32_t mode_ = kModeRecent;
    bool hasPosition_ = false;
    bool hasMode_ = false;
};

}  // namespace net
