/*
 * Keeps the rows in a plain list that add, has and make search by page and place, with one shared
 * instance created on first use.
 */
#include "screens/settings/SettingsRowRegistry.h"

#include <algorithm>
#include <utility>

namespace screens {

void SettingsRowRegistry::add(SettingsRowPage page, std::int32_t place, Factory factory) {
    // The old row is erased before the new one is appended, so a page and place never has two
    // rows. An empty factory stops after the erase.
    std::erase_if(rows_, [&](const Row& row) { return row.page == page && row.place == place; });
    if (factory) rows_.push_back(Row{page, place, std::move(factory)});
}

bool SettingsRowRegistry::has(SettingsRowPage page, std::int32_t place) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const Row& row) { return row.page == page && row.place == place; });
}

ui::Widget* SettingsRowRegistry::make(SettingsRowPage page, std::int32_t place, ui::Widget& column) const {
    for (const Row& row : rows_) {
        // A copy: a factory may change the registry while it builds.
        if (row.page == page && row.place == place) return Factory(row.make)(column);
    }
    return nullptr;
}

void SettingsRowRegistry::clear() { rows_.clear(); }

SettingsRowRegistry& SettingsRowRegistry::instance() {
    static SettingsRowRegistry registry;
    return registry;
}

}  // namespace screens
