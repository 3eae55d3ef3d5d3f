#include "net/requests/InstallationIdentifier.h"

#include <cstdint>

#include "base/files/File.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "net/tls/Randomness.h"

namespace net {

namespace {

constexpr std::size_t kDigits = 64;

int digitValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The identifier the file's bytes hold: 64 digits, a line end allowed after them.
bool parseIdentifier(const std::uint8_t* bytes, std::uint32_t count, InstallationId& id) {
    while (count > kDigits && (bytes[count - 1] == '\n' || bytes[count - 1] == '\r')) --count;
    if (count != kDigits) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = digitValue(bytes[2 * i]);
        const int low = digitValue(bytes[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        id[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Where the file lies on the host and why it failed, as the user can act on it.
std::string describe(const os::Path& file, const os::IOException& e) {
    return os::toUtf8String(os::SettingsFile::hostNameOf(file)) + ": " +
           os::toUtf8String(os::SettingsFile::reasonOf(e));
}

// Writes the identifier under a temporary name, for the owner alone, and
// renames it over the file, so that a cut write leaves no half identifier.
bool keep(const os::Path& file, const InstallationId& id, std::string& problem) {
    const os::Path temporary(file.text().concat(os::String(u".tmp")));
    os::File::remove(temporary, false);
    try {
        os::FileOutputStream out(temporary.text(), true, true, true);
        const std::string text = os::toUtf8String(identifierText(id)) + "\n";
        out.write(text.data(), static_cast<std::uint32_t>(text.size()));
        out.close();
    } catch (const os::IOException& e) {
        os::File::remove(temporary, false);
        problem = "the installation identifier could not be written to " + describe(file, e);
        return false;
    }
    if (!os::File::replace(temporary, file)) {
        os::File::remove(temporary, false);
        problem = "the installation identifier could not be kept in " +
                  os::toUtf8String(os::SettingsFile::hostNameOf(file));
        return false;
    }
    return true;
}

}  // namespace

InstallationIdentifier loadInstallationIdentifier(const os::Path& folder) {
    InstallationIdentifier result;
    const os::Path file = folder.join(os::String(kInstallationIdFile));
    bool replaceDamaged = false;
    if (os::File::exists(file)) {
        try {
            os::FileInputStream in(file.text());
            std::uint8_t bytes[kDigits + 3];
            const std::uint32_t count = in.read(bytes, sizeof bytes);
            in.close();
            if (parseIdentifier(bytes, count, result.bytes)) {
                result.kept = true;
                return result;
            }
            replaceDamaged = true;
        } catch (const os::IOException& e) {
            // Kept as it is: a file that cannot be read now may be readable
            // at the next start, and its identifier is the installation's.
            result.problem = "the installation identifier could not be read from " + describe(file, e);
            if (!randomBytes(result.bytes.data(), result.bytes.size())) result.bytes.fill(0);
            return result;
        }
    }
    if (!randomBytes(result.bytes.data(), result.bytes.size())) {
        result.bytes.fill(0);
        result.problem = "no random bytes for the installation identifier";
        return result;
    }
    std::string problem;
    result.kept = keep(file, result.bytes, problem);
    if (!result.kept)
        result.problem = problem;
    else if (replaceDamaged)
        result.problem = "the installation identifier file held no identifier; a new one replaced it";
    return result;
}

os::String identifierText(const InstallationId& id) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(kDigits);
    for (std::uint8_t b : id) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    return os::fromUtf8(text.data(), text.size());
}

}  // namespace net
