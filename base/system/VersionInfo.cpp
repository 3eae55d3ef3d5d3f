#include "base/system/VersionInfo.h"

namespace os {

namespace {

#if defined(__x86_64__)
constexpr const char16_t* kBuildFlavour = u"Linux x86_64";
#elif defined(__aarch64__)
constexpr const char16_t* kBuildFlavour = u"Linux aarch64";
#elif defined(__arm__)
constexpr const char16_t* kBuildFlavour = u"Linux arm";
#else
constexpr const char16_t* kBuildFlavour = u"Linux";
#endif

}  // namespace

VersionInfo::VersionInfo()
    : major_(1), minor_(0), build_(0), versionText_(u"1.0.0"), buildFlavour_(kBuildFlavour) {}

const VersionInfo& VersionInfo::instance() {
    // Texts are literals, so the object needs no heap and outlives every
    // static destructor that might still log.
    static const VersionInfo info;
    return info;
}

}  // namespace os
