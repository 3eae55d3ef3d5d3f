#include "tools/skinmaker/FriendsArt.h"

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
constexpr Ink kWhite = 0xFFFFFFFFu;
constexpr Ink kDarkText = 0xFF202020u;
constexpr Ink kAccent = 0xFF1E64C8u;
constexpr Ink kOnline = 0xFF2EA043u;
constexpr Ink kOffline = 0xFF9E9E9Eu;

enum class Kind {
    Row,          // a list row's ground
    CutRow,       // a row whose right end stays clear
    Header,       // a section header of the lists
    Badge,        // an unread count
    Avatar,       // a default picture standing for an avatar or a kind
    AvatarFrame,  // laid over an avatar
    ChatGround,   // a conversation row's ground
    Bubble,       // a message's bubble
    Location,     // the icon of a message with a location
    ChatButton,   // the faces of the buttons under the input row
    Overlay,      // the ground of the characters counter
    FormIcon,     // the picture beside a group form's intro text
    MemberMark,   // a groupmate row's ban marker
};

struct Entry {
    const char* name;
    Kind kind;
};

// Every picture these screens name.
const Entry kPictures[] = {
    {"np_friends_list_pad", Kind::Row},
    {"np_friends_list_pad_p", Kind::Row},
    {"np_friends_list_pad_d", Kind::Row},
    {"np_friends_list_pad_hl", Kind::Row},
    {"np_friends_list_pad_cut", Kind::CutRow},
    {"np_friends_list_pad_cut_p", Kind::CutRow},
    {"np_friends_list_header", Kind::Header},
    {"np_friend_chat_counter", Kind::Badge},
    {"np_friend_chat_counter_offline", Kind::Badge},
    {"np_group_chat_counter", Kind::Badge},
    {"np_avatar_no_online", Kind::Avatar},
    {"np_avatar_no_offline", Kind::Avatar},
    {"np_avatar_no_online_small", Kind::Avatar},
    {"np_avatar_no_offline_small", Kind::Avatar},
    {"np_avatar_groups_no", Kind::Avatar},
    {"np_avatar_sms", Kind::Avatar},
    {"np_avatar_online", Kind::AvatarFrame},
    {"np_avatar_offline", Kind::AvatarFrame},
    {"np_avatar_groups_frame", Kind::AvatarFrame},
    {"np_chat_header_incoming", Kind::ChatGround},
    {"np_chat_header_outgoing", Kind::ChatGround},
    {"np_chat_header_p", Kind::ChatGround},
    {"np_chat_single_incoming", Kind::Bubble},
    {"np_chat_single_outgoing", Kind::Bubble},
    {"np_chat_single_p", Kind::Bubble},
    {"np_chat_top_incoming", Kind::Bubble},
    {"np_chat_top_outgoing", Kind::Bubble},
    {"np_chat_top_p", Kind::Bubble},
    {"np_chat_middle_incoming", Kind::Bubble},
    {"np_chat_middle_outgoing", Kind::Bubble},
    {"np_chat_middle_p", Kind::Bubble},
    {"np_chat_bottom_incoming", Kind::Bubble},
    {"np_chat_bottom_outgoing", Kind::Bubble},
    {"np_chat_bottom_p", Kind::Bubble},
    {"np_chat_location", Kind::Location},
    {"sm_chat_button", Kind::ChatButton},
    {"sm_chat_button_p", Kind::ChatButton},
    {"sm_chat_button_active", Kind::ChatButton},
    {"sm_chat_button_d", Kind::ChatButton},
    {"sm_chat_msg_length_warning", Kind::Overlay},
    // The group forms and the groupmates list.
    {"np_friends_registration", Kind::FormIcon},
    {"np_groups_member_blocked", Kind::MemberMark},
    {"np_groups_member_blocked_p", Kind::MemberMark},
    {"np_groups_member_unblocked", Kind::MemberMark},
    {"np_groups_member_unblocked_p", Kind::MemberMark},
};

// --- The friend markers on the map -------------------------------------------------

enum class MarkerKind {
    Frame,   // a marker's box: the avatar and the name inside, the tip on the device's point
    Shadow,  // under a marker of the tilted map
    Fade,    // over the end of a name too long for its box
    Age,     // the badge of an old position
};

struct MarkerEntry {
    const char* name;
    MarkerKind kind;
};

const MarkerEntry kMarkerPictures[] = {
    {"np_friend_on_map_frame_online", MarkerKind::Frame},
    {"np_friend_on_map_frame_offline", MarkerKind::Frame},
    {"np_friend_on_map_multiframe_online", MarkerKind::Frame},
    {"np_friend_on_map_multiframe_offline", MarkerKind::Frame},
    {"np_friend_on_map_shadow", MarkerKind::Shadow},
    {"np_friend_on_map_excess_hider", MarkerKind::Fade},
    {"pm_friends_position_age_old", MarkerKind::Age},
    {"pm_friends_position_age_older", MarkerKind::Age},
    {"pm_friends_position_age_oldest", MarkerKind::Age},
    {"pm_friends_position_age_gray", MarkerKind::Age},
};

const MarkerEntry* markerEntryOf(const std::string& name) {
    const std::string base = name.substr(0, name.find('.'));
    for (const MarkerEntry& e : kMarkerPictures)
        if (base == e.name) return &e;
    return nullptr;
}

const Entry* entryOf(const std::string& name) {
    const std::string base = name.substr(0, name.find('.'));
    for (const Entry& e : kPictures)
        if (base == e.name) return &e;
    return nullptr;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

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

Ink greyed(Ink c) {
    const unsigned y = (((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
    const unsigned g = (y + 0xC0) / 2;
    return (c & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

// The radii of a box's corners: top left, top right, bottom right, bottom left.
struct Corners {
    float topLeft, topRight, bottomRight, bottomLeft;
};

// A box filling (x0, y0) to (x0 + w, y0 + h) with a border `rim` pixels
// wide; a clear face leaves the inside as it was.
void box(graphics::Bitmap& bmp, int x0, int y0, int w, int h, Corners r, Ink face, Ink border,
         float rim = 1.0f) {
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const bool left = px < w / 2.0f, top = py < h / 2.0f;
            const float radius =
                top ? (left ? r.topLeft : r.topRight) : (left ? r.bottomLeft : r.bottomRight);
            const float cx = left ? std::max(px, radius) : std::min(px, static_cast<float>(w) - radius);
            const float cy = top ? std::max(py, radius) : std::min(py, static_cast<float>(h) - radius);
            const float d = std::hypot(px - cx, py - cy);
            if (radius > 0.0f && d > radius) continue;
            const float inside = std::min({px, py, static_cast<float>(w) - px, static_cast<float>(h) - py});
            const bool edge = inside < rim || (radius > 0.0f && d > radius - rim);
            const Ink c = edge ? border : face;
            if ((c >> 24) != 0) put(bmp, x0 + u, y0 + v, c);
        }
}

void disc(graphics::Bitmap& bmp, float cx, float cy, float radius, Ink ink) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x)
            if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= radius) put(bmp, x, y, ink);
}

// The marker border of a nine-part picture of W x H pixels (border
// included): the stretching columns and rows, the content margins from the
// picture proper's edges, and the text colours through the left corners,
// the first one the normal colour and a second one (the excess colour of
// the counter) the next record.
struct Markers {
    int stretchLeft, stretchRight;  // columns stretch from stretchLeft to W - 1 - stretchRight
    int stretchTop, stretchBottom;  // rows likewise
    int left, top, right, bottom;   // content margins
    Ink text = 0;
    Ink secondText = 0;
    Ink thirdText = 0;
};

void markers(graphics::Bitmap& bmp, const Markers& m) {
    const int W = bmp.target->width, H = bmp.target->height;
    for (int x = 1 + m.stretchLeft; x <= W - 2 - m.stretchRight; ++x) put(bmp, x, 0, kMarker);
    for (int y = 1 + m.stretchTop; y <= H - 2 - m.stretchBottom; ++y) put(bmp, 0, y, kMarker);
    for (int x = 1 + m.left; x <= W - 2 - m.right; ++x) put(bmp, x, H - 1, kMarker);
    for (int y = 1 + m.top; y <= H - 2 - m.bottom; ++y) put(bmp, W - 1, y, kMarker);
    // Each corner read pushes the records before it one on: the top-left
    // colour comes first.  Bottom-left then top-left keeps the text centred.
    if (m.thirdText != 0) {
        put(bmp, 0, H - 1, m.thirdText);
        put(bmp, W - 1, 0, m.secondText);
        put(bmp, 0, 0, m.text);
    } else if (m.secondText != 0) {
        put(bmp, 0, H - 1, m.secondText);
        put(bmp, 0, 0, m.text);
    } else if (m.text != 0) {
        put(bmp, 0, H - 1, m.text);
        put(bmp, 0, 0, m.text);
    }
}

struct Look {
    Ink face, border, text;
};

// --- The lists' rows ----------------------------------------------------------------

constexpr int kRowSide = 24;

Look rowLook(const std::string& base, bool night) {
    Look look =
        night ? Look{0xFF1C1F24u, 0xFF4A505Au, 0xFFE0E0E0u} : Look{0xFFF4F4F2u, 0xFFA0A4AAu, kDarkText};
    if (endsWith(base, "_p"))
        return night ? Look{0xFF2F6DB5u, 0xFF4A90E2u, kWhite} : Look{kAccent, 0xFF174E9Cu, kWhite};
    // The rows that stand out from the others (known groups, the current
    // row of a picker): a pale accent.
    if (endsWith(base, "_hl"))
        return night ? Look{0xFF24364Cu, 0xFF4A90E2u, 0xFFE0E0E0u}
                     : Look{0xFFDCE8F8u, 0xFF8DB3E2u, kDarkText};
    // Rows of a service that cannot be used now.
    if (endsWith(base, "_d")) return {greyed(look.face), look.border, 0xFF808080u};
    return look;
}

std::unique_ptr<graphics::Bitmap> row(const std::string& base, bool night, bool cut) {
    const int face = kRowSide, w = face + (cut ? kCutRowGap : 0), h = kRowSide;
    auto bmp = clearBitmap(w + 2, h + 2);
    const Look look = rowLook(base, night);
    box(*bmp, 1, 1, face, h, {5, 5, 5, 5}, look.face, look.border);
    // The clear part is fixed: only the face's middle stretches, and the
    // content ends where the face does.
    markers(*bmp, {8, 8 + w - face, 8, 8, 4, 4, 4 + w - face, 4, look.text});
    return bmp;
}

std::unique_ptr<graphics::Bitmap> header(bool night) {
    auto bmp = clearBitmap(kRowSide + 2, kRowSide + 2);
    const Look look = night ? Look{0xFF12263Fu, 0xFF2E4A6Eu, kWhite} : Look{0xFF1E4E96u, 0xFF143A72u, kWhite};
    box(*bmp, 1, 1, kRowSide, kRowSide, {5, 5, 0, 0}, look.face, look.border);
    markers(*bmp, {8, 8, 8, 8, 6, 3, 6, 3, look.text});
    return bmp;
}

// --- Badges -------------------------------------------------------------------------

constexpr int kBadgeSide = 22;

std::unique_ptr<graphics::Bitmap> badge(const std::string& base) {
    // A private conversation's count in red; the other form on a quiet grey;
    // SMS and group conversations in the accent.
    const Ink face = contains(base, "group")     ? kAccent
                     : contains(base, "offline") ? 0xFF8C949Cu
                                                 : 0xFFD93025u;
    const int s = kBadgeSide;
    auto bmp = clearBitmap(s + 2, s + 2);
    const float r = s / 2.0f;
    box(*bmp, 1, 1, s, s, {r, r, r, r}, face, darker(face, 25));
    // Only the two middle columns stretch: the pill grows with its text and
    // keeps its round ends.
    markers(*bmp, {s / 2 - 1, s / 2 - 1, s / 2 - 1, s / 2 - 1, 7, 3, 7, 3, kWhite});
    return bmp;
}

// --- Avatars ------------------------------------------------------------------------

// A glyph in white on a rounded tile of its colour, the outermost pixels clear.
std::unique_ptr<graphics::Bitmap> tile(const IconFont& icons, int side, Ink face, const char* glyph) {
    auto bmp = clearBitmap(side, side);
    box(*bmp, 1, 1, side - 2, side - 2, {4, 4, 4, 4}, face, darker(face, 20));
    const int g = side * 2 / 3;
    icons.draw(*bmp, (side - g) / 2, (side - g) / 2, g, glyph, kWhite);
    return bmp;
}

std::unique_ptr<graphics::Bitmap> avatar(const IconFont& icons, const std::string& base) {
    if (base == "np_avatar_sms") return tile(icons, kAvatarSide, 0xFF2E8B57u, "sms");
    if (base == "np_avatar_groups_no") return tile(icons, kAvatarSide, 0xFF5C6BC0u, "groups");
    const int side = endsWith(base, "_small") ? kSmallAvatarSide : kAvatarSide;
    return tile(icons, side, contains(base, "offline") ? kOffline : 0xFF16808Au, "person");
}

constexpr int kAvatarFrameSide = 30;
constexpr int kAvatarRim = 3;

// A rim round the avatar, clear inside so that the avatar shows; the user
// frames carry the online mark (a dot in the rim's colour) at the bottom
// right, which stays in a fixed corner.
std::unique_ptr<graphics::Bitmap> avatarFrame(const std::string& base) {
    const int s = kAvatarFrameSide;
    auto bmp = clearBitmap(s + 2, s + 2);
    const bool group = contains(base, "groups");
    const Ink ink = group ? kAccent : contains(base, "offline") ? kOffline : kOnline;
    box(*bmp, 1, 1, s, s, {5, 5, 5, 5}, kClear, ink, static_cast<float>(kAvatarRim));
    if (!group) {
        const float c = 1.0f + s - 6.0f;
        disc(*bmp, c, c, 5.5f, kWhite);
        disc(*bmp, c, c, 4.0f, ink);
    }
    markers(*bmp, {12, 12, 12, 12, kAvatarRim, kAvatarRim, kAvatarRim, kAvatarRim});
    return bmp;
}

// --- The conversation ---------------------------------------------------------------

constexpr int kBubbleWidth = 40;
constexpr int kBubbleHeight = 36;
constexpr float kBubbleRadius = 9.0f;

// A bubble's face and border, and its three text colours: an ordinary
// message, one being sent, one whose delivery failed (or being deleted).
struct BubbleLook {
    Ink face, border, text, sending, failed;
};

BubbleLook bubbleLook(const std::string& base, bool night) {
    if (endsWith(base, "_p"))
        return night ? BubbleLook{0xFF2F6DB5u, 0xFF4A90E2u, kWhite, 0xFFC8D8F0u, 0xFFFFCDD2u}
                     : BubbleLook{kAccent, 0xFF174E9Cu, kWhite, 0xFFC8D8F0u, 0xFFFFCDD2u};
    if (endsWith(base, "_outgoing"))
        return night ? BubbleLook{0xFF24364Cu, 0xFF4A6E9Au, 0xFFE8E8E8u, 0xFF98A4B0u, 0xFFFF8A80u}
                     : BubbleLook{0xFFD7E8FBu, 0xFF8DB3E2u, kDarkText, 0xFF6E7882u, 0xFFC62828u};
    return night ? BubbleLook{0xFF2A2E35u, 0xFF5C6470u, 0xFFE8E8E8u, 0xFF98A4B0u, 0xFFFF8A80u}
                 : BubbleLook{0xFFF1F3F5u, 0xFFB8C0C8u, kDarkText, 0xFF6E7882u, 0xFFC62828u};
}

// A run's bubbles join: the first is square at the bottom, the last at the
// top, a middle one at both; a bubble of its own is round all round.
std::unique_ptr<graphics::Bitmap> bubble(const std::string& base, bool night) {
    const bool roundTop = contains(base, "_single") || contains(base, "_top");
    const bool roundBottom = contains(base, "_single") || contains(base, "_bottom");
    const float t = roundTop ? kBubbleRadius : 0.0f, b = roundBottom ? kBubbleRadius : 0.0f;
    auto bmp = clearBitmap(kBubbleWidth + 2, kBubbleHeight + 2);
    const BubbleLook look = bubbleLook(base, night);
    box(*bmp, 1, 1, kBubbleWidth, kBubbleHeight, {t, t, b, b}, look.face, look.border);
    markers(*bmp, {11, 11, 11, 11, 9, 6, 9, 6, look.text, look.sending, look.failed});
    return bmp;
}

// The ground of a conversation row: nearly clear, so that the dialog
// shows through, and a stronger band while the row is pressed; its text
// colour is the date header's.
std::unique_ptr<graphics::Bitmap> chatGround(const std::string& base, bool night) {
    auto bmp = clearBitmap(kRowSide + 2, kRowSide + 2);
    const bool pressed = endsWith(base, "_p");
    const Ink band = pressed ? 0x301E64C8u : endsWith(base, "_outgoing") ? 0x0C1E64C8u : 0x0C5A6470u;
    box(*bmp, 1, 1, kRowSide, kRowSide, {0, 0, 0, 0}, band, band);
    markers(*bmp, {4, 4, 4, 4, 4, 2, 4, 2, pressed ? kAccent : night ? 0xFFB0B8C0u : 0xFF5A6470u});
    return bmp;
}

std::unique_ptr<graphics::Bitmap> location(const IconFont& icons) {
    auto bmp = clearBitmap(kChatLocationSide, kChatLocationSide);
    icons.draw(*bmp, 1, 1, kChatLocationSide - 2, "place", 0xFFD93025u);
    return bmp;
}

constexpr int kChatButtonSide = 36;

// "Cancel", "Attach" and "Send" carry their captions on these faces;
// "Attach" shows its on state in green.
std::unique_ptr<graphics::Bitmap> chatButton(const std::string& base, bool night) {
    Look look = night ? Look{0xFF2F6DB5u, 0xFF4A90E2u, kWhite} : Look{0xFF1E64C8u, 0xFF174E9Cu, kWhite};
    if (endsWith(base, "_p")) look.face = darker(look.face, 30);
    if (endsWith(base, "_active")) look = {0xFF2E8B57u, 0xFF1F6B40u, kWhite};
    if (endsWith(base, "_d")) look = {greyed(look.face), look.border, 0xFF808080u};
    const int s = kChatButtonSide;
    auto bmp = clearBitmap(s + 2, s + 2);
    box(*bmp, 1, 1, s, s, {5, 5, 5, 5}, look.face, look.border);
    markers(*bmp, {8, 8, 8, 8, 6, 6, 6, 6, look.text});
    return bmp;
}

// Laid over the list's bottom: dark and half clear, so that the messages
// show under it; the counter reads white, or red once the text is too long.
std::unique_ptr<graphics::Bitmap> overlay() {
    auto bmp = clearBitmap(kRowSide + 2, kRowSide + 2);
    box(*bmp, 1, 1, kRowSide, kRowSide, {5, 5, 5, 5}, 0xC0303842u, 0xC0303842u);
    markers(*bmp, {8, 8, 8, 8, 6, 3, 6, 3, kWhite, 0xFFFF8A80u});
    return bmp;
}

// --- the group forms and the groupmates list ---

std::unique_ptr<graphics::Bitmap> formIcon(const IconFont& icons) {
    return tile(icons, kFormIconSide, kAccent, "group_add");
}

// A banned member shows a red bar sign, any other one an open lock in the
// accent colour; the pressed forms sit on a filled round ground.
std::unique_ptr<graphics::Bitmap> memberMark(const IconFont& icons, const std::string& base) {
    const bool blocked = contains(base, "_blocked");
    const bool pressed = endsWith(base, "_p");
    const Ink ink = blocked ? 0xFFD93025u : kAccent;
    const int s = kMemberMarkSide;
    auto bmp = clearBitmap(s, s);
    const float r = static_cast<float>(s - 2) / 2.0f;
    if (pressed) box(*bmp, 1, 1, s - 2, s - 2, {r, r, r, r}, darker(ink, 10), darker(ink, 30));
    const int g = s * 2 / 3;
    icons.draw(*bmp, (s - g) / 2, (s - g) / 2, g, blocked ? "block" : "lock_open", pressed ? kWhite : ink);
    return bmp;
}

// --- The friend markers on the map -------------------------------------------------

// A light face the name reads on in dark, and a rim in the online or the
// offline colour; the tip under the box's middle stands on the device.
constexpr Ink kMarkerFace = 0xFFF7F7F5u;

std::unique_ptr<graphics::Bitmap> markerFrame(const std::string& base) {
    const bool group = contains(base, "multiframe");
    const bool online = !contains(base, "offline");
    const Ink rim = online ? kOnline : kOffline;
    const int w = kMarkerFrameWidth, faceH = kMarkerFrameHeight - kMarkerTipHeight;
    // A group's box has the edges of two more behind it, above its top.
    const int behind = group ? kMarkerStackStep * 2 : 0;
    const int h = kMarkerFrameHeight + behind;
    auto bmp = clearBitmap(w + 2, h + 2);
    for (int i = 2; i >= 1 && group; --i) {
        const int inset = kMarkerStackStep * 2 * i;
        box(*bmp, 1 + inset, 1 + behind - kMarkerStackStep * i, w - 2 * inset, faceH, {6, 6, 6, 6},
            darker(kMarkerFace, 8 * i), darker(rim, 10 * i), 2.0f);
    }
    const int top = 1 + behind;
    box(*bmp, 1, top, w, faceH, {6, 6, 6, 6}, kMarkerFace, rim, 2.0f);
    // The tip: a triangle in the rim's colour under the middle.
    const float cx = 1.0f + w / 2.0f;
    for (int v = 0; v < kMarkerTipHeight; ++v) {
        const float half = (kMarkerTipHeight - v) * 0.75f;
        for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x)
            put(*bmp, x, top + faceH - 1 + v, rim);
    }
    const int margin = 4;
    markers(*bmp, {16, 16 + w / 2, 6 + behind, 6 + kMarkerTipHeight, margin, margin + behind, margin,
                   margin + kMarkerTipHeight, online ? kDarkText : 0xFF606468u});
    return bmp;
}

// A soft dark ellipse, half clear at its middle and fading out to its rim.
std::unique_ptr<graphics::Bitmap> markerShadow() {
    const int w = kMarkerShadowWidth, h = kMarkerShadowHeight;
    auto bmp = clearBitmap(w + 2, h + 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
            const float d = dx * dx + dy * dy;
            if (d >= 1.0f) continue;
            const auto alpha = static_cast<Ink>(120.0f * (1.0f - d));
            if (alpha > 0) put(*bmp, x + 1, y + 1, alpha << 24);
        }
    markers(*bmp, {w / 3, w / 3, h / 3, h / 3, 0, 0, 0, 0});
    return bmp;
}

// The marker's face colour from clear to whole, left to right; only its
// rows stretch, to the height of the name.
std::unique_ptr<graphics::Bitmap> markerFade() {
    const int w = kMarkerFadeWidth, h = 20;
    auto bmp = clearBitmap(w + 2, h + 2);
    for (int x = 0; x < w; ++x) {
        const auto alpha = static_cast<Ink>(255 * (x + 1) / w);
        for (int y = 0; y < h; ++y) put(*bmp, x + 1, y + 1, (alpha << 24) | (kMarkerFace & 0xFFFFFFu));
    }
    // No column stretches: a marker on the top row past the last column.
    for (int y = 2; y <= h - 1; ++y) put(*bmp, 0, y, kMarker);
    return bmp;
}

// A clock on a disc: amber under an hour, orange under a day, red for
// older, grey for a device that is offline.
std::unique_ptr<graphics::Bitmap> ageBadge(const IconFont& icons, const std::string& base) {
    const Ink face = endsWith(base, "_gray")     ? kOffline
                     : endsWith(base, "_oldest") ? 0xFFD93025u
                     : endsWith(base, "_older")  ? 0xFFE8710Au
                                                 : 0xFFF2B01Eu;
    const int s = kAgeBadgeSide;
    auto bmp = clearBitmap(s, s);
    disc(*bmp, s / 2.0f, s / 2.0f, s / 2.0f - 1.0f, kWhite);
    disc(*bmp, s / 2.0f, s / 2.0f, s / 2.0f - 2.5f, face);
    const int g = s - 8;
    icons.draw(*bmp, (s - g) / 2, (s - g) / 2, g, "schedule", kWhite);
    return bmp;
}

std::unique_ptr<graphics::Bitmap> markerPicture(const IconFont& icons, const MarkerEntry& e) {
    switch (e.kind) {
    case MarkerKind::Frame:
        return markerFrame(e.name);
    case MarkerKind::Shadow:
        return markerShadow();
    case MarkerKind::Fade:
        return markerFade();
    case MarkerKind::Age:
        return ageBadge(icons, e.name);
    }
    throw std::invalid_argument(std::string("not a marker picture: ") + e.name);
}

}  // namespace

bool isFriendsPicture(const std::string& name) {
    return entryOf(name) != nullptr || markerEntryOf(name) != nullptr;
}

bool isFriendsFrame(const std::string& name) {
    if (const MarkerEntry* m = markerEntryOf(name)) return m->kind != MarkerKind::Age;
    const Entry* e = entryOf(name);
    return e != nullptr && e->kind != Kind::Avatar && e->kind != Kind::Location &&
           e->kind != Kind::FormIcon && e->kind != Kind::MemberMark;
}

std::vector<std::string> friendMarkerPictureNames() {
    std::vector<std::string> names;
    for (const MarkerEntry& e : kMarkerPictures) names.push_back(std::string(e.name) + ".png");
    return names;
}

std::vector<std::string> friendsPictureNames() {
    std::vector<std::string> names;
    for (const Entry& e : kPictures) names.push_back(std::string(e.name) + ".png");
    return names;
}

std::unique_ptr<graphics::Bitmap> friendsPicture(const IconFont& icons, const std::string& name, bool night) {
    if (const MarkerEntry* m = markerEntryOf(name)) return markerPicture(icons, *m);
    const Entry* e = entryOf(name);
    if (e == nullptr) throw std::invalid_argument("not a friends picture: " + name);
    const std::string base = e->name;
    switch (e->kind) {
    case Kind::Row:
        return row(base, night, false);
    case Kind::CutRow:
        return row(base, night, true);
    case Kind::Header:
        return header(night);
    case Kind::Badge:
        return badge(base);
    case Kind::Avatar:
        return avatar(icons, base);
    case Kind::AvatarFrame:
        return avatarFrame(base);
    case Kind::ChatGround:
        return chatGround(base, night);
    case Kind::Bubble:
        return bubble(base, night);
    case Kind::Location:
        return location(icons);
    case Kind::ChatButton:
        return chatButton(base, night);
    case Kind::Overlay:
        return overlay();
    case Kind::FormIcon:
        return formIcon(icons);
    case Kind::MemberMark:
        return memberMark(icons, base);
    }
    throw std::invalid_argument("not a friends picture: " + name);
}

// --- The groups screens' icons ------------------------------------------------------

namespace {

struct GroupsIcon {
    const char* base;
    const char* glyph;
};

// The pictures of the groups list, the group info and the group search that
// the words of their names would give a glyph they share with their
// neighbours: the three group types must be told apart at a glance, and the
// actions of the info screen each need their own.
const GroupsIcon kGroupsIcons[] = {
    {"ds_groups_type_open", "public"},
    {"ds_groups_type_closed", "lock"},
    {"ds_groups_type_hidden", "visibility_off"},
    {"pm_groups_chat", "forum"},
    {"pm_groups_edit", "edit"},
    {"pm_groups_leave", "logout"},
    {"pm_groups_message_notice", "notifications_active"},
    {"pm_groups_message_notice_none", "notifications_off"},
    {"pm_friends_wait", "hourglass_empty"},
    {"pm_friends_upload_avatar", "add_a_photo"},
    {"bm_groups_find", "search"},
    {"bm_groups_create", "group_add"},
    {"bm_groups_enter", "login"},
    {"bm_groups_enter_by_invite", "how_to_reg"},
    {"bm_groups_reject_invite", "person_off"},
    {"bm_groups_cancel_request", "cancel"},
};

}  // namespace

bool isGroupsBarButton(const std::string& base) {
    return base.compare(0, 10, "bm_groups_") == 0 && groupsScreenGlyph(base) != nullptr;
}

const char* groupsScreenGlyph(const std::string& name) {
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    for (const char* suffix : {"_p", "_d"})
        if (endsWith(base, suffix) && base.size() > 2) {
            base.erase(base.size() - 2);
            break;
        }
    for (const GroupsIcon& icon : kGroupsIcons)
        if (base == icon.base) return icon.glyph;
    return nullptr;
}

}  // namespace skin::maker
