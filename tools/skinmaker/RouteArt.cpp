#include "tools/skinmaker/RouteArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "graphics/raster/core/Surface.h"

namespace skin::maker {

namespace {

using Ink = std::uint32_t;  // 0xAARRGGBB

constexpr Ink kMarker = 0xFF000000u;
constexpr Ink kClear = 0;

// The words of a name without its extension and its state suffixes.
struct RouteName {
    std::string base;
    bool pressed = false;
};

RouteName routeNameOf(const std::string& name) {
    RouteName out;
    out.base = name.substr(0, name.find('.'));
    if (out.base.size() > 2 && out.base.compare(out.base.size() - 2, 2, "_p") == 0) {
        out.pressed = true;
        out.base.resize(out.base.size() - 2);
    }
    return out;
}

bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// Argb surfaces keep red in the low byte.
std::uint32_t word(Ink c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

void put(graphics::Bitmap& bmp, int x, int y, Ink c) {
    if (x < 0 || y < 0 || x >= bmp.target->width || y >= bmp.target->height) return;
    *bmp.target->pixel32(x, y) = word(c);
}

std::unique_ptr<graphics::Bitmap> clearBitmap(int w, int h) {
    auto bmp = std::make_unique<graphics::Bitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(*bmp, x, y, kClear);
    return bmp;
}

Ink darker(Ink c, int percent) {
    const auto channel = [&](int shift) {
        const int v = static_cast<int>((c >> shift) & 0xFFu);
        return static_cast<Ink>(v * (100 - percent) / 100) << shift;
    };
    return (c & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// A rounded box filling (x0, y0) to (x1, y1) exclusive with a one-pixel
// border.
void roundedBox(graphics::Bitmap& bmp, int x0, int y0, int x1, int y1, float radius, Ink face, Ink border) {
    const int w = x1 - x0, h = y1 - y0;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const float cx = std::clamp(px, radius, static_cast<float>(w) - radius);
            const float cy = std::clamp(py, radius, static_cast<float>(h) - radius);
            const float d = std::hypot(px - cx, py - cy);
            if (d > radius) continue;
            const bool edge = u == 0 || v == 0 || u == w - 1 || v == h - 1 || d > radius - 1.0f;
            put(bmp, x0 + u, y0 + v, edge ? border : face);
        }
}

// The marker border of a nine-part face of inner size w x h drawn at (1, 1):
// fixed corners of `corner` pixels, the middle stretching, the content inset
// by `inset`; the text colour goes in through the left corners.
void frameMarkers(graphics::Bitmap& bmp, int w, int h, int corner, int inset, Ink text) {
    const int W = w + 2, H = h + 2;
    for (int x = corner + 1; x <= W - corner - 2; ++x) put(bmp, x, 0, kMarker);
    for (int y = corner + 1; y <= H - corner - 2; ++y) put(bmp, 0, y, kMarker);
    for (int x = inset + 1; x <= W - inset - 2; ++x) put(bmp, x, H - 1, kMarker);
    for (int y = inset + 1; y <= H - inset - 2; ++y) put(bmp, W - 1, y, kMarker);
    put(bmp, 0, H - 1, text);
    put(bmp, 0, 0, text);
}

// --- The list's buttons ------------------------------------------------------------------------

struct FaceLook {
    Ink face;
    Ink border;
    Ink text;
};

FaceLook alternativeLook(const RouteName& name, bool night) {
    if (name.base == "ar_button_s") return {0xFF1E64C8u, 0xFF174E9Cu, 0xFFFFFFFFu};
    FaceLook look = night ? FaceLook{0xFF2A2F36u, 0xFF4A525Cu, 0xFFE8E8E8u}
                          : FaceLook{0xFFF4F4F2u, 0xFFA0A4AAu, 0xFF202020u};
    if (name.pressed) look.face = darker(look.face, 18);
    return look;
}

std::unique_ptr<graphics::Bitmap> alternativeFace(const RouteName& name, bool night) {
    const int w = kAlternativeFaceWidth, h = kAlternativeFaceHeight;
    auto bmp = clearBitmap(w + 2, h + 2);
    const FaceLook look = alternativeLook(name, night);
    roundedBox(*bmp, 1, 1, w + 1, h + 1, 4.0f, look.face, look.border);
    frameMarkers(*bmp, w, h, 6, 6, look.text);
    return bmp;
}

// The mark between two buttons, and the shadows the selected button casts
// on its neighbours: an L along the top and left edges, and its mirror
// along the bottom and right ones, fading away from the corner.
std::unique_ptr<graphics::Bitmap> alternativeMark(const std::string& base, bool night) {
    const int s = kAlternativeMarkSide;
    auto bmp = clearBitmap(s, s);
    // The outermost pixels stay clear: a picture's border would be read as
    // a frame's markers.
    if (base == "ar_button_sep") {
        const Ink ink = night ? 0xFF5A626Cu : 0xFFB4B8BEu;
        for (int i = 1; i < s - 1; ++i) {
            put(*bmp, i, 1, ink);
            put(*bmp, 1, i, ink);
        }
        return bmp;
    }
    const bool farCorner = base == "ar_button_shad2";
    for (int y = 1; y < s - 1; ++y)
        for (int x = 1; x < s - 1; ++x) {
            const int fromEdge = std::min(farCorner ? s - 2 - x : x - 1, farCorner ? s - 2 - y : y - 1);
            if (fromEdge > 3) continue;
            const auto alpha = static_cast<Ink>(0x60 - fromEdge * 0x18);
            put(*bmp, x, y, alpha << 24);
        }
    return bmp;
}

// --- Icons ---------------------------------------------------------------------------------------

struct KindGlyph {
    const char* kind;
    const char* glyph;
};

// The route's parts a toggle avoids and a feature icon shows.
constexpr KindGlyph kRoadKinds[] = {
    {"highway", "merge_type"},
    {"payment", "toll"},
    {"unpaved", "terrain"},
    {"ferry", "directions_boat"},
    {"vignette", "confirmation_number"},
};

// The vehicles of the vehicle button; "pedestrain" is the skin's spelling.
constexpr KindGlyph kVehicles[] = {
    {"car", "directions_car"},   {"pedestrain", "directions_walk"}, {"bicycle", "directions_bike"},
    {"truck", "local_shipping"}, {"van", "airport_shuttle"},        {"dumptrack", "fire_truck"},
    {"wagon", "rv_hookup"},
};

template <std::size_t N>
const char* glyphOfKind(const KindGlyph (&table)[N], const std::string& kind) {
    for (const KindGlyph& entry : table)
        if (kind == entry.kind) return entry.glyph;
    return nullptr;
}

// A feature icon of the list's buttons: the glyph in the accent colour on
// a small light tile.
std::unique_ptr<graphics::Bitmap> featureIcon(const IconFont& icons, const char* glyph) {
    const int s = kFeatureIconSide;
    auto bmp = clearBitmap(s, s);
    roundedBox(*bmp, 1, 1, s - 1, s - 1, 3.0f, 0xFFFFF3C4u, 0xFFB08A1Eu);
    icons.draw(*bmp, 3, 3, s - 6, glyph, 0xFF6A4A00u);
    return bmp;
}

// An avoid toggle: the road's glyph on the button face; while the road is
// avoided the glyph is dimmed and a red bar is drawn across it.
std::unique_ptr<graphics::Bitmap> avoidToggle(const IconFont& icons, const char* glyph, bool avoid,
                                              bool pressed, bool night) {
    const int s = kRouteToggleSide;
    auto bmp = clearBitmap(s, s);
    Ink face = night ? 0xFF2A2F36u : 0xFFF4F4F2u;
    if (pressed) face = darker(face, 22);
    roundedBox(*bmp, 1, 1, s - 1, s - 1, 6.0f, face, night ? 0xFF4A525Cu : 0xFFA0A4AAu);
    const int g = s * 5 / 8, at = (s - g) / 2;
    icons.draw(*bmp, at, at, g, glyph, avoid ? 0xFF9098A0u : (night ? 0xFFE8E8E8u : 0xFF1E64C8u));
    if (avoid) {
        const Ink red = 0xFFD32F2Fu;
        for (int i = 0; i < g; ++i)
            for (int t = -2; t <= 2; ++t) put(*bmp, at + i, at + g - 1 - i + t, red);
    }
    return bmp;
}

// The vehicle button: the vehicle's glyph in white on the skin's blue.
std::unique_ptr<graphics::Bitmap> vehicleButton(const IconFont& icons, const char* glyph, bool pressed) {
    const int s = kRouteToggleSide;
    auto bmp = clearBitmap(s, s);
    Ink face = 0xFF1E64C8u;
    if (pressed) face = darker(face, 25);
    roundedBox(*bmp, 1, 1, s - 1, s - 1, 6.0f, face, 0xFF174E9Cu);
    const int g = s * 5 / 8, at = (s - g) / 2;
    icons.draw(*bmp, at, at, g, glyph, 0xFFFFFFFFu);
    return bmp;
}

// "Go!": a green face that takes the caption in white.
std::unique_ptr<graphics::Bitmap> goFace(bool pressed) {
    const int w = kGoFaceWidth, h = kGoFaceHeight;
    auto bmp = clearBitmap(w + 2, h + 2);
    Ink face = 0xFF2E9E48u;
    if (pressed) face = darker(face, 25);
    roundedBox(*bmp, 1, 1, w + 1, h + 1, 6.0f, face, 0xFF1F7434u);
    frameMarkers(*bmp, w, h, 8, 6, 0xFFFFFFFFu);
    return bmp;
}

// The border crossing's mark: a red flag with a white rim on a clear
// ground; its size is the crossing's hit box.
std::unique_ptr<graphics::Bitmap> borderFlag(const IconFont& icons) {
    const int s = kBorderFlagSide;
    auto bmp = clearBitmap(s, s);
    icons.draw(*bmp, 1, 1, s - 2, "flag", 0xFFFFFFFFu);
    icons.draw(*bmp, 3, 3, s - 6, "flag", 0xFFD32F2Fu);
    return bmp;
}

// The gap between "Go!" and the toggles, as high as a toggle: clear but
// for a faint rule down its middle.
std::unique_ptr<graphics::Bitmap> spacer(bool night) {
    auto bmp = clearBitmap(8, kRouteToggleSide);
    const Ink rule = night ? 0x60E8E8E8u : 0x60808890u;
    for (int y = 6; y < kRouteToggleSide - 6; ++y) put(*bmp, 4, y, rule);
    return bmp;
}

}  // namespace

bool isRoutePicture(const std::string& name) {
    const RouteName n = routeNameOf(name);
    const std::string& b = n.base;
    if (b == "ar_button" || b == "ar_button_s" || b == "ar_button_sep" || b == "ar_button_shad1" ||
        b == "ar_button_shad2")
        return true;
    if (b == "cm_go_to_alt" || b == "default_flag" || b == "route_type_spacer") return true;
    if (startsWith(b, "route_type_")) return glyphOfKind(kVehicles, b.substr(11)) != nullptr;
    if (!startsWith(b, "route_")) return false;
    const std::string rest = b.substr(6);
    for (const char* state : {"_allow", "_avoid"}) {
        const std::string suffix = state;
        if (rest.size() > suffix.size() &&
            rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0)
            return glyphOfKind(kRoadKinds, rest.substr(0, rest.size() - suffix.size())) != nullptr;
    }
    // The feature icons have no pressed form.
    return !n.pressed && glyphOfKind(kRoadKinds, rest) != nullptr && rest != "highway";
}

bool isRouteFrame(const std::string& name) {
    const std::string b = routeNameOf(name).base;
    return b == "ar_button" || b == "ar_button_s" || b == "cm_go_to_alt";
}

std::unique_ptr<graphics::Bitmap> routePicture(const IconFont& icons, const std::string& name, bool night) {
    if (!isRoutePicture(name)) throw std::invalid_argument("not a route screen picture: " + name);
    const RouteName n = routeNameOf(name);
    const std::string& b = n.base;
    if (b == "ar_button" || b == "ar_button_s") return alternativeFace(n, night);
    if (startsWith(b, "ar_button_")) return alternativeMark(b, night);
    if (b == "cm_go_to_alt") return goFace(n.pressed);
    if (b == "default_flag") return borderFlag(icons);
    if (b == "route_type_spacer") return spacer(night);
    if (startsWith(b, "route_type_"))
        return vehicleButton(icons, glyphOfKind(kVehicles, b.substr(11)), n.pressed);
    const std::string rest = b.substr(6);
    for (const char* state : {"_allow", "_avoid"}) {
        const std::string suffix = state;
        if (rest.size() > suffix.size() &&
            rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0)
            return avoidToggle(icons, glyphOfKind(kRoadKinds, rest.substr(0, rest.size() - suffix.size())),
                               suffix == "_avoid", n.pressed, night);
    }
    return featureIcon(icons, glyphOfKind(kRoadKinds, rest));
}

}  // namespace skin::maker
