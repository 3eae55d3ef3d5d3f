/*
 * Builds SVG text for road events from two keys, a picture name or a bare type number. Either way
 * the type is range-checked first, then picks a row of one shared table, whose glyph becomes a
 * path inside a common 24-unit wrapper. An unknown name gives an empty string, while a bad type
 * number throws.
 */
#include "tools/skinmaker/RoadEventArt.h"

#include <stdexcept>
#include <string>

namespace skin::maker {

namespace {

struct EventLook {
    const char* glyph;
    const char* face;
    const char* ink;
};

// Type 0 (no type), 1 road accident, 2 speed camera, 3 roadworks, 4 and
// every type above it another warning.
constexpr EventLook kLooks[] = {
    {"question_mark", "#8c949c", "#ffffff"}, {"car_crash", "#d32f2f", "#ffffff"},
    {"photo_camera", "#1e64c8", "#ffffff"},  {"construction", "#ef6c00", "#ffffff"},
    {"priority_high", "#f9a825", "#202020"},
};

// Only the upper end is clamped, so 25 reads row 4 but a negative type would index before the
// table; callers must refuse it first.
const EventLook& lookOf(int type) { return kLooks[type < 4 ? type : 4]; }

std::string eventSvg(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>" + body +
           "</svg>";
}

// "event_<n>.vgpb" with n a whole number of at most two figures; -1 otherwise.
int eventNumber(const std::string& name) {
    const std::string head = "event_", tail = ".vgpb";
    // With "<=", "event_.vgpb" (6 + 5 characters, no digits) is refused, and head and tail cannot
    // overlap in a shorter name.
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // Refusing "07" leaves one spelling for each number, while a lone "0" still passes.
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

std::string roadEventVectorSvg(const IconFont& icons, const std::string& name) {
    const int type = eventNumber(name);
    if (type < 0 || type > kRoadEventLastType) return std::string();
    const EventLook& look = lookOf(type);
    // A white rim keeps the disc apart from the map under it.
    return eventSvg(
        "<circle cx='12' cy='12' r='11.6' fill='#ffffff'/><circle cx='12' cy='12' r='10.2' fill='" +
        std::string(look.face) + "'/><path d='" + icons.svgPath(look.glyph, 0.55, 5.4, 5.4) + "' fill='" +
        look.ink + "'/>");
}

std::string roadEventTypeIconSvg(const IconFont& icons, int type) {
    if (type < 1 || type > kRoadEventTypeIconCount) throw std::invalid_argument("no road event type icon");
    const EventLook& look = lookOf(type);
    return eventSvg("<rect x='0.5' y='0.5' width='23' height='23' rx='4.5' fill='" + std::string(look.face) +
                    "'/><path d='" + icons.svgPath(look.glyph, 0.75, 3.0, 3.0) + "' fill='" + look.ink +
                    "'/>");
}

}  // namespace skin::maker
