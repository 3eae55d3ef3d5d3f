#include "tools/skinmaker/SkinArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/debug/SaveSurface.h"
#include "tools/skinmaker/DetailsArt.h"
#include "tools/skinmaker/FriendsArt.h"
#include "tools/skinmaker/RoadEventArt.h"
#include "tools/skinmaker/RouteArt.h"
#include "tools/skinmaker/SearchArt.h"
#include "tools/skinmaker/SettingsArt.h"
#include "tools/skinmaker/WarningArt.h"
#include "tools/skinmaker/WaypointArt.h"

namespace skin::maker {
namespace {

using Argb = std::uint32_t;  // 0xAARRGGBB as written in the tables below

// The pixel word of an Argb32 surface keeps red in its low byte.
std::uint32_t pixelOf(Argb c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

std::string hex(Argb c) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += kDigits[(c >> shift) & 0xF];
    return s;
}

Argb darker(Argb c, int percent) {
    auto ch = [&](int shift) { return ((c >> shift) & 0xFFu) * static_cast<unsigned>(100 - percent) / 100u; };
    return (c & 0xFF000000u) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

Argb greyed(Argb c) {
    const unsigned y = (((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
    const unsigned g = (y + 0xC0) / 2;
    return (c & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The name without folder, extension and state suffix, and its state.
struct Stem {
    std::string base;
    bool pressed = false;
    bool disabled = false;
    bool active = false;
};

Stem stemOf(const std::string& name) {
    Stem s;
    s.base = name.substr(0, name.find('.'));
    for (bool again = true; again;) {
        again = false;
        if (s.base.size() > 2 && s.base.compare(s.base.size() - 2, 2, "_p") == 0) {
            s.pressed = true;
            s.base.resize(s.base.size() - 2);
            again = true;
        } else if (s.base.size() > 2 && s.base.compare(s.base.size() - 2, 2, "_d") == 0) {
            s.disabled = true;
            s.base.resize(s.base.size() - 2);
            again = true;
        } else if (s.base.size() > 7 && s.base.compare(s.base.size() - 7, 7, "_active") == 0) {
            s.active = true;
            s.base.resize(s.base.size() - 7);
            again = true;
        }
    }
    return s;
}

std::vector<std::string> wordsOf(const std::string& stem) {
    std::vector<std::string> words;
    std::string w;
    for (char c : stem) {
        if (c == '_' || c == '-') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

// --- Palettes -------------------------------------------------------------

struct FrameLook {
    Argb face;
    Argb border;
    Argb text;  // 0: the widget's default (white)
};

struct Palette {
    FrameLook panel, title, button, field, selected;
    Argb accent;
    Argb progress;             // the done part of a progress bar, under the panel's text
    Argb allocated, reserved;  // the storage bar's two fills, under the same text
};

const Palette kDay = {
    {0xFFF4F4F2, 0xFFA0A4AA, 0xFF202020},  // panels, lists, balloons: dark text
    {0xFF1E4E96, 0xFF143A72, 0},           // title bars: white text
    {0xFF1E64C8, 0xFF174E9C, 0},           // buttons: white text
    {0xFFFFFFFF, 0xFF7C8591, 0xFF202020},  // edit boxes
    {0xFF1E64C8, 0xFF174E9C, 0},           // pressed list items
    0xFF1E64C8,
    0xFFA8DDB5,
    0xFF3C82E6,
    0xFFF2A93B,
};

const Palette kNight = {
    {0xFF1C1F24, 0xFF4A505A, 0xFFE0E0E0},
    {0xFF12263F, 0xFF2E4A6E, 0},
    {0xFF2F6DB5, 0xFF4A90E2, 0},
    {0xFF2A2E35, 0xFF5C6470, 0xFFE0E0E0},
    {0xFF2F6DB5, 0xFF4A90E2, 0},
    0xFF4A90E2,
    0xFF1F6B40,
    0xFF2F6DB5,
    0xFFB8791A,
};

// --- The icons: glyphs of the icon font -------------------------------------

// What every icon shows: the first entry whose key names the picture gives
// its glyph and the glyph's ink (0: the white that reads on the button
// face).  A key matches whole words of the name after its family prefix
// ("zoom_in" in "mb_zoom_in_p"), or, from five letters on, a run of them
// with the underscores left out; a key "^xx" matches the family prefix
// itself, for a picture no word of which says more.
struct IconGlyph {
    const char* key;
    const char* glyph;
    Argb ink;
};

const IconGlyph kIconGlyphs[] = {
    {"poi1", "restaurant", 0xFFD35400},
    {"poi2", "local_cafe", 0xFF8D6E63},
    {"poi3", "local_gas_station", 0xFF1E64C8},
    {"poi4", "local_pharmacy", 0xFF2E8B57},
    {"poi5", "account_balance", 0xFF16808A},
    {"poi6", "shopping_cart", 0xFFAD1457},
    {"poi7", "hotel", 0xFF8E44AD},
    {"poi8", "museum", 0xFF7F6000},
    {"poi9", "local_parking", 0xFF1565C0},
    {"poi10", "local_gas_station", 0xFFC0392B},
    {"poi11", "account_balance", 0xFF2C3E50},
    {"poi12", "local_grocery_store", 0xFF558B2F},
    {"poi13", "hotel", 0xFF8E44AD},
    {"poi14", "hotel", 0xFF8E44AD},
    {"poi15", "hotel", 0xFF8E44AD},
    {"poi16", "hotel", 0xFF8E44AD},
    // The POI filter's group buttons: switch the group, open its scales,
    // give it its defaults back.
    {"auto_reg", "power_settings_new", 0},
    {"all_poi_settings", "tune", 0},
    {"poi_group_reset", "restart_alt", 0},
    {"group_edit", "edit", 0},
    {"arr", "navigation", 0},
    {"zoom_in", "zoom_in", 0},
    {"zoomin", "zoom_in", 0},
    {"zoom_out", "zoom_out", 0},
    {"zoomout", "zoom_out", 0},
    {"compass", "explore", 0},
    {"north", "explore", 0},
    {"battery_charging", "battery_charging_full", 0xFF8BE38B},
    {"battery_100", "battery_full", 0xFF8BE38B},
    {"battery_75", "battery_5_bar", 0xFF8BE38B},
    {"battery_50", "battery_3_bar", 0xFFFFE082},
    {"battery_25", "battery_2_bar", 0xFFFFB74D},
    {"battery_0", "battery_alert", 0xFFFF8A80},
    {"battery", "battery_std", 0},
    {"jam_green", "traffic", 0xFF8BE38B},
    {"jam_yellow", "traffic", 0xFFFFE082},
    {"jam_red", "traffic", 0xFFFF8A80},
    {"jam_disabled", "traffic", 0xFFBDBDBD},
    {"jam_expired", "traffic", 0xFFBDBDBD},
    {"jam_old", "traffic", 0xFFBDBDBD},
    {"jam_load", "sync", 0},
    {"reload_jam", "sync", 0},
    {"jam", "traffic", 0},
    {"satellites_off", "gps_off", 0},
    {"satellites_bad", "gps_not_fixed", 0xFFFFB74D},
    {"satellites_demo", "satellite_alt", 0},
    {"satellites_page", "satellite_alt", 0},
    {"satellites", "gps_fixed", 0},
    {"sattelite", "satellite_alt", 0},
    {"satelities", "satellite_alt", 0},
    {"gps_detect", "gps_fixed", 0},
    {"gps", "gps_fixed", 0},
    {"sound_off", "volume_off", 0},
    {"sound_on", "volume_up", 0},
    {"sound_options", "tune", 0},
    {"sound", "volume_up", 0},
    {"record_on", "fiber_manual_record", 0xFFFF8A80},
    {"record_off", "radio_button_unchecked", 0},
    {"clock", "schedule", 0},
    {"time", "schedule", 0},
    {"arrival", "schedule", 0},
    {"cloud_off", "cloud_off", 0},
    {"cloud_synced", "cloud_done", 0},
    {"cloud_sync", "cloud_sync", 0},
    {"cloud_having", "cloud_off", 0xFFFFB74D},
    {"cloud_settings", "settings", 0},
    {"cloud_on", "cloud_queue", 0},
    {"weather_refresh", "refresh", 0},
    {"weather_provider_logo", "cloud", 0},
    {"wind", "air", 0},
    {"cloudburst", "thunderstorm", 0},
    {"storm", "thunderstorm", 0},
    {"claudy", "cloud", 0},
    {"dull", "cloud", 0},
    {"clear", "wb_sunny", 0xFFFFD54F},
    {"fair", "wb_cloudy", 0xFFFFE082},
    {"rain", "umbrella", 0},
    {"snow", "ac_unit", 0},
    {"weather", "wb_cloudy", 0},
    {"2d_3d", "3d_rotation", 0},
    {"2d", "map", 0},
    {"3d", "view_in_ar", 0},
    {"auto_position", "my_location", 0},
    {"position", "my_location", 0},
    {"location", "my_location", 0},
    {"context", "more_horiz", 0},
    {"menu", "menu", 0},
    {"close_menu", "close", 0},
    {"exit", "exit_to_app", 0},
    {"power", "power_settings_new", 0},
    {"sleep", "bedtime", 0},
    {"news_read", "drafts", 0},
    {"do_not_show", "notifications_off", 0},
    {"news_none", "notifications_none", 0},
    {"news_alert", "notification_important", 0},
    {"news", "notifications", 0},
    {"sms_none", "sms", 0},
    {"sms", "chat", 0},
    {"chat", "chat", 0},
    {"talk", "forum", 0},
    {"message", "chat", 0},
    {"update_error", "error", 0},
    {"update_idle", "system_update", 0},
    {"update_install", "install_desktop", 0},
    {"update_paused", "pause_circle", 0},
    {"update_running", "downloading", 0},
    {"update_found", "new_releases", 0},
    {"update", "system_update", 0},
    {"updates", "system_update", 0},
    {"install", "install_desktop", 0},
    {"download", "download", 0},
    {"upload", "upload", 0},
    {"refresh", "refresh", 0},
    {"sync", "sync", 0},
    {"route_icon", "directions", 0},
    {"route_arrow", "navigation", 0},
    // The route's start and its finish.
    {"begin_route", "trip_origin", 0},
    {"add_to_route", "flag", 0},
    {"insert_to_route", "add_road", 0},
    {"show_route", "route", 0},
    {"plan_route", "route", 0},
    {"create_route", "route", 0},
    {"edit_route", "edit_road", 0},
    {"route_avoid", "alt_route", 0},
    {"route_demo", "play_circle", 0},
    {"route_export", "file_upload", 0},
    {"route_import", "file_download", 0},
    {"route_page", "route", 0},
    {"route", "route", 0},
    {"bicycle", "directions_bike", 0},
    {"pedestrain", "directions_walk", 0},
    {"wagon", "airport_shuttle", 0},
    {"van", "airport_shuttle", 0},
    {"truck", "local_shipping", 0},
    {"dumptrack", "local_shipping", 0},
    {"car", "directions_car", 0},
    {"ferry", "directions_boat", 0},
    {"highway", "add_road", 0},
    {"unpaved", "landscape", 0},
    {"payment", "toll", 0},
    {"vignette", "confirmation_number", 0},
    {"start_demo", "play_circle", 0},
    {"demo", "play_circle", 0},
    {"go_to", "directions", 0},
    {"goto", "directions", 0},
    {"navigation_off", "navigation", 0},
    {"navigation", "navigation", 0},
    {"find_history", "history", 0},
    {"history", "history", 0},
    {"find_by_address", "home", 0},
    {"find_by_addr", "home", 0},
    {"find_by_coord", "my_location", 0},
    {"find_by_route", "directions", 0},
    {"find_favorities", "star", 0},
    {"find_nearest", "near_me", 0},
    {"near_cursor", "near_me", 0},
    {"near_finish", "flag", 0},
    {"near_location", "near_me", 0},
    {"favorities", "star", 0},
    {"search", "search", 0},
    {"find", "search", 0},
    {"show_on_map", "map", 0},
    {"on_map", "map", 0},
    {"onmap", "map", 0},
    {"go_to_map", "map", 0},
    {"map_download", "download", 0},
    {"market_map", "shopping_bag", 0},
    {"market_updates", "system_update", 0},
    {"market", "shopping_bag", 0},
    {"open_atlas", "folder_open", 0},
    {"create_atlas", "create_new_folder", 0},
    {"delete_atlas", "delete", 0},
    {"atlas", "map", 0},
    {"map", "map", 0},
    {"city", "location_city", 0},
    {"country", "public", 0},
    {"region", "terrain", 0},
    {"district", "holiday_village", 0},
    {"parish", "holiday_village", 0},
    {"street", "signpost", 0},
    {"building", "home", 0},
    {"crossroad", "fork_right", 0},
    {"waypoints", "place", 0},
    {"waypoint", "add_location", 0},
    {"wp", "place", 0},
    {"poi_filter", "filter_alt", 0},
    {"filter", "filter_alt", 0},
    {"poi", "place", 0},
    {"point", "place", 0},
    {"next_point", "skip_next", 0},
    {"speedgauge", "speed", 0},
    {"speed", "speed", 0},
    {"distance", "straighten", 0},
    {"time_left", "timelapse", 0},
    {"big_gauges", "zoom_out_map", 0},
    {"small_gauges", "zoom_in_map", 0},
    {"gauges", "dashboard", 0},
    {"gauge", "dashboard", 0},
    {"maneuver", "turn_right", 0},
    {"rendering", "timer", 0},
    {"lanes", "call_split", 0},
    {"rotate", "rotate_right", 0},
    {"scale", "straighten", 0},
    {"airport", "local_airport", 0},
    {"bus", "directions_bus", 0},
    {"railway", "train", 0},
    {"harbour", "anchor", 0},
    {"hospital", "local_hospital", 0},
    {"aid", "medical_services", 0},
    {"hotel", "hotel", 0},
    {"restaurant", "restaurant", 0},
    {"food", "restaurant", 0},
    {"toilet", "wc", 0},
    {"petrol", "local_gas_station", 0},
    {"fuel", "local_gas_station", 0},
    {"parking", "local_parking", 0},
    {"rest_area", "deck", 0},
    {"info_center", "info", 0},
    {"signpost", "signpost", 0},
    {"camera", "photo_camera", 0},
    {"cam", "photo_camera", 0},
    {"warn_cam", "photo_camera", 0},
    {"warning", "warning", 0xFFFFD54F},
    {"warns", "warning", 0},
    {"warn", "warning", 0},
    {"alert", "warning", 0},
    {"event_info", "info", 0},
    {"event", "event", 0},
    {"error", "error", 0xFFFF8A80},
    {"info", "info", 0},
    {"help", "help", 0},
    {"about", "info", 0},
    {"copyright", "copyright", 0},
    {"mode_day", "light_mode", 0},
    {"mode_night", "dark_mode", 0},
    {"mode_auto", "brightness_auto", 0},
    {"day", "light_mode", 0},
    {"night", "dark_mode", 0},
    {"interface_settings", "display_settings", 0},
    {"regional_sett", "language", 0},
    {"track_settings", "timeline", 0},
    {"gps_settings", "settings", 0},
    {"settings_reset", "restart_alt", 0},
    {"settings", "settings", 0},
    {"options", "tune", 0},
    {"dev_power_opt", "battery_saver", 0},
    {"key_del", "backspace", 0},
    {"key_down", "keyboard_arrow_down", 0},
    {"key_reset_all", "restart_alt", 0},
    {"key_reset", "restart_alt", 0},
    {"key_set", "keyboard", 0},
    {"keyboard", "keyboard", 0},
    {"key", "keyboard", 0},
    {"blank", "crop_square", 0},
    {"profile", "account_circle", 0},
    {"prof", "save", 0},
    {"avatar", "account_circle", 0},
    {"file", "insert_drive_file", 0},
    {"folder", "folder", 0},
    {"folder_create", "create_new_folder", 0},
    {"folder_up", "drive_folder_upload", 0},
    {"disk", "storage", 0},
    {"template", "description", 0},
    {"clipboard_copy", "content_copy", 0},
    {"clipboard_paste", "content_paste", 0},
    {"copy", "content_copy", 0},
    {"paste", "content_paste", 0},
    {"phone", "phone", 0},
    // A web page: the globe of the web, not the settings' sliders.
    {"url", "language", 0},
    {"call", "call", 0},
    {"calendar_next", "chevron_right", 0},
    {"calendar_prev", "chevron_left", 0},
    {"calendar", "calendar_today", 0},
    {"rating", "star", 0},
    {"privacy", "lock", 0},
    // The friends' privacy modes: where the user stands, only roughly, not
    // at all, and not chosen yet.
    {"privacy_open", "location_on", 0},
    {"privacy_open_rough", "location_searching", 0},
    {"privacy_rough", "location_searching", 0},
    {"privacy_closed", "location_off", 0},
    {"privacy_undefined", "question_mark", 0},
    // A ban for a day and for a week.
    {"block_day", "today", 0},
    {"block_week", "date_range", 0},
    {"member_kick", "person_remove", 0},
    // The bar of a friends screen while the service cannot be reached.
    {"service_unavailable", "cloud_off", 0},
    // The login dialog's field icons: one user, not the friends' group.
    {"friends_user", "person", 0},
    {"password", "password", 0},
    {"block", "block", 0},
    {"blocked", "block", 0},
    {"unblock", "lock_open", 0},
    {"kick", "person_remove", 0},
    {"banlist", "block", 0},
    {"leave", "logout", 0},
    {"logout", "logout", 0},
    {"invite", "person_add", 0},
    {"inviter", "person", 0},
    {"members", "group", 0},
    {"member", "person", 0},
    {"request", "person_add", 0},
    {"registration", "how_to_reg", 0},
    {"friendship", "person_remove", 0},
    // A device of the device lists, online or not.
    {"device_online", "smartphone", 0},
    {"device_offline", "mobile_off", 0},
    {"devices", "devices", 0},
    {"device", "smartphone", 0},
    {"groups", "groups", 0},
    {"group", "groups", 0},
    {"friends", "people", 0},
    {"friend", "person", 0},
    {"online", "person", 0},
    {"offline", "person_off", 0},
    {"user", "person", 0},
    {"send", "send", 0},
    {"reject", "close", 0},
    {"accept", "check", 0},
    {"cancel", "close", 0},
    {"close", "close", 0},
    {"delete", "delete", 0},
    {"trip_save", "save", 0},
    {"save", "save", 0},
    {"export", "file_upload", 0},
    {"import", "file_download", 0},
    {"edit", "edit", 0},
    {"add", "add", 0},
    {"create", "add", 0},
    {"new", "add", 0},
    {"insert", "add", 0},
    {"prev", "chevron_left", 0},
    {"left", "chevron_left", 0},
    {"back", "arrow_back", 0},
    {"next", "chevron_right", 0},
    {"right", "chevron_right", 0},
    {"top", "expand_less", 0},
    {"up", "expand_less", 0},
    {"bottom", "expand_more", 0},
    {"down", "expand_more", 0},
    {"play", "play_arrow", 0},
    {"pause", "pause", 0},
    {"resume", "play_arrow", 0},
    {"stop", "stop", 0},
    {"wait", "hourglass_empty", 0},
    {"waiting", "hourglass_empty", 0},
    {"confirm", "done_all", 0},
    {"ready", "done", 0},
    {"ok", "done", 0},
    {"always", "done", 0},
    {"not_ask", "do_not_disturb", 0},
    {"buy", "shopping_cart", 0},
    {"more", "more_horiz", 0},
    {"show", "visibility", 0},
    {"select", "check_box", 0},
    {"switch", "toggle_on", 0},
    // The list rows' switches show their state.
    {"switch_on", "toggle_on", 0},
    {"switch_off", "toggle_off", 0},
    {"crop", "crop", 0},
    {"dispatch", "local_taxi", 0},
    {"behind", "arrow_downward", 0},
    {"bubble", "chat_bubble", 0},
    {"ray", "flare", 0},
    {"trapray", "flare", 0},
    {"road", "add_road", 0},
    {"cursor", "navigation", 0},
    {"checkpoint", "place", 0},
    {"finish", "flag", 0},
    {"flag", "flag", 0},
    {"default", "flag", 0},
    {"circle", "circle", 0},
    {"arrow", "arrow_forward", 0},
    {"item", "chevron_right", 0},
    {"list", "list", 0},
    {"unread", "mark_email_unread", 0},
    {"read", "drafts", 0},
    {"unknown", "question_mark", 0},
    {"green", "place", 0xFF8BE38B},
    {"yellow", "place", 0xFFFFE082},
    {"red", "place", 0xFFFF8A80},
    {"on", "toggle_on", 0},
    {"off", "toggle_off", 0},
    {"^sms", "sms", 0},
    {"^stop", "stop", 0},
    {"^cam", "navigation", 0},
    {"^camera", "photo_camera", 0},
    {"^ar", "arrow_forward", 0},
    {"^splash", "navigation", 0},
    {"^sm", "apps", 0},
    {"^mb", "widgets", 0},
    {"^pm", "more_horiz", 0},
    {"^bm", "touch_app", 0},
    {"^cm", "touch_app", 0},
    {"^ds", "tune", 0},
    {"^re", "place", 0},
    {"^event", "event", 0},
    {"^vig", "confirmation_number", 0},
    {"^weather", "wb_cloudy", 0},
    {"^signpost", "signpost", 0},
    {"^keyboard", "keyboard", 0},
    {"^np", "widgets", 0},
};

std::string withoutUnderscores(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '_' && c != '-') out += c;
    return out;
}

// The name's family prefix and the words after it, joined by underscores.
struct NameParts {
    std::string family;
    std::string tail;
};

NameParts namePartsOf(const std::string& base) {
    std::vector<std::string> words = wordsOf(base);
    NameParts parts;
    if (words.size() > 1) {
        parts.family = words.front();
        words.erase(words.begin());
    }
    for (const std::string& w : words) parts.tail += (parts.tail.empty() ? "" : "_") + w;
    return parts;
}

const IconGlyph* glyphEntryOf(const std::string& base) {
    // The search screens choose the glyphs of their own menu icons.
    static const IconGlyph kClearList{"delete_all_wp", "delete_sweep", 0};
    if (searchMenuGlyph(base) == kClearList.glyph) return &kClearList;
    // The settings pages choose the glyphs of their own buttons.
    if (const char* glyph = groupsScreenGlyph(base)) {
        static std::map<std::string, IconGlyph> groups;
        return &groups.try_emplace(glyph, IconGlyph{glyph, glyph, 0}).first->second;
    }
    if (const char* glyph = settingsPageGlyph(base)) {
        static std::map<std::string, IconGlyph> own;
        return &own.try_emplace(glyph, IconGlyph{glyph, glyph, 0}).first->second;
    }
    const NameParts parts = namePartsOf(base);
    const std::string framed = "_" + parts.tail + "_";
    const std::string joined = withoutUnderscores(parts.tail);
    // The longest key that matches wins: "close_menu" over "menu", "go_to_map"
    // over "go_to".  A family's fallback counts only when no word matched.
    const IconGlyph* best = nullptr;
    std::size_t bestLength = 0;
    const IconGlyph* family = nullptr;
    for (const IconGlyph& entry : kIconGlyphs) {
        const std::string key = entry.key;
        if (key[0] == '^') {
            if (!family && key.compare(1, std::string::npos, parts.family) == 0) family = &entry;
            continue;
        }
        const std::string run = withoutUnderscores(key);
        const bool matches = contains(framed, "_" + key + "_") || (run.size() >= 5 && contains(joined, run));
        if (matches && run.size() > bestLength) {
            best = &entry;
            bestLength = run.size();
        }
    }
    return best ? best : family;
}

int iconSize(const std::string& name) {
    // The satellites page's sky: the globe the satellite icons are laid over.
    if (contains(name, "satelities_earth")) return 200;
    if (startsWith(name, "mb_sattelite")) return 24;
    // The POI filter's group buttons carry their icon on a dialog button's
    // face, beside the caption: the caption's height, not a menu tile's.
    if (startsWith(name, "sm_auto_reg") || startsWith(name, "sm_all_poi_settings") ||
        startsWith(name, "sm_poi_group_reset"))
        return 32;
    if (startsWith(name, "sm_")) return 64;
    if (startsWith(name, "splash_")) return 96;
    if (startsWith(name, "pm_") || startsWith(name, "bm_") || startsWith(name, "cm_") ||
        startsWith(name, "mb_"))
        return 48;
    if (startsWith(name, "ds_") || contains(name, "_sm")) return 32;
    return 40;
}

std::unique_ptr<graphics::Bitmap> renderSvg(const std::string& svg, int w, int h) {
    graphics::VectorImage image;
    os::CMemoryInputStream stream(svg.data(), static_cast<std::uint32_t>(svg.size()));
    graphics::VectorImage::parseSvg(image, stream);
    std::unique_ptr<graphics::Bitmap> bmp(graphics::VectorImage::render(image, w, h, 0, 0.0f, 0.0f));
    if (!bmp || bmp->target->width != w || bmp->target->height != h)
        throw std::runtime_error("the vector renderer gave no picture");
    return bmp;
}

std::string svgDocument(const std::string& body, const char* viewBox = "0 0 24 24") {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='") + viewBox +
           "'>" + body + "</svg>";
}

void fill(graphics::Bitmap& bmp, Argb c);

// The entry of a picture; a name that no entry covers is a fault of the table.
const IconGlyph& glyphOf(const std::string& name) {
    const IconGlyph* entry = glyphEntryOf(stemOf(name).base);
    if (!entry) throw std::runtime_error("no glyph names the icon " + name);
    return *entry;
}

// An icon's face and ink: the skin's plain button face (darker pressed,
// grey disabled) under the glyph's ink, and a ring round an active one.
struct IconLook {
    Argb face;
    Argb ink;
    bool ring;
};

IconLook iconLook(const std::string& name) {
    const Stem stem = stemOf(name);
    IconLook look{kDay.button.face, glyphOf(name).ink, stem.active};
    if (look.ink == 0) look.ink = 0xFFFFFFFF;
    if (stem.pressed) look.face = darker(look.face, 35);
    if (stem.disabled) {
        look.face = greyed(look.face);
        look.ink = 0xFFE8E8E8;
    }
    return look;
}

constexpr Argb kMarkerBlue = 0xFF1E64C8;
constexpr Argb kMarkerDimmed = 0xFF8C949C;

// The compass pictures "mb_compass_<view rotation>": the needle, which the
// glyph draws pointing 45 degrees right of up, turned to where north lies
// in a view turned that far.
double compassTurn(const std::string& name) {
    const std::string head = "mb_compass_";
    const std::string base = stemOf(name).base;
    if (!startsWith(base, head) || base.size() == head.size()) return 0.0;
    const std::string rest = base.substr(head.size());
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0.0;
    return -std::stod(rest) - 45.0;
}

// The glyph's share of an icon's side: the face keeps a margin round it.
int glyphSide(int side) { return side * 3 / 4; }

// The position marker: the arrow of the heading, blue in a white rim, on a
// clear ground, so that it stands on the map without a tile.
std::unique_ptr<graphics::Bitmap> drawPositionMarker(const IconFont& font, int side, Argb ink) {
    auto bmp = std::make_unique<graphics::Bitmap>(side, side);
    fill(*bmp, 0);
    const int rim = std::max(2, side / 12);
    font.draw(*bmp, 0, 0, side, "navigation", 0xFFFFFFFF);
    font.draw(*bmp, rim, rim, side - 2 * rim, "navigation", ink);
    return bmp;
}

void put(graphics::Bitmap& bmp, int x, int y, Argb c);

// A small glyph in a disc of the face's colour over the icon's lower right
// corner, the disc rimmed in the ink so that it stands off the main glyph.
void drawBadge(graphics::Bitmap& bmp, const IconFont& font, const char* glyph, const IconLook& look) {
    const int side = bmp.target->width;
    const int disc = side * 9 / 20, at = side - disc - side / 16;
    const double r = disc / 2.0, cx = at + r, cy = at + r;
    for (int y = at; y < at + disc; ++y)
        for (int x = at; x < at + disc; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r) put(bmp, x, y, d > r - 1.5 ? look.ink : look.face);
        }
    const int g = disc * 3 / 4;
    font.draw(bmp, at + (disc - g) / 2, at + (disc - g) / 2, g, glyph, look.ink);
}

std::unique_ptr<graphics::Bitmap> drawIcon(const IconFont& font, const std::string& name, int side) {
    if (stemOf(name).base == "arr") return drawPositionMarker(font, side, kMarkerBlue);
    const IconLook look = iconLook(name);
    std::string body =
        "<rect x='-3.5' y='-3.5' width='31' height='31' rx='6' fill='" + hex(look.face) + "'/>";
    if (look.ring)
        body =
            "<rect x='-4' y='-4' width='32' height='32' rx='6.5' fill='#ffd600'/>"
            "<rect x='-2' y='-2' width='28' height='28' rx='5' fill='" +
            hex(look.face) + "'/>";
    std::unique_ptr<graphics::Bitmap> bmp = renderSvg(svgDocument(body, "-4 -4 32 32"), side, side);
    const int g = glyphSide(side);
    font.draw(*bmp, (side - g) / 2, (side - g) / 2, g, glyphOf(name).glyph, look.ink, compassTurn(name));
    if (const char* badge = settingsPageBadge(name)) drawBadge(*bmp, font, badge, look);
    return bmp;
}

// The vector form of an icon: the face and the glyph's outline on the
// 24-unit grid with the face's margin round it.
std::string iconVectorSvg(const IconFont& font, const std::string& name) {
    const IconLook look = iconLook(name);
    std::string body =
        "<rect x='-3.5' y='-3.5' width='31' height='31' rx='6' fill='" + hex(look.face) + "'/>";
    body +=
        "<path d='" + font.svgPath(glyphOf(name).glyph, 1.0, 0.0, 0.0) + "' fill='" + hex(look.ink) + "'/>";
    return svgDocument(body, "-4 -4 32 32");
}

void fill(graphics::Bitmap& bmp, Argb c) {
    graphics::Surface& s = *bmp.target;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) *s.pixel32(x, y) = pixelOf(c);
}

void put(graphics::Bitmap& bmp, int x, int y, Argb c) { *bmp.target->pixel32(x, y) = pixelOf(c); }

// A nine-patch frame of inner size w x h at (1, top + 1): rounded corners in
// fixed 8-pixel corners, stretch over the middle, content inset by 4 pixels.
// A square bottom lets a row frame join the rows that follow it.
void drawFrame(graphics::Bitmap& bmp, int top, int w, int h, const FrameLook& look, int progress, Argb done,
               bool squareBottom = false, bool flush = false) {
    const float r = 5.0f;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const float cx = std::clamp(px, r, static_cast<float>(w) - r);
            const float cy = squareBottom && v >= h / 2 ? py : std::clamp(py, r, static_cast<float>(h) - r);
            const float d = std::hypot(px - cx, py - cy);
            if (d > r) continue;
            const bool edge = u == 0 || v == 0 || u == w - 1 || v == h - 1 || d > r - 1.0f;
            Argb c = edge ? look.border : look.face;
            if (!edge && progress >= 0 && u * 100 < progress * w) c = done;
            put(bmp, u + 1, top + v + 1, c);
        }
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    for (int x = 9; x <= W - 10; ++x) put(bmp, x, top, marker);
    for (int y = 9; y <= H - 10; ++y) put(bmp, 0, top + y, marker);
    // A flush frame's content is all of its inside: the bars keep the
    // buttons laid on them edge to edge.
    const int inset = flush ? 1 : 5;
    for (int x = inset; x <= W - 1 - inset; ++x) put(bmp, x, top + H - 1, marker);
    for (int y = inset; y <= H - 1 - inset; ++y) put(bmp, W - 1, top + y, marker);
    // The text colour goes in through the corners: bottom-left then top-left
    // leave the placement centred and make the top-left pixel the text colour.
    if (look.text != 0) {
        put(bmp, 0, top + H - 1, look.text);
        put(bmp, 0, top, look.text);
    }
}

// A check box: a caption part on the left that stretches and takes the
// caption, and the box with its mark in a fixed part on the right, so that a
// press on the mark can be told from one on the caption by the margins.
constexpr int kCheckCaptionWidth = 24;
constexpr int kCheckBoxPart = 32;

bool isCheckBox(const std::string& base) { return startsWith(base, "ds_checkbox_"); }

enum class Mark { kNone, kCheck, kDash };

// The box of check boxes and list states, its top-left pixel at (x, y), with a
// 2-pixel border and the mark drawn in ink.
constexpr int kMarkBoxSide = 22;

void drawMarkedBox(graphics::Bitmap& bmp, int x, int y, float r, Argb face, Argb border, Argb ink,
                   Mark mark) {
    const int side = kMarkBoxSide;
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const float cx = std::clamp(px, r, static_cast<float>(side) - r);
            const float cy = std::clamp(py, r, static_cast<float>(side) - r);
            const float d = std::hypot(px - cx, py - cy);
            if (d > r) continue;
            const bool edge = u < 2 || v < 2 || u >= side - 2 || v >= side - 2 || (r > 2.0f && d > r - 2.0f);
            put(bmp, x + u, y + v, edge ? border : face);
        }
    if (mark == Mark::kNone) return;
    const auto near = [](float px, float py, float x0, float y0, float x1, float y1) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= 1.6f;
    };
    for (int v = 3; v < side - 3; ++v)
        for (int u = 3; u < side - 3; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            // The check: a short stroke down to the right, a long one up to the right.
            const bool on = mark == Mark::kCheck ? near(px, py, 5.0f, 11.5f, 9.5f, 16.0f) ||
                                                       near(px, py, 9.5f, 16.0f, 17.0f, 6.0f)
                                                 : near(px, py, 6.0f, 11.0f, 16.0f, 11.0f);
            if (on) put(bmp, x + u, y + v, ink);
        }
}

void drawCheckBox(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const bool classic = contains(stem.base, "classic");
    const bool on = stem.base.size() >= 3 && stem.base.compare(stem.base.size() - 3, 3, "_on") == 0;
    const int w = kCheckCaptionWidth + kCheckBoxPart, h = kCheckBoxPart;
    const int side = kMarkBoxSide;
    const int left = kCheckCaptionWidth + (kCheckBoxPart - side) / 2, top = (h - side) / 2;
    const float r = classic ? 0.5f : 4.0f;
    Argb face = classic ? palette.field.face : (on ? palette.accent : palette.field.face);
    if (stem.pressed) face = darker(face, 25);
    const Argb border = classic ? palette.field.border : palette.button.border;
    const Argb mark = classic ? palette.field.text : 0xFFFFFFFF;
    drawMarkedBox(bmp, left + 1, top + 1, r, face, border, mark, on ? Mark::kCheck : Mark::kNone);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    // Columns stretch inside the caption part only; rows stretch above and below the box,
    // which stays in the middle.
    for (int x = 3; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, 0, marker);
    for (int y : {2, 3, h - 2, h - 1}) put(bmp, 0, y, marker);
    // The caption's content run covers the caption part; the box is all margin.
    for (int x = 3; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = 2; y <= h - 1; ++y) put(bmp, W - 1, y, marker);
    // The top-left corner gives the caption colour and places it left, centred down.
    put(bmp, 0, 0, palette.panel.text);
}

// The row images of lists whose rows can be switched on and off (a trip
// shown on the map): the box alone, in the middle of a clear icon-sized
// picture, checked on the accent colour when on, empty when off, darker
// while pressed, and grey without a mark for a row that has nothing to
// switch ("list_item_checkbox_d").
constexpr int kListCheckBoxSide = 40;

bool isListCheckBox(const std::string& base) { return startsWith(base, "list_item_checkbox"); }

void drawListCheckBox(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const bool on = stem.base == "list_item_checkbox_on";
    Argb face = on ? palette.accent : palette.field.face;
    Argb border = palette.button.border;
    if (stem.pressed) face = darker(face, 25);
    if (stem.disabled) {
        face = greyed(palette.field.face);
        border = greyed(palette.field.border);
    }
    const int at = (kListCheckBoxSide - kMarkBoxSide) / 2;
    drawMarkedBox(bmp, at, at, 4.0f, face, border, 0xFFFFFFFF,
                  on && !stem.disabled ? Mark::kCheck : Mark::kNone);
}

// The icons of the message boxes' answers (pm_ok_popup, pm_close_menu_popup):
// the answer's button draws its caption with the picture, so the picture is a
// frame with the icon in a fixed part on the left and, after a gap, a clear
// caption part that stretches and holds the content run.  The caption then
// stands beside the icon, and the button measures as wide as both.
constexpr int kCaptionIconSide = 40;
constexpr int kCaptionIconGap = 10;
constexpr int kCaptionIconCaption = 24;
constexpr int kCaptionIconPad = 4;

// The Atlases screen's bottom bar buttons stand on the dialog's panel, so
// their caption takes the panel's text colour.
bool isBarCaptionIcon(const std::string& base) {
    return base == "bm_create_atlas" || base == "bm_delete_atlas" || base == "bm_add" || base == "bm_ready";
}

bool isCaptionIcon(const std::string& base) {
    return (startsWith(base, "pm_") && base.size() > 6 && base.compare(base.size() - 6, 6, "_popup") == 0) ||
           isBarCaptionIcon(base);
}

// The file picker's bottom-bar buttons ("New folder", "Up") and the
// waypoint list's ("Add waypoint", "Export", "Import"): the icon with its
// caption beside it, both on the button face, as the bar lies on the
// dialog's light ground where the white caption would not read.
bool isBarCaptionButton(const std::string& base) {
    return base == "bm_folder_create" || base == "bm_folder_up" || base == "bm_wp_add" ||
           base == "bm_wp_export" || base == "bm_wp_import" || isGroupsBarButton(base);
}

void drawCaptionIcon(graphics::Bitmap& bmp, const IconFont& font, const std::string& name, bool onFace,
                     Argb captionColour) {
    const int side = kCaptionIconSide, pad = kCaptionIconPad;
    const int w = side + kCaptionIconGap + kCaptionIconCaption, h = side + 2 * pad;
    if (onFace) {
        const Argb face = iconLook(name).face;
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x) put(bmp, x, y, face);
    }
    std::unique_ptr<graphics::Bitmap> icon = drawIcon(font, name, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            *bmp.target->pixel32(x + 1, y + pad + 1) = *icon->target->pixel32(x, y);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    const int caption = side + kCaptionIconGap + 1;
    // Columns stretch inside the caption part only; rows in the clear bands
    // above and below the icon, which stays in the middle.
    for (int x = caption + 2; x <= W - 3; ++x) put(bmp, x, 0, marker);
    for (int y : {1, 2, H - 3, H - 2}) put(bmp, 0, y, marker);
    // The content run covers the caption part; the icon and the gap are margin.
    for (int x = caption; x <= W - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = pad + 1; y <= H - pad - 2; ++y) put(bmp, W - 1, y, marker);
    // The top-left corner gives the caption colour and places it left,
    // centred down.
    put(bmp, 0, 0, captionColour);
}

// --- The special widgets' pictures -----------------------------------------

// The map-button list's state look: laid across the rest of its row, the
// caption in a transparent stretching part and the box in a fixed part on the
// right; "cut" goes with the square-bottomed rows of a group, "round" with
// the rounded ones.
// The POI filter's group list shows its groups' states in the same look.
bool isSelectFrame(const std::string& base) {
    return startsWith(base, "interface_select_") || startsWith(base, "poi_group_select_");
}

void drawSelectFrame(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const bool round = contains(stem.base, "_round_");
    const Mark mark = stem.base.size() >= 3 && stem.base.compare(stem.base.size() - 3, 3, "_on") == 0
                          ? Mark::kCheck
                      : contains(stem.base, "_part") ? Mark::kDash
                                                     : Mark::kNone;
    const int w = kCheckCaptionWidth + kCheckBoxPart, h = kCheckBoxPart;
    const int side = kMarkBoxSide;
    Argb face = mark == Mark::kNone ? palette.field.face : palette.accent;
    if (stem.pressed) face = darker(face, 25);
    drawMarkedBox(bmp, kCheckCaptionWidth + (kCheckBoxPart - side) / 2 + 1, (h - side) / 2 + 1,
                  round ? 4.0f : 0.5f, face, palette.button.border, 0xFFFFFFFF, mark);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    // The stretching columns lie inside the caption's run, so that the text
    // keeps a small gap to the icon before it and to the box after it.
    for (int x = 9; x <= kCheckCaptionWidth - 6; ++x) put(bmp, x, 0, marker);
    for (int y : {2, 3, h - 2, h - 1}) put(bmp, 0, y, marker);
    for (int x = 5; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = 1; y <= h; ++y) put(bmp, W - 1, y, marker);
}

// The picker's select-folder and create-atlas rows: the row's own frame
// with an action part fixed at its right that holds the action's glyph.  The
// content margins leave that part out, so the picker tells a tap on the
// action from one on the row by the right margin.
FrameLook frameLook(const std::string& name, const Palette& palette);

constexpr int kPickerRowPart = 24;
constexpr int kPickerActionPart = 36;

bool isPickerRow(const std::string& base) {
    const auto endsWith = [&](const std::string& tail) {
        return base.size() >= tail.size() && base.compare(base.size() - tail.size(), tail.size(), tail) == 0;
    };
    return startsWith(base, "np_list_") &&
           (endsWith("_select_folder") || endsWith("_create_atlas") || endsWith("_play_sound") ||
            endsWith("_download_sound") || endsWith("_update_sound"));
}

// The action glyph of a row with an action part.
const char* pickerRowGlyph(const std::string& base) {
    if (contains(base, "create_atlas")) return "create_new_folder";
    if (contains(base, "play_sound")) return "volume_up";
    if (contains(base, "download_sound")) return "file_download";
    if (contains(base, "update_sound")) return "system_update";
    return "check_circle";
}

void drawPickerRow(graphics::Bitmap& bmp, const IconFont& font, const std::string& name,
                   const Palette& palette) {
    const Stem stem = stemOf(name);
    // The plain list row's look: "select" in the name does not make the row a selected one.
    const FrameLook look = frameLook(stem.pressed ? "np_list_item_p.png" : "np_list_item.png", palette);
    const int w = kPickerRowPart + kPickerActionPart, h = kPickerActionPart;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const bool edge = u == 0 || v == 0 || u == w - 1 || v == h - 1 || u == kPickerRowPart;
            put(bmp, u + 1, v + 1, edge ? look.border : look.face);
        }
    const int glyph = 24;
    Argb ink = palette.accent;
    if (stem.pressed) ink = darker(ink, 30);
    // A row drawn while a sample plays takes no tap: its glyph is greyed.
    if (stem.disabled) ink = greyed(ink);
    font.draw(bmp, 1 + kPickerRowPart + (kPickerActionPart - glyph) / 2, 1 + (h - glyph) / 2, glyph,
              pickerRowGlyph(stem.base), ink);
    const Argb marker = 0xFF000000;
    // Columns stretch inside the row part only; rows above and below the glyph.
    for (int x = 3; x <= kPickerRowPart - 2; ++x) put(bmp, x, 0, marker);
    for (int y : {2, 3, h - 2, h - 1}) put(bmp, 0, y, marker);
    for (int x = 4; x <= kPickerRowPart - 2; ++x) put(bmp, x, h + 1, marker);
    for (int y = 4; y <= h - 3; ++y) put(bmp, w + 1, y, marker);
    if (look.text != 0) {
        put(bmp, 0, h + 1, look.text);
        put(bmp, 0, 0, look.text);
    }
}

// The group rows' fold toggles and the state rows' indentation: icon-wide, as
// tall as the row with the picture kept in the middle.
constexpr int kToggleSide = 38;

bool isTreeToggle(const std::string& base) {
    return base == "poi_group_tree_fold" || base == "poi_group_tree_unfold" || base == "poi_group_space1";
}

void drawTreeToggle(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    if (stem.base == "poi_group_space1") {
        // Clear but for a thin guide down the middle, under the unfolded
        // group's triangle, that ties the state rows to their group.
        for (int y = 1; y <= kToggleSide; ++y) {
            put(bmp, 0, y, 0xFF000000);
            put(bmp, kToggleSide / 2, y, palette.panel.border);
        }
        return;
    }
    const bool unfold = stem.base == "poi_group_tree_unfold";
    // Drawn on the 24-unit grid of the icons, scaled to the toggle's side.
    std::string body;
    if (stem.pressed) body += "<circle cx='12' cy='12' r='9' fill='" + hex(palette.field.border) + "'/>";
    body += std::string("<polygon points='") + (unfold ? "7,9 17,9 12,16.5" : "9,7 16.5,12 9,17") +
            "' fill='" + hex(stem.pressed ? darker(palette.accent, 35) : palette.accent) + "'/>";
    const std::unique_ptr<graphics::Bitmap> art = renderSvg(svgDocument(body), kToggleSide, kToggleSide);
    for (int y = 0; y < kToggleSide; ++y)
        for (int x = 0; x < kToggleSide; ++x)
            *bmp.target->pixel32(x + 1, y + 1) = *art->target->pixel32(x, y);
    // Only rows above and below the picture stretch; its width stays.
    for (int y : {2, 3, kToggleSide - 2, kToggleSide - 1}) put(bmp, 0, y, 0xFF000000);
}

// The storage bar's fills: flat colour with barely rounded corners, so that
// segments side by side meet and a narrow one still fits its share.
bool isSpaceFill(const std::string& base) {
    return base == "np_space_allocated" || base == "np_space_reserved";
}

void drawSpaceFill(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const bool reserved = stemOf(name).base == "np_space_reserved";
    const Argb face = reserved ? palette.reserved : palette.allocated;
    const Argb border = darker(face, 25);
    const int w = bmp.target->width - 2, h = bmp.target->height - 2;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const bool cornerU = u == 0 || u == w - 1, cornerV = v == 0 || v == h - 1;
            if (cornerU && cornerV) continue;
            put(bmp, u + 1, v + 1, cornerU || cornerV ? border : face);
        }
    const Argb marker = 0xFF000000;
    for (int x = 3; x <= w - 2; ++x) put(bmp, x, 0, marker);
    for (int y = 3; y <= h - 2; ++y) put(bmp, 0, y, marker);
    for (int x = 1; x <= w; ++x) put(bmp, x, h + 1, marker);
    for (int y = 1; y <= h; ++y) put(bmp, w + 1, y, marker);
}

// The halves of a map balloon's tail ("np_..._cursor[_state]_l" and "_r"): a
// band along the top that joins the balloon's body, and half a triangle
// that narrows to the tip where the two halves meet.  Only the band far
// from the tip stretches, so the tip stays at the inner edge however wide
// the half is laid out.
constexpr int kTailWidth = 24;
constexpr int kTailHeight = 12;
constexpr int kTailBand = 2;
constexpr int kTailHalfBase = 10;

int balloonTailSide(const std::string& base) {
    if (!startsWith(base, "np_") || !contains(base, "balloon_cursor") || base.size() < 2) return 0;
    const std::string end = base.substr(base.size() - 2);
    if (end == "_l") return -1;
    if (end == "_r") return 1;
    return 0;
}

void drawBalloonTail(graphics::Bitmap& bmp, bool left, const FrameLook& look) {
    const int w = kTailWidth, h = kTailHeight;
    for (int v = 0; v < h; ++v) {
        // The triangle's width on this row, from its base under the band
        // down to one pixel at the tip.
        const int reach = v < kTailBand ? w : std::max(1, kTailHalfBase * (h - v) / (h - kTailBand));
        for (int u = 0; u < w; ++u) {
            const int fromTip = left ? w - 1 - u : u;
            if (fromTip >= reach) continue;
            const bool edge = (v < kTailBand && v == 0) || (v >= kTailBand && fromTip == reach - 1) ||
                              (v == kTailBand - 1 && fromTip >= kTailHalfBase);
            put(bmp, u + 1, v + 1, edge ? look.border : look.face);
        }
    }
    const Argb marker = 0xFF000000;
    // The stretching columns lie away from the tip.
    const int first = left ? 1 : kTailHalfBase + 2;
    const int last = left ? w - kTailHalfBase - 1 : w;
    for (int x = first; x <= last; ++x) put(bmp, x, 0, marker);
    for (int y = 1; y <= h; ++y) put(bmp, 0, y, marker);
}

// The crop square's frame: a light line round a transparent inside with a
// handle on each corner.  The view grows the square by half the left and top
// margins and takes the handle size from them, so the margins are the handle
// size and the line runs half a handle in from the edge.
constexpr int kCropHandle = 12;
constexpr int kCropSide = 4 * kCropHandle;

void drawCropFrame(graphics::Bitmap& bmp) {
    const int n = kCropSide, half = kCropHandle / 2;
    const Argb line = 0xFFF4F4F2, shade = 0xFF404040;
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            // Distance inwards from the nearest side, and whether (u, v) lies within the line's span.
            const int du = std::min(u, n - 1 - u), dv = std::min(v, n - 1 - v);
            const bool inU = du >= half - 1, inV = dv >= half - 1;
            Argb c = 0;
            if ((du == half - 1 && inV) || (dv == half - 1 && inU)) c = shade;
            if (((du == half || du == half + 1) && inV) || ((dv == half || dv == half + 1) && inU)) c = line;
            if (du < kCropHandle && dv < kCropHandle) {
                const bool edge = du == 0 || dv == 0 || du == kCropHandle - 1 || dv == kCropHandle - 1;
                c = edge ? shade : 0xFFFFFFFF;
            }
            if (c != 0) put(bmp, u + 1, v + 1, c);
        }
    const Argb marker = 0xFF000000;
    for (int i = kCropHandle + 1; i <= n - kCropHandle; ++i) {
        put(bmp, i, 0, marker);
        put(bmp, 0, i, marker);
        put(bmp, i, n + 1, marker);
        put(bmp, n + 1, i, marker);
    }
}

// The face of a dashboard panel's frames by the colour its name gives; 0 for
// other names.  The weather strip's cells share one sky colour.
Argb gaugePanelFace(const std::string& base) {
    if (!startsWith(base, "np_gauge_") && !startsWith(base, "np_weather_gauge_")) return 0;
    if (startsWith(base, "np_weather_gauge_")) return 0xFF7FB2D8;
    if (startsWith(base, "np_gauge_light_blue")) return 0xFFA8D0F0;
    if (startsWith(base, "np_gauge_light")) return 0xFFE4E4E4;
    if (startsWith(base, "np_gauge_dark")) return 0xFF404448;
    if (startsWith(base, "np_gauge_blue")) return 0xFF2E5FA8;
    if (startsWith(base, "np_gauge_brown")) return 0xFF8A5A34;
    if (startsWith(base, "np_gauge_green")) return 0xFF3C8A4A;
    return 0;
}

FrameLook frameLook(const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const std::string& b = stem.base;
    FrameLook look = palette.panel;
    // A body "without header" is a body: only the header itself takes the title look.
    if (startsWith(b, "tm_") || contains(b, "title") ||
        (contains(b, "header") && !contains(b, "without_header")) || startsWith(b, "mb_status_bar") ||
        b == "search_results_top")
        look = palette.title;
    else if (contains(b, "button") || contains(b, "btton") || contains(b, "btn") || contains(b, "radio"))
        look = palette.button;
    else if (contains(b, "editbox") || contains(b, "combobox") || contains(b, "search"))
        look = palette.field;
    // The satellites page's signal bars: used and not used.
    if (b == "np_gps_green") look = {0xFF3CA050, 0xFF2A7038, 0};
    if (b == "np_gps_yellow") look = {0xFFE8C030, 0xFFB08E18, 0xFF202020};
    // The done part of a progress bar lies inside the bar's own panel-coloured
    // frame: in the panel's colours it would not show at all.
    if (b == "np_progress_load") look = {palette.progress, darker(palette.progress, 25), 0};
    // Each panel kind of the dashboard in its own colour, the header a shade
    // darker than the body; dark text on the pale faces.
    if (const Argb face = gaugePanelFace(b); face != 0) {
        const int level =
            static_cast<int>(((face >> 16) & 0xFF) * 3 + ((face >> 8) & 0xFF) * 6 + (face & 0xFF)) / 10;
        const Argb text = level > 150 ? 0xFF202020 : 0xFFFFFFFF;
        look = {contains(b, "header") ? darker(face, 20) : face, darker(face, 45), text};
    }
    if (stem.pressed || stem.active || contains(b, "selected") || contains(b, "_sel")) {
        look = look.text != 0 ? palette.selected : FrameLook{darker(look.face, 30), look.border, 0};
    }
    if (stem.disabled) look = {greyed(look.face), look.border, 0xFF808080};
    return look;
}

int progressOf(const std::string& base) {
    const std::string head = "np_progress_";
    if (!startsWith(base, head)) return -1;
    const std::string rest = base.substr(head.size());
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(rest);
}

// The backgrounds of the gauges over the map (the speed gauge, the scale,
// the route gauges): framed boxes that the gauge's value and unit are
// written into, at the size of the icons beside them.
bool isGaugeFrame(const std::string& base) {
    return startsWith(base, "map_speedgauge_bg") || startsWith(base, "route_gauge_bg") || base == "mb_scale";
}

// The lines between the route gauges and between the card's buttons: a thin
// rule that stretches along its length, never a tile of its own.
bool isGaugeSeparator(const std::string& base) { return startsWith(base, "route_gauge_sep_"); }

constexpr int kSeparatorThickness = 2;
constexpr int kSeparatorLength = 24;

void drawSeparator(graphics::Bitmap& bmp, bool vertical, Argb ink) {
    const int W = vertical ? kSeparatorThickness + 2 : kSeparatorLength + 2;
    const int H = vertical ? kSeparatorLength + 2 : kSeparatorThickness + 2;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) put(bmp, x, y, ink);
    // Every inner column and row stretches and holds the content.
    const Argb marker = 0xFF000000;
    for (int x = 1; x < W - 1; ++x) {
        put(bmp, x, 0, marker);
        put(bmp, x, H - 1, marker);
    }
    for (int y = 1; y < H - 1; ++y) {
        put(bmp, 0, y, marker);
        put(bmp, W - 1, y, marker);
    }
}

// The news balloon's button icons are icons too.
const char* const kIconsAmongFrames[] = {"np_download",         "np_pause",        "np_delete",
                                         "np_refresh",          "np_waiting",      "np_satelities",
                                         "np_gps_detect",       "np_switch",       "np_news_read",
                                         "np_news_do_not_show", "np_friends_user", "np_friends_password"};

}  // namespace

namespace {

// The warnings gauges' frames: the event gauge's rows in their normal, warning
// and alert looks, and the notify gauge's panel.
bool isWarningGaugeFrame(const std::string& base) {
    return base == "re_event_gauge" || base == "re_event_gauge_warn" || base == "re_event_gauge_alert" ||
           base == "re_notify_gauge" || base == "re_notify_gauge_alert";
}

constexpr int kEventRowWidth = 104;
constexpr int kEventRowHeight = 46;
constexpr int kNotifyPanelWidth = 132;
constexpr int kNotifyPanelHeight = 132;

// The exit services bubble stands in one of four corners of its anchor:
// "exit_to_poi_tl" up and to the left of it, so its pointer reaches down to
// the right.  Bit 0 of the corner: the bubble is left of the anchor; bit 1:
// above it.  -1 for any other name.
int bubbleCorner(const std::string& base) {
    if (base == "exit_to_poi_tl") return 3;
    if (base == "exit_to_poi_tr") return 2;
    if (base == "exit_to_poi_bl") return 1;
    if (base == "exit_to_poi_br") return 0;
    return -1;
}

constexpr int kBubbleSide = 48;
constexpr int kBubblePointer = 10;

// The panel in all of the picture but a band of kBubblePointer on the
// anchor's two sides, and a pointer from the panel's corner out to the
// anchor's.  The panel's middle stretches and holds the content, so the
// pointer's band stays a margin of the picture.
void drawBubble(graphics::Bitmap& bmp, int corner, const FrameLook& look) {
    const bool left = (corner & 1) != 0, above = (corner & 2) != 0;
    const int n = kBubbleSide, p = kBubblePointer, panel = n - p;
    const int x0 = left ? 0 : p, y0 = above ? 0 : p;
    const float r = 5.0f;
    auto inPanel = [&](float px, float py) {
        const float cx = std::clamp(px, x0 + r, x0 + panel - r), cy = std::clamp(py, y0 + r, y0 + panel - r);
        return std::hypot(px - cx, py - cy) <= r && px >= x0 && px <= x0 + panel && py >= y0 &&
               py <= y0 + panel;
    };
    // The pointer: a wedge from the picture's corner at the anchor into the
    // panel's corner, in coordinates measured from the anchor's corner.
    const float tip = static_cast<float>(n), k = 12.0f, q = static_cast<float>(p);
    auto side = [](float ax, float ay, float bx, float by, float x, float y) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    };
    auto inPointer = [&](float px, float py) {
        const float u = left ? tip - px : px, v = above ? tip - py : py;
        const float s1 = side(0, 0, q + k, q, u, v), s2 = side(q + k, q, q, q + k, u, v),
                    s3 = side(q, q + k, 0, 0, u, v);
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    };
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            const float px = u + 0.5f, py = v + 0.5f;
            auto inside = [&](float x, float y) { return inPanel(x, y) || inPointer(x, y); };
            if (!inside(px, py)) continue;
            const bool edge =
                !inside(px - 1, py) || !inside(px + 1, py) || !inside(px, py - 1) || !inside(px, py + 1);
            put(bmp, u + 1, v + 1, edge ? look.border : look.face);
        }
    const Argb marker = 0xFF000000;
    for (int x = x0 + 9; x <= x0 + panel - 8; ++x) put(bmp, x, 0, marker);
    for (int y = y0 + 9; y <= y0 + panel - 8; ++y) put(bmp, 0, y, marker);
    for (int x = x0 + 5; x <= x0 + panel - 4; ++x) put(bmp, x, n + 1, marker);
    for (int y = y0 + 5; y <= y0 + panel - 4; ++y) put(bmp, n + 1, y, marker);
    if (look.text != 0) {
        put(bmp, 0, n + 1, look.text);
        put(bmp, 0, 0, look.text);
    }
}

// The bars and panels the map screen lays its buttons, texts and maps on:
// plain fills at an icon's size whose content is all of their inside.
bool isBar(const std::string& base) {
    return base == "mb_status_bar" || base == "mb_status_bar_spacer" || base == "mb_route_bg" ||
           startsWith(base, "route_widget_") || base == "search_results_top" || base == "map_body";
}

}  // namespace

bool isPlainPanel(const std::string& name) {
    const std::string base = stemOf(name).base;
    return base == "splash_color" || base == "splash_copy" || base == "splash_status" ||
           base == "splash_version" || base == "route_type_spacer" || base == "ar_button_sep" ||
           startsWith(base, "ar_button_shad") || startsWith(base, "mb_lanes_bg_") ||
           base == "mb_lanes_progress_bg" || base == "mb_rotate_bg";
}

namespace {

bool isRoadEventButtonFace(const std::string& base) {
    return startsWith(base, "np_event_") &&
           (contains(base, "_pad") || contains(base, "_lane") || contains(base, "_new"));
}

bool isStackedPopupFace(const std::string& base) {
    // The vehicle popup of the route screen stacks its rows on faces of its own.
    return (startsWith(base, "sm_popup_menu_button") || startsWith(base, "sm_popup_vehsel_button")) &&
           !contains(base, "_left") && !contains(base, "_right");
}

}  // namespace

bool isFrame(const std::string& name) {
    if (isFriendsPicture(name)) return isFriendsFrame(name);
    const std::string base = stemOf(name).base;
    if (startsWith(base, "np_")) {
        if (isSettingsPageIcon(base)) return false;
        for (const char* icon : kIconsAmongFrames)
            if (startsWith(base, icon)) return false;
        return true;
    }
    if (startsWith(base, "tm_") || startsWith(base, "sm_menu_button") ||
        startsWith(base, "sm_popup_menu_button") || startsWith(base, "sm_popup_vehsel_button") ||
        startsWith(base, "sm_dialog_button"))
        return true;
    if (isBar(base)) return true;
    // The clock's time is drawn inside its ground, which therefore keeps a
    // margin around the text as the other captioned frames do.
    if (base == "mb_clock_bg") return true;
    // The map card's context buttons: a face their icon and caption are laid on.
    if (startsWith(base, "cm_context_button")) return true;
    if (base == "mb_body" || base == "mb_header" || base == "dlg_title" || startsWith(base, "popup_header") ||
        startsWith(base, "popup_body"))
        return true;
    // The panel under long texts such as the agreement: stretched over the whole
    // dialog body, and the text takes its colour from the panel's corner.
    if (base == "mb_download_detail") return true;
    // The message boxes' panel under their message, likewise.
    if (base == "mb_message_body") return true;
    if (isCheckBox(base) || isCaptionIcon(base) || isBarCaptionButton(base) || isRouteActionButton(name))
        return true;
    if (startsWith(base, "ds_radio_") && !contains(base, "handle")) return true;
    // The slider's track pieces; the picker's file icon is an icon.
    if (startsWith(base, "ds_track_") && !contains(base, "handle") && base != "ds_track_file") return true;
    if (isTreeToggle(base) || isSelectFrame(base) || isPickerRow(base)) return true;
    if (isGaugeFrame(base) || isGaugeSeparator(base)) return true;
    if (isWarningGaugeFrame(base) || bubbleCorner(base) >= 0) return true;
    return startsWith(base, "poi_") && contains(base, "bg");
}

// --- The route's pictures ---------------------------------------------------

namespace {

// The route markers on a grid 24 wide and 30 high: the map point lies at 50 %
// of the width and 41 % of the height (12, 12.3).  The start, the via points
// and the finish are pins, a disc on the point with a short tail below it,
// that hold their glyph in white: the trip's origin, a dot, a flag.  The
// vehicle's cursor is the heading's arrow, and its "no fix" form the same
// arrow dimmed.  Empty for any other name.
std::string routeMarkerSvg(const IconFont& font, const std::string& base) {
    const auto pin = [&](const char* glyph, const char* face) {
        // The glyph's design square over the disc's inside, centred on the point.
        const double scale = 0.62;
        return svgDocument(std::string("<path d='M8.5 20.5 12 29.5 15.5 20.5z' fill='#ffffff'/>"
                                       "<path d='M9.6 20.8 12 27.4 14.4 20.8z' fill='") +
                               face +
                               "'/>"
                               "<circle cx='12' cy='12.3' r='11' fill='#ffffff'/>"
                               "<circle cx='12' cy='12.3' r='9.4' fill='" +
                               face + "'/><path d='" +
                               font.svgPath(glyph, scale, 12.0 - 12.0 * scale, 12.3 - 12.0 * scale) +
                               "' fill='#ffffff'/>",
                           "0 0 24 30");
    };
    if (base == "re_start") return pin("trip_origin", "#2e9e3e");
    if (base == "re_checkpoint") return pin("circle", "#2f6fd0");
    if (base == "re_finish") return pin("flag", "#c0282c");
    if (base == "re_cursor_white" || base == "re_cursor_black") {
        const std::string face = hex(base == "re_cursor_white" ? kMarkerBlue : kMarkerDimmed);
        // Centred on the point: the arrow's middle is the position.
        return svgDocument("<path d='" + font.svgPath("navigation", 1.0, 0.0, 0.3) +
                               "' fill='#ffffff'/><path d='" + font.svgPath("navigation", 0.8, 2.4, 2.7) +
                               "' fill='" + face + "'/>",
                           "0 0 24 30");
    }
    return std::string();
}

// The progress bar's pictures with their sizes: the driven part's grey
// strip (as high as the line), the vehicle's arrow, a via point and the
// chequered finish.  Empty for any other name.
std::string routeBarSvg(const std::string& base, int& w, int& h) {
    if (base == "mb_route_gray_route") {
        w = 16;
        h = 8;
        return svgDocument(
            "<rect x='0' y='0' width='16' height='8' fill='#596068'/>"
            "<rect x='0' y='1' width='16' height='6' fill='#a4aab1'/>",
            "0 0 16 8");
    }
    if (base == "mb_route_arrow") {
        w = 14;
        h = 16;
        return svgDocument(
            "<path d='M1.5 1.5 12.8 8 1.5 14.5 4.4 8z' fill='#2f6fd0' stroke='#ffffff' "
            "stroke-width='1.3'/>",
            "0 0 14 16");
    }
    if (base == "mb_route_point") {
        w = 10;
        h = 10;
        return svgDocument("<circle cx='5' cy='5' r='4' fill='#ffffff' stroke='#303840' stroke-width='1.4'/>",
                           "0 0 10 10");
    }
    if (base == "mb_route_end") {
        w = 16;
        h = 16;
        std::string body = "<rect x='0.5' y='0.5' width='15' height='15' fill='#ffffff' stroke='#202020'/>";
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                if ((row + col) % 2 == 0)
                    body += "<rect x='" + std::to_string(1 + col * 3.5).substr(0, 4) + "' y='" +
                            std::to_string(1 + row * 3.5).substr(0, 4) +
                            "' width='3.5' height='3.5' fill='#202020'/>";
        return svgDocument(body, "0 0 16 16");
    }
    return std::string();
}

}  // namespace

std::string iconGlyph(const std::string& name) {
    const IconGlyph* entry = glyphEntryOf(stemOf(name).base);
    return entry ? entry->glyph : std::string();
}

std::string vectorImageSvg(const IconFont& font, const std::string& name) {
    const std::string marker = routeMarkerSvg(font, stemOf(name).base);
    return marker.empty() ? iconVectorSvg(font, name) : marker;
}

ArtWriter::ArtWriter(std::string stagingFolder, const IconFont& icons)
    : staging_(std::move(stagingFolder)), icons_(icons) {}

class Staged {
public:
    static std::string png(ArtWriter& writer, const graphics::Bitmap& bmp) {
        const std::string path = writer.staging_ + "/" + std::to_string(++writer.serial_) + ".png";
        if (!graphics::saveSurfacePng(*bmp.target, path.c_str()))
            throw std::runtime_error("cannot write " + path);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(path);
        if (bytes.empty()) throw std::runtime_error("empty picture " + path);
        return bytes;
    }
};

std::string ArtWriter::image(const std::string& name, int frames, bool night) {
    const std::string base = stemOf(name).base;
    const Palette& colours = night ? kNight : kDay;
    if (isRoutePicture(name) && frames == 1) return Staged::png(*this, *routePicture(icons_, name, night));
    if (isFriendsPicture(name) && frames == 1)
        return Staged::png(*this, *friendsPicture(icons_, name, night));
    if (isWarningGaugeFrame(base) && frames == 1) {
        // The rows of the event gauge and the notify gauge's panel: their
        // natural sizes are the gauges' widths and the rows' height.
        const bool panel = startsWith(base, "re_notify_gauge");
        const int w = panel ? kNotifyPanelWidth : kEventRowWidth,
                  h = panel ? kNotifyPanelHeight : kEventRowHeight;
        graphics::Bitmap bmp(w + 2, h + 2);
        fill(bmp, 0);
        FrameLook look = colours.panel;
        if (contains(base, "warn")) look = {0xFFF2C94C, darker(0xFFF2C94C, 30), 0xFF202020};
        if (contains(base, "alert")) look = {0xFFD84A3A, darker(0xFFD84A3A, 40), 0xFFFFFFFF};
        drawFrame(bmp, 0, w, h, look, -1, 0);
        if (!panel) {
            // A row holds two places, told apart by the frame's states: the
            // warning's icon in a square on the left (state 1) and its
            // distance in the rest (state 0, the default, whose run starts
            // with an opaque black pixel).
            const int W = w + 2, H = h + 2, iconRight = 5 + (h - 8);
            for (int x = 1; x < W - 1; ++x) put(bmp, x, H - 1, 0);
            for (int x = 5; x <= iconRight; ++x) put(bmp, x, H - 1, 0xFF303030);
            for (int x = iconRight + 4; x <= W - 6; ++x) put(bmp, x, H - 1, 0xFF000000);
        }
        return Staged::png(*this, bmp);
    }
    if (const int corner = bubbleCorner(base); corner >= 0 && frames == 1) {
        graphics::Bitmap bmp(kBubbleSide + 2, kBubbleSide + 2);
        fill(bmp, 0);
        drawBubble(bmp, corner, colours.panel);
        return Staged::png(*this, bmp);
    }
    if (frames == 1 &&
        (isSelectFrame(base) || isTreeToggle(base) || isSpaceFill(base) || base == "np_image_crop_frame")) {
        const bool select = isSelectFrame(base), toggle = isTreeToggle(base),
                   crop = base == "np_image_crop_frame";
        const int w = select   ? kCheckCaptionWidth + kCheckBoxPart
                      : toggle ? kToggleSide
                      : crop   ? kCropSide
                               : 24;
        const int h = select ? kCheckBoxPart : toggle ? kToggleSide : crop ? kCropSide : 24;
        graphics::Bitmap bmp(w + 2, h + 2);
        fill(bmp, 0);
        if (select)
            drawSelectFrame(bmp, name, colours);
        else if (toggle)
            drawTreeToggle(bmp, name, colours);
        else if (crop)
            drawCropFrame(bmp);
        else
            drawSpaceFill(bmp, name, colours);
        return Staged::png(*this, bmp);
    }
    if (isPickerRow(base) && frames == 1) {
        graphics::Bitmap bmp(kPickerRowPart + kPickerActionPart + 2, kPickerActionPart + 2);
        fill(bmp, 0);
        drawPickerRow(bmp, icons_, name, colours);
        return Staged::png(*this, bmp);
    }
    if (const int tail = balloonTailSide(base); tail != 0 && frames == 1) {
        graphics::Bitmap bmp(kTailWidth + 2, kTailHeight + 2);
        fill(bmp, 0);
        FrameLook look = (night ? kNight : kDay).panel;
        if (contains(base, "offline")) look.face = greyed(look.face);
        drawBalloonTail(bmp, tail < 0, look);
        return Staged::png(*this, bmp);
    }
    if ((isCaptionIcon(base) || isBarCaptionButton(base) || isRouteActionButton(name)) && frames == 1) {
        graphics::Bitmap bmp(kCaptionIconSide + kCaptionIconGap + kCaptionIconCaption + 2,
                             kCaptionIconSide + 2 * kCaptionIconPad + 2);
        fill(bmp, 0);
        drawCaptionIcon(bmp, icons_, name, isBarCaptionButton(base) || isRouteActionButton(name),
                        isBarCaptionIcon(base) ? colours.panel.text : 0xFFFFFFFF);
        return Staged::png(*this, bmp);
    }
    if (isListCheckBox(base) && frames == 1) {
        graphics::Bitmap bmp(kListCheckBoxSide, kListCheckBoxSide);
        fill(bmp, 0);
        drawListCheckBox(bmp, name, colours);
        return Staged::png(*this, bmp);
    }
    if (isCheckBox(stemOf(name).base) && frames == 1) {
        graphics::Bitmap bmp(kCheckCaptionWidth + kCheckBoxPart + 2, kCheckBoxPart + 2);
        fill(bmp, 0);
        drawCheckBox(bmp, name, night ? kNight : kDay);
        return Staged::png(*this, bmp);
    }
    if (isSearchListIcon(base) && frames == 1) {
        const int side = kSearchListIconSide;
        const std::unique_ptr<graphics::Bitmap> plate =
            renderSvg(searchListIconSvg(icons_, base), side - 2, side - 2);
        graphics::Bitmap bmp(side, side);
        fill(bmp, 0);
        for (int y = 0; y < side - 2; ++y)
            for (int x = 0; x < side - 2; ++x)
                *bmp.target->pixel32(x + 1, y + 1) = *plate->target->pixel32(x, y);
        return Staged::png(*this, bmp);
    }
    if (isDetailsPicture(name) && frames == 1) {
        const DetailsPicture picture = detailsPicture(name);
        return Staged::png(*this, *renderSvg(picture.svg, picture.width, picture.height));
    }
    if (isGaugeSeparator(base) && frames == 1) {
        const bool vertical = contains(base, "_v");
        graphics::Bitmap bmp(vertical ? kSeparatorThickness + 2 : kSeparatorLength + 2,
                             vertical ? kSeparatorLength + 2 : kSeparatorThickness + 2);
        fill(bmp, 0);
        drawSeparator(bmp, vertical, colours.panel.border);
        return Staged::png(*this, bmp);
    }
    if (isFrame(name)) {
        const bool bar = isBar(base);
        int side = isGaugeFrame(base) || bar ? iconSize(name) - 2 : 24;
        // The stacked buttons of popup menus and message boxes carry an
        // answer's icon: their face is as tall as one, with a margin.
        if (isStackedPopupFace(base)) side = iconSize("pm_ok.png") + 4;
        // The road event dialog's type segments hold a type icon, its lane
        // toggles two lines of caption.
        if (isRoadEventButtonFace(base)) side = kRoadEventButtonSide;
        // A list row's action buttons are drawn at their natural size with
        // their caption ("Edit", "Delete") inside: wide enough for it.
        const bool rowAction = base == "np_list_item_delete_button" || base == "np_list_item_edit_button";
        const int w = rowAction ? 3 * side : side, h = side;
        graphics::Bitmap bmp(w + 2, (h + 2) * frames);
        fill(bmp, 0);
        const Palette& palette = night ? kNight : kDay;
        FrameLook look = frameLook(name, palette);
        // The speed gauge's warnings: over the limit's tolerance, and far over it.
        if (isGaugeFrame(base) && contains(base, "notify")) look.face = 0xFFF2C94C;
        if (isGaugeFrame(base) && contains(base, "alert"))
            look = {0xFFD84A3A, darker(0xFFD84A3A, 40), 0xFFFFFFFF};
        for (int f = 0; f < frames; ++f)
            drawFrame(bmp, f * (h + 2), w, h, look, progressOf(stemOf(name).base), palette.progress,
                      contains(name, "-bg_cut"), bar);
        return Staged::png(*this, bmp);
    }
    if (frames == 1) {
        int w = 0, h = 0;
        const std::string bar = routeBarSvg(base, w, h);
        if (!bar.empty()) return Staged::png(*this, *renderSvg(bar, w, h));
    }
    const int side = iconSize(name);
    if ((base == "splash_version" || base == "splash_status" || base == "splash_copy") && frames == 1) {
        // The splash's rows, clear over the splash's colour and picture but
        // for a faint mark, their sides fixed and their middle stretching
        // along the row.  The version row is the room above the status rows:
        // it stretches in height too and takes what they leave, with a rule
        // under it.  The status rows keep their height, each with a faint
        // band behind its line.
        const bool room = base == "splash_version";
        const int w = side, h = room ? side : side / 2, margin = 8;
        graphics::Bitmap row(w + 2, h + 2);
        fill(row, 0);
        const Argb rule = 0x50FFFFFF, band = 0x18FFFFFF;
        for (int x = margin + 1; x <= w - margin; ++x) {
            if (room) {
                put(row, x, h, rule);
            } else {
                for (int y = 5; y <= h - 4; ++y) put(row, x, y, band);
            }
        }
        const Argb marker = 0xFF000000;
        for (int x = 1; x <= w; ++x) {
            if (x > margin && x <= w - margin) put(row, x, 0, marker);
            put(row, x, h + 1, marker);
        }
        for (int y = 1; y <= h; ++y) {
            if (room && y < h - 1) put(row, 0, y, marker);
            put(row, w + 1, y, marker);
        }
        return Staged::png(*this, row);
    }
    if (isPlainPanel(name) && frames == 1) {
        // Grounds that texts and other pictures are laid on: a plain fill, the
        // splash's in the title colour that its screen takes from it.
        const Argb face = startsWith(base, "splash_") ? colours.title.face : colours.panel.face;
        return Staged::png(*this,
                           *renderSvg(svgDocument("<rect x='0' y='0' width='24' height='24' rx='2' fill='" +
                                                  hex(face) + "'/>"),
                                      side, side));
    }
    if (base == "splash_bg" && frames == 1) {
        // The emblem over the splash's colour: the heading's arrow in white.
        graphics::Bitmap emblem(side, side);
        fill(emblem, 0);
        icons_.draw(emblem, 0, 0, side, glyphOf(name).glyph, 0xFFFFFFFF);
        return Staged::png(*this, emblem);
    }
    std::unique_ptr<graphics::Bitmap> icon = drawIcon(icons_, name, side);
    if (frames == 1) return Staged::png(*this, *icon);
    // Animation strips: the frames stacked, each a little brighter.
    graphics::Bitmap strip(side, side * frames);
    fill(strip, 0);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::uint32_t p = *icon->target->pixel32(x, y);
                if ((p >> 24) != 0 && (y * frames / side) == f) p |= 0x00303030u;
                *strip.target->pixel32(x, f * side + y) = p;
            }
    return Staged::png(*this, strip);
}

std::string ArtWriter::warningTypeIcon(int type) {
    // The outermost pixels stay clear: a picture's border would be read as
    // its frame markers.
    const int side = kWarningTypeIconSide;
    const std::unique_ptr<graphics::Bitmap> sign =
        renderSvg(warningTypeIconSvg(icons_, type), side - 2, side - 2);
    graphics::Bitmap bmp(side, side);
    fill(bmp, 0);
    for (int y = 0; y < side - 2; ++y)
        for (int x = 0; x < side - 2; ++x) *bmp.target->pixel32(x + 1, y + 1) = *sign->target->pixel32(x, y);
    return Staged::png(*this, bmp);
}

std::string ArtWriter::roadEventTypeIcon(int type) {
    // Clear all round: the outermost pixels would be read as frame markers.
    const int side = kRoadEventTypeIconSide;
    const std::unique_ptr<graphics::Bitmap> glyph =
        renderSvg(roadEventTypeIconSvg(icons_, type), side - 2, side - 2);
    graphics::Bitmap bmp(side, side);
    fill(bmp, 0);
    for (int y = 0; y < side - 2; ++y)
        for (int x = 0; x < side - 2; ++x) *bmp.target->pixel32(x + 1, y + 1) = *glyph->target->pixel32(x, y);
    return Staged::png(*this, bmp);
}

std::string ArtWriter::waypointIcon(int type, const IconFont& characters) {
    return Staged::png(*this, *renderSvg(waypointIconSvg(icons_, characters, type), kWaypointIconSide,
                                         kWaypointIconSide));
}

std::string ArtWriter::poiIcon(int number) {
    // On the map: the category's glyph in white on a disc of its colour, in
    // a white rim that holds it apart from the land.  The outermost pixels
    // stay clear: the picture also serves as a frame, whose border carries
    // its markers.
    const std::string name = "poi" + std::to_string(number);
    const IconGlyph& entry = glyphOf(name);
    const int side = 24;
    std::unique_ptr<graphics::Bitmap> bmp = renderSvg(
        svgDocument("<circle cx='12' cy='12' r='11' fill='#ffffff'/><circle cx='12' cy='12' r='9.5' fill='" +
                    hex(entry.ink) + "'/>"),
        side, side);
    icons_.draw(*bmp, 5, 5, 14, entry.glyph, 0xFFFFFFFF);
    return Staged::png(*this, *bmp);
}

const PoiGroupPicture kPoiGroupPictures[] = {
    {15191, "directions_car", 0xFF1E64C8},          // Auto
    {15188, "local_gas_station", 0xFFC0392B},       // Filling stations
    {15037, "restaurant", 0xFFD35400},              // Food
    {15000, "shopping_cart", 0xFFAD1457},           // Shopping
    {15071, "theaters", 0xFF8E44AD},                // Entertainments
    {15192, "directions_bus", 0xFF16808A},          // Transport
    {15103, "flight", 0xFF16808A},                  // Aviation
    {15100, "subway", 0xFF16808A},                  // Metro stations
    {15189, "train", 0xFF16808A},                   // Railway transportation
    {15109, "directions_boat", 0xFF16808A},         // Water transport
    {15064, "account_balance", 0xFF2C3E50},         // Banks/Financial
    {15193, "miscellaneous_services", 0xFF607D8B},  // Services
    {15115, "gavel", 0xFF5D4037},                   // Public institutions
    {15183, "local_hospital", 0xFFD32F2F},          // Med. aid
    {15135, "museum", 0xFF7F6000},                  // Culture, religion
    {15116, "school", 0xFF3949AB},                  // Education
    {15194, "sports_soccer", 0xFF2E8B57},           // Sport
    {15150, "attractions", 0xFFF57C00},             // Tourist attractions
    {15195, "public", 0xFF558B2F},                  // Geograph. objects
    {15164, "flag", 0xFF558B2F},                    // States
    {15166, "location_city", 0xFF558B2F},           // Cities/Settlements
    {15200, "add_road", 0xFF757575},                // Streets/Roads/Highways
    {15172, "alt_route", 0xFF757575},               // Bridges/Crossings/Passings
    {15177, "water", 0xFF1565C0},                   // Water objects
    {15190, "more_horiz", 0xFF757575},              // Other objects
};
const int kPoiGroupPictureCount = static_cast<int>(sizeof kPoiGroupPictures / sizeof kPoiGroupPictures[0]);

std::string ArtWriter::poiGroupIcon(int key) {
    const PoiGroupPicture* picture = nullptr;
    for (const PoiGroupPicture& p : kPoiGroupPictures)
        if (p.key == key) picture = &p;
    if (picture == nullptr)
        throw std::invalid_argument("no picture for POI group key " + std::to_string(key));
    // The group's glyph in white on a rounded tile of its colour: the rows
    // of the lists stand on light grounds, and the tile tells the groups
    // apart at a glance.
    const int side = 32;
    std::unique_ptr<graphics::Bitmap> bmp =
        renderSvg(svgDocument("<rect x='1' y='1' width='22' height='22' rx='5' fill='" + hex(picture->ink) +
                              "'/>"),
                  side, side);
    icons_.draw(*bmp, 6, 6, side - 12, picture->glyph, 0xFFFFFFFF);
    return Staged::png(*this, *bmp);
}

std::string ArtWriter::lane(std::uint8_t directions, LaneInk ink) {
    // Degrees from straight up of each direction by its bit number: U-turn
    // right, right, keep right, straight, keep left, left, U-turn left.
    static constexpr double kAngles[7] = {165, 90, 45, 0, -45, -90, -165};
    // The lane strip behind shows through; the route's variant is drawn over
    // the plain one, so its arrow takes the same place in white.
    const Argb colour = ink == LaneInk::Route     ? 0xFFFFFFFF
                        : ink == LaneInk::NoRoute ? 0xFFC8CDD2
                                                  : 0xFF8C949C;
    auto num = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return std::string(text);
    };
    auto polygon = [&](std::initializer_list<std::pair<double, double>> points) {
        std::string list;
        for (const auto& [x, y] : points) list += (list.empty() ? "" : " ") + num(x) + "," + num(y);
        return "<polygon points='" + list + "' fill='" + hex(colour) + "'/>";
    };
    // One common stem from the bottom to the fork, where each arrow leaves.
    const double forkX = 12, forkY = 13, half = 1.3;
    std::string body =
        polygon({{forkX - half, 22}, {forkX + half, 22}, {forkX + half, forkY}, {forkX - half, forkY}});
    for (int bit = 0; bit < 7; ++bit) {
        if ((directions & (1u << bit)) == 0) continue;
        const double a = kAngles[bit] * 3.14159265358979323846 / 180.0;
        const double dx = std::sin(a), dy = -std::cos(a);
        // Across the arrow, for its width.
        const double nx = -dy, ny = dx;
        const double shaft = 5.0, head = 3.5, wing = 3.2;
        const double ex = forkX + dx * shaft, ey = forkY + dy * shaft;
        body += polygon({{forkX + nx * half, forkY + ny * half},
                         {ex + nx * half, ey + ny * half},
                         {ex - nx * half, ey - ny * half},
                         {forkX - nx * half, forkY - ny * half}});
        body += polygon({{ex + nx * wing, ey + ny * wing},
                         {ex + dx * head, ey + dy * head},
                         {ex - nx * wing, ey - ny * wing}});
    }
    const int side = iconSize("mb_lanes");
    return Staged::png(*this, *renderSvg(svgDocument(body), side, side));
}

std::string ArtWriter::texture(int number) {
    // Two tones of a colour picked by the number, in a chequer.
    static const Argb kTones[] = {0xFF1E64C8, 0xFF2E8B57, 0xFFC0392B, 0xFF8E44AD, 0xFFD35400, 0xFF16808A};
    graphics::Bitmap bmp(32, 32);
    const Argb a = kTones[static_cast<std::size_t>(number) % std::size(kTones)];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) put(bmp, x, y, ((x / 8 + y / 8) % 2) ? a : greyed(a));
    return Staged::png(*this, bmp);
}

std::string ArtWriter::brushes() {
    graphics::Bitmap bmp(16 * 8, 8);
    fill(bmp, 0);
    for (int t = 0; t < 16; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (t % 8) {
                case 0:
                    on = true;
                    break;  // solid
                case 1:
                    on = (x + y) % 2 == 0;
                    break;  // checker
                case 2:
                    on = y % 4 == 0;
                    break;  // horizontal lines
                case 3:
                    on = x % 4 == 0;
                    break;  // vertical lines
                case 4:
                    on = (x + y) % 4 == 0;
                    break;  // diagonal
                case 5:
                    on = (x - y + 8) % 4 == 0;
                    break;  // other diagonal
                case 6:
                    on = x % 4 == 0 || y % 4 == 0;
                    break;  // grid
                default:
                    on = x % 4 == 0 && y % 4 == 0;
                    break;  // dots
                }
                if (t >= 8) on = !on;
                if (on) put(bmp, t * 8 + x, y, 0xFF000000);
            }
    return Staged::png(*this, bmp);
}

}  // namespace skin::maker
