#include "app/identity/ClientIdentity.h"

#include <utility>

#include "base/system/Exception.h"
#include "base/system/VersionInfo.h"
#include "base/text/Utf.h"

namespace app {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

os::String urlEncode(const os::String& text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    os::String out;
    const char16_t* src = text.c_str();
    const char16_t* const end = src + text.length();
    while (src != end) {
        // One code point at a time: a surrogate pair needs both units.
        const char16_t* const stop = (*src >= 0xD800 && *src <= 0xDBFF && end - src >= 2) ? src + 2 : src + 1;
        char bytes[8];
        char* dst = bytes;
        if (os::utf16ToUtf8(src, stop, dst, bytes + sizeof bytes, false) != os::UtfOk || src != stop)
            throw os::UrlCodingException(u"Can't encode URL with invalid unicode character");
        for (const char* b = bytes; b != dst; ++b) {
            const auto c = static_cast<unsigned char>(*b);
            if (isUnreserved(c)) {
                out.appendChar(static_cast<char16_t>(c));
            } else {
                out.appendChar(u'%');
                out.appendChar(kHex[c >> 4]);
                out.appendChar(kHex[c & 0xF]);
            }
        }
    }
    return out;
}

ClientIdentity::ClientIdentity(std::function<os::String()> platformName)
    : platformName_(std::move(platformName)) {}

ClientIdentity& ClientIdentity::process() {
    static ClientIdentity identity([] { return os::String(kPlatformName); });
    return identity;
}

void ClientIdentity::buildNormal() {
    const os::VersionInfo& version = os::VersionInfo::instance();
    // Thrown out of call_once, the exception leaves the flag unset, so the
    // next call builds again.
    const os::String platform = urlEncode(platformName_());
    normal_ = os::String::format(u"Orvalis/%ls (%ls; %ls; %ls)", version.versionText(),
                                 version.buildFlavour(), version.buildFlavour(), platform);
    formats_.fetch_add(1, std::memory_order_acq_rel);
}

void ClientIdentity::buildFallback() {
    const os::VersionInfo& version = os::VersionInfo::instance();
    fallback_ = os::String::format(u"Orvalis/%ls (%ls; %ls; exception on encoding)",
                                   version.versionText(), version.buildFlavour(),
                                   version.buildFlavour());
    formats_.fetch_add(1, std::memory_order_acq_rel);
}

os::String ClientIdentity::userAgent() {
    try {
        std::call_once(normalOnce_, &ClientIdentity::buildNormal, this);
        return normal_;
    } catch (const os::UrlCodingException&) {
        std::call_once(fallbackOnce_, &ClientIdentity::buildFallback, this);
        return fallback_;
    }
}

os::String userAgent() { return ClientIdentity::process().userAgent(); }

}  // namespace app
