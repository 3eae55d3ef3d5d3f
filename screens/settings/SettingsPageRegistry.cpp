/*
 * Keeps openers and refresh callbacks in two vectors and looks commands up by linear search.
 * Callbacks are run from copies, so that they may change the registry they were called from.
 */
#include "screens/settings/SettingsPageRegistry.h"

#include <algorithm>
#include <utility>

namespace screens {

void SettingsPageRegistry::add(std::uint16_t command, Opener opener) {
    // Removing first keeps at most one page per command, which lets open() stop at its first
    // match.
    std::erase_if(pages_, [command](const Page& page) { return page.command == command; });
    if (opener) pages_.push_back(Page{command, std::move(opener)});
}

bool SettingsPageRegistry::has(std::uint16_t command) const {
    return std::any_of(pages_.begin(), pages_.end(),
                       [command](const Page& page) { return page.command == command; });
}

bool SettingsPageRegistry::open(std::uint16_t command) const {
    for (const Page& page : pages_) {
        // A copy: the page may change the registry while it is open.
        if (page.command == command) return Opener(page.open)();
    }
    return false;
}

void SettingsPageRegistry::addRefresh(Refresh refresh) {
    if (refresh) refreshes_.push_back(std::move(refresh));
}

void SettingsPageRegistry::refreshAll() const {
    // A refresh may add others or clear the list without upsetting this loop; one added now runs
    // from the next call on.
    const std::vector<Refresh> refreshes = refreshes_;
    for (const Refresh& refresh : refreshes) refresh();
}

void SettingsPageRegistry::clear() {
    pages_.clear();
    refreshes_.clear();
    userMaps_ = false;
}

SettingsPageRegistry& SettingsPageRegistry::instance() {
    static SettingsPageRegistry registry;
    return registry;
}

}  // namespace screens
