/*
 * Looks up the few settings-page icons that need a glyph of their own, and for one of them a
 * badge, in a small table. The public functions all go through find, which compares the stripped
 * name as a whole, so they agree on what is known. SkinArt.cpp uses the answers to keep such names
 * from becoming frames, to choose the glyph before its general table and to draw the badge.
 */
#include "tools/skinmaker/SettingsArt.h"

namespace skin::maker {

namespace {

struct SettingsIcon {
    const char* base;
    const char* glyph;
    const char* badge;
};

// Keys are base names without state or extension; a null badge means the icon shows its glyph
// alone.
const SettingsIcon kSettingsIcons[] = {
    {"np_map_buttons", "dashboard_customize", nullptr},
    {"pm_friends_settings", "manage_accounts", nullptr},
    {"pm_cloud_settings", "cloud", "settings"},
};

// The name without folder, extension and the state suffixes "_p", "_d" and "_a".
std::string baseOf(const std::string& name) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    for (const char* suffix : {"_p", "_d", "_a"}) {
        const std::string s = suffix;
        if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0) {
            base.erase(base.size() - s.size());
            break;
        }
    }
    return base;
}

const SettingsIcon* find(const std::string& name) {
    const std::string base = baseOf(name);
    for (const SettingsIcon& icon : kSettingsIcons)
        if (base == icon.base) return &icon;
    return nullptr;
}

}  // namespace

bool isSettingsPageIcon(const std::string& name) { return find(name) != nullptr; }

const char* settingsPageGlyph(const std::string& name) {
    const SettingsIcon* icon = find(name);
    return icon ? icon->glyph : nullptr;
}

const char* settingsPageBadge(const std::string& name) {
    const SettingsIcon* icon = find(name);
    return icon ? icon->badge : nullptr;
}

}  // namespace skin::maker
