// Web addresses from the program's own texts and from map data (a point's
// web site, links in rich text, a provider's page) go to the user's
// browser.  A tap on a link never produces an error: when there is no
// browser, or the address may not be opened, nothing happens.
#pragma once

#include <string>

namespace os {
class String;
}
namespace platform {
class UrlOpener;
}

namespace device {

class ShellUrl {
public:
    // Opens the address in the desktop's browser when one is there; reports
    // nothing either way.
    static void open(const os::String& url);
    // The same through the given opener.
    static void open(const os::String& url, platform::UrlOpener& opener);
    // Whether the desktop has a handler for links.
    static bool isBrowserRegistered();

    // What open hands to the browser: an address that does not begin with
    // a scheme and "://" gets "http://" in front, except a "mailto:" or
    // "tel:" one, which stays as it is.  Only http, https, mailto and tel links may go, since the
    // address may come from map data; any other scheme, or an address that
    // is not text, gives the empty string.
    static std::string browserAddress(const os::String& url);
};

}  // namespace device
