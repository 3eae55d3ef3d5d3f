#include "tools/skinmaker/WarningArt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace skin::maker {

namespace {

enum class SignShape { Ring, Triangle, Plate };

struct TypeSign {
    const char* glyph;
    SignShape shape;
    bool crossed;  // a red bar across: "no ..."
};

// One sign per warning type 0 to 42, in type order.
constexpr TypeSign kTypeSigns[] = {
    {"speed", SignShape::Ring, false},                        // 0 speed
    {"av_timer", SignShape::Plate, false},                    // 1 average speed
    {"directions_bus", SignShape::Plate, false},              // 2 public transport lane
    {"local_taxi", SignShape::Plate, false},                  // 3 taxi lane
    {"directions_bike", SignShape::Plate, false},             // 4 bicycle lane
    {"add_road", SignShape::Ring, true},                      // 5 traffic on the roadside
    {"front_hand", SignShape::Ring, false},                   // 6 stop lines
    {"horizontal_rule", SignShape::Ring, true},               // 7 solid marking line
    {"traffic", SignShape::Triangle, false},                  // 8 red light
    {"fork_right", SignShape::Plate, false},                  // 9 free intersection
    {"airline_seat_recline_normal", SignShape::Ring, false},  // 10 seat belts
    {"local_parking", SignShape::Ring, true},                 // 11 no stopping or waiting
    {"highlight", SignShape::Ring, false},                    // 12 use of headlights
    {"mobile_off", SignShape::Ring, false},                   // 13 no mobile phone
    {"local_shipping", SignShape::Ring, true},                // 14 no trucks
    {"directions_walk", SignShape::Triangle, false},          // 15 endangering a pedestrian
    {"fact_check", SignShape::Plate, false},                  // 16 insurance, safety inspection
    {"local_shipping", SignShape::Plate, false},              // 17 truck lane restrictions
    {"videocam", SignShape::Plate, false},                    // 18 mobile camera
    {"train", SignShape::Triangle, false},                    // 19 unregulated railway crossing
    {"directions_walk", SignShape::Plate, false},             // 20 pedestrian crossing
    {"add", SignShape::Triangle, false},                      // 21 dangerous crossroads
    {"turn_sharp_right", SignShape::Triangle, false},         // 22 dangerous turn
    {"escalator_warning", SignShape::Triangle, false},        // 23 attention children
    {"block", SignShape::Ring, false},                        // 24 restricted area
    {"waves", SignShape::Triangle, false},                    // 25 speed bump
    {"speed", SignShape::Triangle, false},                    // 26 attention, change of speed
    {"directions_car", SignShape::Ring, true},                // 27 no motor vehicles
    {"turn_right", SignShape::Ring, true},                    // 28 no right turn
    {"turn_left", SignShape::Ring, true},                     // 29 no left turn
    {"u_turn_left", SignShape::Ring, true},                   // 30 no U-turn
    {"compare_arrows", SignShape::Ring, false},               // 31 no overtaking
    {"airport_shuttle", SignShape::Ring, false},              // 32 no overtaking by trucks
    {"no_photography", SignShape::Plate, false},              // 33 fake camera
    {"policy", SignShape::Plate, false},                      // 34 transport inspection
    {"scale", SignShape::Ring, false},                        // 35 weight control
    {"local_police", SignShape::Plate, false},                // 36 police station
    {"luggage", SignShape::Plate, false},                     // 37 customs control
    {"eco", SignShape::Ring, false},                          // 38 eco class control
    {"fire_truck", SignShape::Ring, true},                    // 39 restricted for trucks
    {"toll", SignShape::Plate, false},                        // 40 fee station
    {"contactless", SignShape::Plate, false},                 // 41 e-toll, transponder
    {"directions_car", SignShape::Triangle, false},           // 42 jams
};
static_assert(sizeof kTypeSigns / sizeof kTypeSigns[0] == kWarningTypeIconCount);

constexpr const char* kRed = "#d32f2f";
constexpr const char* kBlue = "#1e64c8";
constexpr const char* kWhite = "#ffffff";
constexpr const char* kInk = "#202020";
constexpr const char* kGrey = "#8c949c";
constexpr const char* kRoadBlue = "#2f6fd0";

std::string warnNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s(text);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string warnSvg(const std::string& body, const std::string& viewBox = "0 0 24 24") {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='" + viewBox + "'>" +
           body + "</svg>";
}

bool startsWithText(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// A whole non-negative number, or -1.
int wholeNumber(const std::string& s) {
    if (s.empty() || s.size() > 4) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The glyph's design square fitted into the side units at (x, y).
std::string glyphPath(const IconFont& icons, const std::string& glyph, double x, double y, double side,
                      const char* ink) {
    return "<path d='" + icons.svgPath(glyph, side / 24.0, x, y) + "' fill='" + ink + "'/>";
}

// The red bar from upper left to lower right across a ring's inside.
std::string crossBar() {
    return "<polygon points='5.7,7.1 7.1,5.7 18.3,16.9 16.9,18.3' fill='" + std::string(kRed) + "'/>";
}

std::string signBody(const IconFont& icons, const TypeSign& sign) {
    switch (sign.shape) {
    case SignShape::Ring: {
        std::string body = "<circle cx='12' cy='12' r='11.5' fill='" + std::string(kRed) +
                           "'/><circle cx='12' cy='12' r='9' fill='" + kWhite + "'/>";
        body += glyphPath(icons, sign.glyph, 6.0, 6.0, 12.0, kInk);
        if (sign.crossed) body += crossBar();
        return body;
    }
    case SignShape::Triangle:
        return "<polygon points='12,0.8 23.4,21.6 0.6,21.6' fill='" + std::string(kRed) +
               "'/><polygon points='12,4.9 19.9,19.4 4.1,19.4' fill='" + kWhite + "'/>" +
               glyphPath(icons, sign.glyph, 7.6, 10.2, 8.8, kInk);
    case SignShape::Plate:
        return "<rect x='0.8' y='0.8' width='22.4' height='22.4' rx='3' fill='" + std::string(kWhite) +
               "'/><rect x='2' y='2' width='20' height='20' rx='2.2' fill='" + kBlue + "'/>" +
               glyphPath(icons, sign.glyph, 4.5, 4.5, 15.0, kWhite);
    }
    return std::string();
}

// The round variant of the lane signs: the glyph on a blue disc.
std::string roundBody(const IconFont& icons, const TypeSign& sign) {
    return "<circle cx='12' cy='12' r='11.5' fill='" + std::string(kWhite) +
           "'/><circle cx='12' cy='12' r='10.3' fill='" + kBlue + "'/>" +
           glyphPath(icons, sign.glyph, 5.0, 5.0, 14.0, kWhite);
}

// The end of a zone: the sign's glyph in grey under four thin black bars.
std::string zoneEndBody(const IconFont& icons, const char* glyph) {
    std::string body = "<circle cx='12' cy='12' r='11.5' fill='" + std::string(kInk) +
                       "'/><circle cx='12' cy='12' r='10.6' fill='" + kWhite + "'/>";
    body += glyphPath(icons, glyph, 6.0, 6.0, 12.0, kGrey);
    for (int i = -2; i <= 1; ++i) {
        const double o = i * 1.6;
        body += "<polygon points='" + warnNumber(5.0 + o) + "," + warnNumber(5.6 - o) + " " +
                warnNumber(5.6 + o) + "," + warnNumber(5.0 - o) + " " + warnNumber(19.0 + o) + "," +
                warnNumber(18.4 - o) + " " + warnNumber(18.4 + o) + "," + warnNumber(19.0 - o) + "' fill='" +
                kInk + "'/>";
    }
    return body;
}

// The limit's figures, centred in the sign and as wide as the ring leaves
// room for: a three-figure limit is narrowed rather than made small.
std::string figures(const IconFont& digits, int limit, double centreX, double centreY, double width,
                    double height) {
    const std::string text = std::to_string(limit);
    // The bold face's figures all advance 0.696 of the em (16.7 units of the
    // 24-unit square) and stand 0.729 of it high on the baseline at 24.
    const double advance = 16.7, figureHeight = 17.5, baseline = 24.0;
    const double n = static_cast<double>(text.size());
    const double sy = height / figureHeight;
    const double sx = std::min(sy, width / (n * advance));
    const double tx = centreX - n * advance * sx / 2.0;
    const double ty = centreY - (baseline - figureHeight / 2.0) * sy;
    std::string body;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string glyph = std::string("digit_") + text[i];
        body += "<g transform='matrix(" + warnNumber(sx) + " 0 0 " + warnNumber(sy) + " " +
                warnNumber(tx + static_cast<double>(i) * advance * sx) + " " + warnNumber(ty) +
                ")'><path d='" + digits.svgPath(glyph, 1.0, 0.0, 0.0) + "' fill='" + kInk + "'/></g>";
    }
    return body;
}

// A speed limit: the figures in a red ring; the average-speed look puts
// the ring on a blue plate.
std::string speedSignBody(const IconFont& digits, int limit, bool average) {
    std::string body;
    if (average)
        body += "<rect x='0.3' y='0.3' width='23.4' height='23.4' rx='3' fill='" + std::string(kBlue) + "'/>";
    const double r = average ? 10.6 : 11.5;
    body += "<circle cx='12' cy='12' r='" + warnNumber(r) + "' fill='" + kRed +
            "'/><circle cx='12' cy='12' r='" + warnNumber(r - 2.4) + "' fill='" + kWhite + "'/>";
    body += figures(digits, limit, 12.0, 12.0, limit >= 100 ? 13.5 : 12.0, limit >= 100 ? 7.5 : 9.0);
    return body;
}

// What a camera sign stands on: a dark tile with a small camera at its top,
// which still says "camera" where the sign over it leaves the tile bare.
std::string cameraBaseBody(const IconFont& icons, bool average) {
    const char* face = average ? "#143a72" : "#37474f";
    // The camera's sign goes into the marked inner area, below the badge.
    return "<rect x='0.5' y='0.5' width='23' height='23' rx='4' fill='" + std::string(face) +
           "'/><rect x='1.7' y='1.7' width='20.6' height='20.6' rx='3' fill='" + kWhite +
           "' fill-opacity='0.25'/>" + glyphPath(icons, "photo_camera", 8.5, 0.6, 7.0, kWhite) +
           "<rect id='NIA' x='3' y='7.5' width='18' height='15' fill='none'/>";
}

// The direction a camera watches, drawn round the camera's icon and turned
// by the layer: a translucent cone from the middle up to the top edge.
std::string cameraDirectionBody(bool dimmed) {
    const char* ink = dimmed ? kGrey : "#ff9800";
    return "<polygon points='12,12 3,0.5 21,0.5' fill='" + std::string(ink) +
           "' fill-opacity='0.55'/><polygon points='12,12 10.2,4.5 13.8,4.5' fill='" + ink +
           "' fill-opacity='0.8'/>";
}

// Bands of a length of the road strip, 8 wide and 32 long, fading from
// opacity `from` at the top to `to` at the bottom in eight steps.
std::string fadingBands(const char* ink, double from, double to, double x, double width) {
    std::string body;
    for (int i = 0; i < 8; ++i) {
        const double a = from + (to - from) * (static_cast<double>(i) + 0.5) / 8.0;
        body += "<rect x='" + warnNumber(x) + "' y='" + std::to_string(i * 4) + "' width='" +
                warnNumber(width) + "' height='4' fill='" + ink + "' fill-opacity='" + warnNumber(a) + "'/>";
    }
    return body;
}

std::string roadLength(double from, double to) {
    return warnSvg(fadingBands(kRoadBlue, from, to, 0.0, 8.0) +
                       fadingBands(kWhite, from * 0.7, to * 0.7, 3.5, 1.0),
                   "0 0 8 32");
}

const char* rayInk(const std::string& base) {
    return base.find("white") != std::string::npos ? kWhite : "#ffd600";
}

}  // namespace

std::unique_ptr<IconFont> openDigitFont(const std::string& fontFile, const std::string& folder) {
    const std::string list = folder + "/digits.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (int d = 0; d <= 9; ++d) out << "digit_" << d << " 00" << 30 + d << "\n";
        if (!out) throw std::runtime_error("cannot write " + list);
    }
    return std::make_unique<IconFont>(fontFile, list);
}

std::string warningVectorSvg(const IconFont& icons, const IconFont& digits, const std::string& name) {
    const std::string base = name.substr(0, name.find('.'));
    if (base == "camera_base") return warnSvg(cameraBaseBody(icons, false));
    if (base == "camera_base_avg") return warnSvg(cameraBaseBody(icons, true));
    if (base == "cam_direction") return warnSvg(cameraDirectionBody(false));
    if (base == "cam_direction_d") return warnSvg(cameraDirectionBody(true));
    if (base == "re_road_blue") return roadLength(1.0, 1.0);
    if (base == "re_road_blue_fadein") return roadLength(0.0, 1.0);
    if (base == "re_road_blue_fadeout") return roadLength(1.0, 0.0);
    // The alert span lies between the object and the vehicle below it and
    // fades toward the vehicle; the zone after the object fades away from it.
    if (startsWithText(base, "re_trapray_")) {
        const bool forward = base.find("forward") != std::string::npos;
        return warnSvg(fadingBands(rayInk(base), forward ? 0.85 : 0.15, forward ? 0.15 : 0.85, 0.0, 8.0),
                       "0 0 8 32");
    }
    if (base == "re_ray_white" || base == "re_ray_yellow")
        return warnSvg("<rect x='0' y='0' width='8' height='32' fill='" + std::string(rayInk(base)) +
                           "' fill-opacity='0.8'/><rect x='3' y='0' width='2' height='32' fill='" + kInk +
                           "' fill-opacity='0.35'/>",
                       "0 0 8 32");
    // The arrow of a distance already behind, on a light disc so that it
    // reads on every frame.
    if (base == "re_behind_marker")
        return warnSvg("<circle cx='12' cy='12' r='11.5' fill='" + std::string(kWhite) +
                       "' fill-opacity='0.85'/>" +
                       glyphPath(icons, "arrow_downward", 2.0, 2.0, 20.0, "#37474f"));
    if (!startsWithText(base, "re_warn_")) return std::string();

    const std::string rest = base.substr(8);
    if (const int type = wholeNumber(rest); type >= 0) {
        if (type < kWarningTypeIconCount) return warnSvg(signBody(icons, kTypeSigns[type]));
        // The far ends of the no-overtaking zones.
        if (type == 43) return warnSvg(zoneEndBody(icons, kTypeSigns[31].glyph));
        if (type == 44) return warnSvg(zoneEndBody(icons, kTypeSigns[32].glyph));
        return std::string();
    }
    const std::size_t underscore = rest.find('_');
    if (underscore == std::string::npos) return std::string();
    const int first = wholeNumber(rest.substr(0, underscore));
    const std::string second = rest.substr(underscore + 1);
    if (second == "circle" && first >= 0 && first < kWarningTypeIconCount)
        return warnSvg(roundBody(icons, kTypeSigns[first]));
    const int limit = wholeNumber(second);
    if ((first == 0 || first == 1) && limit > 0) return warnSvg(speedSignBody(digits, limit, first == 1));
    return std::string();
}

std::string warningTypeIconSvg(const IconFont& icons, int type) {
    if (type < 0 || type >= kWarningTypeIconCount)
        throw std::invalid_argument("no warning type " + std::to_string(type));
    std::string body = signBody(icons, kTypeSigns[type]);
    if (type <= 17)
        body += "<circle cx='19.4' cy='19.4' r='4.6' fill='" + std::string(kWhite) +
                "'/><circle cx='19.4' cy='19.4' r='3.8' fill='#37474f'/>" +
                glyphPath(icons, "photo_camera", 16.6, 16.6, 5.6, kWhite);
    return warnSvg(body);
}

}  // namespace skin::maker
