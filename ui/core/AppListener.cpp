/*
 * Keeps one list of live listeners, which each joins on construction and leaves on destruction,
 * and walks a copy of it to announce a skin change.
 */
#include "ui/core/AppListener.h"

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// A function-local static is built on first use, so a listener constructed during static
// initialisation already finds the list ready.
std::vector<AppListener*>& listeners() {
    static std::vector<AppListener*> all;
    return all;
}

}  // namespace

AppListener::AppListener() { listeners().push_back(this); }

AppListener::~AppListener() {
    auto& all = listeners();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void AppListener::notifySkinChanged() {
    // A copy, re-checked before each call, since a call may destroy listeners.
    const std::vector<AppListener*> snapshot = listeners();
    for (AppListener* listener : snapshot) {
        const auto& all = listeners();
        if (std::find(all.begin(), all.end(), listener) != all.end()) listener->onSkinChanged();
    }
}

std::uint32_t AppListener::listenerCount() { return static_cast<std::uint32_t>(listeners().size()); }

}  // namespace ui
