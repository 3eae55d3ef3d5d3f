// The program's version, fixed at build time.  The log's start header and
// the GPS text log's header print it.
#pragma once

#include <cstdint>

namespace os {

class String;

class VersionInfo {
public:
    // Built on first use and kept until exit; never fails.
    static const VersionInfo& instance();

    std::uint32_t major() const { return major_; }
    std::uint32_t minor() const { return minor_; }
    std::uint32_t build() const { return build_; }
    // "1.0.0".
    const char16_t* versionText() const { return versionText_; }
    // The fixed text naming the kind of build (system and processor).
    const char16_t* buildFlavour() const { return buildFlavour_; }

private:
    VersionInfo();

    std::uint32_t major_;
    std::uint32_t minor_;
    std::uint32_t build_;
    const char16_t* versionText_;
    const char16_t* buildFlavour_;
};

}  // namespace os
