// The identifier of this installation: 32 random bytes made at its first
// start and kept as 64 hexadecimal digits in "installation.id" in the
// settings folder, a file for the owner alone, apart from the settings so
// that no profile, backup or cloud copy carries it.  The online services
// know the installation by it; it is never shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/files/Path.h"
#include "base/text/String.h"

namespace net {

using InstallationId = std::array<std::uint8_t, 32>;

struct InstallationIdentifier {
    InstallationId bytes{};
    // Whether the bytes are in the file, so that the next start has them too.
    bool kept = false;
    // Why not, or why a new identifier replaced what the file held; empty
    // when all went well.
    std::string problem;
};

// Reads the identifier from folder, or makes and keeps one.  A file that
// holds no identifier (cut short, edited) is replaced by a new one; a file
// that is there but cannot be read is left as it is, and this run gets an
// identifier of its own that is not kept.
InstallationIdentifier loadInstallationIdentifier(const os::Path& folder);

// The 64 lower-case hexadecimal digits of an identifier.
os::String identifierText(const InstallationId& id);

inline constexpr const char16_t* kInstallationIdFile = u"installation.id";

}  // namespace net
