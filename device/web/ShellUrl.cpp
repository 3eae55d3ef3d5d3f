#include "device/web/ShellUrl.h"

#include <cctype>
#include <string_view>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "platform/UrlOpener.h"

namespace device {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithLower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string ShellUrl::browserAddress(const os::String& url) {
    const std::string text = os::toUtf8String(url);
    if (text.empty()) return std::string();
    // The scheme: a letter, then letters, digits, '+', '-' or '.', up to
    // the first ':' (so "a/b?u=http://c" has none).
    std::size_t colon = std::string::npos;
    if (std::isalpha(static_cast<unsigned char>(text[0]))) {
        std::size_t i = 1;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                                   text[i] == '-' || text[i] == '.'))
            ++i;
        if (i < text.size() && text[i] == ':') colon = i;
    }
    if (colon != std::string::npos && text.compare(colon, 3, "://") == 0) {
        const std::string_view scheme(text.data(), colon);
        if (scheme.size() == 4 && startsWithLower(scheme, "http")) return text;
        if (scheme.size() == 5 && startsWithLower(scheme, "https")) return text;
        return std::string();
    }
    // Prefixed, these would read as a web address whose user name is the
    // scheme ("http://mailto:someone@host" goes to "host").
    if (colon == 6 && startsWithLower(text, "mailto:")) return text;
    if (colon == 3 && startsWithLower(text, "tel:")) return text;
    return "http://" + text;
}

void ShellUrl::open(const os::String& url) { open(url, platform::UrlOpener::system()); }

void ShellUrl::open(const os::String& url, platform::UrlOpener& opener) {
    if (!opener.isAvailable()) return;
    const std::string address = browserAddress(url);
    if (address.empty()) return;
    opener.open(address);
}

bool ShellUrl::isBrowserRegistered() { return platform::UrlOpener::system().isAvailable(); }

}  // namespace device
