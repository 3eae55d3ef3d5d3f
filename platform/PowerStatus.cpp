#include "platform/PowerStatus.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, without its line end; empty when
// the file cannot be read.
std::string readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A whole decimal number filling the text; false otherwise.
bool parseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end;
}

}  // namespace

PowerStatus readPowerStatus(const std::string& root) {
    PowerStatus status;
    std::error_code error;
    std::vector<fs::path> supplies;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    std::sort(supplies.begin(), supplies.end());

    for (const fs::path& supply : supplies) {
        // A wireless mouse's or keyboard's battery (and a device's own
        // mains) says "Device": it does not feed this machine.
        if (readAttribute(supply / "scope") == "Device") continue;
        const std::string type = readAttribute(supply / "type");
        long value = 0;
        if (type == "Battery") {
            if (status.levelKnown) continue;
            if (parseInt(readAttribute(supply / "capacity"), value) && value >= 0) {
                status.levelKnown = true;
                status.level = static_cast<std::int32_t>(std::min(value, 100L));
            }
        } else if (parseInt(readAttribute(supply / "online"), value) && value > 0) {
            // Mains, USB and the other kinds of supply that feed the device.
            status.onExternalPower = true;
        }
    }
    return status;
}

}  // namespace platform
