// The rows that other subsystems' screens put on the System page and the
// online services page, keyed by page and place, so that the pages include
// none of those screens: the GPS receiver block and the audio block on the
// System page, the traffic, weather, hotel data, friends and cloud rows on
// the online services page.  A place nobody filled leaves its row out.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {
class Widget;
}  // namespace ui

namespace screens {

enum class SettingsRowPage : std::uint8_t { kSystem, kOnlineServices };

class SettingsRowRegistry {
public:
    // Builds the row on the page's column, framed or not as the row's own
    // page would place it, and answers the widget whose controls join the
    // page's focus order; null leaves the row out.
    using Factory = std::function<ui::Widget*(ui::Widget& column)>;

    // A later factory for the same place takes the earlier one's place; an
    // empty one empties the place.
    void add(SettingsRowPage page, std::int32_t place, Factory factory);
    bool has(SettingsRowPage page, std::int32_t place) const;
    // The place's row built on column; null when the place is empty or its
    // factory made nothing.
    ui::Widget* make(SettingsRowPage page, std::int32_t place, ui::Widget& column) const;

    void clear();

    // The registry the running program's pages take their rows from.
    static SettingsRowRegistry& instance();

private:
    struct Row {
        SettingsRowPage page;
        std::int32_t place;
        Factory make;
    };
    std::vector<Row> rows_;
};

}  // namespace screens
