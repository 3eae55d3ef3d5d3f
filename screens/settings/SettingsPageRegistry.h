// The settings pages and the program's own dialogs that the menus open,
// keyed by the command that opens them (the main menu's, the Settings
// menu's and the map's button menus' commands share one number space).
// Each subsystem's screens add their pages when the program wires that
// subsystem; a command without a page opens nothing and reports that the
// user did not complete it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace screens {

class SettingsPageRegistry {
public:
    // Runs the page modally and returns once it is closed: true when the
    // user completed it (for the language choice: chose a language; for the
    // profiles: loaded or changed a profile).
    using Opener = std::function<bool()>;
    // Has an open page read its settings again.
    using Refresh = std::function<void()>;

    // A later opener for the same command takes the earlier one's place; an
    // empty one takes the command's page out.
    void add(std::uint16_t command, Opener opener);
    bool has(std::uint16_t command) const;
    // Runs the command's page; false, and nothing opens, without one.
    bool open(std::uint16_t command) const;

    void addRefresh(Refresh refresh);
    // Has every open settings page read its settings again.
    void refreshAll() const;

    // The developer options' switch that offers the user's own maps in the
    // Settings menu.
    void offerUserMaps(bool on) { userMaps_ = on; }
    bool userMapsOffered() const { return userMaps_; }

    // Every page and refresh out, the user maps no longer offered.
    void clear();

    // The registry the running program's menus open their pages through.
    static SettingsPageRegistry& instance();

private:
    struct Page {
        std::uint16_t command;
        Opener open;
    };
    std::vector<Page> pages_;
    std::vector<Refresh> refreshes_;
    bool userMaps_ = false;
};

}  // namespace screens
