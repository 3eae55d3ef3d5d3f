// Texts from links and servers: URLs, percent-coded values, Base64 and the
// links other programs hand over.  The first byte chooses the reader (and,
// with its top bit, whether the rest is read as UTF-16 units or as one unit
// per byte); every reader must end with a result or its own exception, and
// what comes out must read back as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/system/Exception.h"
#include "base/text/String.h"
#include "net/uri/Coding.h"
#include "net/uri/MapLinks.h"
#include "net/uri/Uri.h"

namespace {

os::String textOf(const std::uint8_t* data, std::size_t size, bool wide) {
    std::vector<char16_t> units;
    if (wide) {
        units.resize(size / 2);
        if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    } else {
        units.assign(data, data + size);
    }
    return os::String(units.data(), static_cast<std::uint32_t>(units.size()));
}

void check(bool condition) {
    if (!condition) std::abort();
}

void readUrl(const os::String& text) {
    try {
        const net::URI uri(text);
        if (!uri.isValid()) return;
        // The text made from the parts is read into the same parts.
        const net::URI again(uri.toString());
        check(again.schemeIndex() == uri.schemeIndex() && again.host() == uri.host() &&
              again.port() == uri.port() && again.path() == uri.path());
    } catch (const os::InvalidURIException&) {
    }
}

void readCoded(const os::String& text) {
    os::String decoded;
    try {
        decoded = net::UrlCoding::decode(text);
    } catch (const os::UrlCodingException&) {
        return;
    }
    // Decoded text is whole UTF-16; up to a zero unit it survives the way
    // back and forth.
    const int zero = decoded.find(u'\0');
    const os::String value = zero >= 0 ? decoded.substr(0, static_cast<std::uint32_t>(zero)) : decoded;
    check(net::UrlCoding::decode(net::UrlCoding::encode(value)) == value);
}

void readBase64(const os::String& text, std::uint32_t size) {
    std::vector<std::uint8_t> roomy(text.length() + 1);
    const std::uint32_t all = net::Base64::decode(text.c_str(), text.length(), roomy.data(),
                                                  static_cast<std::uint32_t>(roomy.size()));
    check(all <= text.length() / 4 * 3);
    std::vector<std::uint8_t> small(size + 1, 0xA5);
    const std::uint32_t got = net::Base64::decode(text.c_str(), text.length(), small.data(), size);
    check(small[size] == 0xA5);
    if (all <= size) {
        check(got == all && std::memcmp(small.data(), roomy.data(), all) == 0);
    } else {
        check(got == 0);
    }
}

void readGeo(const os::String& text) {
    try {
        const net::GeoLink link(text);
        check(link.isValid() && link.schemeIndex() == net::kSchemeGeo);
        link.toString();
    } catch (const os::InvalidURIException&) {
    }
}

void readNavigation(const os::String& text) {
    try {
        const net::NavigationLink link(text);
        check(link.isValid() && link.schemeIndex() == net::kSchemeNavigation);
        check(link.hasPosition() || !link.query().isEmpty());
        link.toString();
    } catch (const os::InvalidURIException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    const os::String text = textOf(data + 2, size - 2, (choice & 0x80) != 0);
    switch (choice & 0x7F) {
    case 0:
        readUrl(text);
        break;
    case 1:
        readCoded(text);
        break;
    case 2:
        readBase64(text, data[1]);
        break;
    case 3:
        readGeo(text);
        break;
    case 4:
        readNavigation(text);
        break;
    default: {
        // A link of any scheme, as the handlers are given them.
        try {
            const net::Link link(text);
            check(link.isValid());
        } catch (const os::InvalidURIException&) {
        }
        readGeo(text);
        readNavigation(text);
    }
    }
    return 0;
}
